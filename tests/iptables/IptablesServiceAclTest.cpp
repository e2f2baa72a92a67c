// Service ACL chains of per-VRF mode: the text of one service, the dispatch
// rules per protocol, the recorded status, and services whose chain names
// collide.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/IptablesFixture.h"
#include "zel/Trace.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using VantorTest::ChainCounterAt;
using VantorTest::IptablesFixture;
using VantorTest::permitFrom;

// One control-plane chain "5cpacl" and the ACL "ssh-acl".
struct ServiceFixture {
  // Sets up the ACLs and the control-plane binding but neither a service nor a programmer, so that
  // a test can add its services before start() and have their chains made with the family.
  ServiceFixture() {
    fx.ipAclIs("cpacl", {permitFrom("10.0.0.0/8")});
    fx.ipAclIs("ssh-acl", {permitFrom("192.0.2.0/24")});
    fx.cpAclIs("cpacl", 260);
  }
  // The counter is held at 5 while the programmer is constructed, which is when the name "5cpacl"
  // is formed. The start-up texts are dropped afterwards.
  Zel::Ptr<Vantor::Iptables> start() {
    ChainCounterAt counter(5);
    Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
    fx.clearTexts();
    return programmer;
  }
  // Returns the one text that applying the service wrote. With any other number of texts it
  // returns the count, such as "<0>" or "<2>", so that a failed comparison shows what happened
  // instead of indexing past the vector.
  std::string applied(const Zel::Ptr<Vantor::Iptables>& programmer, const std::string& service) {
    fx.clearTexts();
    programmer->doApplyServiceAcl(Zel::Name(service));
    const std::vector<std::string> texts = fx.texts();
    return texts.size() == 1 ? texts[0] : std::string("<" + std::to_string(texts.size()) + ">");
  }
  IptablesFixture fx;
};

TEST(IptablesServiceAcl, OneServiceInOneChain) {
  ServiceFixture s;
  s.fx.serviceIs("default", "ssh", 6, 22, 0, "ssh-acl");
  Zel::Ptr<Vantor::Iptables> programmer = s.start();
  // The chains are flushed first, so applying a service again does not double its rules. In
  // SERVICE_5cpacl the ACCEPT is appended and the dispatch rule is then inserted with -I, which
  // puts it at the top; appended, it would sit behind ACCEPT and never be reached. The last rule
  // of SSH_5cpacl is the service's default action, here permit.
  EXPECT_EQ(s.applied(programmer, "ssh"),
            "*filter\n"
            "-F SSH_5cpacl\n"
            "-F LOG_PERMIT_SSH_5cpacl\n"
            "-F LOG_DENY_SSH_5cpacl\n"
            "-F SERVICE_5cpacl\n"
            "-A SERVICE_5cpacl -j ACCEPT\n"
            "-I SERVICE_5cpacl -p tcp --dport 22 -j SSH_5cpacl\n"
            "-A SSH_5cpacl -s 192.0.2.0/24 -j ACCEPT\n"
            "-A SSH_5cpacl -j ACCEPT\n"
            "-A LOG_PERMIT_SSH_5cpacl -j LOG --log-prefix \"ACL:P:ssh-acl:\" --log-level 6 -m "
            "limit --limit 2/second --limit-burst 10\n"
            "-A LOG_PERMIT_SSH_5cpacl -j ACCEPT\n"
            "-A LOG_DENY_SSH_5cpacl -j LOG --log-prefix \"ACL:D:ssh-acl:\" --log-level 6 -m "
            "limit --limit 2/second --limit-burst 10\n"
            "-A LOG_DENY_SSH_5cpacl -j DROP\n"
            "COMMIT\n");
  // The status is kept per VRF and maps the service to the name of the ACL applied for it.
  const Zel::Ptr<Acl::ServiceAclVrfStatus> status =
      s.fx.cpStatus->serviceAcl(L3::VrfName("default"));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->service(Zel::Name("ssh")), "ssh-acl");
}

TEST(IptablesServiceAcl, DispatchRulesFollowProtocolAndSourcePort) {
  struct Case {
    uint8_t protocol;
    uint16_t port;
    uint16_t sport;
    std::vector<std::string> expected;
  };
  const std::string t = " -j DNS_5cpacl";
  // Protocol 0 stands for both TCP and UDP, so with port and source port 53 it gives four rules. A
  // source port of 0 means no --sport rule, but a port of 0 is still written as "--dport 0".
  // Protocol 1 has no ports to match and gives no dispatch rule.
  const Case cases[] = {
      {0,
       53,
       53,
       {"-I SERVICE_5cpacl -p tcp --dport 53" + t, "-I SERVICE_5cpacl -p tcp --sport 53" + t,
        "-I SERVICE_5cpacl -p udp --dport 53" + t, "-I SERVICE_5cpacl -p udp --sport 53" + t}},
      {17, 53, 0, {"-I SERVICE_5cpacl -p udp --dport 53" + t}},
      {6, 0, 0, {"-I SERVICE_5cpacl -p tcp --dport 0" + t}},
      {1, 53, 0, {}},
  };
  for (const Case& c : cases) {
    // Without the cast a uint8_t would be printed as a character, and the trace would not show the
    // protocol number.
    SCOPED_TRACE(static_cast<int>(c.protocol));
    ServiceFixture s;
    s.fx.serviceIs("default", "dns", c.protocol, c.port, c.sport, "ssh-acl");
    Zel::Ptr<Vantor::Iptables> programmer = s.start();
    std::string expected;
    for (const std::string& line : c.expected) expected += line + "\n";
    EXPECT_EQ(programmer->serviceChainRules("5cpacl"), expected);
    // The service chain is compiled and recorded whatever the protocol.
    EXPECT_THAT(s.applied(programmer, "dns"), HasSubstr("-A DNS_5cpacl -j ACCEPT\n"));
    EXPECT_TRUE(s.fx.cpStatus->serviceAcl(L3::VrfName("default")));
  }
}

TEST(IptablesServiceAcl, DefaultActionDenyDrops) {
  ServiceFixture s;
  // The trailing argument replaces the default action, which otherwise is permit and ends the
  // chain in ACCEPT.
  s.fx.serviceIs("default", "ssh", 6, 22, 0, "ssh-acl", Acl::deny());
  Zel::Ptr<Vantor::Iptables> programmer = s.start();
  EXPECT_THAT(s.applied(programmer, "ssh"), HasSubstr("-A SSH_5cpacl -j DROP\n"));
}

TEST(IptablesServiceAcl, MissingAclFlushesAndRemovesTheStatus) {
  ServiceFixture s;
  s.fx.serviceIs("default", "ssh", 6, 22, 0, "ssh-acl");
  Zel::Ptr<Vantor::Iptables> programmer = s.start();
  // Start-up has already recorded the service, so the check at the end proves a removal and not an
  // entry that never existed.
  ASSERT_TRUE(s.fx.cpStatus->serviceAcl(L3::VrfName("default")));
  s.fx.cpConfig->serviceAcl(L3::VrfName("default"))
      ->service(Zel::Name("ssh"))
      ->aclNameIs(Zel::Name("nothere"));
  // The capture has to be open before the service is applied, since the message is traced during
  // that call.
  Zel::TraceCapture capture;
  const std::string text = s.applied(programmer, "ssh");
  EXPECT_TRUE(capture.contains("Acl nothere does not exist", 8));
  // The service's chain is emptied, and neither a rule in it nor a jump to it is written, so the
  // old ACL stops applying at once.
  EXPECT_THAT(text, HasSubstr("-F SSH_5cpacl\n"));
  EXPECT_THAT(text, Not(HasSubstr("-j SSH_5cpacl")));
  EXPECT_THAT(text, Not(HasSubstr("-A SSH_5cpacl")));
  // The VRF had no other service, so its whole status entry goes and not just the one mapping.
  EXPECT_FALSE(s.fx.cpStatus->serviceAcl(L3::VrfName("default")));
}

TEST(IptablesServiceAcl, NoChainNoTextNoStatusChange) {
  IptablesFixture fx;
  fx.ipAclIs("ssh-acl", {permitFrom("192.0.2.0/24")});
  // The service is configured, but no control-plane ACL is bound, so there is no chain family to
  // hold it. Nothing is written at all, not even an empty table.
  fx.serviceIs("default", "ssh", 6, 22, 0, "ssh-acl");
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  fx.clearTexts();
  programmer->doApplyServiceAclAll();
  EXPECT_TRUE(fx.texts().empty());
  EXPECT_FALSE(fx.cpStatus->serviceAcl(L3::VrfName("default")));
}

TEST(IptablesServiceAcl, StandbyAppliesButRecordsNothing) {
  ServiceFixture s;
  // The standby role must be set before start(), because construction already applies the services
  // and would otherwise record them.
  s.fx.agent->slaveIs(true);
  s.fx.serviceIs("default", "ssh", 6, 22, 0, "ssh-acl");
  Zel::Ptr<Vantor::Iptables> programmer = s.start();
  EXPECT_THAT(s.applied(programmer, "ssh"), HasSubstr("-j SSH_5cpacl"));
  EXPECT_FALSE(s.fx.cpStatus->serviceAcl(L3::VrfName("default")));
}

// "ssh" and "SSH" name the same chains: the first one walked owns them, the
// other gets none, and no text declares or fills a chain twice.
TEST(IptablesServiceAcl, ServicesDifferingInCaseShareNoChain) {
  ServiceFixture s;
  s.fx.ipAclIs("other-acl", {permitFrom("198.51.100.0/24")});
  s.fx.serviceIs("default", "ssh", 6, 22, 0, "ssh-acl");
  s.fx.serviceIs("default", "SSH", 6, 2222, 0, "other-acl");
  // start() would clear the start-up texts, which the loop below needs. The counter is therefore
  // not pinned, and the patterns stop at "SSH_" without naming the rest of the chain.
  Zel::Ptr<Vantor::Iptables> programmer = s.fx.programmer();
  const std::vector<std::string> texts = s.fx.texts();
  for (const std::string& text : texts) {
    size_t count = 0;
    // Searching on from at + 1 counts every declaration in the text; two of the same chain would
    // make the kernel refuse it.
    for (size_t at = text.find("-N SSH_"); at != std::string::npos;
         at = text.find("-N SSH_", at + 1)) {
      ++count;
    }
    EXPECT_LE(count, 1u) << text;
  }
  // Applying the service that owns no chains must not put its ACL or its port 2222 into the chains
  // of "ssh".
  const std::string upper = s.applied(programmer, "SSH");
  EXPECT_THAT(upper, Not(HasSubstr("198.51.100.0")));
  EXPECT_THAT(upper, Not(HasSubstr("--dport 2222")));
  // The " -j" right after 22 keeps a rule for port 2222 from satisfying this match.
  EXPECT_THAT(upper, HasSubstr("--dport 22 -j SSH_"));
  const Zel::Ptr<Acl::ServiceAclVrfStatus> status =
      s.fx.cpStatus->serviceAcl(L3::VrfName("default"));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->service(Zel::Name("ssh")), "ssh-acl");
  EXPECT_FALSE(status->serviceHas(Zel::Name("SSH")));
}

// A service named like a fixed chain of the family must not take it over.
TEST(IptablesServiceAcl, ServiceNamedLikeAFixedChainIsRefused) {
  ServiceFixture s;
  // In upper case this service's chain would be LOG_PERMIT_5cpacl, the name of the family's own
  // log chain; flushing and refilling it would destroy the logging rules.
  s.fx.serviceIs("default", "log_permit", 6, 22, 0, "ssh-acl");
  Zel::Ptr<Vantor::Iptables> programmer = s.start();
  const std::string text = s.applied(programmer, "log_permit");
  EXPECT_THAT(text, Not(HasSubstr("-F LOG_PERMIT_5cpacl\n")));
  // "-s" begins the source match of the rule in ssh-acl, so its absence shows that the ACL was not
  // compiled into the log chain.
  EXPECT_THAT(text, Not(HasSubstr("-A LOG_PERMIT_5cpacl -s")));
  EXPECT_FALSE(s.fx.cpStatus->serviceAcl(L3::VrfName("default")));
}

}  // namespace
