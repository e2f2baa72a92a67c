// One frame read from a packet-access device by each packet logger: the
// ingress logger (device kind 46) and the egress logger (kind 55) each get
// the input as the next frame of their interface's device, and the activity
// loop delivers it, so the whole pipeline runs (rate limit, runts, link-local
// frames, 802.1Q and 0x8134 headers, IPv4/IPv6/transport decoding, the MAC,
// IPv4 and IPv6 ACLs bound in both directions, the log texts). The rate
// limit is lifted so that every input is decoded. Every trace level is on,
// into a sink that drops the records.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "FuzzSetup.h"
#include "interface/EthDevPamCollection.h"
#include "logging/DpAclLoggingPamSm.h"
#include "pamdevice/FakePam.h"
#include "zel/ActivityManager.h"

namespace {

constexpr const char* kState = R"({
  "acl/config": {
    "ip": { "acls": { "v4": { "rules": {
      "10": { "action": "permit", "log": true, "protocol": "tcp", "dport": "range 1 1024" },
      "20": { "action": "deny", "log": true, "protocol": "udp", "sport": "gt 1000" },
      "30": { "action": "deny", "log": true, "protocol": "icmp", "icmpType": 8, "icmpCode": 0 },
      "40": { "action": "permit", "log": true, "fragments": true },
      "50": { "action": "permit", "log": true } } } } },
    "ipv6": { "acls": { "v6": { "rules": {
      "10": { "action": "permit", "log": true, "protocol": "icmpv6", "icmpType": 128 },
      "20": { "action": "deny", "log": true, "protocol": "tcp", "dport": "eq 443" },
      "30": { "action": "permit", "log": true } } } } },
    "mac": { "acls": { "m": { "rules": {
      "10": { "action": "deny", "log": true, "etherType": "0x0806" },
      "20": { "action": "permit", "log": true } } } } } },
  "acl/intf/config/all": {
    "ip": { "in": { "Ethernet1": "v4" } },
    "ipv6": { "in": { "Ethernet1": "v6" }, "out": { "Ethernet1": "v6" } },
    "mac": { "in": { "Ethernet1": "m" } } }
})";

struct Logger {
  Logger(uint16_t kind, const Zel::Ptr<Acl::Config>& config,
         const Zel::Ptr<Acl::IntfConfig>& intfConfig)
      : collection(Zel::make<Interface::EthDevPamCollection>(Zel::Name("pams"))),
        device(Mivo::FakePam::FakePamIs(Mivo::IntfId("Ethernet1"), "et1", kind)) {
    collection->intfPamIs(Mivo::IntfId("Ethernet1"), device);
    sm = Vantor::DpAclLoggingPamSm::DpAclLoggingPamSmIs(collection, config, intfConfig);
    sm->rxRateLimitMaxIs(std::numeric_limits<uint32_t>::max());
  }
  Zel::Ptr<Interface::EthDevPamCollection> collection;
  Zel::Ptr<Mivo::FakePam> device;
  Zel::Ptr<Vantor::DpAclLoggingPamSm> sm;
};

struct Setup : VantorFuzz::FuzzSetup {
  Setup()
      : FuzzSetup(kState),
        ingress(new Logger(46, config, intfConfig)),
        egress(new Logger(55, config, intfConfig)) {}
  Logger* ingress;
  Logger* egress;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup* setup = new Setup();
  const std::string_view frame(reinterpret_cast<const char*>(data), size);
  setup->ingress->device->rxFrameAdd(frame);
  setup->egress->device->rxFrameAdd(frame);
  // One pass delivers one read to each device; a frame left behind (a
  // delivery that did not read) is taken on the next input's pass.
  Zel::activityManager()->runOnce(0);
  return 0;
}
