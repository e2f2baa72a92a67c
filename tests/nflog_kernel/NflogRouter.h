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

#include "support/NetnsHarness.h"

namespace VantorTest {

class NflogRouter {
 public:
  // The source port of every datagram sendFromA sends.
  static constexpr uint16_t kSourcePort = 40000;

  NflogRouter();
  ~NflogRouter();

  const TestNetns& router() const { return router_; }
  const TestNetns& hostA() const { return hostA_; }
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
