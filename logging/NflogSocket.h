#pragma once
// The NFLOG socket of the egress packet logger.
//
// Owns one libmnl netlink socket (NETLINK_NETFILTER) subscribed to the
// nfnetlink_log group 2 in packet-copy mode, and the framework descriptor
// object "netlink" through which the activity loop reports it readable. The
// logger that holds it decides with netlinkFdEnabledIs whether the socket is
// open; every packet message received goes to the handler given at
// construction, in the order the kernel sent them.
//
// States: closed (no socket, descriptor -1, reads off); configured (socket
// open and bound, descriptor handed over, reads on); unconfigured (a
// configuration request could not be sent: socket and descriptor kept, reads
// off until the next release). A failed open or bind leaves it closed.
//
// The receive buffer is forced (SO_RCVBUFFORCE) to PLOV_RCVBUFSIZE bytes, or
// 4 MiB (logging/NflogWire.h, nflogRcvBufSize). Each readable notification
// reads once, at most 9500 bytes, and walks the messages read.
//
// Single-threaded: everything runs on the activity loop's thread.

#include <linux/netlink.h>

#include <cstdint>
#include <functional>

#include "zel/FileDescriptor.h"
#include "zel/Ptr.h"
#include "zel/String8.h"
#include "zel/Watcher.h"

struct mnl_socket;

namespace Vantor {

// Forces the socket's receive buffer to `size` bytes (SO_RCVBUFFORCE); a
// refusal is traced and leaves the kernel's default.
void setRcvBufSize(int fd, int size);

class NflogSocket {
 public:
  using PacketHandler = std::function<void(const nlmsghdr*)>;

  // Makes the descriptor object `fdName` (descriptor -1) and its watcher;
  // the socket stays closed until netlinkFdEnabledIs(true).
  explicit NflogSocket(PacketHandler onPacket, const Zel::Name& fdName = Zel::Name("netlink"));
  // Releases the socket, if one is open.
  ~NflogSocket();
  NflogSocket(const NflogSocket&) = delete;
  NflogSocket& operator=(const NflogSocket&) = delete;

  bool netlinkFdEnabled() const { return enabled_; }
  // A changed value opens (true) or releases (false) the socket; an equal
  // value does nothing.
  void netlinkFdEnabledIs(bool enabled);

  // Opens or releases the socket as netlinkFdEnabled says.
  void handleNetlinkSocket();
  // Opens, binds and configures the socket; nothing while one is open.
  void createNetlinkSocket();
  // Closes the socket (if any); the descriptor becomes -1.
  void deleteNetlinkSocket();
  // Reads once and hands each packet message to the handler.
  void handleNetlinkFdReadable();

  const Zel::Ptr<Zel::FileDescriptor>& netlinkFd() const { return netlinkFd_; }
  // The libmnl socket while one is open, else null.
  mnl_socket* netlinkSocketPtr() const { return socket_; }
  // Takes the socket as the one held (and released by deleteNetlinkSocket).
  void netlinkSocketPtrIs(mnl_socket* socket) { socket_ = socket; }

  // Packet messages handed to the handler, and reads that failed, since
  // construction: what a loss check compares with what the kernel sent.
  uint64_t packetMessages() const { return packetMessages_; }
  uint64_t receiveErrors() const { return receiveErrors_; }

  // The watcher of the descriptor object: a readable notification reads.
  class ZelNetlinkFd : public Zel::Watcher<Zel::FileDescriptor, NflogSocket> {
   public:
    using Watcher::Watcher;
    void onReadableCount() override {
      if (NflogSocket* owner = liveOwner()) owner->handleNetlinkFdReadable();
    }
  };

 private:
  // Sends the four configuration requests; false when one could not be sent.
  bool sendConfiguration();
  void release();

  PacketHandler onPacket_;
  bool enabled_ = false;
  mnl_socket* socket_ = nullptr;
  Zel::Ptr<Zel::FileDescriptor> netlinkFd_;
  Zel::WatcherSlot<ZelNetlinkFd> zelNetlinkFd_;
  uint64_t packetMessages_ = 0;
  uint64_t receiveErrors_ = 0;
};

}  // namespace Vantor
