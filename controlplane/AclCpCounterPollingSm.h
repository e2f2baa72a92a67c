#pragma once
// The counter poller of one (ACL type, VRF).
//
// Polls at once when created (its clock watcher starts armed at 0.0, so the
// first pass of the activity loop fires it) and re-arms itself 10 seconds
// after every poll; an immediate poll (handleClock) postpones the next timed
// one. No poll reads or writes anything while the agent is the standby.
//
// A poll loads the VRF's whole filter table once through its reader and,
// for every chain of the VRF's record of kernel rule positions whose ACL has
// a status, adds each rule's counter rise into the ACL's rule status, stores
// the new reading back in the record and stamps counterUpdateTime (the
// reading's time) on every ACL status of the type once the first chain is
// read, and again at the end for statuses added meanwhile. A falling counter (the rule was
// reinstalled) only re-bases the stored reading.
//
// Owns its reader (made at construction for its type) and its raw socket,
// which it closes when it is given another one and when it goes. Its creator
// either hands it a socket (sockfdIs) or names the network namespace to open
// one in (socketOpenIn); a namespace that cannot be entered yet (not made
// yet) is tried again at the start of every poll until the socket opens, so
// a VRF whose namespace appears late has its counters read from then on.
//
// By name (the type registry): `sockfd` (the descriptor, 0 when none),
// `vrfName`, `interval` (10 s) and `initialized` are read, `sockfd` and
// `initialized` are written, and `handleClock`, `readVrfCounters` and
// `handleInitialized` are invoked.

#include <functional>
#include <memory>
#include <string>

#include "acl/AclType.h"
#include "controlplane/IptablesReader.h"
#include "l3/VrfName.h"
#include "netns/UniqueFd.h"
#include "zel/Clock.h"
#include "zel/Ptr.h"
#include "zel/StateMachine.h"
#include "zel/String8.h"
#include "zel/Time.h"
#include "zel/TypeRegistry.h"

namespace Acl {
class AclStatus;
class AclTypeStatus;
class AclTypeConfig;
class CpAclTypeConfig;
}  // namespace Acl

namespace Vantor {

class AgentServices;
class IpAclCpStatus;

#define VANTOR_ACLCPCOUNTERPOLLINGSM_INPUTS(X)                   \
  X(HANDLE, ipAclCpStatus, IpAclCpStatus, Vantor::IpAclCpStatus) \
  X(HANDLE, aclTypeStatus, AclTypeStatus, Acl::AclTypeStatus)    \
  X(HANDLE, aclTypeConfig, AclTypeConfig, Acl::AclTypeConfig)    \
  X(HANDLE, cpConfig, CpConfig, Acl::CpAclTypeConfig)            \
  X(WATCHED, clock, Clock, Zel::Clock)                           \
  X(VALUE, aclType, AclType, Acl::AclType)                       \
  X(RAW, agent, Agent, Vantor::AgentServices)

class AclCpCounterPollingSm : public Zel::StateMachine {
  ZEL_STATE_MACHINE(AclCpCounterPollingSm, "Vantor::AclCpCounterPollingSm",
                    VANTOR_ACLCPCOUNTERPOLLINGSM_INPUTS)
  static constexpr double kPollInterval = 10.0;

  ~AclCpCounterPollingSm() override;

  // The record's VRF name; empty without a record.
  L3::VrfName vrfName() const;

  // The raw socket; -1 when none.
  int sockfd() const { return socket_.get(); }
  // Takes the socket over, closing the one held; no namespace is retried.
  void sockfdIs(Mivo::UniqueFd fd);
  // The same for a descriptor given by number (the write by name): 0 closes
  // the one held and leaves none, the one held changes nothing, one that is
  // not open is refused (RangeException) and the one held kept.
  void sockfdIs(uint32_t fd);
  // Opens a raw socket of the poller's family in the named network namespace
  // ("" the process's own) in place of the one held. When it cannot be opened
  // the poller has none and tries again at each poll.
  void socketOpenIn(const std::string& networkNamespace);
  // A socket is still to be opened (in the namespace last named).
  bool socketPending() const { return socketPending_; }

  // The next timed poll.
  double nextPollTime() const { return clock_ ? clock_->timeMin() : 0.0; }
  // Polls that ran (not those skipped on the standby).
  size_t polls() const { return polls_; }

  // The reader: an IptablesReader for ip, an Ip6tablesReader for ipv6.
  IptablesReader* iptablesReader() const { return reader_.get(); }
  void iptablesReaderIs(std::unique_ptr<IptablesReader> reader) { reader_ = std::move(reader); }
  // Makes the reader of the poller's type.
  void handleInitialized();
  // Not set by the system itself.
  bool initialized() const { return initialized_; }
  void initializedIs(bool initialized) { initialized_ = initialized; }
  // The poll period.
  Zel::Seconds interval() const { return kPollInterval; }
  // The attributes read and written by name beside the inputs.
  static void zelMoreAttrs(std::vector<Zel::AttrAccess>& attrs);

  // One poll, at once; re-arms the clock for 10 seconds later.
  void handleClock();
  // Adds the rises of one recorded chain's counters into the ACL status's
  // rule statuses at `time`; the chain must be in the record.
  void readVrfCounters(const Zel::Name& chainName, Acl::AclStatus& aclStatus, Zel::Seconds time);

 private:
  class ZelClock : public Zel::Watcher<Zel::Clock, AclCpCounterPollingSm> {
   public:
    using Watcher::Watcher;
    void onTime() override;
  };

  AclCpCounterPollingSm() = default;
  void poll();
  // counterUpdateTime on every ACL status of the type.
  void stampAll(Zel::Seconds time);
  // Opens the socket in pendingNamespace_; false when it could not be had.
  bool doOpenSocket();

  std::unique_ptr<IptablesReader> reader_;
  Mivo::UniqueFd socket_;
  std::string pendingNamespace_;
  bool socketPending_ = false;
  bool initialized_ = false;
  size_t polls_ = 0;
};

// The poller's operations by name, for the type registry; the library's
// load-time registration hands each registration to `add`.
void registerAclCpCounterPollingSmFunctions(
    const std::function<void(Zel::LoadRegistration&&)>& add);

// The exported factory: the same as AclCpCounterPollingSmIs.
Zel::Ptr<AclCpCounterPollingSm> aclCpCounterPollingSmFactory(
    const Zel::Ptr<IpAclCpStatus>& ipAclCpStatus, const Zel::Ptr<Acl::AclTypeStatus>& aclTypeStatus,
    const Zel::Ptr<Acl::AclTypeConfig>& aclTypeConfig,
    const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig, const Zel::Ptr<Zel::Clock>& clock,
    Acl::AclType aclType, AgentServices* agent);

}  // namespace Vantor
