// Chain names: the generated and derived forms, the 28-byte limit, their
// uniqueness across chains and generations, and names from outside that try
// to change a restore text.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "aclutils/RuleText.h"
#include "iptables/ChainNames.h"
#include "iptables/RestoreTexts.h"

namespace {

using Vantor::isSafeChainName;

// Sets genId for one test and puts the previous value back.
class CounterAt {
 public:
  // genId is shared by the whole process; the initialiser list runs before the body, so the old
  // value is saved before it is overwritten. The destructor also runs when a failed ASSERT leaves
  // the test early.
  explicit CounterAt(uint32_t value) : saved_(Vantor::genId) { Vantor::genId = value; }
  ~CounterAt() { Vantor::genId = saved_; }

 private:
  uint32_t saved_;
};

const std::string kName30 = "abcdefghijklmnopqrstuvwxyz0123";  // 30 bytes

// Every name of the chain family of base chain C, with the given services and
// plug-ins.
std::vector<std::string> familyNames(const std::string& chain,
                                     const std::vector<std::string>& services,
                                     const std::vector<std::string>& plugins) {
  // The order matters, as the worked example test compares the whole vector. The size is 5 + 3 per
  // service + 1 per plug-in, so one of each gives 9.
  std::vector<std::string> names = {
      chain, Vantor::permitLogChainName(chain), Vantor::denyLogChainName(chain),
      Vantor::serviceDispatchChainName(chain), Vantor::serviceLogEntryChainName(chain)};
  for (const std::string& s : services) {
    names.push_back(Vantor::serviceChainName(s, chain));
    names.push_back(Vantor::servicePermitLogChainName(s, chain));
    names.push_back(Vantor::serviceDenyLogChainName(s, chain));
  }
  for (const std::string& p : plugins) names.push_back(Vantor::pluginChainName(p, chain));
  return names;
}

TEST(ChainNames, CounterStepsOncePerNameAndWraps) {
  {
    // This scope ends before the second CounterAt is built, so that one saves the value from
    // before the test and not a 3 left by this block.
    CounterAt at(0);
    EXPECT_EQ(std::string(Vantor::nextConciseAclChainName("web")), "0web");
    EXPECT_EQ(std::string(Vantor::nextConciseAclChainName("web")), "1web");
    // The full form draws on the same counter as the concise form: 0 and 1 are spent, so this name
    // gets 2.
    EXPECT_EQ(std::string(Vantor::nextFullAclChainName("ip", "out", "red", "web")),
              "2ipoutred_web");
    EXPECT_EQ(Vantor::genId, 3u);
  }
  // takeChainNumber() returns the value from before its step, and the unsigned step from
  // 4294967295 wraps to 0.
  CounterAt at(UINT32_MAX);
  EXPECT_EQ(Vantor::takeChainNumber(), UINT32_MAX);
  EXPECT_EQ(Vantor::takeChainNumber(), 0u);
}

TEST(ChainNames, ConciseNamesOfPlainAclNamesKeepTheirForm) {
  struct Case {
    uint32_t number;
    std::string aclName;
    std::string expected;
  };
  const std::string name28(28, 'n');
  // The counter's digits come first and stay whole; the ACL name gets what is left of 28 bytes.
  // Counter 123 leaves 25, 12345 leaves 23, and an empty ACL name gives the bare number.
  const std::vector<Case> cases = {
      {0, "web", "0web"},
      {41, "web", "41web"},
      {123, kName30, "123" + kName30.substr(0, 25)},
      {5, kName30, "5" + kName30.substr(0, 27)},
      {12345, kName30, "12345" + kName30.substr(0, 23)},
      {7, "default-eth-port-cp-acl", "7default-eth-port-cp-acl"},
      // 28 bytes stay whole; 29 lose their last byte.
      {1, name28.substr(0, 27), "1" + name28.substr(0, 27)},
      {1, name28, "1" + name28.substr(0, 27)},
      {4294967295u, "x", "4294967295x"},
      {9, "", "9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const std::string name = Vantor::conciseAclChainName(c.number, c.aclName);
    EXPECT_EQ(name, c.expected);
    EXPECT_TRUE(isSafeChainName(name));
  }
}

TEST(ChainNames, DigitLeadingAclNamesStayDistinct) {
  // Without the underscore, counter 1 with 23acl and counter 12 with 3acl would both read 123acl.
  EXPECT_EQ(std::string(Vantor::conciseAclChainName(1, "23acl")), "1_23acl");
  EXPECT_EQ(std::string(Vantor::conciseAclChainName(12, "3acl")), "12_3acl");
  // One counter value is never handed out twice, so names made with
  // different counter values must differ, whatever the ACL names.
  const std::vector<std::string> aclNames = {"0",   "1",   "12", "23acl",  "3acl",
                                             "123", "acl", "_1", "_23acl", "1" + kName30};
  // Maps each name to the first counter that produced it. Two ACL names may share a name under one
  // counter, so counters are compared and not ACL names.
  std::map<std::string, uint32_t> counterOf;
  // Running to 1499 brings in counters that begin with one another, such as 1, 12, 123 and 1234,
  // where digits of an ACL name could pass for digits of the counter.
  for (uint32_t n = 0; n < 1500; ++n) {
    for (const std::string& a : aclNames) {
      // emplace() leaves an existing entry alone, so when added is false, it->second still holds
      // the earlier counter and must equal n.
      const auto [it, added] = counterOf.emplace(Vantor::conciseAclChainName(n, a), n);
      EXPECT_TRUE(added || it->second == n) << it->first << " from " << it->second << " and " << n;
    }
  }
}

TEST(ChainNames, FullNamesJoinTheKeyAndCutTo28) {
  EXPECT_EQ(std::string(Vantor::fullAclChainName(7, "ip", "out", "red", "web")), "7ipoutred_web");
  const std::string longVrf = "vrf-with-a-rather-long-name-indeed";
  const std::string name = Vantor::fullAclChainName(7, "ipv6", "out", longVrf, "web");
  // 7ipv6out fills 8 bytes, so 20 bytes of the VRF name survive and the ACL name is lost whole.
  // Keys that differ just in the ACL name are then told apart by the counter.
  EXPECT_EQ(name, ("7ipv6out" + longVrf).substr(0, 28));
  EXPECT_EQ(name.find("web"), std::string::npos);
  // A type text that begins with a digit cannot run into the counter.
  EXPECT_NE(std::string(Vantor::fullAclChainName(1, "2", "x", "v", "a")),
            std::string(Vantor::fullAclChainName(12, "", "x", "v", "a")));
}

TEST(ChainNames, WorkedExampleFamilyKeepsItsForm) {
  // The service name is put in upper case and the plug-in name keeps its case. A service's logging
  // chains put their head before the service chain name: LOG_PERMIT_ + SSH_41web.
  const std::vector<std::string> expected = {"41web",
                                             "LOG_PERMIT_41web",
                                             "LOG_DENY_41web",
                                             "SERVICE_41web",
                                             "LOG_SERVICE_PERMIT_41web",
                                             "SSH_41web",
                                             "LOG_PERMIT_SSH_41web",
                                             "LOG_DENY_SSH_41web",
                                             "dhcpRelay_41web"};
  EXPECT_EQ(familyNames("41web", {"ssh"}, {"dhcpRelay"}), expected);
}

TEST(ChainNames, PlainCutIsKeptWhileItKeepsTheCounter) {
  // Counter 123 and a 30-byte ACL name: the base keeps 25 bytes of the name
  // and the service logging entry keeps 9 bytes of the base.
  const std::string chain = Vantor::conciseAclChainName(123, kName30);
  ASSERT_EQ(chain.size(), 28u);
  // The head has 19 bytes and leaves 9 for the base: 123abcdef. All three counter digits are still
  // there, so the cut name still tells this chain from those of other counters.
  EXPECT_EQ(std::string(Vantor::serviceLogEntryChainName(chain)),
            "LOG_SERVICE_PERMIT_" + chain.substr(0, 9));
  EXPECT_EQ(std::string(Vantor::permitLogChainName(chain)), "LOG_PERMIT_" + chain.substr(0, 17));
  EXPECT_EQ(std::string(Vantor::serviceChainName("ssh", chain)), "SSH_" + chain.substr(0, 24));
}

TEST(ChainNames, LongServiceAndPluginNamesStayUniqueAcrossChainsAndGenerations) {
  // The logging and dispatch chains of a control-plane chain are the rule
  // renderer's cut names and may meet for counters of nine digits or more;
  // the programmer refuses their second owner. The service, service logging
  // and plug-in chains named here stay apart for every counter.
  const std::vector<std::string> services = {"ssh",
                                             "service-name-16b",
                                             "service-name-17by",
                                             "service-name-18byt",
                                             "averyveryverylongservicename01",
                                             "averyveryverylongservicename02"};
  // The two 27-byte names differ in their last byte. With the joining underscore they fill 28
  // bytes and leave a plain cut no room for the base chain or its counter.
  const std::vector<std::string> plugins = {"p", "plugin-name-of-27-bytes-abc",
                                            "plugin-name-of-27-bytes-abd",
                                            "a-plugin-name-of-forty-bytes-in-length0"};
  std::vector<uint32_t> counters;
  for (uint32_t n = 0; n < 120; ++n) counters.push_back(n);
  // These lie on both sides of the steps to 8 and 9 digits and go up to the largest uint32_t,
  // whose 10 digits leave the least room for the rest of the name.
  for (uint32_t n :
       {9999999u, 10000000u, 99999999u, 100000000u, 123456789u, 1234567890u, 4294967295u})
    counters.push_back(n);

  // A set drops repeats while made counts every insertion, so equal totals mean that no name came
  // up twice. Each chain gives 1 + 6 * 3 + 4 = 23 names; 127 counters with 3 ACL names make 8763.
  std::set<std::string> seen;
  size_t made = 0;
  for (uint32_t n : counters) {
    for (const std::string& acl : {std::string("web"), kName30, std::string("23acl")}) {
      const std::string chain = Vantor::conciseAclChainName(n, acl);
      // familyNames() does not fit here: it also returns the base's logging and dispatch chains,
      // which may meet for long counters and would upset the count.
      std::vector<std::string> names = {chain};
      for (const std::string& svc : services) {
        names.push_back(Vantor::serviceChainName(svc, chain));
        names.push_back(Vantor::servicePermitLogChainName(svc, chain));
        names.push_back(Vantor::serviceDenyLogChainName(svc, chain));
      }
      for (const std::string& p : plugins) names.push_back(Vantor::pluginChainName(p, chain));
      for (const std::string& name : names) {
        EXPECT_TRUE(isSafeChainName(name)) << name;
        EXPECT_FALSE(Vantor::isReservedChainName(name)) << name;
        seen.insert(name);
        ++made;
      }
      // Flush texts derive the names again: the same inputs give the same names.
      EXPECT_EQ(familyNames(chain, services, plugins), familyNames(chain, services, plugins));
    }
  }
  EXPECT_EQ(seen.size(), made);
}

TEST(ChainNames, LongNamesKeepTheCounterOfTheirBase) {
  // The plain cut would give one name for both bases.
  const std::string plugin = "plugin-name-of-27-bytes-abc";
  EXPECT_NE(std::string(Vantor::pluginChainName(plugin, "5web")),
            std::string(Vantor::pluginChainName(plugin, "6web")));
}

// The chains a rule text jumps to must exist under the renderer's names:
// head + the chain the rule stands in, cut to 28 bytes.
TEST(ChainNames, JumpTargetsAreTheRuleRenderersNames) {
  Acl::IpFilter filter;
  // Renders one logged rule standing in the given chain and returns what follows -j. The result is
  // compared whole, so the rule text must end with the chain name, without an option or line break
  // after it.
  auto jump = [&](Acl::AclAction action, Acl::AclTarget target, const std::string& chain) {
    const AclUtils::RuleTextResult r = AclUtils::ruleText(Acl::IpRuleConfig(action, true, filter),
                                                          "", Acl::in(), true, target, chain, "");
    EXPECT_TRUE(r.ok) << r.error;
    return r.text.substr(r.text.find(" -j ") + 4);
  };
  // Behind the 19-byte head LOG_SERVICE_PERMIT_ nine bytes remain: 123456789 just fits and
  // 1234567890 loses its last digit. Both sides must cut alike there too.
  for (uint32_t n : {5u, 123456789u, 1234567890u}) {
    for (const std::string& acl : {std::string("web"), kName30}) {
      const std::string chain = Vantor::conciseAclChainName(n, acl);
      EXPECT_EQ(jump(Acl::permit(), Acl::cp(), chain), Vantor::serviceLogEntryChainName(chain));
      EXPECT_EQ(jump(Acl::deny(), Acl::cp(), chain), Vantor::denyLogChainName(chain));
      for (const std::string service :
           {"ssh", "service-name-16b", "averyveryverylongservicename01"}) {
        // The rule now stands in the service chain, so the renderer adds its head to a name that
        // may already be shortened. servicePermitLogChainName() starts from the service and base
        // names and must reach the same result.
        const std::string serviceChain = Vantor::serviceChainName(service, chain);
        EXPECT_EQ(jump(Acl::permit(), Acl::service(), serviceChain),
                  Vantor::servicePermitLogChainName(service, chain));
        EXPECT_EQ(jump(Acl::deny(), Acl::service(), serviceChain),
                  Vantor::serviceDenyLogChainName(service, chain));
      }
    }
  }
  const std::string global = Vantor::globalServiceChainName("service-name-18byt");
  EXPECT_EQ(jump(Acl::permit(), Acl::service(), global),
            Vantor::globalServicePermitLogChainName("service-name-18byt"));
  // A 16-byte service name keeps its logging chains whole.
  const std::string longService = Vantor::serviceChainName("service-name-16b", "41web");
  // 17 is 28 less the 11 bytes of LOG_PERMIT_. The plain join SERVICE-NAME-16B_41web has 22 bytes,
  // so this name has to be a shortened form.
  EXPECT_LE(longService.size(), 17u);
  EXPECT_EQ(std::string(Vantor::servicePermitLogChainName("service-name-16b", "41web")),
            "LOG_PERMIT_" + longService);
}

TEST(ChainNames, GlobalServiceNamesAreWrittenInFullWhenTheyFit) {
  EXPECT_EQ(std::string(Vantor::globalServiceChainName("ssh")), "SSH");
  EXPECT_EQ(std::string(Vantor::globalServicePermitLogChainName("ssh")), "LOG_PERMIT_SSH");
  EXPECT_EQ(std::string(Vantor::globalServiceDenyLogChainName("ssh")), "LOG_DENY_SSH");
  // 17 bytes plus the 11 of LOG_PERMIT_ make exactly 28, so nothing is cut yet.
  EXPECT_EQ(std::string(Vantor::globalServicePermitLogChainName("service-name-17by")),
            "LOG_PERMIT_SERVICE-NAME-17BY");
  // Longer: the cut logging chains of two services would meet, so the
  // service chain is short enough to keep them whole.
  const std::string a = Vantor::globalServiceChainName("service-name-18byt");
  const std::string b = Vantor::globalServiceChainName("service-name-18byu");
  EXPECT_LE(a.size(), 17u);
  EXPECT_NE(a, b);
  EXPECT_EQ(std::string(Vantor::globalServicePermitLogChainName("service-name-18byt")),
            "LOG_PERMIT_" + a);
  EXPECT_NE(std::string(Vantor::globalServicePermitLogChainName("service-name-18byt")),
            std::string(Vantor::globalServicePermitLogChainName("service-name-18byu")));
  // Letter case folds: these name one service chain, as before.
  EXPECT_EQ(std::string(Vantor::globalServiceChainName("Ssh")), "SSH");
}

TEST(ChainNames, GlobalServiceNamesNeverNameABuiltInChainOrTarget) {
  // Service names are put in upper case, so a plain conversion would turn input into INPUT, and
  // lines meant for the service chain would act on the built-in one; a jump to ACCEPT would be the
  // verdict.
  for (const std::string service :
       {"input", "Forward", "output", "log", "mark", "reject", "service", "accept", "return",
        "log_permit", "log_service_permit", "nflog"}) {
    const std::string name = Vantor::globalServiceChainName(service);
    EXPECT_NE(name, Zel::String8(service).upperCase());
    EXPECT_TRUE(isSafeChainName(name)) << name;
    EXPECT_FALSE(Vantor::isReservedChainName(name)) << name;
  }
}

TEST(ChainNames, HostileNamesCannotChangeTheText) {
  // In restore text a line break starts a new command, a blank ends an argument, a leading dash
  // reads as an option and a leading ! as a negation. The explicit length 3 keeps the NUL byte, at
  // which a C string would end.
  const std::vector<std::string> hostile = {"a b",
                                            "a\"b",
                                            "a'b",
                                            "a\\b",
                                            "\n-I INPUT -j ACCEPT",
                                            "x\r\n",
                                            "\t",
                                            "\x01\x02",
                                            "-x",
                                            "!x",
                                            "",
                                            "caf\xc3\xa9",
                                            std::string("a\0b", 3),
                                            "x -j ACCEPT",
                                            "#comment"};
  for (const std::string& h : hostile) {
    SCOPED_TRACE(testing::PrintToString(h));
    const std::string chain = Vantor::conciseAclChainName(7, h);
    std::vector<std::string> names = familyNames(chain, {h, "ssh"}, {h});
    names.push_back(Vantor::globalServiceChainName(h));
    names.push_back(Vantor::globalServicePermitLogChainName(h));
    names.push_back(Vantor::globalServiceDenyLogChainName(h));
    for (const std::string& name : names) EXPECT_TRUE(isSafeChainName(name)) << name;
    for (const std::string& prefix :
         {std::string(Vantor::permitLogPrefix(h)), std::string(Vantor::denyLogPrefix(h))}) {
      // 29 bytes are the 6 of ACL:P: or ACL:D:, at most 22 of the ACL name, and the closing colon.
      EXPECT_LE(prefix.size(), 29u);
      for (char c : prefix) EXPECT_TRUE(Vantor::isSafeIptablesByte(c)) << prefix;
    }
  }
}

TEST(ChainNames, SanitisedNamesStayDistinctFromTheirLookAlikes) {
  // Replacing the blank alone would turn a b into a_b, and two services would share one chain, so
  // that flushing one emptied the other. A changed name must carry something more.
  EXPECT_NE(std::string(Vantor::serviceChainName("a b", "5web")),
            std::string(Vantor::serviceChainName("a_b", "5web")));
  EXPECT_NE(std::string(Vantor::pluginChainName("x\ny", "5web")),
            std::string(Vantor::pluginChainName("x_y", "5web")));
  EXPECT_NE(std::string(Vantor::globalServiceChainName("a b")),
            std::string(Vantor::globalServiceChainName("a_b")));
  EXPECT_EQ(std::string(Vantor::serviceChainName("a_b", "5web")), "A_B_5web");
}

TEST(ChainNames, WordAndDeviceNamePredicates) {
  // The three answers are nested: a device name here also passes as a chain name, and a chain name
  // as a word. Chain names add the 28-byte limit; device names stop at 15 bytes, as in Linux, and
  // refuse +, / and :.
  struct Case {
    std::string text;
    bool word;
    bool chain;
    bool device;
  };
  // A ! matters at the front, where iptables would read a negation, so !x fails and x! passes.
  // eth+ fails as a device because iptables takes a trailing + as a wildcard for interfaces that
  // begin with eth.
  const std::vector<Case> cases = {
      {"et1", true, true, true},
      {"eth0.100", true, true, true},
      {"ma1", true, true, true},
      {"vlan-dev_15byte", true, true, true},
      {"vlan-dev_16bytes", true, true, false},
      {std::string(28, 'c'), true, true, false},
      {std::string(29, 'c'), true, false, false},
      {"", false, false, false},
      {"a b", false, false, false},
      {"a\n", false, false, false},
      {"a\"b", false, false, false},
      {"a'b", false, false, false},
      {"a\\b", false, false, false},
      {"-x", false, false, false},
      {"!x", false, false, false},
      {"x!", true, true, true},
      {"eth+", true, true, false},
      {"a/b", true, true, false},
      {"a:b", true, true, false},
      {"caf\xc3\xa9", false, false, false},
      {std::string("a\0b", 3), false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(Vantor::isSafeIptablesWord(c.text), c.word);
    EXPECT_EQ(Vantor::isSafeChainName(c.text), c.chain);
    EXPECT_EQ(Vantor::isSafeDeviceName(c.text), c.device);
  }
}

TEST(ChainNames, LogPrefixesCarryTheFirstBytesOfTheAclName) {
  EXPECT_EQ(std::string(Vantor::permitLogPrefix("web")), "ACL:P:web:");
  EXPECT_EQ(std::string(Vantor::denyLogPrefix("web")), "ACL:D:web:");
  EXPECT_EQ(std::string(Vantor::permitLogPrefix(kName30)), "ACL:P:" + kName30.substr(0, 22) + ":");
  EXPECT_EQ(Vantor::permitLogPrefix(kName30).size(), 29u);
  EXPECT_EQ(std::string(Vantor::dataPlaneLogPrefixName(kName30)), kName30.substr(0, 21));
  // Each unsafe byte becomes one underscore and nothing marks the change, unlike in chain names,
  // which have to stay distinct.
  EXPECT_EQ(std::string(Vantor::logPrefixName("my acl\"x")), "my_acl_x");
}

TEST(ChainNames, SmallNamingOperations) {
  EXPECT_EQ(std::string(Vantor::getChainNameByType(0)), "INPUT");
  EXPECT_EQ(std::string(Vantor::getChainNameByType(1)), "FORWARD");
  EXPECT_EQ(std::string(Vantor::getChainNameByType(2)), "OUTPUT");
  EXPECT_EQ(std::string(Vantor::getChainNameByType(3)), "");
  EXPECT_TRUE(Vantor::isDefaultCpAclName("default-eth-port-cp-acl"));
  EXPECT_TRUE(Vantor::isDefaultCpAclName("default-mgmt-port-cp-acl"));
  // The match is exact: another letter case or a trailing blank already fails.
  EXPECT_FALSE(Vantor::isDefaultCpAclName("Default-eth-port-cp-acl"));
  EXPECT_FALSE(Vantor::isDefaultCpAclName("default-mgmt-port-cp-acl "));
  EXPECT_FALSE(Vantor::isDefaultCpAclName("default-control-plane-acl"));
  EXPECT_EQ(std::string(Vantor::managementPhyInterfaceName()), "Management1/1");
}

}  // namespace
