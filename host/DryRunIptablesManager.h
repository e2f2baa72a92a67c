#pragma once
// The iptables manager of a dry run: records every restore text (as the
// recording fake does) and prints it to standard output after a line
// "### ipv4 VRF <name>" or "### ipv6 VRF <name>", the name escaped as the
// log lines escape it (a line feed in it cannot split the header).

#include <cstdio>

#include "aclutils/RecordingIptablesManager.h"
#include "zel/PrintableText.h"

namespace VantorHost {

class DryRunIptablesManager : public AclUtils::RecordingIptablesManager {
 public:
  explicit DryRunIptablesManager(int aclType, FILE* out = stdout)
      : AclUtils::RecordingIptablesManager(aclType), out_(out) {}
  bool writeIptablesRules(const std::string& text, const std::string& vrfName) override {
    std::fprintf(out_, "### %s VRF %s\n%s", aclType() == kIpv4 ? "ipv4" : "ipv6",
                 Zel::printableText(vrfName).c_str(), text.c_str());
    if (!text.empty() && text.back() != '\n') std::fputc('\n', out_);
    std::fflush(out_);
    return AclUtils::RecordingIptablesManager::writeIptablesRules(text, vrfName);
  }

 private:
  FILE* out_;
};

}  // namespace VantorHost
