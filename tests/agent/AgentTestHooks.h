#pragma once
// Test-only hooks of the agent library: where the interface-mark requests
// and the kernel command line are read from.

#include "zel/String8.h"

namespace Vantor {
void fabricDevicePathIs(const Zel::String8& path);
void kernelCommandLinePathIs(const Zel::String8& path);
}  // namespace Vantor
