// One read of the NFLOG socket on arbitrary bytes: the walk over the
// buffer, and every packet message in it parsed and matched against an
// egress ACL that logs, bound to an interface whose device is "lo" (ifindex
// 1), so messages naming out-device 1 go all the way to the log line. Every
// trace level is on (into a sink that drops the records), so the trace
// texts are built from the malformed input too.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSetup.h"
#include "aclutils/IntfDeviceName.h"
#include "logging/NflogMessage.h"
#include "logging/NflogWire.h"

namespace {

constexpr const char* kState = R"({
  "acl/config": { "ip": { "acls": {
    "egress-log": { "rules": {
      "10": { "action": "permit", "log": true, "protocol": "tcp", "dport": "eq 80" },
      "20": { "action": "deny", "log": true, "protocol": "udp" },
      "30": { "action": "deny", "log": true, "protocol": "icmp", "icmpType": 8 },
      "40": { "action": "permit", "log": true } } } } } },
  "acl/intf/config/all": { "ip": { "out": { "Ethernet1": "egress-log", "Ethernet2": "missing" } } }
})";

// Ethernet1 and Ethernet2 leave by "lo".
struct Setup : VantorFuzz::FuzzSetup {
  Setup() : FuzzSetup(kState) {
    AclUtils::intfDeviceNameResolverIs([](const Zel::String8& intf) {
      return intf == "Ethernet1" || intf == "Ethernet2" ? Zel::String8("lo") : Zel::String8();
    });
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup* setup = new Setup();
  // As the socket's receive buffer: aligned, and exactly as long as the read.
  std::vector<uint32_t> buffer((size + 3) / 4);
  if (size > 0) std::memcpy(buffer.data(), data, size);
  Vantor::nflogWalkBuffer(buffer.data(), size, 0, [](const nlmsghdr* nlh) {
    Vantor::parseNflogMsg(nlh, setup->config, setup->intfConfig);
  });
  return 0;
}
