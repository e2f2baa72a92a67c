// The logged-packet pipeline of a packet-access device: frames through a
// logger's device, matched against the ACLs bound to the interface, and the
// exact log lines written.

#include <gtest/gtest.h>

#include "acl/AclConfig.h"
#include "acl/AclIntf.h"
#include "acl/AclSubConfig.h"
#include "acl/AclTypeConfig.h"
#include "acl/Config.h"
#include "acl/IntfConfig.h"
#include "acl/IntfTypeConfig.h"
#include "interface/EthDevPamCollection.h"
#include "logging/DpAclLoggingPamSm.h"
#include "logging/LoggedRuleHit.h"
#include "pamdevice/FakePam.h"
#include "tests/logging/LoggedFrames.h"
#include "zel/ActivityManager.h"
#include "zel/LogSink.h"
#include "zel/Time.h"
#include "zel/Trace.h"

namespace {

using namespace LoggingTest;
using Mivo::IntfId;

// Only action and log flag are set. The match fields keep their defaults, which lets the tests use
// the rule as a catch-all for the sound frames of its ACL's family.
template <class Rule>
Rule rule(Acl::AclAction action, bool log) {
  Rule r;
  r.actionIs(action);
  r.logIs(log);
  return r;
}

// The logger is built over an empty collection and empty configuration, so ACLs, bindings and
// devices all reach it as later changes. Time stands still at 1000 seconds until receive()
// advances it, and `logs` gathers records over the whole test unless it is cleared.
struct PipelineTest : ::testing::Test {
  Zel::TestTimeSource time{1000.0};
  Zel::Ptr<Interface::EthDevPamCollection> collection =
      Zel::make<Interface::EthDevPamCollection>("pamCollection");
  Zel::Ptr<Acl::Config> config = Zel::make<Acl::Config>("config");
  Zel::Ptr<Acl::IntfConfig> bindings = Zel::make<Acl::IntfConfig>("all");
  Zel::Ptr<Vantor::DpAclLoggingPamSm> logger =
      Vantor::DpAclLoggingPamSm::DpAclLoggingPamSmIs(collection, config, bindings);
  Zel::LogCapture logs;

  void TearDown() override { logger = nullptr; }

  // An ACL of `type` named `name` holding the rules in sequence order.
  template <class Rule>
  void aclIs(Acl::AclType type, const char* name, std::initializer_list<Rule> rules,
             Acl::AclType family = Acl::AclType(0xff)) {
    // The value 0xff stands for "same as `type`". Any other value files an ACL of that family
    // under the configuration of `type`, which is how a mismatched ACL is made.
    const Acl::AclType aclType = family == Acl::AclType(0xff) ? type : family;
    Zel::Ptr<Acl::AclConfig> acl = config->configIs(type)->aclIs(Zel::Name(name), aclType);
    // The sub-configuration must be made current first, because the loop adds its rules through
    // currCfg().
    acl->currCfgIs(acl->subConfigIs(Acl::UniqueId(1)));
    uint32_t seq = 10;
    for (const Rule& r : rules) {
      // A rule is stored in two steps, its place in the sequence and its content by id. Both use
      // the same number, so the first rule is 10 and the second 20; tests that edit rules later
      // rely on these ids.
      acl->currCfg()->ruleBySequenceIs(seq, Acl::UniqueId(seq));
      // The constexpr branches are needed because each setter takes one rule type: only the one
      // that fits `Rule` is instantiated.
      if constexpr (std::is_same_v<Rule, Acl::IpRuleConfig>)
        acl->currCfg()->ipRuleByIdIs(Acl::UniqueId(seq), r);
      if constexpr (std::is_same_v<Rule, Acl::Ip6RuleConfig>)
        acl->currCfg()->ip6RuleByIdIs(Acl::UniqueId(seq), r);
      if constexpr (std::is_same_v<Rule, Acl::MacRuleConfig>)
        acl->currCfg()->macRuleByIdIs(Acl::UniqueId(seq), r);
      seq += 10;
    }
  }
  void bind(Acl::AclType type, Acl::AclDirection direction, const char* acl) {
    bindings->configIs(type)->intfIs(direction)->intfIs(IntfId("Ethernet1"), Zel::Name(acl));
  }
  // Sends each frame in a period of its own through a device of `kind`.
  void receive(std::initializer_list<FrameBytes> frames, uint16_t kind = 46) {
    Zel::Ptr<Mivo::FakePam> device = Mivo::FakePam::FakePamIs(IntfId("Ethernet1"), "et1", kind);
    // The device joins the collection before it gets a frame, so the logger is already attached
    // when the first one arrives.
    collection->intfPamIs(IntfId("Ethernet1"), device);
    for (const FrameBytes& frame : frames) {
      device->rxFrameAdd(frame.view());
      // The first pass handles the frame at the current time. The clock then moves by one second
      // and the second pass runs what has fallen due, so the next frame does not share this one's
      // period.
      Zel::activityManager()->runOnce(0);
      time.advance(1.0);
      Zel::activityManager()->runOnce(0);
    }
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    // Tag and text are joined so that one comparison covers the tag, the message and the order of
    // the lines.
    for (const Zel::LogRecord& r : logs.records()) out.push_back(r.tag + ": " + r.text);
    return out;
  }
};

using Lines = std::vector<std::string>;

// The low 12 bits of the tag word 0x2064 are 0x064, so the expected line shows vlan=100; the upper
// bits carry priority 1 and must not leak into that number. The type logged is the inner 0x0800,
// not 0x8100.
FrameBytes taggedTcp() {
  return eth(0x8100).u16(0x2064).u16(0x0800).append(ipv4(6, tcp(1024, 22)));
}

TEST_F(PipelineTest, MacAndIpv4MatchesGiveTwoLinesMacFirst) {
  aclIs(Acl::mac(), "macs", {rule<Acl::MacRuleConfig>(Acl::permit(), true)});
  aclIs(Acl::ip(), "ips", {rule<Acl::IpRuleConfig>(Acl::AclAction::deny, true)});
  bind(Acl::mac(), Acl::in(), "macs");
  bind(Acl::ip(), Acl::in(), "ips");
  // Each frame is matched against both ACLs independently: the MAC permit does not stop the IP
  // deny, so two frames give four lines. The second frame is untagged and its line has no vlan
  // part.
  receive({taggedTcp(), eth(0x0800).append(ipv4(1, icmp(8, 0)))});
  EXPECT_EQ(lines(), (Lines{"%ACL-6-MACACCESS: list macs Ethernet1 permitted vlan=100 0800 "
                            "00:00:5e:00:53:01 -> 00:00:5e:00:53:02 tcp 10.0.0.1(1024) -> "
                            "10.0.0.2(22)",
                            "%ACL-6-IPACCESS: list ips Ethernet1 denied tcp 10.0.0.1(1024) -> "
                            "10.0.0.2(22)",
                            "%ACL-6-MACACCESS: list macs Ethernet1 permitted 0800 "
                            "00:00:5e:00:53:01 -> 00:00:5e:00:53:02 icmp 10.0.0.1 -> 10.0.0.2 "
                            "type=8 code=0",
                            "%ACL-6-IPACCESS: list ips Ethernet1 denied icmp 10.0.0.1 -> "
                            "10.0.0.2 type=8 code=0"}));
}

TEST_F(PipelineTest, EgressDeviceUsesTheEgressIpv6BindingAndTheIngressOthers) {
  aclIs(Acl::ipv6(), "in6", {rule<Acl::Ip6RuleConfig>(Acl::permit(), true)});
  aclIs(Acl::ipv6(), "out6", {rule<Acl::Ip6RuleConfig>(Acl::permit(), true)});
  aclIs(Acl::ip(), "ips", {rule<Acl::IpRuleConfig>(Acl::permit(), true)});
  // Both directions have an IPv6 ACL that would log, so the list name in the line shows which
  // binding was used. IPv4 is bound on ingress only, yet it is still matched on the egress device,
  // and its line lacks the word "egress".
  bind(Acl::ipv6(), Acl::in(), "in6");
  bind(Acl::ipv6(), Acl::out(), "out6");
  bind(Acl::ip(), Acl::in(), "ips");
  receive({eth(0x86dd).append(ipv6(17, udp(5000, 53))), eth(0x86dd).append(ipv6(58, icmp(128, 0))),
           eth(0x0800).append(ipv4(17, udp(53, 53)))},
          55);
  EXPECT_EQ(lines(),
            (Lines{"%ACL-6-IP6ACCESS: egress list out6 Ethernet1 permitted udp "
                   "2001:db8::1(5000) -> 2001:db8::2(53)",
                   "%ACL-6-IP6ACCESS: egress list out6 Ethernet1 permitted icmpv6 2001:db8::1 -> "
                   "2001:db8::2 type=128 code=0",
                   "%ACL-6-IPACCESS: list ips Ethernet1 permitted udp 10.0.0.1(53) -> "
                   "10.0.0.2(53)"}));
}

TEST_F(PipelineTest, UnsoundIpv4HeaderIsMatchedByItsMacAddressesOnly) {
  aclIs(Acl::mac(), "macs", {rule<Acl::MacRuleConfig>(Acl::permit(), true)});
  aclIs(Acl::ip(), "ips", {rule<Acl::IpRuleConfig>(Acl::permit(), true)});
  bind(Acl::mac(), Acl::in(), "macs");
  bind(Acl::ip(), Acl::in(), "ips");
  FrameBytes bad = eth(0x0800).append(ipv4(6, tcp(1, 2)));
  // The offset is 14 bytes of Ethernet header plus 10 bytes into the IPv4 header, where the
  // checksum lies. Overwriting it makes the header unsound while the MAC addresses and the type
  // stay intact.
  bad.put16(14 + 10, 0x1111);
  receive({bad});
  // The line ends in a blank because the layer-3/4 summary that would follow it is empty without a
  // valid IPv4 view.
  EXPECT_EQ(lines(), (Lines{"%ACL-6-MACACCESS: list macs Ethernet1 permitted 0800 "
                            "00:00:5e:00:53:01 -> 00:00:5e:00:53:02 "}));
}

TEST_F(PipelineTest, NothingIsLoggedWithoutALoggingFirstMatchOrAnAclToMatch) {
  // The first matching rule decides, even when a later one would log.
  aclIs(Acl::ip(), "ips",
        {rule<Acl::IpRuleConfig>(Acl::permit(), false),
         rule<Acl::IpRuleConfig>(Acl::permit(), true)});
  bind(Acl::ip(), Acl::in(), "ips");
  bind(Acl::mac(), Acl::in(), "no-such-acl");
  // An ACL kept under another family's configuration is never matched.
  aclIs(Acl::ipv6(), "odd", {rule<Acl::Ip6RuleConfig>(Acl::permit(), true)}, Acl::ip());
  bind(Acl::ipv6(), Acl::in(), "odd");
  Zel::TraceCapture capture;
  receive({taggedTcp(), eth(0x86dd).append(ipv6(6, tcp(1, 2)))});
  EXPECT_EQ(lines(), Lines{});
  // Both frames did reach the pipeline, so the empty log comes from the matching and not from
  // frames that were lost on the way.
  EXPECT_EQ(capture.count("Received packet on interface Ethernet1 (length=", 4), 2u);
}

TEST_F(PipelineTest, RuntsAndLinkLocalFramesAreDroppedBeforeMatching) {
  aclIs(Acl::mac(), "macs", {rule<Acl::MacRuleConfig>(Acl::permit(), true)});
  bind(Acl::mac(), Acl::in(), "macs");
  // The first frame is one byte short of the 14-byte Ethernet header. The second is of full size
  // but goes to a link-local group address. The MAC ACL would log either of them if it were
  // consulted.
  receive({FrameBytes().zeros(13),
           PacketTest::ethHeader({0x01, 0x80, 0xc2, 0, 0, 0x0e}, kSrcMac, 0x88cc).zeros(46)});
  EXPECT_EQ(lines(), Lines{});
}

// The frame filter a host gives its packet-access devices keeps exactly the
// frames that give a line where each ACL has one rule: it is put to each
// frame and kind of device, and the frame then goes through the pipeline.
TEST_F(PipelineTest, LoggedFrameFilterKeepsExactlyTheFramesThatGiveALine) {
  // The MAC rule matches but does not log, so it must not make the filter keep ARP or the unsound
  // IPv4 frame. The two IPv6 ACLs differ only in their log flag, which is why the IPv6 frame is
  // kept on ingress and dropped on egress.
  aclIs(Acl::mac(), "macs", {rule<Acl::MacRuleConfig>(Acl::permit(), false)});
  aclIs(Acl::ip(), "ips", {rule<Acl::IpRuleConfig>(Acl::deny(), true)});
  aclIs(Acl::ipv6(), "in6", {rule<Acl::Ip6RuleConfig>(Acl::permit(), true)});
  aclIs(Acl::ipv6(), "out6", {rule<Acl::Ip6RuleConfig>(Acl::permit(), false)});
  bind(Acl::mac(), Acl::in(), "macs");
  bind(Acl::ip(), Acl::in(), "ips");
  bind(Acl::ipv6(), Acl::in(), "in6");
  bind(Acl::ipv6(), Acl::out(), "out6");
  FrameBytes unsound = eth(0x0800).append(ipv4(6, tcp(1, 2)));
  unsound.put16(14 + 10, 0x1111);
  struct Case {
    const char* name;
    FrameBytes frame;
    // The expected results are given per direction. IPv4 has the same one in both, since its
    // ingress binding serves both kinds of device.
    bool ingressKept;
    bool egressKept;
  } cases[] = {
      {"ipv4 tcp", eth(0x0800).append(ipv4(6, tcp(1024, 22))), true, true},
      {"tagged ipv4 tcp", taggedTcp(), true, true},
      {"ipv6 udp", eth(0x86dd).append(ipv6(17, udp(5000, 53))), true, false},
      {"arp", eth(0x0806).zeros(28), false, false},
      {"unsound ipv4", unsound, false, false},
      {"runt", FrameBytes().zeros(13), false, false},
      {"link-local ipv4",
       PacketTest::ethHeader({0x01, 0x80, 0xc2, 0, 0, 0x0e}, kSrcMac, 0x0800)
           .append(ipv4(6, tcp(1024, 22))),
       false, false},
  };
  // One filter serves all cases: interface and direction are arguments of each call, not fixed
  // when it is made.
  const Mivo::PamFrameFilter filter = Vantor::loggedFrameFilter(config, bindings);
  for (const Case& c : cases) {
    for (const uint16_t kind : {Mivo::ingressPamKind, Mivo::egressPamKind}) {
      SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(kind));
      const bool kept = filter(IntfId("Ethernet1"), Mivo::pamDirectionOf(kind), c.frame.view());
      EXPECT_EQ(kept, kind == Mivo::ingressPamKind ? c.ingressKept : c.egressKept);
      // Lines of earlier cases have to go, as the check below takes any line at all as this
      // frame's.
      logs.clear();
      // A new watcher, which takes the new device's direction.
      collection->intfPamDel(IntfId("Ethernet1"));
      receive({c.frame}, kind);
      // This ties the filter to the pipeline: receive() does not apply the filter itself, so the
      // two answers are reached separately. The equality holds because each ACL has a single rule;
      // with more rules the filter can keep a frame that gives no line.
      EXPECT_EQ(kept, !lines().empty());
    }
  }
  // Another interface has no ACL bound.
  EXPECT_FALSE(filter(IntfId("Ethernet2"), Mivo::PamDirection::ingress, cases[0].frame.view()));
}

// The filter tests the logged rules alone: a frame that one of them matches
// is kept even where an earlier rule is the first match (the pipeline then
// writes no line), and a change of a rule is seen by the next frame.
TEST_F(PipelineTest, LoggedFrameFilterTestsTheLoggedRulesAsTheyStand) {
  // The rules get ids 10 (not logged) and 20 (logged), and both match the frame.
  aclIs(
      Acl::ip(), "ips",
      {rule<Acl::IpRuleConfig>(Acl::permit(), false), rule<Acl::IpRuleConfig>(Acl::deny(), true)});
  bind(Acl::ip(), Acl::in(), "ips");
  const FrameBytes frame = eth(0x0800).append(ipv4(6, tcp(1024, 22)));
  const Mivo::PamFrameFilter filter = Vantor::loggedFrameFilter(config, bindings);
  // Each call goes to the same filter object, so a changed answer shows that the rules are read at
  // the time of the call and not copied when the filter was made.
  const auto kept = [&] {
    return filter(IntfId("Ethernet1"), Mivo::PamDirection::ingress, frame.view());
  };
  // This is the sub-configuration in use, so the edits below take effect in place, without a new
  // one being made current.
  const Zel::Ptr<Acl::AclSubConfig> rules =
      config->config(Acl::ip())->acl(Zel::Name("ips"))->currCfg();
  EXPECT_TRUE(kept()) << "the logged rule behind the first match";
  // The pipeline stops at rule 10, which matches and does not log, so the logged rule 20 is never
  // reached.
  receive({frame});
  EXPECT_EQ(lines(), Lines{});

  // Setting a rule under an existing id replaces it and leaves its place in the sequence alone.
  rules->ipRuleByIdIs(Acl::UniqueId(20), rule<Acl::IpRuleConfig>(Acl::deny(), false));
  EXPECT_FALSE(kept()) << "no rule logs";

  rules->ipRuleByIdIs(Acl::UniqueId(10), rule<Acl::IpRuleConfig>(Acl::permit(), true));
  EXPECT_TRUE(kept()) << "the first rule logs";
  logs.clear();
  // Now the first match is itself a logged rule, so filter and pipeline agree again, and the line
  // shows the permit of rule 10 rather than the deny of rule 20.
  receive({frame});
  EXPECT_EQ(lines(), (Lines{"%ACL-6-IPACCESS: list ips Ethernet1 permitted tcp 10.0.0.1(1024) -> "
                            "10.0.0.2(22)"}));

  // Rule 10 is taken out by its sequence number. Rule 20 is still in the sequence but stopped
  // logging above, so no logged rule is left to keep the frame.
  rules->ruleBySequenceDel(10);
  EXPECT_FALSE(kept()) << "the logging rule out of the sequence";
}

}  // namespace
