#pragma once
// The counter poller of one (ACL type, VRF).
//
// Polls at once when created (its clock watcher starts armed at 0.0, so the
// first pass of the activity loop fires it) and re-arms itself 10 seconds
// after every poll; an immediate poll (handleClock) postpones the next timed
// one. No poll reads or writes anything while the agent is the standby.
//
// This is its frame: the inputs, the raw socket and the clock; the counter
// reading arrives with the counter-polling work. The socket is handed over by
// its creator, who closes the previous one first; -1 means none.

#include "acl/AclType.h"
#include "zel/Clock.h"
#include "zel/Ptr.h"

namespace Acl {
class AclTypeStatus;
class AclTypeConfig;
class CpAclTypeConfig;
}  // namespace Acl

namespace Vantor {

class Agent;
class IpAclCpStatus;

class AclCpCounterPollingSm : public Zel::PtrInterface {
 public:
  static constexpr double kPollInterval = 10.0;

  static Zel::Ptr<AclCpCounterPollingSm> AclCpCounterPollingSmIs(
      const Zel::Ptr<IpAclCpStatus>& ipAclCpStatus,
      const Zel::Ptr<Acl::AclTypeStatus>& aclTypeStatus,
      const Zel::Ptr<Acl::AclTypeConfig>& aclTypeConfig,
      const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig, const Zel::Ptr<Zel::Clock>& clock,
      Acl::AclType aclType, Agent* agent);
  void zelCheckCtorArgs(const Zel::Ptr<IpAclCpStatus>& ipAclCpStatus,
                        const Zel::Ptr<Acl::AclTypeStatus>& aclTypeStatus,
                        const Zel::Ptr<Acl::AclTypeConfig>& aclTypeConfig,
                        const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig,
                        const Zel::Ptr<Zel::Clock>& clock, Acl::AclType aclType,
                        Agent* agent) const;
  ~AclCpCounterPollingSm() override;

  static constexpr const char* zelTypeName = "Vantor::AclCpCounterPollingSm";
  const char* fwkType() const { return zelTypeName; }
  const Zel::Ptr<IpAclCpStatus>& ipAclCpStatus() const { return ipAclCpStatus_; }
  const Zel::Ptr<Acl::AclTypeStatus>& aclTypeStatus() const { return aclTypeStatus_; }
  Acl::AclType aclType() const { return aclType_; }
  Agent* agent() const { return agent_; }

  // The raw socket; -1 when none. Only stores: the caller closes the old one.
  int sockfd() const { return sockfd_; }
  void sockfdIs(int fd) { sockfd_ = fd; }

  // The next timed poll.
  double nextPollTime() const { return clock_ ? clock_->timeMin() : 0.0; }
  size_t polls() const { return polls_; }

  void hasNotificationActiveIs(bool on);
  void zelDoZombieReactors(bool mark);

  // One poll, at once; re-arms the clock for 10 seconds later.
  void handleClock();

 private:
  class ZelClock : public Zel::Clock::NotifieeConst {
   public:
    ZelClock(const Zel::Ptr<Zel::Clock>& clock, AclCpCounterPollingSm* sm);
    void onTime() override;
    AclCpCounterPollingSm* pollingSm = nullptr;
  };

  AclCpCounterPollingSm() = default;

  Zel::Ptr<IpAclCpStatus> ipAclCpStatus_;
  Zel::Ptr<Acl::AclTypeStatus> aclTypeStatus_;
  Zel::Ptr<Acl::AclTypeConfig> aclTypeConfig_;
  Zel::Ptr<Acl::CpAclTypeConfig> cpConfig_;
  Zel::Ptr<Zel::Clock> clockEntity_;
  Zel::Ptr<ZelClock> clock_;
  Acl::AclType aclType_ = Acl::AclType::ip;
  Agent* agent_ = nullptr;
  int sockfd_ = -1;
  size_t polls_ = 0;
};

}  // namespace Vantor
