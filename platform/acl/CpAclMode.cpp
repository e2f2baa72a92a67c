#include "acl/CpAclMode.h"

#include <charconv>
#include <ostream>

namespace Acl {

Zel::String8 stringValue(CpAclMode value) {
  switch (value) {
    case CpAclMode::global:
      return "global";
    case CpAclMode::perVrf:
      return "perVrf";
  }
  return Zel::format("CpAclMode(%u)", static_cast<unsigned>(value));
}

std::ostream& operator<<(std::ostream& os, CpAclMode value) { return os << stringValue(value); }

bool cpAclModeFromText(std::string_view text, CpAclMode* out) {
  if (text == "global") {
    *out = CpAclMode::global;
    return true;
  }
  if (text == "perVrf") {
    *out = CpAclMode::perVrf;
    return true;
  }
  uint32_t number = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return false;
  *out = static_cast<CpAclMode>(number);
  return true;
}

}  // namespace Acl

Acl::CpAclMode Zel::StrepParse<Acl::CpAclMode>::read(StrepReader& r) {
  Acl::CpAclMode mode{};
  if (!Acl::cpAclModeFromText(r.token(), &mode)) r.fail("not a CpAclMode");
  return mode;
}
