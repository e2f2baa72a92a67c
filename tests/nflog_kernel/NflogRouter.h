#pragma once
// A router namespace between two host namespaces for the NFLOG kernel tests:
// hostA (10.1.0.2) - router (10.1.0.1 | 10.2.0.1) - hostB (10.2.0.2), with
// forwarding on in the router and default routes in the hosts. While an
// InNetns lives, the calling thread is in the router's namespace, so the
// sockets it opens (the NFLOG socket) belong there.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acl/Config.h"
#include "acl/IntfConfig.h"
#include "aclutils/IntfDeviceName.h"
#include "support/NetnsHarness.h"
#include "zorbel/EntityManager.h"

namespace VantorTest {

class NflogRouter {
 public:
  // The source port of every datagram sendFromA sends.
  static constexpr uint16_t kSourcePort = 40000;

  NflogRouter();
  ~NflogRouter();

  const TestNetns& router() const { return router_; }
  const TestNetns& hostA() const { return hostA_; }
  const TestNetns& hostB() const { return hostB_; }
  // The router's device towards hostB.
  const std::string& outDevice() const { return toB_->nameA(); }
  const std::string& inDevice() const { return toA_->nameB(); }

  // Runs iptables-legacy in the router with the arguments; throws on failure.
  void iptables(const std::vector<std::string>& args) const;
  // Whether a socket in the router has bound the NFLOG group (its
  // nfnetlink_log instances, as /proc lists them there).
  bool nflogGroupBound(int group) const;
  // Sends `count` UDP datagrams of `bytes` bytes from hostA to 10.2.0.2.
  void sendFromA(int count, int port = 9, size_t bytes = 0) const;

 private:
  TestNetns router_;
  TestNetns hostA_;
  TestNetns hostB_;
  std::unique_ptr<VethPair> toA_;  // hostA | router
  std::unique_ptr<VethPair> toB_;  // router | hostB
  int senderFd_ = -1;
};

// The egress ACL "egress-log" (rule 10 denies and logs UDP) bound out of
// Ethernet2, which names the router's out device while this lives: every
// datagram sendFromA sends is a logged egress packet of the NFLOG rule
// `net.iptables` sends to the group.
class EgressLogState {
 public:
  explicit EgressLogState(const NflogRouter& net);
  ~EgressLogState();
  EgressLogState(const EgressLogState&) = delete;
  EgressLogState& operator=(const EgressLogState&) = delete;

  const Zel::Ptr<Acl::Config>& config() const { return config_; }
  const Zel::Ptr<Acl::IntfConfig>& intfConfig() const { return intfConfig_; }

 private:
  Zel::Ptr<Zorbel::EntityManager> store_;
  Zel::Ptr<Acl::Config> config_;
  Zel::Ptr<Acl::IntfConfig> intfConfig_;
  AclUtils::IntfDeviceNameResolver oldResolver_;
};

// Calls `between` until `done` holds (true) or `seconds` have passed (false).
bool waitUntil(const std::function<bool()>& done, double seconds,
               const std::function<void()>& between);

// Enters the named namespace for the calling thread; back at the end.
class InNetns {
 public:
  explicit InNetns(const std::string& name);
  ~InNetns();
  InNetns(const InNetns&) = delete;
  InNetns& operator=(const InNetns&) = delete;

 private:
  int own_ = -1;
};

}  // namespace VantorTest
