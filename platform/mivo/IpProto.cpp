#include "mivo/IpProto.h"

#include <ostream>
#include <string>

#include "mivo/NumberText.h"
#include "zel/Exception.h"

namespace Mivo {

IpProto::IpProto(std::string_view text) {
  auto value = parseDecimalOrHex(text, 0xff);
  if (!value) Zel::throwRangeException("IpProto: invalid text '" + std::string(text) + "'");
  value_ = static_cast<uint8_t>(*value);
}

Zel::String8 IpProto::stringValue() const { return std::to_string(value_); }

std::ostream& operator<<(std::ostream& os, const IpProto& proto) {
  // Widened so that the stream prints a number, not a character.
  return os << static_cast<unsigned>(proto.value());
}

}  // namespace Mivo
