#pragma once
// A built-in chain of the kernel's filter table: INPUT (0), FORWARD (1) or
// OUTPUT (2).
//
// Prints as its enumerator's name; a value without a name prints as
// "IptablesChainType(<number>)". The text form reads back from the name or
// the number.

#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "zel/String8.h"
#include "zel/TextForm.h"

namespace Acl {

enum class IptablesChainType : uint32_t {
  INPUT = 0,
  FORWARD = 1,
  OUTPUT = 2,
};

Zel::String8 stringValue(IptablesChainType value);
std::ostream& operator<<(std::ostream& os, IptablesChainType value);
// The chain type of a name or a decimal number; false when the text is neither.
bool iptablesChainTypeFromText(std::string_view text, IptablesChainType* out);

}  // namespace Acl

