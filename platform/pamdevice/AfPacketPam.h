#pragma once
// The packet-access device of a kernel network device: one packet socket.
//
// Owns a raw packet socket bound to the named kernel device, opened in the
// given network namespace ("" or "default": the process's own). Its
// descriptor goes to the device's rxFd with read notifications on, so the
// activity loop raises readableCount while frames wait. When the device goes
// it takes the descriptor out of the loop and hands the socket to the
// process's closer (PamCloser.h), since the kernel makes every close of a
// packet socket wait for a grace period.
//
// A device given a frame filter (PamFrameFilter.h) holds frames as a
// switch's CPU queue does. It has no socket of its own: the filtered devices
// of a namespace share one (NamespacePacketSocket.h), read on every loop
// pass that finds it readable, whatever the devices' rxFd read notifications
// (a reader's rate limit switches those off), and each frame goes to the
// device of its kernel device and direction. The device keeps only the
// frames the filter passes, at most
// heldFramesMax of them, and drops what passes while they are all held
// (counted in rxHeldDropped). Its rxFd is then an eventfd that is readable
// exactly while frames are held, and rxPkt() takes the oldest. A reader so
// never gets a frame older than the few it left unread, however much other
// traffic the interface carries.
//
// What it delivers follows its kind (PamDirection.h): the ingress kind gives
// the frames the kernel device received (for this host or not: no
// promiscuous mode is asked for, so what the device lets in is what it
// gives), every other kind the frames sent out of it. Frames of the other
// direction and of every other device are kept out by the kernel, so they
// never wake the loop.
//
// rxPkt() reads one frame into a new packet of the process's packet manager
// and returns it, as on the wire: an 802.1Q tag the kernel took off the frame
// is put back where it was. A frame longer than the packet's capacity is cut
// to it (counted in rxTruncated). No packet: nothing was waiting, a receive
// error (traced at level 0 with its cause and counted in rxErrors), or the
// device has no socket.
//
// The kernel device is looked up in its namespace before any packet socket
// is made, so a device that does not exist costs no packet socket.
// The shared socket's receive buffer is the sum of its devices' sockRcvBuf.
// A device that cannot open its socket (no such kernel device, a name that
// cannot be one, a refused namespace, no privilege) traces why at level 0,
// holds no descriptor (-1, never 0) and never becomes readable: isOpen()
// tells. The socket's receive buffer is the settings' sockRcvBuf (0: the
// kernel's default) and it is non-blocking when the settings say so.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "interface/EthDevPam.h"
#include "interface/EthDevPamManager.h"
#include "netns/UniqueFd.h"
#include "pamdevice/NamespacePacketSocket.h"
#include "pamdevice/PamDirection.h"
#include "pamdevice/PamFrameFilter.h"
#include "zel/ActivityManager.h"

namespace Mivo {

class AfPacketPam : public EthDevPam {
 public:
  using Settings = Interface::EthDevPamManager::Settings;

  // Never null; see isOpen() for whether the socket opened.
  static Zel::Ptr<AfPacketPam> AfPacketPamIs(
      const IntfId& intfId, const Zel::String8& deviceName, const Settings& settings,
      const std::string& namespaceName = "", const PamFrameFilter& filter = PamFrameFilter(),
      Zel::ActivityManager* manager = Zel::activityManager());
  ~AfPacketPam() override;

  // The most frames a device with a filter holds.
  static constexpr size_t heldFramesMax = 4;

  Zel::Ptr<Pkt> rxPkt() const override;

  bool isOpen() const { return socket_.valid() || shared_; }
  PamDirection direction() const { return direction_; }
  const std::string& namespaceName() const { return namespaceName_; }
  // The kernel device's index in its namespace (0 when not open).
  int ifIndex() const { return ifIndex_; }
  // The packet socket it reads: its own, or its namespace's shared one (-1
  // when not open).
  int socketDescriptor() const;
  // Receive errors and cut frames since the device was made.
  uint64_t rxErrors() const { return rxErrors_; }
  uint64_t rxTruncated() const { return rxTruncated_; }
  // With a filter: frames held now, and frames the filter passed that came
  // while heldFramesMax were held.
  size_t rxHeld() const { return held_.size(); }
  uint64_t rxHeldDropped() const { return rxHeldDropped_; }

 private:
  class SharedReceiver;

  AfPacketPam(const IntfId& intfId, const Zel::String8& deviceName, const Settings& settings,
              const std::string& namespaceName, const PamFrameFilter& filter,
              Zel::ActivityManager* manager);

  bool open(const Settings& settings);
  bool lookUpDevice();
  // With a filter: through the namespace's shared socket.
  bool openShared(const Settings& settings, Zel::ActivityManager* manager);
  // A frame of its interface and direction from the shared socket.
  void frameIs(std::string_view bytes, size_t wire);
  Zel::Ptr<Pkt> heldPkt() const;
  bool configure(const Settings& settings);
  void openFailed(const char* step, int err);
  void cutFrameCounted(size_t wire, size_t capacity) const;
  void receiveFailed(int err) const;

  PamDirection direction_;
  std::string namespaceName_;
  UniqueFd socket_;
  int ifIndex_ = 0;
  mutable std::vector<uint8_t> scratch_;
  mutable uint64_t rxErrors_ = 0;
  mutable uint64_t rxTruncated_ = 0;
  // With a filter: the namespace's shared socket and this device's place in
  // it, and the eventfd (one count per held frame) that rxFd holds.
  PamFrameFilter filter_;
  std::shared_ptr<NamespacePacketSocket> shared_;
  std::unique_ptr<SharedReceiver> receiver_;
  UniqueFd heldEvent_;
  mutable std::deque<std::string> held_;
  uint64_t rxHeldDropped_ = 0;
};

// The factory the agent installs as the packet-access managers' default:
// makes an AfPacketPam in the given namespace for each interface, or none
// (traced) when its socket cannot be opened; with a filter, every device
// holds only the frames it passes.
Interface::EthDevPamManager::DeviceFactory afPacketPamFactory(
    const std::string& namespaceName = "");

// The same with each interface's device opened in the namespace that
// `namespaceOf` names for it when the device is made (its VRF's, say).
using IntfNamespace = std::function<std::string(const IntfId& intfId)>;
Interface::EthDevPamManager::DeviceFactory afPacketPamFactory(
    const IntfNamespace& namespaceOf, const PamFrameFilter& filter = PamFrameFilter());

}  // namespace Mivo
