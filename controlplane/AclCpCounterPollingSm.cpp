#include "controlplane/AclCpCounterPollingSm.h"

#include "acl/AclTypeConfig.h"
#include "acl/AclTypeStatus.h"
#include "acl/CpAclTypeConfig.h"
#include "agent/Agent.h"
#include "controlplane/IpAclCpStatus.h"
#include "model/ConstructorInputs.h"
#include "model/Trace.h"
#include "zel/Time.h"

namespace {
constexpr const char* kTraceSource = "Vantor";
}

namespace Vantor {

Zel::Ptr<AclCpCounterPollingSm> AclCpCounterPollingSm::AclCpCounterPollingSmIs(
    const Zel::Ptr<IpAclCpStatus>& ipAclCpStatus,
    const Zel::Ptr<Acl::AclTypeStatus>& aclTypeStatus,
    const Zel::Ptr<Acl::AclTypeConfig>& aclTypeConfig,
    const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig, const Zel::Ptr<Zel::Clock>& clock,
    Acl::AclType aclType, Agent* agent) {
  Zel::Ptr<AclCpCounterPollingSm> sm(new AclCpCounterPollingSm());
  sm->ipAclCpStatus_ = ipAclCpStatus;
  sm->aclTypeStatus_ = aclTypeStatus;
  sm->aclTypeConfig_ = aclTypeConfig;
  sm->cpConfig_ = cpConfig;
  sm->clockEntity_ = clock;
  sm->aclType_ = aclType;
  sm->agent_ = agent;
  if (clock) sm->clock_ = Zel::make<ZelClock>(clock, sm.ptr());
  sm->hasNotificationActiveIs(true);
  return sm;
}

void AclCpCounterPollingSm::zelCheckCtorArgs(const Zel::Ptr<IpAclCpStatus>& ipAclCpStatus,
                                             const Zel::Ptr<Acl::AclTypeStatus>& aclTypeStatus,
                                             const Zel::Ptr<Acl::AclTypeConfig>& aclTypeConfig,
                                             const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig,
                                             const Zel::Ptr<Zel::Clock>& clock,
                                             Acl::AclType aclType, Agent* agent) const {
  // In constructor order; the type is a value and is named by its text form.
  checkSameInputs({{"ipAclCpStatus", ipAclCpStatus.ptr(), ipAclCpStatus_.ptr()},
                   {"aclTypeStatus", aclTypeStatus.ptr(), aclTypeStatus_.ptr()},
                   {"aclTypeConfig", aclTypeConfig.ptr(), aclTypeConfig_.ptr()},
                   {"cpConfig", cpConfig.ptr(), cpConfig_.ptr()},
                   {"clock", clock.ptr(), clockEntity_.ptr()}});
  if (aclType != aclType_) {
    Zel::throwNameInUseException(Zel::nameInUseText("aclType", Zel::valueToStrep(aclType),
                                                     Zel::valueToStrep(aclType_)));
  }
  checkSameInputs({{"agent", agent, agent_}});
}

AclCpCounterPollingSm::~AclCpCounterPollingSm() {
  if (clock_) {
    clock_->zelDoZombieReactors(true);
    clock_->pollingSm = nullptr;
  }
}

void AclCpCounterPollingSm::hasNotificationActiveIs(bool on) {
  if (clock_) clock_->hasNotificationActiveIs(on);
}

void AclCpCounterPollingSm::zelDoZombieReactors(bool mark) {
  if (clock_) clock_->zelDoZombieReactors(mark);
}

void AclCpCounterPollingSm::handleClock() {
  ACL_TRACE(9, "void Vantor::AclCpCounterPollingSm::handleClock()");
  if (agent_ && !agent_->slave()) ++polls_;
  if (clock_) clock_->timeMinIs(Zel::now() + kPollInterval);
}

AclCpCounterPollingSm::ZelClock::ZelClock(const Zel::Ptr<Zel::Clock>& clock,
                                          AclCpCounterPollingSm* sm)
    : pollingSm(sm) {
  notifierIs(clock);
}

void AclCpCounterPollingSm::ZelClock::onTime() {
  if (!zombie() && pollingSm) pollingSm->handleClock();
}

}  // namespace Vantor
