#include "pamdevice/NamespacePacketSocket.h"

#include <arpa/inet.h>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <linux/netlink.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "netns/SocketAt.h"
#include "packet/PktManager.h"
#include "pamdevice/PacketRead.h"
#include "pamdevice/PamCloser.h"
#include "zel/Clock.h"
#include "zel/Trace.h"

namespace Mivo {

namespace {

constexpr const char* kSource = "AfPacketPam";
constexpr uint32_t kWholeFrame = 0xffffffffu;
// Frames read a loop pass, per receiver, so that a flood on one interface
// leaves the loop to everything else.
constexpr unsigned kDrainBudgetPerReceiver = 64;
constexpr unsigned kDrainBudgetMax = 4096;
constexpr uint32_t pktTypeLoad = static_cast<uint32_t>(SKF_AD_OFF + SKF_AD_PKTTYPE);
constexpr uint32_t ifIndexLoad = static_cast<uint32_t>(SKF_AD_OFF + SKF_AD_IFINDEX);

uint64_t keyOf(int ifIndex, PamDirection direction) {
  return static_cast<uint64_t>(static_cast<uint32_t>(ifIndex)) * 2 +
         (direction == PamDirection::egress ? 1 : 0);
}

// Received frames of the ingress indexes and sent frames of the egress ones;
// every index a compare and an accept of its own, so that no jump is long.
std::vector<sock_filter> filterProgram(const std::vector<uint32_t>& ingress,
                                       const std::vector<uint32_t>& egress) {
  std::vector<sock_filter> p;
  const auto indexes = [&p](const std::vector<uint32_t>& set) {
    p.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, ifIndexLoad));
    for (const uint32_t index : set) {
      p.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, index, 0, 1));
      p.push_back(BPF_STMT(BPF_RET | BPF_K, kWholeFrame));
    }
    p.push_back(BPF_STMT(BPF_RET | BPF_K, 0));
  };
  p.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, pktTypeLoad));
  p.push_back(BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, PACKET_OTHERHOST, 0, 1));
  const size_t toEgress = p.size();
  p.push_back(BPF_STMT(BPF_JMP | BPF_JA, 0));
  indexes(ingress);
  p[toEgress].k = static_cast<uint32_t>(p.size() - toEgress - 1);
  // The packet type is still loaded.
  p.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PACKET_OUTGOING, 1, 0));
  p.push_back(BPF_STMT(BPF_RET | BPF_K, 0));
  indexes(egress);
  return p;
}

}  // namespace

class NamespacePacketSocket::SocketWatcher : public Zel::FileDescriptor::NotifieeConst {
 public:
  SocketWatcher(NamespacePacketSocket* socket, const Zel::Ptr<Zel::FileDescriptor>& fd)
      : socket_(socket) {
    notifierIs(fd);
  }
  void onReadableCount() override { socket_->drain(); }

 private:
  NamespacePacketSocket* socket_;
};

// Receivers come and go by the thousand in one loop pass (a switch's
// interfaces at start-up), and every new kernel filter is compiled: the
// filter follows them once, on the next pass.
class NamespacePacketSocket::FilterTimer : public Zel::Clock::NotifieeConst {
 public:
  FilterTimer(NamespacePacketSocket* socket, const Zel::Ptr<Zel::Clock>& clock) : socket_(socket) {
    notifierIs(clock);
  }
  void onTime() override { socket_->filterUpdateTraced(); }

 private:
  NamespacePacketSocket* socket_;
};

std::map<NamespacePacketSocket::Key, std::weak_ptr<NamespacePacketSocket>>&
NamespacePacketSocket::registry() {
  // Never destroyed, so that a device going during the process's exit still
  // finds it.
  static auto* sockets = new std::map<Key, std::weak_ptr<NamespacePacketSocket>>;
  return *sockets;
}

size_t NamespacePacketSocket::count() { return registry().size(); }

std::shared_ptr<NamespacePacketSocket> NamespacePacketSocket::of(const std::string& namespaceName,
                                                                 Zel::ActivityManager* manager) {
  const std::optional<NamespaceIdentity> identity = NetnsPath::identity(namespaceName);
  std::shared_ptr<NamespacePacketSocket> socket;
  if (!identity) {
    // Not shared: its first step fails and says why, as any device's would.
    socket.reset(new NamespacePacketSocket(namespaceName, manager));
    return socket;
  }
  const Key key{manager, *identity};
  std::weak_ptr<NamespacePacketSocket>& entry = registry()[key];
  socket = entry.lock();
  if (socket) return socket;
  socket.reset(new NamespacePacketSocket(namespaceName, manager));
  socket->key_ = key;
  entry = socket;
  return socket;
}

NamespacePacketSocket::NamespacePacketSocket(const std::string& namespaceName,
                                             Zel::ActivityManager* manager)
    : namespaceName_(namespaceName), manager_(manager) {}

NamespacePacketSocket::~NamespacePacketSocket() {
  if (key_) registry().erase(*key_);
  if (socketFd_) {
    socketFd_->notifyOnReadableIs(false);
    socketFd_->descriptorIs(-1);
  }
  pamCloser().closeLater(socket_.release());
}

int NamespacePacketSocket::ifIndexOf(const std::string& deviceName, Failure& failure) {
  if (!routing_.valid()) {
    // A routing socket answers for its namespace; unlike a packet socket its
    // close costs no grace period.
    routing_.reset(socketAt(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE, namespaceName_));
    if (!routing_.valid()) {
      failure = Failure{"socket", errno};
      return 0;
    }
  }
  ifreq req{};
  std::memcpy(req.ifr_name, deviceName.data(), std::min(deviceName.size(), sizeof(req.ifr_name)));
  if (::ioctl(routing_.get(), SIOCGIFINDEX, &req) != 0) {
    failure = Failure{"no such device", errno};
    return 0;
  }
  return req.ifr_ifindex;
}

bool NamespacePacketSocket::open(Failure& failure) {
  // Protocol 0: the socket takes no frame before it is bound with its filter
  // in place. It is drained on the loop, so it must not block.
  socket_.reset(socketAt(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, namespaceName_));
  if (!socket_.valid()) {
    failure = Failure{"socket", errno};
    return false;
  }
  const int on = 1;
  if (::setsockopt(socket_.get(), SOL_PACKET, PACKET_AUXDATA, &on, sizeof(on)) != 0) {
    failure = Failure{"receive auxdata", errno};
    return false;
  }
  if (!filterUpdate()) {
    failure = Failure{"direction filter", errno};
    return false;
  }
  sockaddr_ll addr{};
  addr.sll_family = AF_PACKET;
  addr.sll_protocol = htons(ETH_P_ALL);
  addr.sll_ifindex = 0;
  if (::bind(socket_.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
    failure = Failure{"bind", errno};
    return false;
  }
  if (manager_) filterTimer_ = Zel::make<FilterTimer>(this, manager_->clock());
  socketFd_ = Zel::make<Zel::FileDescriptor>("socketFd", manager_);
  socketFd_->descriptorIs(socket_.get());
  socketFd_->notifyOnReadableIs(true);
  watcher_ = Zel::make<SocketWatcher>(this, socketFd_);
  return true;
}

void NamespacePacketSocket::filterChanged() {
  if (!filterTimer_) {
    filterUpdateTraced();
  } else if (!filterTimer_->timeArmed()) {
    filterTimer_->timeMinIs(0.0);
  }
}

void NamespacePacketSocket::filterUpdateTraced() {
  if (filterUpdate()) return;
  // The frames of a device that went still come, and are dropped here; those
  // of a new one do not come.
  const int err = errno;
  ZEL_TRACE("Acl", 0, kSource,
            "cannot update the filter of the packet socket of namespace \""
                << NetnsPath::printable(namespaceName_) << "\": " << std::strerror(err));
}

bool NamespacePacketSocket::filterUpdate() {
  std::vector<uint32_t> ingress, egress;
  for (const auto& [key, list] : receivers_) {
    if (list.empty()) continue;
    (key % 2 ? egress : ingress).push_back(static_cast<uint32_t>(key / 2));
  }
  std::vector<sock_filter> program = filterProgram(ingress, egress);
  if (program.size() > BPF_MAXINSNS) {
    // Too many to name: every frame of either direction, sorted out here.
    program = filterProgram({}, {});
    program[3] = BPF_STMT(BPF_RET | BPF_K, kWholeFrame);
    program.back() = BPF_STMT(BPF_RET | BPF_K, kWholeFrame);
  }
  sock_fprog fprog{};
  fprog.len = static_cast<unsigned short>(program.size());
  fprog.filter = program.data();
  return ::setsockopt(socket_.get(), SOL_SOCKET, SO_ATTACH_FILTER, &fprog, sizeof(fprog)) == 0;
}

bool NamespacePacketSocket::receiverAdd(int ifIndex, PamDirection direction, Receiver* receiver,
                                        uint32_t rcvBuf, Failure& failure) {
  std::vector<Receiver*>& list = receivers_[keyOf(ifIndex, direction)];
  list.push_back(receiver);
  ++receiverCount_;
  if (!socket_.valid() && !open(failure)) {
    // A socket that did not open as a whole is of no use to the next device.
    pamCloser().closeLater(socket_.release());
    receiverRemove(ifIndex, direction, receiver);
    return false;
  }
  if (list.size() == 1) filterChanged();
  // Room for the frames of every receiver, as each had its own buffer.
  rcvBuf_ += rcvBuf;
  if (rcvBuf != 0) {
    const int bytes = static_cast<int>(std::min<uint64_t>(rcvBuf_, INT_MAX));
    if (::setsockopt(socket_.get(), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes)) != 0) {
      // The devices still work with the kernel's buffer.
      const int err = errno;
      ZEL_TRACE("Acl", 0, kSource,
                "cannot set receive buffer of "
                    << bytes << " bytes on the packet socket of namespace \""
                    << NetnsPath::printable(namespaceName_) << "\": " << std::strerror(err));
    }
  }
  return true;
}

void NamespacePacketSocket::receiverRemove(int ifIndex, PamDirection direction,
                                           Receiver* receiver) {
  const auto it = receivers_.find(keyOf(ifIndex, direction));
  if (it == receivers_.end()) return;
  std::vector<Receiver*>& list = it->second;
  const auto at = std::find(list.begin(), list.end(), receiver);
  if (at == list.end()) return;
  list.erase(at);
  --receiverCount_;
  if (!list.empty()) return;
  receivers_.erase(it);
  if (socket_.valid() && receiverCount_ != 0) filterChanged();
}

void NamespacePacketSocket::drain() {
  const size_t capacity = globalPktManager()->pktSize();
  const size_t budget = std::min<size_t>(
      kDrainBudgetMax, kDrainBudgetPerReceiver * std::max<size_t>(1, receiverCount_));
  for (size_t n = 0; n < budget; ++n) {
    const PacketRead got = readPacket(socket_.get(), capacity, MSG_DONTWAIT, scratch_);
    if (got.outcome == PacketRead::Outcome::nothing) return;
    if (got.outcome == PacketRead::Outcome::error) {
      ++rxErrors_;
      ZEL_TRACE("Acl", 0, kSource,
                "receive error on the packet socket of namespace \""
                    << NetnsPath::printable(namespaceName_) << "\": " << std::strerror(got.err));
      continue;
    }
    PamDirection direction;
    if (isReceivedPktType(got.pktType)) {
      direction = PamDirection::ingress;
    } else if (isSentPktType(got.pktType)) {
      direction = PamDirection::egress;
    } else {
      continue;
    }
    const auto it = receivers_.find(keyOf(got.ifIndex, direction));
    if (it == receivers_.end()) continue;
    ++rxFrames_;
    for (Receiver* receiver : it->second) receiver->frameIs(got.bytes, got.wire);
  }
}

}  // namespace Mivo
