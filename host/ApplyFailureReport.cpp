#include "ApplyFailureReport.h"

#include "netns/NetnsPath.h"

namespace VantorHost {

void ApplyFailureReport::operator()(const AclUtils::KernelIptablesManager::Report& report) {
  using Outcome = AclUtils::IptablesManager::Outcome;
  const std::string vrf = Mivo::NetnsPath::printable(report.vrfName);
  const char* family = report.aclType == AclUtils::IptablesManager::kIpv6 ? "ipv6" : "ipv4";
  const auto key = std::pair(report.vrfName, report.aclType);
  if (report.outcome == Outcome::applied) {
    if (failing_.erase(key) != 0) {
      std::fprintf(out_, "vantor-host: VRF %s %s: rules applied again\n", vrf.c_str(), family);
      std::fflush(out_);
    }
    return;
  }
  failing_.insert(key);
  std::string line = "vantor-host: VRF " + vrf + " " + family + ": rules not applied (" +
                     (report.outcome == Outcome::unknown ? "outcome unknown" : "refused") +
                     "): " + Mivo::NetnsPath::printable(report.reason);
  if (report.failedLine != 0) {
    line += "; refused line " + std::to_string(report.failedLine) + ": " +
            Mivo::NetnsPath::printable(report.failedText);
  }
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
}

}  // namespace VantorHost
