#pragma once
// The status of one ACL rule: its packet count and the time of its last
// change (seconds).
//
// A plain value; the default value (packet count 0, time 0.0) is what a rule
// status collection reads for a rule it lacks. Text form:
// "packetCount=5 lastChangeTime=12.5".

#include <cstdint>
#include <iosfwd>

#include "zel/String8.h"
#include "zel/ValueFields.h"

namespace Acl {

class RuleStatus {
 public:
  constexpr RuleStatus() = default;
  constexpr RuleStatus(uint64_t packetCount, double lastChangeTime)
      : packetCount_(packetCount), lastChangeTime_(lastChangeTime) {}

  constexpr uint64_t packetCount() const { return packetCount_; }
  constexpr double lastChangeTime() const { return lastChangeTime_; }

  Zel::String8 stringValue() const;
  Zel::ValueFields zelFields() const;

  friend bool operator==(const RuleStatus&, const RuleStatus&) = default;

 private:
  uint64_t packetCount_ = 0;
  double lastChangeTime_ = 0.0;
};

std::ostream& operator<<(std::ostream& os, const RuleStatus& status);

}  // namespace Acl
