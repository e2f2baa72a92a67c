#pragma once
// The physical-hardware probe of the kernel command line.
//
// Reads the words of the file (cut at any white space: blanks, tabs and the
// line feed that ends the file) and returns what follows the first
// occurrence of "platform=" in the first word that contains it; empty when no
// word does or the file cannot be read. The agent runs on physical hardware
// when the value is not empty and not "qulo".

#include "zel/String8.h"

namespace Vantor {

Zel::String8 probePhysicalHardware(const Zel::String8& cmdlinePath);

}  // namespace Vantor
