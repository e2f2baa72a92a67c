#pragma once
// A programmer environment whose texts go to the real kernel: each VRF of
// the test has a fresh namespace, and the saved tables are read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "iptables/ChainNames.h"
#include "support/IptablesFixture.h"
#include "support/NetnsHarness.h"

namespace VantorTest {

// An ACL of `rules` rules, rule k from the source v4(k) or v6(k) of the
// fixture's family; each rule permits, or with `alternate` every odd one
// denies.
template <class V4, class V6>
void aclOfSourcesIs(IptablesFixture& fx, const std::string& name, int rules, bool alternate, V4 v4,
                    V6 v6) {
  const auto action = [&](int k) { return alternate && k % 2 ? Acl::deny() : Acl::permit(); };
  if (fx.type == Acl::ip()) {
    std::vector<Acl::IpRuleConfig> list;
    for (int k = 0; k < rules; ++k) {
      Acl::IpFilter filter;
      filter.sourceIs(Mivo::IpAddrWithFullMask(v4(k)));
      list.emplace_back(action(k), false, filter);
    }
    fx.ipAclIs(name, list);
    return;
  }
  std::vector<Acl::Ip6RuleConfig> list;
  for (int k = 0; k < rules; ++k) {
    Acl::Ip6Filter filter;
    filter.sourceIs(Mivo::Ip6AddrWithMask(v6(k)));
    list.emplace_back(action(k), false, filter);
  }
  fx.ip6AclIs(name, list);
}

class KernelEnv {
 public:
  explicit KernelEnv(Acl::AclType type, const std::vector<std::string>& vrfs = {"red"})
      : fx(IptablesFixture::kernel(type)), type_(type) {
    for (const std::string& vrf : vrfs) {
      namespaces_[vrf] = std::make_unique<TestNetns>();
      fx->vrfNamespaceIs(vrf, namespaces_[vrf]->name());
    }
  }
  IptablesFixture& operator*() { return *fx; }
  IptablesFixture* operator->() { return fx.get(); }

  IpFamily family() const { return type_ == Acl::ip() ? IpFamily::ipv4 : IpFamily::ipv6; }
  const std::string& ns(const std::string& vrf) const { return namespaces_.at(vrf)->name(); }
  std::string save(const std::string& vrf, const std::string& table = "filter") const {
    return iptablesSave(ns(vrf), family(), table);
  }
  // Every text loaded so far.
  void expectLoaded() const {
    std::string why;
    EXPECT_TRUE(fx->kernelWritesOk(&why)) << why;
    for (const auto& manager : fx->kernelManagers()) EXPECT_GT(manager->invocations(), 0u);
  }
  // The user chains of the VRF's filter table.
  std::set<std::string> userChains(const std::string& vrf) const {
    std::set<std::string> chains;
    for (const std::string& line : tableLines(save(vrf))) {
      if (line.size() > 3 && line[0] == ':' && line.compare(line.size() - 2, 2, " -") == 0) {
        chains.insert(line.substr(1, line.size() - 3));
      }
    }
    return chains;
  }
  // The number of rule lines of a table per built-in chain, of all user
  // chains together (their names change with every generation) under "user",
  // and the number of user chains under ":chains".
  std::map<std::string, size_t> ruleCounts(const std::string& vrf,
                                           const std::string& table = "filter") const {
    std::map<std::string, size_t> counts;
    for (const std::string& line : tableLines(save(vrf, table))) {
      if (line.compare(0, 1, ":") == 0 && line.compare(line.size() - 2, 2, " -") == 0) {
        counts[":chains"]++;
      }
      if (line.compare(0, 3, "-A ") != 0) continue;
      const std::string chain = line.substr(3, line.find(' ', 3) - 3);
      counts[isBuiltIn(chain) ? chain : std::string("user")]++;
    }
    return counts;
  }

  std::unique_ptr<IptablesFixture> fx;

 private:
  static bool isBuiltIn(const std::string& chain) {
    return chain == "INPUT" || chain == "FORWARD" || chain == "OUTPUT" || chain == "PREROUTING";
  }
  Acl::AclType type_;
  std::map<std::string, std::unique_ptr<TestNetns>> namespaces_;
};

// The chains of a control-plane ACL chain's family without services or plug-ins.
inline std::set<std::string> familyChains(const std::string& chain) {
  return {chain, Vantor::permitLogChainName(chain), Vantor::denyLogChainName(chain),
          Vantor::serviceDispatchChainName(chain), Vantor::serviceLogEntryChainName(chain)};
}

}  // namespace VantorTest
