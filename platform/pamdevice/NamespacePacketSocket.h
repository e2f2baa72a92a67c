#pragma once
// The one packet socket that the filtered packet-access devices of a network
// namespace share, as a switch's ports share one CPU queue.
//
// Making and closing a packet socket is the costly part of a device (a
// namespace switch to make it, a kernel grace period to close it), so the
// devices with a frame filter of one namespace and one activity loop read
// the frames of all their interfaces through one socket, bound to no device,
// and each frame goes to the receivers registered for its kernel device's
// index and its direction (received, or sent). The socket's filter lets
// through only the frames of registered indexes and directions, so the
// traffic of other devices never wakes the loop; the filter follows the
// receivers on the loop pass after they change, so a new receiver's frames
// come from then on. The kernel devices' indexes
// are looked up through a routing socket of the same namespace, made with
// the first lookup (so a missing device costs no packet socket), and the
// packet socket is made with the first receiver.
//
// One namespace is told from another by its identity (NetnsPath.h), so a
// namespace deleted and made again under its name gets a socket of its own.
// The sockets go when their last holder does: the packet socket to the
// process's closer (PamCloser.h). Loop thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "netns/NetnsPath.h"
#include "netns/UniqueFd.h"
#include "pamdevice/PamDirection.h"
#include "zel/ActivityManager.h"
#include "zel/FileDescriptor.h"

namespace Mivo {

class NamespacePacketSocket {
 public:
  // What a read hands to the receivers of its device and direction: the
  // frame cut to the packet size, and its length on the wire.
  class Receiver {
   public:
    virtual ~Receiver() = default;
    virtual void frameIs(std::string_view bytes, size_t wire) = 0;
  };
  // A step that failed, for the device to say so.
  struct Failure {
    const char* step = nullptr;
    int err = 0;
  };

  // The namespace's shared socket on that loop, made if there is none.
  static std::shared_ptr<NamespacePacketSocket> of(const std::string& namespaceName,
                                                   Zel::ActivityManager* manager);
  ~NamespacePacketSocket();
  NamespacePacketSocket(const NamespacePacketSocket&) = delete;
  NamespacePacketSocket& operator=(const NamespacePacketSocket&) = delete;

  // The index of a kernel device of the namespace; 0 with the failure.
  int ifIndexOf(const std::string& deviceName, Failure& failure);
  // Registers a receiver (the packet socket is made with the first);
  // false with the failure.
  bool receiverAdd(int ifIndex, PamDirection direction, Receiver* receiver, uint32_t rcvBuf,
                   Failure& failure);
  void receiverRemove(int ifIndex, PamDirection direction, Receiver* receiver);

  // The packet socket (-1 before the first receiver).
  int descriptor() const { return socket_.get(); }
  size_t receivers() const { return receiverCount_; }
  // Receive errors, and frames handed to receivers, since it was made.
  uint64_t rxErrors() const { return rxErrors_; }
  uint64_t rxFrames() const { return rxFrames_; }

  // The shared sockets there are, for tests.
  static size_t count();

 private:
  class SocketWatcher;
  class FilterTimer;
  using Key = std::pair<Zel::ActivityManager*, NamespaceIdentity>;

  NamespacePacketSocket(const std::string& namespaceName, Zel::ActivityManager* manager);
  bool open(Failure& failure);
  // The kernel filter for the receivers there are: now, and on the next
  // loop pass.
  bool filterUpdate();
  void filterUpdateTraced();
  void filterChanged();
  void drain();

  static std::map<Key, std::weak_ptr<NamespacePacketSocket>>& registry();

  std::string namespaceName_;
  Zel::ActivityManager* manager_;
  std::optional<Key> key_;
  UniqueFd routing_;
  UniqueFd socket_;
  Zel::Ptr<Zel::FileDescriptor> socketFd_;
  Zel::Ptr<SocketWatcher> watcher_;
  Zel::Ptr<FilterTimer> filterTimer_;
  // By index and direction (index * 2 + 1 for egress).
  std::unordered_map<uint64_t, std::vector<Receiver*>> receivers_;
  size_t receiverCount_ = 0;
  uint64_t rcvBuf_ = 0;
  std::vector<uint8_t> scratch_;
  uint64_t rxErrors_ = 0;
  uint64_t rxFrames_ = 0;
};

}  // namespace Mivo
