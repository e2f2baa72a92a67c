// One NFLOG packet message matched against the egress IPv4 ACLs bound to
// the interfaces whose device the packet leaves by.

#include <gtest/gtest.h>
#include <linux/netfilter/nfnetlink_log.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "acl/Config.h"
#include "acl/IntfConfig.h"
#include "aclutils/IntfDeviceName.h"
#include "logging/NflogDeviceNames.h"
#include "logging/NflogEgressBindings.h"
#include "logging/NflogMessage.h"
#include "packet/IpChecksum.h"
#include "statefile/StateFileLoader.h"
#include "tests/logging/NflogMessageBytes.h"
#include "zel/LogConfig.h"
#include "zel/LogSink.h"
#include "zel/Time.h"
#include "zel/Trace.h"
#include "zorbel/EntityManager.h"

namespace {

using VantorTest::ipv4Packet;
using VantorTest::NflogMessageBytes;
using VantorTest::tcpHeader;
using VantorTest::udpHeader;

// Ethernet2 and Ethernet4 leave by "lo" (ifindex 1), Ethernet3 by no known
// device; Ethernet5's binding names an ACL that does not exist.
constexpr const char* kState = R"({
  "acl/config": { "ip": { "acls": {
    "egress-log": { "rules": {
      "10": { "action": "permit", "protocol": "tcp", "dport": "eq 22" },
      "20": { "action": "deny", "log": true, "protocol": "udp", "dport": "eq 53" },
      "30": { "action": "permit", "log": true, "protocol": "tcp" },
      "40": { "action": "deny", "log": true } } },
    "other-log": { "rules": { "10": { "action": "permit", "log": true } } } } } },
  "acl/intf/config/all": { "ip": {
    "out": { "Ethernet2": "egress-log", "Ethernet3": "other-log", "Ethernet4": "other-log",
             "Ethernet5": "missing" },
    "in": { "Ethernet1": "other-log" } } }
})";

// Loads the ACLs and bindings from kState and replaces the lookup from interface to device name,
// so a test feeds in message bytes and compares the lines logged. Ethernet2, Ethernet4 and
// Ethernet5 share the device "lo", which lets one packet meet several bindings.
class NflogMessage : public ::testing::Test {
 protected:
  NflogMessage() : store_(new Zorbel::EntityManager()) {
    // The state has to be applied first: the two entities fetched below are the ones it creates.
    StateFile::Loader(store_).applyText(kState, "nflog.json");
    config_ = Zel::ptr_cast<Acl::Config>(store_->getEntity("acl/config"));
    intfConfig_ = Zel::ptr_cast<Acl::IntfConfig>(store_->getEntity("acl/intf/config/all"));
    // The resolver is global to the process, so the one in place before is kept and put back by
    // the destructor. An empty name stands for an interface without a known device.
    oldResolver_ = AclUtils::intfDeviceNameResolverIs([](const Zel::String8& intf) {
      if (intf == "Ethernet2" || intf == "Ethernet4" || intf == "Ethernet5")
        return Zel::String8("lo");
      if (intf == "Ethernet3") return Zel::String8();
      return Zel::String8("et-" + std::string(intf));
    });
  }
  ~NflogMessage() override { AclUtils::intfDeviceNameResolverIs(std::move(oldResolver_)); }

  // Parses the message from an exactly sized, aligned copy; the lines logged.
  std::vector<std::string> parse(const std::string& bytes) {
    std::unique_ptr<uint32_t[]> storage(new uint32_t[(bytes.size() + 3) / 4]);
    std::memcpy(storage.get(), bytes.data(), bytes.size());
    // Starts right before the parse, so the lines returned come from this message alone.
    Zel::LogCapture logs;
    Vantor::parseNflogMsg(reinterpret_cast<const nlmsghdr*>(storage.get()), config_, intfConfig_);
    std::vector<std::string> lines;
    for (const Zel::String8& t : logs.texts()) lines.emplace_back(t);
    return lines;
  }

  // The same, with the device names and the bindings by device kept from one
  // message to the next, as the agent's socket keeps them.
  std::vector<std::string> parseKept(const std::string& bytes) {
    // Whole 32-bit words give the alignment nlmsghdr needs.
    std::unique_ptr<uint32_t[]> storage(new uint32_t[(bytes.size() + 3) / 4]);
    std::memcpy(storage.get(), bytes.data(), bytes.size());
    Zel::LogCapture logs;
    Vantor::parseNflogMsg(reinterpret_cast<const nlmsghdr*>(storage.get()), config_, intfConfig_,
                          names_, bindings_);
    std::vector<std::string> lines;
    for (const Zel::String8& t : logs.texts()) lines.emplace_back(t);
    return lines;
  }
  // Uses the constructor's file name, so the new text takes the place of the old state: a binding
  // left out of it is gone.
  void reload(const std::string& text) { StateFile::Loader(store_).applyText(text, "nflog.json"); }

  // Collects over the whole test unless cleared.
  Zel::TraceCapture traces_;

 private:
  // Kept here and not in parseKept, because the tests are about what survives from one message to
  // the next. parse uses neither of the two.
  Vantor::NflogDeviceNames names_;
  Vantor::NflogEgressBindings bindings_;
  Zel::Ptr<Zorbel::EntityManager> store_;
  Zel::Ptr<Acl::Config> config_;
  Zel::Ptr<Acl::IntfConfig> intfConfig_;
  AclUtils::IntfDeviceNameResolver oldResolver_;
};

// A packet message leaving by `outIndex` (0: no out-device attribute).
std::string message(const std::string& payload, uint32_t outIndex = 1,
                    uint16_t etherType = 0x0800) {
  NflogMessageBytes m;
  m.attrU32(NFULA_IFINDEX_INDEV, 1);
  // Leaves the attribute out altogether for 0, which is the value the parser reports when there is
  // none.
  if (outIndex) m.attrU32(NFULA_IFINDEX_OUTDEV, outIndex);
  return m.hwHeader(etherType).attr(NFULA_PAYLOAD, payload).bytes();
}

std::string fragment(uint8_t protocol) {
  // The 8 bytes behind the header are filler. Taken for a UDP header they would give ports, which
  // must not appear in the line.
  std::string p = ipv4Packet(protocol, "10.1.0.2", "10.2.0.2", std::string(8, 'x'));
  p[6] = 0x00;
  p[7] = 0x10;  // offset 16 (in 8-byte units)
  // The checksum over the changed header.
  p[10] = p[11] = 0;
  // Without a right checksum the packet would be dropped before its fragment offset is looked at.
  const uint16_t sum =
      Mivo::IpChecksum::over(reinterpret_cast<const uint8_t*>(p.data()), 20).value();
  p[10] = static_cast<char>(sum >> 8);
  p[11] = static_cast<char>(sum & 0xff);
  return p;
}

// Rules are tried in order and the first match decides. UDP to port 53 is denied by rule 20 of
// egress-log and permitted by other-log on Ethernet4. Ethernet5 leaves by the same device, but its
// ACL does not exist and it adds no line. TCP to port 22 stops at rule 10, which does not log, so
// rule 30 is not reached.
TEST_F(NflogMessage, PacketsLeavingByABoundDeviceAreMatchedAndLogged) {
  const std::string udp53 = ipv4Packet(17, "10.1.0.2", "10.2.0.2", udpHeader(40000, 53));
  // Without ports a rule that names one cannot match: the truncated TCP packet passes rule 10 and
  // is permitted by rule 30, and the UDP fragment passes rule 20 and is denied by rule 40. The
  // unknown index 999999 is sent with port 54 because the next row yields the same line for port
  // 53, and a repeated line within a second is not written.
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"denied udp on the bound device, and the other binding of that device",
       message(udp53),
       {"egress list egress-log Ethernet2 denied udp 10.1.0.2(40000) -> 10.2.0.2(53)",
        "egress list other-log Ethernet4 permitted udp 10.1.0.2(40000) -> 10.2.0.2(53)"}},
      {"an index that names no device: as without an out-device",
       message(ipv4Packet(17, "10.1.0.2", "10.2.0.2", udpHeader(40000, 54)), 999999),
       {"egress list other-log Ethernet3 permitted udp 10.1.0.2(40000) -> 10.2.0.2(54)"}},
      {"no out-device: matched against the bindings without a device",
       message(udp53, 0),
       {"egress list other-log Ethernet3 permitted udp 10.1.0.2(40000) -> 10.2.0.2(53)"}},
      {"first matching rule without the log option",
       message(ipv4Packet(6, "10.1.0.2", "10.2.0.2", tcpHeader(5000, 22))),
       {"egress list other-log Ethernet4 permitted tcp 10.1.0.2(5000) -> 10.2.0.2(22)"}},
      {"truncated tcp header: matched without ports",
       message(ipv4Packet(6, "10.1.0.2", "10.2.0.2", std::string(10, '\0'))),
       {"egress list egress-log Ethernet2 permitted tcp 10.1.0.2 -> 10.2.0.2",
        "egress list other-log Ethernet4 permitted tcp 10.1.0.2 -> 10.2.0.2"}},
      {"non-head fragment: IPv4 view only",
       message(fragment(17)),
       {"egress list egress-log Ethernet2 denied udp 10.1.0.2 -> 10.2.0.2",
        "egress list other-log Ethernet4 permitted udp 10.1.0.2 -> 10.2.0.2"}},
      {"bad IPv4 checksum: not matched", message(std::string(udp53).replace(10, 2, "\0\0", 2)), {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.bytes), c.lines) << c.name;
  }
  // Checked after the loop, as the traces of all rows are gathered in one capture.
  EXPECT_TRUE(traces_.contains("ipAcl None", 9));
  EXPECT_TRUE(traces_.contains("Truncated TCP header: 10 bytes", 9));
  EXPECT_TRUE(traces_.contains("Not a head fragment", 9));
}

// The bindings by device are kept between messages: a change of the bindings
// is seen by the next message, an interface given another device within the
// time a device's name is kept.
TEST_F(NflogMessage, KeptBindingsFollowTheBindingsAndTheDevices) {
  // Time stands still between the calls to advance, so the age of the kept names is exactly what
  // the test adds.
  Zel::TestTimeSource clock;
  // Each step takes a new destination port. The same line again within a second would be held
  // back, and that would look like a lost binding.
  const auto udp = [](uint16_t dport) {
    return message(ipv4Packet(17, "10.1.0.2", "10.2.0.2", udpHeader(40000, dport)));
  };
  const auto line = [](const char* acl, const char* intf, const char* action, uint16_t dport) {
    return std::string("egress list ") + acl + " " + intf + " " + action +
           " udp 10.1.0.2(40000) -> 10.2.0.2(" + std::to_string(dport) + ")";
  };
  ASSERT_EQ(parseKept(udp(53)),
            (std::vector<std::string>{line("egress-log", "Ethernet2", "denied", 53),
                                      line("other-log", "Ethernet4", "permitted", 53)}));

  std::string text = kState;
  const std::string ethernet4 = R"("Ethernet4": "other-log",)";
  // The text has to occur in kState exactly as written, or erase throws for a position not found.
  // It includes the comma, so what is left is still valid JSON.
  text.erase(text.find(ethernet4), ethernet4.size());
  // No time passes before the next message: a change of the bindings takes effect at once and does
  // not wait for kMaxAge.
  reload(text);
  EXPECT_EQ(parseKept(udp(54)),
            (std::vector<std::string>{line("egress-log", "Ethernet2", "denied", 54)}))
      << "a binding removed";

  reload(kState);
  EXPECT_EQ(parseKept(udp(55)),
            (std::vector<std::string>{line("egress-log", "Ethernet2", "denied", 55),
                                      line("other-log", "Ethernet4", "permitted", 55)}))
      << "the binding back";

  // From here just Ethernet3 leaves by "lo". The previous resolver returned by this call can be
  // dropped, as the fixture holds the original one.
  AclUtils::intfDeviceNameResolverIs(
      [](const Zel::String8& intf) { return Zel::String8(intf == "Ethernet3" ? "lo" : ""); });
  // The names are now half of kMaxAge old, so Ethernet2 and Ethernet4 still count as leaving by
  // "lo".
  clock.advance(Vantor::NflogEgressBindings::kMaxAge / 2);
  EXPECT_EQ(parseKept(udp(56)),
            (std::vector<std::string>{line("egress-log", "Ethernet2", "denied", 56),
                                      line("other-log", "Ethernet4", "permitted", 56)}))
      << "devices moved, within the time names are kept";
  // The age is now 1.5 times kMaxAge, so the names are looked up again. Ethernet2 and Ethernet4
  // drop out and Ethernet3 comes in.
  clock.advance(Vantor::NflogEgressBindings::kMaxAge);
  EXPECT_EQ(parseKept(udp(57)),
            (std::vector<std::string>{line("other-log", "Ethernet3", "permitted", 57)}))
      << "devices moved, after that time";
}

// A line is held back by its text, not by the packet: another TTL gives the same line and is
// silent, while a changed port or address gives a new line at once.
TEST_F(NflogMessage, EachDistinctLineIsWrittenOnceASecond) {
  Zel::TestTimeSource clock;
  const auto udp = [](const char* src, uint16_t sport, uint16_t dport, uint8_t ttl = 64) {
    std::string p = ipv4Packet(17, src, "10.2.0.2", udpHeader(sport, dport));
    // The TTL shows in no line; the checksum over the changed header.
    p[8] = static_cast<char>(ttl);
    // The old checksum must be zeroed before summing, or it would be counted in the new one and
    // the packet would be dropped as damaged.
    p[10] = p[11] = 0;
    const uint16_t sum =
        Mivo::IpChecksum::over(reinterpret_cast<const uint8_t*>(p.data()), 20).value();
    p[10] = static_cast<char>(sum >> 8);
    p[11] = static_cast<char>(sum & 0xff);
    return message(p);
  };
  const std::vector<std::string> first = {
      "egress list egress-log Ethernet2 denied udp 10.9.0.2(41000) -> 10.2.0.2(53)",
      "egress list other-log Ethernet4 permitted udp 10.9.0.2(41000) -> 10.2.0.2(53)"};
  // The steps add up to 0.8 seconds at the seventh, still silent, and 1.1 at the last, where the
  // lines return. That last step comes just 0.3 seconds after a held-back repeat, so the second
  // runs from the line written and repeats do not extend it.
  const struct {
    const char* name;
    std::string bytes;
    double after;  // seconds since the step before
    std::vector<std::string> lines;
  } steps[] = {
      {"first", udp("10.9.0.2", 41000, 53), 0.0, first},
      {"the same lines", udp("10.9.0.2", 41000, 53), 0.1, {}},
      {"the same lines from another TTL", udp("10.9.0.2", 41000, 53, 9), 0.1, {}},
      {"another destination port",
       udp("10.9.0.2", 41000, 54),
       0.1,
       {"egress list egress-log Ethernet2 denied udp 10.9.0.2(41000) -> 10.2.0.2(54)",
        "egress list other-log Ethernet4 permitted udp 10.9.0.2(41000) -> 10.2.0.2(54)"}},
      {"another source port",
       udp("10.9.0.2", 41001, 53),
       0.1,
       {"egress list egress-log Ethernet2 denied udp 10.9.0.2(41001) -> 10.2.0.2(53)",
        "egress list other-log Ethernet4 permitted udp 10.9.0.2(41001) -> 10.2.0.2(53)"}},
      {"another source address",
       udp("10.9.0.3", 41000, 53),
       0.1,
       {"egress list egress-log Ethernet2 denied udp 10.9.0.3(41000) -> 10.2.0.2(53)",
        "egress list other-log Ethernet4 permitted udp 10.9.0.3(41000) -> 10.2.0.2(53)"}},
      {"the first lines within their second", udp("10.9.0.2", 41000, 53), 0.3, {}},
      {"the first lines a second later", udp("10.9.0.2", 41000, 53), 0.3, first},
  };
  for (const auto& s : steps) {
    // The clock moves before the parse, so `after` is the gap in front of a step.
    clock.advance(s.after);
    EXPECT_EQ(parse(s.bytes), s.lines) << s.name;
  }
}

// The EtherType decides before the payload is looked at: the payload is a valid IPv4 packet that
// would log lines under 0x0800. The traces give the type in decimal, 0x86DD as 34525 and 0x0806 as
// 2054. A mark of 2 bytes ends the attribute parse, so the link-layer header behind it is not
// found.
TEST_F(NflogMessage, MessagesWithoutAnIpv4LinkHeaderAreDropped) {
  const std::string udp53 = ipv4Packet(17, "10.1.0.2", "10.2.0.2", udpHeader(40000, 53));
  const struct {
    const char* name;
    std::string bytes;
    const char* trace;
    int level;
  } cases[] = {
      {"IPv6", message(udp53, 1, 0x86DD),
       "Non-IP packet of type 34525 received on netlink NETFILTER socket", 1},
      {"ARP", message(udp53, 1, 0x0806),
       "Non-IP packet of type 2054 received on netlink NETFILTER socket", 1},
      {"no link-layer header",
       NflogMessageBytes().attrU32(NFULA_IFINDEX_OUTDEV, 1).attr(NFULA_PAYLOAD, udp53).bytes(),
       "ethHdr is Null ", 0},
      {"mark of the wrong size before the link-layer header",
       NflogMessageBytes()
           .attr(NFULA_MARK, "ab")
           .hwHeader(0x0800)
           .attr(NFULA_PAYLOAD, udp53)
           .bytes(),
       "ethHdr is Null ", 0},
      // The link-layer header ends the message: its EtherType would lie past it.
      {"link-layer header shorter than 14 bytes",
       NflogMessageBytes()
           .attrU32(NFULA_IFINDEX_OUTDEV, 1)
           .attr(NFULA_PAYLOAD, udp53)
           .attr(NFULA_HWHEADER, std::string(12, '\x02'))
           .bytes(),
       "Link-layer header of 12 bytes holds no EtherType", 0},
  };
  for (const auto& c : cases) {
    // Two rows expect the same trace, so without clearing, the second could pass on what the first
    // one wrote.
    traces_.clear();
    EXPECT_TRUE(parse(c.bytes).empty()) << c.name;
    EXPECT_TRUE(traces_.contains(c.trace, c.level)) << c.name << "\n" << traces_.dump();
  }
}

}  // namespace
