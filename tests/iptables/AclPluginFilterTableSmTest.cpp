// The plug-in filter-table machine driven through its filter table: its
// chain watchers follow the table's chains, an INPUT rule reaches the
// programmer of the table's family and VRF, a FORWARD or OUTPUT rule is only
// traced, the change counter recomputes baseLoc, and a machine gone reacts
// to nothing.

#include <gtest/gtest.h>

#include "iptables/AclPluginFilterTableSm.h"
#include "support/IptablesFixture.h"
#include "zel/Trace.h"

namespace {

using VantorTest::IptablesFixture;

// Wires one IPv4 programmer and one plug-in machine for VRF red to the same filter table, so a
// rule put into the table can be followed to the text written. Members are built in declaration
// order: fx must stay first, because types and table are taken from it, and it is destroyed last.
struct MachineFixture {
  MachineFixture() : types(fx.agent->aclTypeIptablesIs(Acl::ip())), table(fx.filterTable("red")) {
    fx.perVrfModeIs(false);
    const L3::VrfName red("red");
    // Made under the same family, VRF and table as the machine below; the machine is handed types,
    // the collection that holds this programmer.
    programmer = types->iptablesIs(fx.typeConfig, fx.intfTypeConfig, nullptr,
                                   fx.records->ipAclCpStatusIs(red), fx.ipStatus, fx.cpConfig,
                                   fx.cpStatus, false, Acl::ip(), table, fx.agent.ptr());
    machine = Vantor::AclPluginFilterTableSm::AclPluginFilterTableSmIs(
        Acl::FilterTableAclKey(Acl::ip(), red), table, types, fx.agent.ptr());
    // Drops whatever text the setup produced, so a test counts only what its own changes cause.
    fx.clearTexts();
  }
  // Runs before any member is released, so the programmers are deleted while the table, the agent
  // and the fixture's records still exist.
  ~MachineFixture() { types->iptablesDelAll(); }
  // The key is the plug-in name plus the number, so a second call with the same number addresses
  // the same rule. The chain must exist in the table, as the result of chain() is used unchecked.
  void ruleIs(Acl::IptablesChainType type, uint32_t number, const char* text) {
    const Acl::IptablesRuleKey key(Zel::Name("plug"), number);
    table->chain(type)->iptablesRuleIs(key, Acl::IptablesRule(key, text));
  }
  IptablesFixture fx;
  Zel::Ptr<Vantor::AclTypeIptables> types;
  Zel::Ptr<Acl::AclPluginFilterTableRules> table;
  Zel::Ptr<Vantor::Iptables> programmer;
  Zel::Ptr<Vantor::AclPluginFilterTableSm> machine;
};

TEST(AclPluginFilterTableSm, ChainWatchersFollowTheTablesChains) {
  MachineFixture m;
  EXPECT_TRUE(m.machine->initialized());
  // The table has its INPUT, FORWARD and OUTPUT chains from the start, without a chainIs call.
  EXPECT_EQ(m.machine->apftChainSize(), 3u);
  m.table->chainDel(Acl::IptablesChainType::FORWARD);
  EXPECT_EQ(m.machine->apftChainSize(), 2u);
  EXPECT_FALSE(m.machine->apftChainHas(Acl::IptablesChainType::FORWARD));
  m.table->chainIs(Acl::IptablesChainType::FORWARD);
  EXPECT_TRUE(m.machine->apftChainHas(Acl::IptablesChainType::FORWARD));
  // A null table is accepted and leaves the machine with no chain watchers.
  const Zel::Ptr<Vantor::AclPluginFilterTableSm> none =
      Vantor::AclPluginFilterTableSm::AclPluginFilterTableSmIs(
          Acl::FilterTableAclKey(Acl::ip(), L3::VrfName("blue")), nullptr, m.types,
          m.fx.agent.ptr());
  EXPECT_EQ(none->apftChainSize(), 0u);
}

TEST(AclPluginFilterTableSm, InputRulesReachTheProgrammerAndTheCounterMovesBaseLoc) {
  MachineFixture m;
  const uint32_t base = m.fx.record("red")->baseLoc();
  m.ruleIs(Acl::IptablesChainType::INPUT, 1, "-p udp --dport 7 -j ACCEPT\n");
  ASSERT_EQ(m.fx.texts().size(), 1u);
  // The rule's own trailing newline is what puts COMMIT on a line by itself.
  EXPECT_EQ(m.fx.texts()[0], "*filter\n-I INPUT -p udp --dport 7 -j ACCEPT\nCOMMIT\n");
  // baseLoc follows the change counter, which the plug-in raises after its
  // changes.
  EXPECT_EQ(m.fx.record("red")->baseLoc(), base);
  m.table->changeCounterInc();
  EXPECT_EQ(m.fx.record("red")->baseLoc(), base + 1);

  Zel::TraceCapture capture;
  // The INPUT rule's text is still recorded here and would fail the empty check below.
  m.fx.clearTexts();
  m.ruleIs(Acl::IptablesChainType::OUTPUT, 2, "-p udp --dport 8 -j ACCEPT\n");
  m.ruleIs(Acl::IptablesChainType::FORWARD, 3, "-p udp --dport 9 -j ACCEPT\n");
  EXPECT_TRUE(m.fx.texts().empty());
  EXPECT_EQ(capture.count("Acl plugin rules are supported only for INPUT chain", 2), 2u)
      << capture.dump();
}

TEST(AclPluginFilterTableSm, AMachineGoneReactsToNothing) {
  MachineFixture m;
  // Only the machine goes; table and programmer live on, so the same INPUT rule that gave one text
  // above now gives none.
  m.machine = nullptr;
  m.ruleIs(Acl::IptablesChainType::INPUT, 1, "-p udp --dport 7 -j ACCEPT\n");
  m.table->changeCounterInc();
  EXPECT_TRUE(m.fx.texts().empty());
  EXPECT_EQ(m.fx.record("red")->baseLoc(), 7u);
}

}  // namespace
