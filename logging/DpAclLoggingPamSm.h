#pragma once
// The packet logger of one direction.
//
// Watches one packet-access collection (`pamCollection`: one device per
// logged interface, kept by the platform's packet-access manager) and keeps
// one device watcher (ZelIntfPam) per device, keyed by interface. A watcher
// learns its direction once, from its device's kind (46 ingress, any other
// value egress), and reads its device one packet per readable notification
// (the pipeline: DpAclLoggingPamPipeline.cpp). An interface whose device
// object changes keeps its watcher, counters and direction, and its pipeline
// runs once at the change; an interface that leaves the collection loses its
// watcher (a later device starts from zero). Removing a watcher never touches
// its device.
//
// Rate limit, per interface and period: every read counts in the watcher's
// `rxPkts`; the read that takes it past `rxRateLimitMax` (default 1) drops
// its packet (`rxPktsRateLimited`, never reset) and switches the device's
// receive descriptor off, so that packets beyond the limit stay with the
// device and cost nothing. The rate-limit clock ticks every
// `rxRateLimitPeriod` seconds (default 1.0; the first tick one period after
// construction, each next one a full period after the tick ran): it resets
// every `rxPkts` and switches every device's descriptor on again. Both
// settings are the logger's own, writable by name through the generic
// attribute interface; a new period takes effect at the next arming. A
// period below kMinRateLimitPeriod (zero, negative or not a number) is
// traced at level 0 and armed as that floor, so that the clock never fires on
// every pass of the activity loop.
//
// The pipeline reads `config` (ACL definitions) and `intfConfig` (interface
// bindings) afresh for every packet. `netlinkFdEnabled` is the NFLOG switch
// that the agent turns on for the egress logger only: the logger's NFLOG
// socket (logging/NflogSocket.h, made by the start-up sweep, closed with the
// logger) hands every packet message to parseNflogMsg with `config` and
// `intfConfig` (logging/NflogMessage.h).
//
// Single-threaded: everything runs on the activity loop.

#include <cstdint>
#include <memory>
#include <vector>

#include "acl/AclConfig.h"
#include "acl/AclDirection.h"
#include "acl/AclType.h"
#include "interface/EthDevPamCollection.h"
#include "interface/Pam.h"
#include "logging/NflogSocket.h"
#include "mivo/IntfId.h"
#include "zel/Clock.h"
#include "zel/HashMap.h"
#include "zel/Ptr.h"
#include "zel/StateMachine.h"
#include "zel/Watcher.h"

namespace Acl {
class Config;
class IntfConfig;
}  // namespace Acl
namespace Zel {
class FileDescriptor;
struct WatcherAttrAccess;
}  // namespace Zel

namespace Vantor {

struct LoggedFrame;
class NflogSocket;

#define VANTOR_DPACLLOGGINGPAMSM_INPUTS(X)                                 \
  X(WATCHED, pamCollection, PamCollection, Interface::EthDevPamCollection) \
  X(HANDLE, config, Config, Acl::Config)                                   \
  X(HANDLE, intfConfig, IntfConfig, Acl::IntfConfig)

class DpAclLoggingPamSm : public Zel::StateMachine {
  ZEL_STATE_MACHINE(DpAclLoggingPamSm, "Vantor::DpAclLoggingPamSm", VANTOR_DPACLLOGGINGPAMSM_INPUTS)
  static constexpr uint32_t kDefaultRateLimitMax = 1;
  static constexpr double kDefaultRateLimitPeriod = 1.0;
  // The shortest period the clock is armed with.
  static constexpr double kMinRateLimitPeriod = 0.01;
  // The device kind of the ingress packet-access manager.
  static constexpr uint16_t kIngressPamKind = 46;
  // The packet size the process's packet manager is given: a jumbo frame.
  static constexpr uint32_t kPktSize = 9500;

  class ZelIntfPam;
  class ZelRateLimitClock;

  ~DpAclLoggingPamSm() override;

  // Re-points the logger at another collection and reconciles its watchers.
  void pamCollectionIs(const Zel::Ptr<Interface::EthDevPamCollection>& collection);

  // The device watched for an interface, or none; its watcher, or none.
  Zel::PtrConst<Mivo::Pam> intfPam(const Mivo::IntfId& intf) const;
  Zel::Ptr<ZelIntfPam> zelIntfPam(const Mivo::IntfId& intf) const;
  size_t intfPamSize() const { return intfPam_.size(); }
  // Watches `device` for `intf`: a new watcher, the same one, or the one
  // there re-pointed (counters and direction kept, its pipeline run once).
  // A null device makes nothing.
  void intfPamIs(const Mivo::IntfId& intf, const Zel::Ptr<Mivo::Pam>& device);
  // Retires the interface's watcher; returns the device it watched, or none.
  Zel::PtrConst<Mivo::Pam> intfPamDel(const Mivo::IntfId& intf);
  void intfPamDelAll();

  // The rate-limit clock watched, or none; a null clock removes its watcher.
  Zel::Ptr<Zel::Clock> rateLimitClock() const;
  void rateLimitClockIs(const Zel::Ptr<Zel::Clock>& clock);
  // When the clock next ticks (0 without a clock).
  double rateLimitTime() const;

  uint32_t rxRateLimitMax() const { return rxRateLimitMax_; }
  void rxRateLimitMaxIs(uint32_t count) { rxRateLimitMax_ = count; }
  double rxRateLimitPeriod() const { return rxRateLimitPeriod_; }
  void rxRateLimitPeriodIs(double seconds) { rxRateLimitPeriod_ = seconds; }

  // The NFLOG socket (NflogPamSm.cpp): opened while enabled.
  bool netlinkFdEnabled() const;
  void netlinkFdEnabledIs(bool enabled);
  // The socket's descriptor object "netlink" (-1 while closed), or none
  // before the start-up sweep.
  Zel::Ptr<Zel::FileDescriptor> netlinkFd() const;
  const NflogSocket* nflogSocket() const { return nflogSocket_.get(); }
  // The socket's operations, run by the logger's NflogSocket (nothing before
  // the start-up sweep made it).
  using ZelNetlinkFd = NflogSocket::ZelNetlinkFd;
  void handleNetlinkSocket();
  void createNetlinkSocket();
  void deleteNetlinkSocket();
  void handleNetlinkFdReadable();
  // The libmnl socket held (untyped), or null.
  void* netlinkSocketPtr() const;
  void netlinkSocketPtrIs(void* socket);
  // The descriptor object of the socket's watcher, made with `name` (and
  // the socket object with it, closed) when there is none yet.
  Zel::Ptr<Zel::FileDescriptor> netlinkFdIs(const Zel::Name& name);

  bool initialized() const { return initialized_; }
  void initializedIs(bool initialized) { initialized_ = initialized; }

  // One tick: every watcher's count reset and its device readable again,
  // the clock armed one period from now.
  void handleRateLimitClock();
  // The start-up sweep, run at the end of construction.
  void handleInitialized();

  // The logger's own settings in the generic attribute table.
  static void zelMoreAttrs(std::vector<Zel::AttrAccess>& attrs);

 protected:
  void onNotificationActiveIs(bool on) override;
  void onZombieIs(bool mark) override;

 private:
  class ZelPamCollection : public Zel::Watcher<Interface::EthDevPamCollection, DpAclLoggingPamSm> {
   public:
    using Watcher::Watcher;
    void onIntfPam(const Mivo::IntfId& intf) override;
    void onIntfPamzelImmediate() override;

   protected:
    void onNotifierIs() override { owner()->doSyncIntfPam(); }
  };

  DpAclLoggingPamSm() = default;
  // Watchers for every device of the collection, none for an interface
  // without one.
  void doSyncIntfPam();
  // Makes the NFLOG socket object (closed) and its "netlink" watcher.
  void netlinkFdIs();

  Zel::HashMap<Mivo::IntfId, Zel::Ptr<ZelIntfPam>> intfPam_;
  Zel::WatcherSlot<ZelRateLimitClock> rateLimitClock_;
  uint32_t rxRateLimitMax_ = kDefaultRateLimitMax;
  double rxRateLimitPeriod_ = kDefaultRateLimitPeriod;
  std::unique_ptr<NflogSocket> nflogSocket_;
  bool initialized_ = false;
};

// The watcher of one interface's device: its rate-limit counts and the
// packet pipeline (DpAclLoggingPamPipeline.cpp).
class DpAclLoggingPamSm::ZelIntfPam : public Zel::Watcher<Mivo::Pam, DpAclLoggingPamSm> {
 public:
  static constexpr const char* zelTypeName = "Vantor::DpAclLoggingPamSm::ZelIntfPam";
  // Its fields by name, for the type registry (DpAclLoggingPamSmAttrs.cpp).
  static const std::vector<Zel::WatcherAttrAccess>& zelAttrAccess();

  ZelIntfPam(const Zel::Ptr<Mivo::Pam>& device, const Mivo::IntfId& intf,
             DpAclLoggingPamSm* logger);

  Zel::PtrConst<Mivo::Pam> intfPam() const { return notifier(); }
  const Mivo::IntfId& intfName() const { return intfName_; }
  Zel::String8 fwkKey() const override { return intfName_.stringValue(); }

  uint32_t rxPkts() const { return rxPkts_; }
  void rxPktsIs(uint32_t count) { rxPkts_ = count; }
  void rxPktsInc() { ++rxPkts_; }
  uint64_t rxPktsRateLimited() const { return rxPktsRateLimited_; }
  void rxPktsRateLimitedIs(uint64_t count) { rxPktsRateLimited_ = count; }
  void rxPktsRateLimitedInc() { ++rxPktsRateLimited_; }
  Acl::AclDirection direction() const { return direction_; }
  void directionIs(Acl::AclDirection direction) { direction_ = direction; }
  bool initialized() const { return initialized_; }
  void initializedIs(bool initialized) { initialized_ = initialized; }

  // The device's readable notification: one packet through the pipeline.
  void onReadableCount() override;
  // Learns the direction from the device's kind.
  void handleInitialized();
  // Reads one packet: counted, rate-limited, decoded, matched, logged.
  void handleReadableCount();
  // The ACL of `type` bound to this interface in `direction`, or none; read
  // afresh from the logger's configuration.
  Zel::PtrConst<Acl::AclConfig> portAcl(Acl::AclType type, Acl::AclDirection direction) const;
  // Switches the device's receive descriptor's read notifications (an
  // Ethernet device only).
  void deviceReadableIs(bool on) const;

 protected:
  // Re-pointed at another device: the pipeline runs once.
  void onNotifierIs() override { handleReadableCount(); }

 private:
  // The MAC, IPv4 and IPv6 checks of one decoded frame, each against the
  // ACL bound for it, and a log line for each first match whose rule logs
  // (DpAclLoggingPamLog.cpp).
  void logMatches(const LoggedFrame& frame) const;

  const Mivo::IntfId intfName_;
  uint32_t rxPkts_ = 0;
  uint64_t rxPktsRateLimited_ = 0;
  Acl::AclDirection direction_ = Acl::in();
  bool initialized_ = false;
};

class DpAclLoggingPamSm::ZelRateLimitClock : public Zel::Watcher<Zel::Clock, DpAclLoggingPamSm> {
 public:
  using Watcher::Watcher;
  void onTime() override;

 protected:
  void onNotifierIs() override { owner()->handleRateLimitClock(); }
};

// The exported factory: the same as DpAclLoggingPamSmIs.
Zel::Ptr<DpAclLoggingPamSm> dpAclLoggingPamSmFactory(
    const Zel::Ptr<Interface::EthDevPamCollection>& pamCollection,
    const Zel::Ptr<Acl::Config>& config, const Zel::Ptr<Acl::IntfConfig>& intfConfig);

}  // namespace Vantor
