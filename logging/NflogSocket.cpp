/*
 * Opens, configures, reads and closes one netlink socket for packet log messages. Enabling leads
 * through handleNetlinkSocket to createNetlinkSocket, which binds the socket, publishes its
 * descriptor, sends the configuration and only then turns reads on. A readable notification then
 * does one read, and nflogWalkBuffer passes the packet messages found to the handler. The socket
 * pointer tells whether a socket is open, and the descriptor object follows it.
 */
#include "logging/NflogSocket.h"

#include <libmnl/libmnl.h>
#include <linux/netfilter/nfnetlink_log.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "logging/NflogWire.h"
#include "model/Trace.h"
#include "tellmark/Tellmark.h"

namespace Vantor {

namespace {

constexpr const char* kTraceSource = "Vantor";

}  // namespace

// SO_RCVBUFFORCE may exceed the system's rmem_max limit but needs CAP_NET_ADMIN. A refusal does
// not stop the caller from going on to bind.
void setRcvBufSize(int fd, int size) {
  const int rc = setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof(size));
  if (rc != 0) {
    const int err = errno;
    TELLMARK_TRACE("Vantor", "setsockopt failed with return value {}", "i", rc);
    ACL_TRACE(0, "setsockopt failed with return value " << rc << " and Errno " << err);
  }
}

NflogSocket::NflogSocket(PacketHandler onPacket, const Zel::Name& fdName)
    : onPacket_(std::move(onPacket)) {
  netlinkFd_ = Zel::make<Zel::FileDescriptor>(fdName);
  zelNetlinkFd_ = Zel::make<ZelNetlinkFd>(netlinkFd_, this);
  // A new watcher runs its handler once; no socket is open yet.
  handleNetlinkFdReadable();
  netlinkFd_->descriptorIs(-1);
  handleNetlinkSocket();
}

NflogSocket::~NflogSocket() {
  // The watcher goes first, so that no notification reaches this object while it is being torn
  // down.
  zelNetlinkFd_.reset();
  netlinkFd_->notifyOnReadableIs(false);
  release();
}

// The descriptor leaves the loop's epoll set before it is closed.
void NflogSocket::release() {
  netlinkFd_->descriptorIs(-1);
  if (socket_ != nullptr) {
    mnl_socket_close(socket_);
    socket_ = nullptr;
  }
}

void NflogSocket::netlinkFdEnabledIs(bool enabled) {
  if (enabled == enabled_) return;
  // Stored before the call, which reads it. It stays true when the open fails, so a second call
  // with true does not retry; handleNetlinkSocket does.
  enabled_ = enabled;
  handleNetlinkSocket();
}

void NflogSocket::handleNetlinkSocket() {
  ACL_TRACE_SIG(5, "void Vantor::DpAclLoggingPamSm::handleNetlinkSocket()");
  if (enabled_) {
    createNetlinkSocket();
  } else {
    deleteNetlinkSocket();
  }
  ACL_TRACE(9, "netlinkFd is " << netlinkFd_->descriptor());
}

void NflogSocket::createNetlinkSocket() {
  ACL_TRACE_SIG(5, "void Vantor::DpAclLoggingPamSm::createNetlinkSocket()");
  // The socket itself says whether one is open: descriptor 0 is a valid
  // socket when standard input was closed.
  if (socket_ != nullptr) return;
  // Read at each open. "65536" gives 65536 bytes; "64k" or "0" gives the default.
  const int rcvBufSize = nflogRcvBufSize(std::getenv("PLOV_RCVBUFSIZE"));

  mnl_socket* nl = mnl_socket_open2(NETLINK_NETFILTER, SOCK_CLOEXEC);
  if (nl == nullptr) {
    const int err = errno;
    TELLMARK_TRACE("Vantor", "Error in opening netlink socket, errno is {}", "p",
                   std::strerror(err));
    ACL_TRACE(0, "Error in opening netlink socket, errno is " << std::strerror(err));
    return;
  }
  const int fd = mnl_socket_get_fd(nl);
  ACL_TRACE(7, "netlink socket is " << fd);
  setRcvBufSize(fd, rcvBufSize);
  if (mnl_socket_bind(nl, 0, MNL_SOCKET_AUTOPID) < 0) {
    const int err = errno;
    ACL_TRACE(0, "mnl_bind failed with errno " << err);
    mnl_socket_close(nl);
    return;
  }
  // Set only after a successful bind, and before sendConfiguration, which sends through it.
  socket_ = nl;
  netlinkFd_->descriptorIs(fd);
  if (!sendConfiguration()) return;
  netlinkFd_->notifyOnReadableIs(true);
  // A spurious readiness must not stall the loop in a read.
  netlinkFd_->nonBlockingIs(true);
}

bool NflogSocket::sendConfiguration() {
  alignas(nlmsghdr) char buffer[MNL_SOCKET_BUFFER_SIZE];
  const auto send = [this](const nlmsghdr* nlh) {
    if (mnl_socket_sendto(socket_, nlh, nlh->nlmsg_len) >= 0) return true;
    const int err = errno;
    ACL_TRACE(0, "Error in mnl_socket_send with errno " << err);
    return false;
  };
  // One buffer serves all four requests because each is sent before the next is built; && stops at
  // the first failed send. True means sent, not accepted: a refusal by the kernel arrives later as
  // an NLMSG_ERROR message in the walk.
  return send(nflogBuildCfgPfRequest(buffer, NFULNL_CFG_CMD_PF_UNBIND)) &&
         send(nflogBuildCfgPfRequest(buffer, NFULNL_CFG_CMD_PF_BIND)) &&
         send(nflogBuildCfgRequest(buffer, NFULNL_CFG_CMD_BIND, kNflogGroup)) &&
         send(nflogBuildCfgParams(buffer, NFULNL_COPY_PACKET, 0xFFFF, kNflogGroup));
}

void NflogSocket::deleteNetlinkSocket() {
  ACL_TRACE_SIG(5, "void Vantor::DpAclLoggingPamSm::deleteNetlinkSocket()");
  release();
}

void NflogSocket::handleNetlinkFdReadable() {
  ACL_TRACE_SIG(5, "void Vantor::DpAclLoggingPamSm::handleNetlinkFdReadable()");
  ACL_TRACE(6, "Netlink fd is " << netlinkFd_->descriptor());
  if (socket_ == nullptr) {
    ACL_TRACE(0, "mnl_socket is NULL");
    return;
  }
  alignas(nlmsghdr) char buffer[kNflogReceiveBytes];
  // libmnl returns -1 with ENOSPC for a datagram larger than the buffer, so it counts as a receive
  // error and none of its messages are walked.
  const ssize_t bytes = mnl_socket_recvfrom(socket_, buffer, sizeof(buffer));
  if (bytes == -1) {
    const int err = errno;
    // A non-blocking read on a spurious readiness finds nothing: no fault.
    if (err == EAGAIN || err == EWOULDBLOCK) return;
    ++receiveErrors_;
    ACL_TRACE(0, "Error in recv : " << std::strerror(err));
    TELLMARK_TRACE("Vantor", "Error in recv : {}", "p", std::strerror(err));
    return;
  }
  nflogWalkBuffer(buffer, static_cast<size_t>(bytes), mnl_socket_get_portid(socket_),
                  [this](const nlmsghdr* nlh) {
                    ++packetMessages_;
                    // The message lies in this call's stack buffer, so the handler must not keep
                    // the pointer.
                    onPacket_(nlh);
                  });
}

}  // namespace Vantor
