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
// the new reading back in the record and stamps counterUpdateTime on every
// ACL status of the type. A falling counter (the rule was reinstalled) only
// re-bases the stored reading.
//
// Owns its reader (made at construction for its type). The socket is handed
// over by its creator, who closes the previous one first; -1 means none. The
// poller never closes it.

#include <memory>

#include "acl/AclType.h"
#include "controlplane/IptablesReader.h"
#include "l3/VrfName.h"
#include "zel/Clock.h"
#include "zel/Ptr.h"
#include "zel/StateMachine.h"
#include "zel/String8.h"
#include "zel/Time.h"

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

  // The raw socket; -1 when none. Only stores: the caller closes the old one.
  int sockfd() const { return sockfd_; }
  void sockfdIs(int fd) { sockfd_ = fd; }
  // What a creator does when it hands over a new socket: closes the one held
  // (a real descriptor 0 included; -1 is none), then stores fd.
  void sockfdReplace(int fd);

  // The next timed poll.
  double nextPollTime() const { return clock_ ? clock_->timeMin() : 0.0; }
  // Polls that ran (not those skipped on the standby).
  size_t polls() const { return polls_; }

  // The reader: an IptablesReader for ip, an Ip6tablesReader for ipv6.
  IptablesReader* iptablesReader() const { return reader_.get(); }
  void iptablesReaderIs(std::unique_ptr<IptablesReader> reader) { reader_ = std::move(reader); }
  // Makes the reader of the poller's type.
  void handleInitialized();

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

  std::unique_ptr<IptablesReader> reader_;
  int sockfd_ = -1;
  size_t polls_ = 0;
};

// The exported factory: the same as AclCpCounterPollingSmIs.
Zel::Ptr<AclCpCounterPollingSm> aclCpCounterPollingSmFactory(
    const Zel::Ptr<IpAclCpStatus>& ipAclCpStatus, const Zel::Ptr<Acl::AclTypeStatus>& aclTypeStatus,
    const Zel::Ptr<Acl::AclTypeConfig>& aclTypeConfig,
    const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig, const Zel::Ptr<Zel::Clock>& clock,
    Acl::AclType aclType, AgentServices* agent);

}  // namespace Vantor
