#include "acl/IptablesChainType.h"

#include <charconv>
#include <ostream>

namespace Acl {

Zel::String8 stringValue(IptablesChainType value) {
  switch (value) {
    case IptablesChainType::INPUT:
      return "INPUT";
    case IptablesChainType::FORWARD:
      return "FORWARD";
    case IptablesChainType::OUTPUT:
      return "OUTPUT";
  }
  return Zel::format("IptablesChainType(%u)", static_cast<unsigned>(value));
}

std::ostream& operator<<(std::ostream& os, IptablesChainType value) {
  return os << stringValue(value);
}

bool iptablesChainTypeFromText(std::string_view text, IptablesChainType* out) {
  for (IptablesChainType t :
       {IptablesChainType::INPUT, IptablesChainType::FORWARD, IptablesChainType::OUTPUT}) {
    if (text == std::string_view(stringValue(t))) {
      *out = t;
      return true;
    }
  }
  uint32_t number = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return false;
  *out = static_cast<IptablesChainType>(number);
  return true;
}

}  // namespace Acl

Acl::IptablesChainType Zel::StrepParse<Acl::IptablesChainType>::read(StrepReader& r) {
  Acl::IptablesChainType type{};
  if (!Acl::iptablesChainTypeFromText(r.token(), &type)) r.fail("not an IptablesChainType");
  return type;
}
