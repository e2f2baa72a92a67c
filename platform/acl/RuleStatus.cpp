/*
 * Renders a RuleStatus as text, one line for logs and streams and a field list for generic access.
 * Both use valueToStrep for the time, so 12.5 reads "12.5" and not std::to_string's "12.500000".
 */
#include "acl/RuleStatus.h"

#include <ostream>
#include <string>

#include "zel/TextForm.h"

namespace Acl {

Zel::String8 RuleStatus::stringValue() const {
  return "packetCount=" + std::to_string(packetCount_) +
         " lastChangeTime=" + Zel::valueToStrep(lastChangeTime_);
}

Zel::ValueFields RuleStatus::zelFields() const {
  return {{"packetCount", Zel::valueToStrep(packetCount_)},
          {"lastChangeTime", Zel::valueToStrep(lastChangeTime_)}};
}

std::ostream& operator<<(std::ostream& os, const RuleStatus& status) {
  return os << status.stringValue();
}

}  // namespace Acl
