#include "pamdevice/AfPacketPam.h"

#include <arpa/inet.h>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <linux/netlink.h>
#include <net/if.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#include "netns/NetnsPath.h"
#include "netns/SocketAt.h"
#include "packet/PktManager.h"
#include "pamdevice/PacketRead.h"
#include "pamdevice/PamCloser.h"
#include "zel/Trace.h"

namespace Mivo {

namespace {

constexpr const char* kSource = "AfPacketPam";
// Frames of the other direction are kept out by the socket filter; should
// some get through anyway, one read skips at most this many before giving up.
constexpr unsigned kMaxSkippedFrames = 16;
constexpr uint32_t kWholeFrame = 0xffffffffu;

// The filter runs before a frame is queued on the socket, so frames of the
// other direction neither fill the receive buffer nor wake the loop (and the
// reader never takes a wake-up for a frame it must throw away).
bool attachDirectionFilter(int fd, PamDirection direction) {
  const uint32_t pktTypeLoad = static_cast<uint32_t>(SKF_AD_OFF + SKF_AD_PKTTYPE);
  sock_filter ingress[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, pktTypeLoad),
      BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, PACKET_OTHERHOST, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, kWholeFrame),
      BPF_STMT(BPF_RET | BPF_K, 0),
  };
  sock_filter egress[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, pktTypeLoad),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PACKET_OUTGOING, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, kWholeFrame),
      BPF_STMT(BPF_RET | BPF_K, 0),
  };
  sock_fprog program{};
  program.len = 4;
  program.filter = direction == PamDirection::ingress ? ingress : egress;
  return ::setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof(program)) == 0;
}

bool plausibleDeviceName(const std::string& name) {
  return !name.empty() && name.size() < IFNAMSIZ && name.find('\0') == std::string::npos;
}

// Joins the process closer's ended workers on the activity loop as soon as
// they end, so that their stacks do not stay mapped until the next close.
class CloserReaper : public Zel::FileDescriptor::NotifieeConst {
 public:
  explicit CloserReaper(const Zel::Ptr<Zel::FileDescriptor>& fd) : fd_(fd) { notifierIs(fd); }
  ~CloserReaper() override {
    fd_->notifyOnReadableIs(false);
    fd_->descriptorIs(-1);
  }
  void onReadableCount() override { pamCloser().reap(); }

 private:
  Zel::Ptr<Zel::FileDescriptor> fd_;
};

// Once per process, on the process's loop (the one its devices use).
void watchProcessCloser(Zel::ActivityManager* manager) {
  if (manager != Zel::activityManager()) return;
  static const Zel::Ptr<CloserReaper> reaper = [manager] {
    Zel::Ptr<Zel::FileDescriptor> fd = Zel::make<Zel::FileDescriptor>("pamCloserFd", manager);
    fd->descriptorIs(pamCloser().reapEvent());
    fd->notifyOnReadableIs(true);
    return Zel::make<CloserReaper>(fd);
  }();
}

}  // namespace

// A device's place among the receivers of its namespace's shared socket.
class AfPacketPam::SharedReceiver : public NamespacePacketSocket::Receiver {
 public:
  explicit SharedReceiver(AfPacketPam* device) : device_(device) {}
  void frameIs(std::string_view bytes, size_t wire) override { device_->frameIs(bytes, wire); }

 private:
  AfPacketPam* device_;
};

Zel::Ptr<AfPacketPam> AfPacketPam::AfPacketPamIs(
    const IntfId& intfId, const Zel::String8& deviceName, const Settings& settings,
    const std::string& namespaceName, const PamFrameFilter& filter, Zel::ActivityManager* manager) {
  return Zel::Ptr<AfPacketPam>(
      new AfPacketPam(intfId, deviceName, settings, namespaceName, filter, manager));
}

AfPacketPam::AfPacketPam(const IntfId& intfId, const Zel::String8& deviceName,
                         const Settings& settings, const std::string& namespaceName,
                         const PamFrameFilter& filter, Zel::ActivityManager* manager)
    : EthDevPam(intfId, deviceName, settings.kind, Zel::make<Zel::FileDescriptor>("rxFd", manager)),
      direction_(pamDirectionOf(settings.kind)),
      namespaceName_(namespaceName),
      filter_(filter) {
  watchProcessCloser(manager);
  if (filter_ ? !openShared(settings, manager) : !open(settings)) {
    pamCloser().closeLater(socket_.release());
    ifIndex_ = 0;
    return;
  }
  if (!filter_) {
    rxFd()->nonBlockingIs(settings.nonBlocking);
    rxFd()->descriptorIs(socket_.get());
    rxFd()->notifyOnReadableIs(true);
  }
  ZEL_TRACE("Acl", 5, kSource,
            "opened " << direction_ << " packet socket " << socketDescriptor() << " on device \""
                      << NetnsPath::printable(deviceName) << "\" (index " << ifIndex_ << ") of "
                      << intfId);
}

AfPacketPam::~AfPacketPam() {
  // Out of the loop's epoll set first, then closed by the closer (the shared
  // socket once its last device goes).
  if (shared_) shared_->receiverRemove(ifIndex_, direction_, receiver_.get());
  rxFd()->notifyOnReadableIs(false);
  rxFd()->descriptorIs(-1);
  pamCloser().closeLater(socket_.release());
}

int AfPacketPam::socketDescriptor() const {
  if (shared_) return shared_->descriptor();
  return socket_.valid() ? socket_.get() : -1;
}

void AfPacketPam::openFailed(const char* step, int err) {
  ZEL_TRACE("Acl", 0, kSource,
            "cannot open packet device \""
                << NetnsPath::printable(deviceName()) << "\" of " << intfId() << " in namespace \""
                << NetnsPath::printable(namespaceName_) << "\": " << step << ": "
                << std::strerror(err));
}

bool AfPacketPam::open(const Settings& settings) {
  if (!plausibleDeviceName(deviceName())) {
    openFailed("not a kernel device name", EINVAL);
    return false;
  }
  if (!lookUpDevice()) return false;
  // Protocol 0: the socket takes no frame before it is bound with its filter
  // in place, so nothing of another device or direction is ever queued.
  const int type = SOCK_RAW | SOCK_CLOEXEC | (settings.nonBlocking ? SOCK_NONBLOCK : 0);
  socket_.reset(socketAt(AF_PACKET, type, 0, namespaceName_));
  if (!socket_.valid()) {
    openFailed("socket", errno);
    return false;
  }
  if (!configure(settings)) return false;
  sockaddr_ll addr{};
  addr.sll_family = AF_PACKET;
  addr.sll_protocol = htons(ETH_P_ALL);
  addr.sll_ifindex = ifIndex_;
  if (::bind(socket_.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
    openFailed("bind", errno);
    return false;
  }
  return true;
}

bool AfPacketPam::lookUpDevice() {
  // Through a routing socket of the device's namespace, which answers for
  // that namespace; unlike a packet socket its close costs no grace period.
  const UniqueFd probe(
      socketAt(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE, namespaceName_));
  if (!probe.valid()) {
    openFailed("socket", errno);
    return false;
  }
  ifreq req{};
  std::memcpy(req.ifr_name, deviceName().data(), deviceName().size());
  if (::ioctl(probe.get(), SIOCGIFINDEX, &req) != 0) {
    openFailed("no such device", errno);
    return false;
  }
  ifIndex_ = req.ifr_ifindex;
  return true;
}

bool AfPacketPam::openShared(const Settings& settings, Zel::ActivityManager* manager) {
  if (!plausibleDeviceName(deviceName())) {
    openFailed("not a kernel device name", EINVAL);
    return false;
  }
  std::shared_ptr<NamespacePacketSocket> shared =
      NamespacePacketSocket::of(namespaceName_, manager);
  NamespacePacketSocket::Failure failure;
  ifIndex_ = shared->ifIndexOf(deviceName(), failure);
  if (ifIndex_ == 0) {
    openFailed(failure.step, failure.err);
    return false;
  }
  // Semaphore mode: each read takes one count, so rxFd stays readable
  // exactly while frames are held.
  heldEvent_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE));
  if (!heldEvent_.valid()) {
    openFailed("eventfd", errno);
    return false;
  }
  receiver_ = std::make_unique<SharedReceiver>(this);
  if (!shared->receiverAdd(ifIndex_, direction_, receiver_.get(), settings.sockRcvBuf, failure)) {
    openFailed(failure.step, failure.err);
    return false;
  }
  shared_ = std::move(shared);
  rxFd()->descriptorIs(heldEvent_.get());
  rxFd()->notifyOnReadableIs(true);
  return true;
}

void AfPacketPam::frameIs(std::string_view bytes, size_t wire) {
  if (wire > bytes.size()) cutFrameCounted(wire, bytes.size());
  if (!filter_(intfId(), direction_, bytes)) return;
  if (held_.size() >= heldFramesMax) {
    ++rxHeldDropped_;
    ZEL_TRACE("Acl", 8, kSource,
              "frame dropped on device \"" << NetnsPath::printable(deviceName())
                                           << "\": " << heldFramesMax << " frames held");
    return;
  }
  held_.emplace_back(bytes);
  const uint64_t one = 1;
  if (::write(heldEvent_.get(), &one, sizeof(one)) != static_cast<ssize_t>(sizeof(one))) {
    const int err = errno;
    ZEL_TRACE("Acl", 0, kSource,
              "cannot signal held frames of " << intfId() << ": " << std::strerror(err));
  }
}

Zel::Ptr<Pkt> AfPacketPam::heldPkt() const {
  if (held_.empty()) return nullptr;
  uint64_t count = 0;
  // One count per frame; a failure here only leaves readiness behind.
  if (::read(heldEvent_.get(), &count, sizeof(count)) != static_cast<ssize_t>(sizeof(count))) {
    const int err = errno;
    ZEL_TRACE("Acl", 0, kSource,
              "cannot take held frame of " << intfId() << ": " << std::strerror(err));
  }
  Zel::Ptr<Pkt> pkt = globalPktManager()->newPkt();
  pkt->stringValueIs(held_.front());
  held_.pop_front();
  return pkt;
}

bool AfPacketPam::configure(const Settings& settings) {
  if (!attachDirectionFilter(socket_.get(), direction_)) {
    openFailed("direction filter", errno);
    return false;
  }
  const int on = 1;
  if (::setsockopt(socket_.get(), SOL_PACKET, PACKET_AUXDATA, &on, sizeof(on)) != 0) {
    openFailed("receive auxdata", errno);
    return false;
  }
  if (settings.sockRcvBuf != 0) {
    const int bytes = static_cast<int>(std::min<uint32_t>(settings.sockRcvBuf, INT_MAX));
    if (::setsockopt(socket_.get(), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes)) != 0) {
      // The device still works with the kernel's buffer.
      const int err = errno;
      ZEL_TRACE("Acl", 0, kSource,
                "cannot set receive buffer of " << bytes << " bytes on device \""
                                                << NetnsPath::printable(deviceName())
                                                << "\": " << std::strerror(err));
    }
  }
  return true;
}

Zel::Ptr<Pkt> AfPacketPam::rxPkt() const {
  if (!isOpen()) {
    ZEL_TRACE("Acl", 0, kSource,
              "no packet socket on device \"" << NetnsPath::printable(deviceName()) << "\" of "
                                              << intfId());
    return nullptr;
  }
  if (filter_) return heldPkt();
  Zel::Ptr<Pkt> pkt = globalPktManager()->newPkt();
  const bool ingress = direction_ == PamDirection::ingress;
  for (unsigned skipped = 0; skipped <= kMaxSkippedFrames; ++skipped) {
    // Only the first read may wait (on a blocking socket): the readiness the
    // caller saw may have been for a frame skipped here.
    const PacketRead got =
        readPacket(socket_.get(), pkt->capacity(), skipped ? MSG_DONTWAIT : 0, scratch_);
    if (got.outcome == PacketRead::Outcome::nothing) {
      ZEL_TRACE("Acl", 8, kSource,
                "no frame waiting on device \"" << NetnsPath::printable(deviceName()) << "\"");
      return nullptr;
    }
    if (got.outcome == PacketRead::Outcome::error) {
      receiveFailed(got.err);
      return nullptr;
    }
    if (ingress ? isReceivedPktType(got.pktType) : isSentPktType(got.pktType)) {
      if (got.wire > got.bytes.size()) cutFrameCounted(got.wire, got.bytes.size());
      pkt->stringValueIs(got.bytes);
      return pkt;
    }
  }
  ZEL_TRACE("Acl", 4, kSource,
            "only frames of the other direction waiting on device \""
                << NetnsPath::printable(deviceName()) << "\"");
  return nullptr;
}

void AfPacketPam::cutFrameCounted(size_t wire, size_t capacity) const {
  ++rxTruncated_;
  ZEL_TRACE("Acl", 4, kSource,
            "frame of " << wire << " bytes on device \"" << NetnsPath::printable(deviceName())
                        << "\" cut to " << capacity << " bytes");
}

void AfPacketPam::receiveFailed(int err) const {
  ++rxErrors_;
  ZEL_TRACE("Acl", 0, kSource,
            "receive error on device \"" << NetnsPath::printable(deviceName()) << "\" of "
                                         << intfId() << ": " << std::strerror(err));
}

Interface::EthDevPamManager::DeviceFactory afPacketPamFactory(const std::string& namespaceName) {
  return afPacketPamFactory([namespaceName](const IntfId&) { return namespaceName; });
}

Interface::EthDevPamManager::DeviceFactory afPacketPamFactory(const IntfNamespace& namespaceOf,
                                                              const PamFrameFilter& filter) {
  return [namespaceOf, filter](
             const IntfId& intfId, const Zel::String8& deviceName,
             const Interface::EthDevPamManager::Settings& settings) -> Zel::Ptr<Pam> {
    Zel::Ptr<AfPacketPam> device =
        AfPacketPam::AfPacketPamIs(intfId, deviceName, settings, namespaceOf(intfId), filter);
    if (!device->isOpen()) return nullptr;
    return device;
  };
}

}  // namespace Mivo
