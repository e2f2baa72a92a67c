/*
 * Turns the stream of apply reports into a few lines of text. The set of failing VRF and family
 * pairs is the only memory between calls: a refused or unknown run enters a pair, and a rule set
 * that applied removes it. Retry and recovery lines depend on membership, so a pair that never
 * failed prints neither.
 */
#include "ApplyFailureReport.h"

#include "netns/NetnsPath.h"
#include "zel/LogSink.h"

namespace VantorHost {

void ApplyFailureReport::print(const std::string& line) const {
  // One write per line keeps lines of several processes apart.
  const std::string whole = Zel::logLinePrefix() + line + "\n";
  std::fwrite(whole.data(), 1, whole.size(), out_);
  std::fflush(out_);
}

void ApplyFailureReport::operator()(const AclUtils::KernelIptablesManager::Report& report) {
  using Outcome = AclUtils::IptablesManager::Outcome;
  using Event = AclUtils::KernelIptablesManager::Report::Event;
  const std::string vrf = "VRF " + Mivo::NetnsPath::printable(report.vrfName) + " " +
                          (report.aclType == AclUtils::IptablesManager::kIpv6 ? "ipv6" : "ipv4");
  const auto key = std::pair(report.vrfName, report.aclType);
  switch (report.event) {
    case Event::ruleSetApplied:
      // erase returns 0 for a pair that was not failing, so a first rule set that applies prints
      // nothing.
      if (failing_.erase(key) != 0) print(vrf + ": rules applied again");
      return;
    case Event::ruleSetRetryFailed:
      if (failing_.count(key) != 0) {
        print(vrf + ": rules still not applied after " + std::to_string(report.tries) + " tries");
      }
      return;
    case Event::run:
      break;
  }
  // A run that applied mends nothing by itself: only a whole rule set does.
  if (report.outcome == Outcome::applied || report.namespaceMissing) return;
  // The second member is false when the pair is already in the set: three refused texts in a row
  // give one line.
  if (!failing_.insert(key).second) return;
  std::string line = vrf + ": rules not applied (" +
                     (report.outcome == Outcome::unknown ? "outcome unknown" : "refused") +
                     "): " + Mivo::NetnsPath::printable(report.reason);
  if (report.failedLine != 0) {
    line += "; refused line " + std::to_string(report.failedLine) + ": " +
            Mivo::NetnsPath::printable(report.failedText);
  }
  print(line);
}

}  // namespace VantorHost
