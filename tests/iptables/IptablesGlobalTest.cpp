// Global mode through the recording manager: the text of one service, the
// control-plane rule set with the ACL in force compiled into INPUT, the
// fallback ACL, a VRF with no ACL in force, and services configured after
// start-up.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "iptables/RestoreTexts.h"
#include "support/IptablesFixture.h"
#include "zel/TextForm.h"
#include "zel/Trace.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using VantorTest::IptablesFixture;
using VantorTest::permitFrom;

struct GlobalFixture {
  GlobalFixture() {
    fx.perVrfModeIs(false);
    fx.ipAclIs("ssh-acl", {permitFrom("192.0.2.0/24")});
  }
  Zel::Ptr<Vantor::Iptables> start() {
    Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
    fx.clearTexts();
    return programmer;
  }
  std::string only() {
    const std::vector<std::string> texts = fx.texts();
    return texts.size() == 1 ? texts[0] : std::string("<" + std::to_string(texts.size()) + ">");
  }
  IptablesFixture fx;
};

TEST(IptablesGlobal, OneServiceTextByteForByte) {
  GlobalFixture g;
  g.fx.serviceIs("default", "ssh", 6, 22, 0, "ssh-acl");
  Zel::Ptr<Vantor::Iptables> programmer = g.start();
  programmer->doApplyGlobalServiceAcl(Zel::Name("ssh"));
  EXPECT_EQ(g.only(),
            "*filter\n"
            "-F SSH\n"
            "-F LOG_PERMIT_SSH\n"
            "-F LOG_DENY_SSH\n"
            ":SERVICE -\n"
            "-A SERVICE -j ACCEPT\n"
            "-I SERVICE -p tcp --dport 22 -j SSH\n"
            "-A SSH -s 192.0.2.0/24 -j ACCEPT\n"
            "-A SSH -j ACCEPT\n"
            "-A LOG_PERMIT_SSH -j LOG --log-prefix \"ACL:P:ssh-acl:\" --log-level 6 -m limit "
            "--limit 2/second --limit-burst 10\n"
            "-A LOG_PERMIT_SSH -j ACCEPT\n"
            "-A LOG_DENY_SSH -j LOG --log-prefix \"ACL:D:ssh-acl:\" --log-level 6 -m limit "
            "--limit 2/second --limit-burst 10\n"
            "-A LOG_DENY_SSH -j DROP\n"
            "COMMIT\n");
  const Zel::Ptr<Acl::ServiceAclVrfStatus> status =
      g.fx.cpStatus->serviceAcl(L3::VrfName("default"));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->service(Zel::Name("ssh")), "ssh-acl");
}

// The ACL in force: the VRF's own when it exists, else the fallback; its
// rules follow the seven start-up rules in INPUT, and the status names it.
TEST(IptablesGlobal, AclInForceIsCompiledIntoInput) {
  struct Case {
    const char* configured;  // "" for no entry
    const char* inForce;
    const char* source;
  };
  const Case cases[] = {
      {"mine", "mine", "10.1.0.0/16"},
      {"", "default-control-plane-acl", "10.2.0.0/16"},
      {"nothere", "default-control-plane-acl", "10.2.0.0/16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configured);
    GlobalFixture g;
    g.fx.ipAclIs("mine", {permitFrom("10.1.0.0/16")});
    g.fx.ipAclIs("default-control-plane-acl", {permitFrom("10.2.0.0/16")});
    if (*c.configured) {
      g.fx.cpConfig->globalCpAclIs(L3::VrfName("default"), Zel::Name(c.configured));
    }
    Zel::Ptr<Vantor::Iptables> programmer = g.start();
    programmer->doApplyGlobalCpAcl();
    const std::string text = g.only();
    std::string input;
    for (std::string_view rule : Vantor::IPV4_INIT_RULES) input += std::string(rule) + "\n";
    input += "-A INPUT -s " + std::string(c.source) + " -j SERVICE\n";
    EXPECT_THAT(text, HasSubstr(input));
    EXPECT_THAT(text, HasSubstr(std::string("--log-prefix \"ACL:P:") +
                                std::string(c.inForce).substr(0, 22) + ":\""));
    EXPECT_THAT(text, HasSubstr(":LOG_SERVICE_PERMIT -\n"));
    EXPECT_EQ(text.rfind("COMMIT\n"), text.size() - 7);
    EXPECT_EQ(g.fx.cpStatus->globalCpAcl(L3::VrfName("default")), c.inForce);
    const Zel::Ptr<Vantor::IpAclCpStatus> record = g.fx.record();
    ASSERT_EQ(record->chainStatusSize(), 1u);
    EXPECT_TRUE(record->chainStatus(Zel::Name("INPUT")));
  }
}

TEST(IptablesGlobal, NoAclInForceWritesTheRuleSetWithoutAclRules) {
  GlobalFixture g;
  g.fx.cpConfig->globalCpAclIs(L3::VrfName("default"), Zel::Name("nothere"));
  Zel::Ptr<Vantor::Iptables> programmer = g.start();
  g.fx.cpStatus->globalCpAclIs(L3::VrfName("default"), Zel::Name("earlier"));
  Zel::TraceCapture capture;
  programmer->doApplyGlobalCpAcl();
  EXPECT_TRUE(capture.contains("no control-plane acl in force in vrf default", 0));
  const std::string text = g.only();
  EXPECT_THAT(text, HasSubstr("-A INPUT -p udp --sport 3503 -j ACCEPT\n"
                              "-A INPUT -p udp --dport 33434:33636 -j REJECT"));
  EXPECT_EQ(g.fx.cpStatus->globalCpAcl(L3::VrfName("default")), "earlier");
  EXPECT_EQ(g.fx.record()->chainStatusSize(), 0u);
}

// A service configured after start-up has no chains in the kernel: its first
// text declares them, later ones flush them.
TEST(IptablesGlobal, ServiceAddedAfterStartUpIsDeclaredFirst) {
  GlobalFixture g;
  Zel::Ptr<Vantor::Iptables> programmer = g.start();
  g.fx.serviceIs("default", "ntp", 17, 123, 0, "ssh-acl");
  programmer->doApplyGlobalServiceAcl(Zel::Name("ntp"));
  const std::string first = g.only();
  EXPECT_THAT(first, HasSubstr("*filter\n:NTP -\n:LOG_PERMIT_NTP -\n:LOG_DENY_NTP -\n"));
  EXPECT_THAT(first, Not(HasSubstr("-F NTP")));
  EXPECT_THAT(first, HasSubstr("-I SERVICE -p udp --dport 123 -j NTP\n"));
  g.fx.clearTexts();
  programmer->doApplyGlobalServiceAcl(Zel::Name("ntp"));
  EXPECT_THAT(g.only(), HasSubstr("*filter\n-F NTP\n-F LOG_PERMIT_NTP\n-F LOG_DENY_NTP\n"));
}

// Another service's text jumps to the new service's chain: it declares it.
TEST(IptablesGlobal, DispatchToAServiceAddedLaterDeclaresItsChain) {
  GlobalFixture g;
  g.fx.serviceIs("default", "ssh", 6, 22, 0, "ssh-acl");
  Zel::Ptr<Vantor::Iptables> programmer = g.start();
  g.fx.serviceIs("default", "ntp", 17, 123, 0, "ssh-acl");
  programmer->doApplyGlobalServiceAcl(Zel::Name("ssh"));
  const std::string text = g.only();
  const size_t declared = text.find(":NTP -\n");
  ASSERT_NE(declared, std::string::npos);
  EXPECT_LT(declared, text.find("-j NTP\n"));
}

}  // namespace

// The traces of the control-plane rule set name the ACL in force and its
// rule set in the framework's text form of a counted pointer, and reading
// the ACL in force writes its own record.
TEST(IptablesGlobal, RuleSetTracesNameTheAclAndItsRuleSetAsObjects) {
  GlobalFixture g;
  const Zel::Ptr<Acl::AclConfig> mine = g.fx.ipAclIs("mine", {permitFrom("10.1.0.0/16")});
  g.fx.cpConfig->globalCpAclIs(L3::VrfName("default"), Zel::Name("mine"));
  Zel::Ptr<Vantor::Iptables> programmer = g.start();
  Zel::TraceCapture capture;
  programmer->doApplyGlobalCpAcl();
  struct Case {
    int level;
    const char* function;
    std::string text;
  };
  const Case cases[] = {
      {8, "cpAcl", "cpAcl"},
      {8, "doApplyGlobalCpAcl",
       "void Vantor::Iptables::doApplyGlobalCpAcl() cpAcl = " +
           std::string(Zel::valueToStrepOfRawPtr(mine.ptr()))},
      {0, "doApplyGlobalCpAcl",
       "applying control-plane acl mine version " +
           std::string(Zel::valueToStrepOfRawPtr(mine->currCfg().ptr()))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    size_t found = 0;
    for (const Zel::TraceRecord& r : capture.records()) {
      if (r.text == c.text && r.level == c.level && r.function == c.function) ++found;
    }
    EXPECT_GE(found, 1u) << capture.dump();
  }
}
