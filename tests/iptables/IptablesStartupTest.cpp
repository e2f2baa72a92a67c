// A programmer's start-up: the texts it writes while it is constructed, its
// start-up INPUT rules and baseLoc per mode and family, the per-type
// collection's re-creation rules, and the logging switch.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "iptables/RestoreTexts.h"
#include "support/IptablesFixture.h"
#include "zel/Exception.h"
#include "zel/LogConfig.h"
#include "zel/Trace.h"

namespace {

using VantorTest::IptablesFixture;

// This line stands between the prologue and the epilogue of the per-VRF rule set, the same for
// IPv4 and IPv6.
const std::string kMa0Mark = "-I INPUT -i ma0 -j MARK --set-mark 16908288\n";

struct FamilyCase {
  Acl::AclType type;
  Vantor::RestoreFamily family;
  // Per-VRF mode stores its start-up rules without command and chain, which is why the fragment
  // begins with a space.
  const char* loopbackFragment;
};

const FamilyCase kFamilies[] = {
    {Acl::ip(), Vantor::RestoreFamily::ipv4, " -s 127.0.0.0/8 -j DROP"},
    {Acl::ipv6(), Vantor::RestoreFamily::ipv6, " -s ::1/128 -j DROP"},
};

TEST(IptablesStartup, PerVrfModeWritesClearCreationAndRuleSet) {
  for (const FamilyCase& c : kFamilies) {
    SCOPED_TRACE(Acl::stringValue(c.type));
    IptablesFixture fx(c.type);
    Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
    // With no ACL, service or interface configured, the rule set is just prologue, mark rule and
    // epilogue, so the comparison can be exact.
    const std::string ruleSet =
        std::string(Vantor::ruleSetPrologue(c.family)) + kMa0Mark +
        std::string(Vantor::rulesEpilogue(c.family, Vantor::ControlPlaneMode::perVrf));
    // The creation text is written even with nothing to create, which keeps the sequence clear,
    // creation, rule set the same for any configuration.
    EXPECT_THAT(fx.texts(), testing::ElementsAre(std::string(Vantor::initialClearText(
                                                     c.family, Vantor::ControlPlaneMode::perVrf)),
                                                 "*filter\nCOMMIT\n", ruleSet));
    EXPECT_TRUE(programmer->initialized());
    ASSERT_EQ(programmer->inputInitRuleSize(), 4u);
    EXPECT_EQ(programmer->inputInitRule(10), c.loopbackFragment);
    EXPECT_EQ(programmer->inputInitRule(40), " -p udp --sport 3503 -j ACCEPT");
    // baseLoc equals the number of start-up rules and not the highest key: the rules reach key 40,
    // but there are four of them.
    EXPECT_EQ(fx.record()->baseLoc(), 4u);
    EXPECT_EQ(fx.typeIptables->iptables(L3::VrfName("default")), programmer);
  }
}

TEST(IptablesStartup, GlobalModeHasSevenStartupRules) {
  for (const FamilyCase& c : kFamilies) {
    SCOPED_TRACE(Acl::stringValue(c.type));
    IptablesFixture fx(c.type);
    fx.perVrfModeIs(false);
    // The service is added before construction so that its chains are declared in the creation
    // text checked below.
    fx.config->serviceIs(Zel::Name("ssh"), true);
    Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
    EXPECT_EQ(programmer->inputInitRuleSize(), 7u);
    // Unlike in per-VRF mode, the stored rule is a complete command with its chain: compare " -p
    // udp --sport 3503 -j ACCEPT" under key 40 in the test above.
    EXPECT_EQ(programmer->inputInitRule(70), "-A INPUT -p udp --sport 3503 -j ACCEPT");
    EXPECT_EQ(fx.record()->baseLoc(), 7u);
    const std::vector<std::string> texts = fx.texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], Vantor::initialClearText(c.family, Vantor::ControlPlaneMode::global));
    // Global chain names carry neither counter nor ACL name, and the chains are declared with
    // ":NAME -" where per-VRF creation uses -N.
    EXPECT_EQ(texts[1],
              "*filter\n:SERVICE -\n-A SERVICE -j ACCEPT\n:SSH -\n:LOG_PERMIT_SSH -\n"
              ":LOG_DENY_SSH -\nCOMMIT\n");
  }
}

TEST(IptablesStartup, ReCreationComparesInputsAndTakesOverTheSwitch) {
  IptablesFixture fx;
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  const bool on = programmer->loggingOn();
  fx.clearTexts();
  const Zel::Ptr<Vantor::IpAclCpStatus> record = fx.record();
  // Asks for the programmer of the same VRF again with the logging switch reversed, varying just
  // the status object and the filter table. The reversed switch reveals how far the call got
  // before it returned or threw.
  auto again = [&](const Zel::Ptr<Acl::CpAclTypeStatus>& cpStatus,
                   const Zel::Ptr<Acl::AclPluginFilterTableRules>& rules) {
    return fx.typeIptables->iptablesIs(fx.typeConfig, fx.intfTypeConfig, nullptr, record,
                                       fx.ipStatus, fx.cpConfig, cpStatus, !on, fx.type, rules,
                                       fx.agent.ptr());
  };
  // With equal inputs the existing programmer comes back. It takes over the new switch but writes
  // nothing.
  EXPECT_EQ(again(fx.cpStatus, fx.filterTable("default")), programmer);
  EXPECT_EQ(programmer->loggingOn(), !on);
  EXPECT_TRUE(fx.texts().empty());

  programmer->loggingOnIs(on);
  try {
    // The new status object has the same type and still counts as a difference, so the comparison
    // is by identity and not by content.
    again(Zel::make<Acl::CpAclTypeStatus>(fx.type), fx.filterTable("default"));
    ADD_FAILURE() << "no exception";
  } catch (const Zel::NameInUseException& e) {
    EXPECT_THAT(e.what(), testing::StartsWith("Reinstantiating the pointer interface where "
                                              "constructor parameter attribute _cpStatus has a "
                                              "different value of "));
  }
  // The status is compared before the switch is taken over, so this refusal leaves the programmer
  // as it was.
  EXPECT_EQ(programmer->loggingOn(), on);
  EXPECT_THROW(again(fx.cpStatus, fx.filterTable("other")), Zel::NameInUseException);
  // A difference after the switch leaves the switch taken over.
  EXPECT_EQ(programmer->loggingOn(), !on);
}

TEST(IptablesStartup, CollectionRemovesWithoutWriting) {
  IptablesFixture fx;
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  fx.clearTexts();
  // Removing a VRF that has no programmer gives null and is not an error.
  EXPECT_EQ(fx.typeIptables->iptablesDel(L3::VrfName("blue")), nullptr);
  EXPECT_EQ(fx.typeIptables->iptablesDel(L3::VrfName("default")), programmer);
  EXPECT_EQ(fx.typeIptables->iptablesSize(), 0u);
  // This drops the test's own reference, and letting go of the programmer must not touch the
  // kernel's rules either.
  programmer = nullptr;
  EXPECT_TRUE(fx.texts().empty());
  // The collection is already empty here, and clearing it again must do no harm.
  fx.typeIptables->iptablesDelAll();
}

TEST(IptablesStartup, ManagerIsKeptForItsFamilyAndReplacedForTheOther) {
  IptablesFixture fx;
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  const Zel::Ptr<AclUtils::IptablesManager> first = programmer->iptablesManager();
  // Asking for the family the manager already serves returns the same object; asking for the other
  // one replaces it.
  EXPECT_EQ(programmer->iptablesManagerIs(Acl::ip()), first);
  const Zel::Ptr<AclUtils::IptablesManager> other = programmer->iptablesManagerIs(Acl::ipv6());
  EXPECT_NE(other, first);
  EXPECT_EQ(other->aclType(), AclUtils::IptablesManager::kIpv6);
  // Deleting a key that is not present returns an empty string, for a start-up rule as well as for
  // a chain.
  EXPECT_EQ(programmer->inputInitRuleDel(99), "");
  EXPECT_EQ(programmer->cpAclChainDel(Acl::IptablesAclKey()), "");
  // Asking twice for the same plugin gives the same chain, so a repeated call does not create a
  // second one.
  EXPECT_EQ(programmer->cpAclPluginChainIs(Zel::Name("p")),
            programmer->cpAclPluginChainIs(Zel::Name("p")));
}

// Sets the current log configuration for one test.
class LoggingIs {
 public:
  // Installs a log configuration for the whole process, and the destructor takes it away so that
  // later tests do not inherit it. Declare it before the fixture: the programmer reads the switch
  // during construction, and reverse destruction then keeps the configuration in place until the
  // fixture is gone.
  explicit LoggingIs(bool on) : config_(Zel::make<Zel::LogConfig>(Zel::Name("log"))) {
    config_->loggingOnIs(on);
    Zel::logConfigIs(config_);
  }
  ~LoggingIs() { Zel::logConfigIs(nullptr); }
  // Changes the configuration object; the tests then call handleLogConfigChanged themselves to
  // make the programmer look at it.
  void on(bool on) { config_->loggingOnIs(on); }

 private:
  Zel::Ptr<Zel::LogConfig> config_;
};

// The true argument asks for logging, so with the switch on the rule jumps to the LOG_DENY chain
// of its family.
Acl::IpRuleConfig loggedDeny() {
  Acl::IpFilter filter;
  filter.protocolIs(6);
  return Acl::IpRuleConfig(Acl::deny(), true, filter);
}

TEST(IptablesStartup, LogSwitchIsKeptWithoutRebuildWhenNoRuleLogs) {
  LoggingIs logging(false);
  IptablesFixture fx;
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  ASSERT_FALSE(programmer->loggingOn());
  EXPECT_FALSE(programmer->hasLogRule());
  fx.clearTexts();
  logging.on(true);
  // No rule logs, so the compiled rules would come out the same either way; the switch is stored
  // and the rebuild is skipped.
  programmer->handleLogConfigChanged();
  EXPECT_TRUE(programmer->loggingOn());
  EXPECT_TRUE(fx.texts().empty());

  // A logged rule added later compiles with the switch as it stands.
  fx.ipAclIs("acl1", {loggedDeny()});
  fx.cpAclIs("acl1", 260);
  programmer->doApplyAcl();
  const std::string chain = programmer->cpAclChain(
      Acl::IptablesAclKey(Acl::ip(), Acl::in(), L3::VrfName("default"), Zel::Name("acl1")));
  ASSERT_FALSE(chain.empty());
  // The jump to the log chain proves that the stored switch, and not the one from construction,
  // was used for compiling.
  EXPECT_THAT(fx.texts(), testing::Contains(testing::HasSubstr("-j LOG_DENY_" + chain)));
  EXPECT_TRUE(programmer->hasLogRule());
}

TEST(IptablesStartup, LogSwitchRebuildsWhenARuleLogs) {
  LoggingIs logging(true);
  IptablesFixture fx;
  fx.ipAclIs("acl1", {loggedDeny()});
  fx.cpAclIs("acl1", 260);
  Zel::Ptr<Vantor::Iptables> programmer = fx.programmer();
  ASSERT_TRUE(programmer->hasLogRule());
  fx.clearTexts();
  Zel::TraceCapture capture;
  // A notification that leaves the switch at its old value must not cause a rebuild, even though a
  // rule logs.
  programmer->handleLogConfigChanged();
  EXPECT_TRUE(fx.texts().empty()) << "unchanged switch";
  logging.on(false);
  programmer->handleLogConfigChanged();
  EXPECT_FALSE(programmer->loggingOn());
  EXPECT_TRUE(capture.contains("Acl LoggingOn is 0", 0));
  const std::vector<std::string> texts = fx.texts();
  ASSERT_FALSE(texts.empty());
  // The deny rule is still there but must no longer go through the log chain, in any text of the
  // rebuild.
  EXPECT_THAT(texts, testing::Not(testing::Contains(testing::HasSubstr("-j LOG_DENY_"))));
}

}  // namespace
