#pragma once
// The table of rules and the rule texts they must render to, shared by the
// text tests and the kernel test that loads every one of them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "acl/AclDirection.h"
#include "acl/AclTarget.h"
#include "acl/RuleConfig.h"

namespace RuleTextTest {

// Chains of the table: a per-VRF control-plane chain, a service chain, an
// egress data-plane chain and INPUT (global mode).
inline const std::string kCpChain = "5acl";
inline const std::string kServiceChain = "SSH_5acl";
inline const std::string kDpChain = "9ipoutdefault_web";
inline const std::string kInput = "INPUT";
// 28 bytes: every chain derived from it must be cut.
inline const std::string kLongChain = "42abcdefghijklmnopqrstuvwxyz";

inline const std::string kIpv4LogOptions =
    " -j NFLOG --nflog-group 2 -m limit --limit 1/second --limit-burst 2\n";
inline const std::string kIpv6LogOptions =
    " -j LOG --log-prefix \"ACL:d/:web:\" --log-level 6 -m limit --limit 1/second --limit-burst "
    "2\n";

// The arguments of one ruleText call; by default an egress data-plane rule
// of kDpChain without device.
struct Call {
  Call() = default;
  explicit Call(Acl::RuleConfig r) : rule(std::move(r)) {}
  Call& device(std::string name) {
    intf = std::move(name);
    return *this;
  }
  Call& towards(Acl::AclDirection d) {
    direction = d;
    return *this;
  }
  Call& logging(bool allowed) {
    logAllowed = allowed;
    return *this;
  }
  Call& on(Acl::AclTarget t, std::string name) {
    target = t;
    chain = std::move(name);
    return *this;
  }
  Call& options(std::string text) {
    logOptions = std::move(text);
    return *this;
  }

  Acl::RuleConfig rule;
  std::string intf;
  Acl::AclDirection direction = Acl::AclDirection::out;
  bool logAllowed = true;
  Acl::AclTarget target = Acl::AclTarget::dp;
  std::string chain = kDpChain;
  std::string logOptions;
};

struct TextCase {
  std::string label;
  Call call;
  std::string text;   // what ruleText must return
  std::string saved;  // the rule line iptables-save prints, when it differs from text
};

struct RefusalCase {
  std::string label;
  Call call;
  std::string error;  // a part of the refusal's reason
};

Acl::RuleConfig v4(Acl::AclAction action, bool log,
                   const std::function<void(Acl::IpFilter&)>& set = {});
Acl::RuleConfig v6(Acl::AclAction action, bool log,
                   const std::function<void(Acl::Ip6Filter&)>& set = {});

// Every text case; ipv6TextCases are those of IPv6 rules.
std::vector<TextCase> textCases();
std::vector<TextCase> ipv6TextCases();
std::vector<RefusalCase> refusalCases();

}  // namespace RuleTextTest
