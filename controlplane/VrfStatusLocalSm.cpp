#include "controlplane/VrfStatusLocalSm.h"

#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "controlplane/AclTypeCpCounterPollingSm.h"
#include "controlplane/AgentVrfObjects.h"
#include "iptables/AclPluginFilterTableSm.h"
#include "iptables/AclTypeIptables.h"
#include "iptables/Iptables.h"
#include "iptables/LogHandles.h"
#include "model/ConstructorInputs.h"
#include "model/Trace.h"
#include "netns/SocketAt.h"
#include "zel/ActivityManager.h"

namespace {
constexpr const char* kTraceSource = "Vantor";
constexpr int kRawProtocol = 255;
const Acl::AclType kTypes[] = {Acl::AclType::ip, Acl::AclType::ipv6};
}  // namespace

namespace Vantor {

Zel::Ptr<VrfStatusLocalSm> VrfStatusLocalSm::VrfStatusLocalSmIs(
    const Zel::Ptr<Ip::AllVrfStatusLocal>& allVrfStatusLocal,
    const Zel::Ptr<Ip::Status>& ipStatus, AgentVrfObjects* agent) {
  Zel::Ptr<VrfStatusLocalSm> sm(new VrfStatusLocalSm(allVrfStatusLocal, ipStatus, agent));
  sm->hasNotificationActiveIs(true);
  return sm;
}

VrfStatusLocalSm::VrfStatusLocalSm(const Zel::Ptr<Ip::AllVrfStatusLocal>& allVrfStatusLocal,
                                   const Zel::Ptr<Ip::Status>& ipStatus, AgentVrfObjects* agent)
    : agent_(agent) {
  if (allVrfStatusLocal) allVrfStatusLocal_ = Zel::make<ZelAllVrfStatusLocal>(allVrfStatusLocal, this);
  if (ipStatus) ipStatus_ = Zel::make<ZelIpStatus>(ipStatus, this);
  handleInitialized();
}

VrfStatusLocalSm::~VrfStatusLocalSm() {
  zelDoZombieReactors(true);
  if (allVrfStatusLocal_) allVrfStatusLocal_->sm = nullptr;
  if (ipStatus_) ipStatus_->sm = nullptr;
  for (auto& kv : vrfStatusLocal_) kv.second->sm = nullptr;
}

bool VrfStatusLocalSm::zelSameInputs(const Zel::Ptr<Ip::AllVrfStatusLocal>& all,
                                     const Zel::Ptr<Ip::Status>& ipStatus, AgentVrfObjects* agent) const {
  const void* curAll = allVrfStatusLocal_ ? allVrfStatusLocal_->notifier().ptr() : nullptr;
  const void* curIp = ipStatus_ ? ipStatus_->notifier().ptr() : nullptr;
  return sameInputs({{"allVrfStatusLocal", all.ptr(), curAll},
                     {"ipStatus", ipStatus.ptr(), curIp},
                     {"agent", agent, agent_}});
}

void VrfStatusLocalSm::hasNotificationActiveIs(bool on) {
  notificationActive_ = on;
  if (allVrfStatusLocal_) allVrfStatusLocal_->hasNotificationActiveIs(on);
  if (ipStatus_) ipStatus_->hasNotificationActiveIs(on);
  for (auto& kv : vrfStatusLocal_) kv.second->hasNotificationActiveIs(on);
}

void VrfStatusLocalSm::zelDoZombieReactors(bool mark) {
  if (mark == zombie_) return;
  if (allVrfStatusLocal_) allVrfStatusLocal_->zelDoZombieReactors(mark);
  if (ipStatus_) ipStatus_->zelDoZombieReactors(mark);
  for (auto& kv : vrfStatusLocal_) kv.second->zelDoZombieReactors(mark);
  zombie_ = mark;
}

void VrfStatusLocalSm::handleInitialized() {
  ACL_TRACE_SIG(8, "void Vantor::VrfStatusLocalSm::handleInitialized()");
  doSyncVrfWatchers();
  if (allVrfStatusLocal_ && allVrfStatusLocal_->notifier()) {
    for (const auto& kv : allVrfStatusLocal_->notifier()->vrfMap()) handleState(kv.first);
  }
  doSyncIntfToVrf();
}

// One watcher per local VRF status; watchers of statuses gone are dropped.
std::vector<L3::VrfName> VrfStatusLocalSm::doSyncVrfWatchers() {
  std::vector<L3::VrfName> changed;
  auto all = allVrfStatusLocal_ ? allVrfStatusLocal_->notifier() : nullptr;
  if (all) {
    for (const auto& [name, status] : all->vrfMap()) {
      Zel::Ptr<ZelVrfStatusLocal>* cur = vrfStatusLocal_.lookup(name);
      if (!cur) {
        auto w = Zel::make<ZelVrfStatusLocal>(status, this);
        w->hasNotificationActiveIs(notificationActive_);
        vrfStatusLocal_.insert_or_assign(name, w);
        changed.push_back(name);
      } else if ((*cur)->notifier().ptr() != status.ptr()) {
        (*cur)->notifierIs(status);
        changed.push_back(name);
      }
    }
  }
  std::vector<L3::VrfName> gone;
  for (const auto& kv : vrfStatusLocal_) {
    if (!all || !all->vrf(kv.first)) gone.push_back(kv.first);
  }
  for (const auto& name : gone) {
    if (auto w = vrfStatusLocal_.erase(name)) {
      (*w)->zelDoZombieReactors(true);
      (*w)->sm = nullptr;
      (*w)->hasNotificationActiveIs(false);
    }
  }
  return changed;
}

// A VRF that leaves the collection without reaching state down keeps its
// objects until the agent ends; a new (or re-pointed) one is handled by its
// state, and members that did not change run nothing.
void VrfStatusLocalSm::handleVrf(const L3::VrfName&) {
  for (const auto& name : doSyncVrfWatchers()) handleState(name);
}

void VrfStatusLocalSm::handleState(const L3::VrfName& vrfName) {
  if (vrfName == Ip::Status::defaultVrf()) return;
  auto all = allVrfStatusLocal_ ? allVrfStatusLocal_->notifier() : nullptr;
  Zel::Ptr<Ip::VrfStatusLocal> status = all ? all->vrf(vrfName) : nullptr;
  if (!status) return;
  ACL_TRACE_SIG(8, "void Vantor::VrfStatusLocalSm::handleState()",
                " vrf = " << vrfName << ", state = " << status->state());
  if (status->state() == Ip::VrfState::up) {
    doVrfUp(status);
  } else if (status->state() == Ip::VrfState::down) {
    doVrfDown(vrfName);
  }
}

void VrfStatusLocalSm::doVrfUp(const Zel::Ptr<Ip::VrfStatusLocal>& status) {
  AgentVrfObjects* a = agent_;
  if (!a || !a->aclPluginRules()) return;
  const L3::VrfName& vrf = status->vrfName();
  for (Acl::AclType type : kTypes) {
    Zel::Ptr<IpAclTypeCpStatus> records = a->ipAclTypeCpStatus(type);
    Zel::Ptr<AclTypeIptables> typeIptables = a->aclTypeIptables(type);
    if (!records || !typeIptables) continue;
    Zel::Ptr<IpAclCpStatus> record = records->ipAclCpStatusIs(vrf);
    const Acl::FilterTableAclKey key(type, vrf);
    auto rules = a->aclPluginRules()->filterTableRulesIs(key);
    rules->chainIs(Acl::IptablesChainType::INPUT);
    rules->chainIs(Acl::IptablesChainType::FORWARD);
    rules->chainIs(Acl::IptablesChainType::OUTPUT);
    a->vrfFilterTableSmIs(key, rules, typeIptables);
    auto cfg = a->config();
    auto intf = a->intfConfig();
    auto cpStatus = a->statusCpLocal() ? a->statusCpLocal()->status(type) : nullptr;
    typeIptables->iptablesIs(cfg ? cfg->config(type) : nullptr, intf ? intf->config(type) : nullptr,
                             status, record, a->ipStatus(), cfg ? cfg->cpConfig(type) : nullptr,
                             cpStatus, aclIpAccessLogHandle().okToLog(), type, rules, a);
    if (a->standby()) continue;
    auto pollers = a->typeCounterPollersIs(type);
    auto typeStatus = a->statusCp() ? a->statusCp()->status(type) : nullptr;
    auto poller = pollers->counterPollingSmIs(record, typeStatus, cfg ? cfg->config(type) : nullptr,
                                              cfg ? cfg->cpConfig(type) : nullptr,
                                              Zel::activityManager()->clock(), type, a);
    poller->sockfdReplace(Mivo::socketAt(type == Acl::AclType::ip ? AF_INET : AF_INET6, SOCK_RAW,
                                    kRawProtocol, status->networkNamespace().stringValue()));
  }
}

void VrfStatusLocalSm::doVrfDown(const L3::VrfName& vrf) {
  AgentVrfObjects* a = agent_;
  if (!a) return;
  for (Acl::AclType type : kTypes) {
    if (auto records = a->ipAclTypeCpStatus(type)) records->ipAclCpStatusDel(vrf);
    if (auto typeIptables = a->aclTypeIptables(type)) typeIptables->iptablesDel(vrf);
    const Acl::FilterTableAclKey key(type, vrf);
    a->aclPluginFilterTableSmDel(key);
    if (a->aclPluginRules()) a->aclPluginRules()->filterTableRulesDel(key);
    if (a->standby()) continue;
    if (auto pollers = a->cpCounterPollingSm(type)) {
      if (auto poller = pollers->counterPollingSmDel(vrf)) {
        poller->sockfdReplace(-1);
      }
    }
  }
}

void VrfStatusLocalSm::handleIpIntfStatus(const Mivo::IntfId& intfId) {
  if (!agent_ || !ipStatus_ || !ipStatus_->notifier()) return;
  Zel::Ptr<Ip::IpIntfStatus> status = ipStatus_->notifier()->ipIntfStatus(intfId);
  const L3::VrfName vrf = status ? status->vrfOrDefault() : Ip::Status::defaultVrf();
  if (vrf == Ip::Status::defaultVrf()) {
    agent_->ipAclIntfToVrfStatusDel(intfId);
  } else {
    agent_->ipAclIntfToVrfStatusIs(intfId, vrf);
  }
}

void VrfStatusLocalSm::doSyncIntfToVrf() {
  if (!agent_) return;
  auto ip = ipStatus_ ? ipStatus_->notifier() : nullptr;
  std::vector<Mivo::IntfId> gone;
  for (const auto& kv : agent_->ipAclIntfToVrfStatusMap()) {
    if (!ip || !ip->ipIntfStatus(kv.first)) gone.push_back(kv.first);
  }
  for (const auto& intf : gone) agent_->ipAclIntfToVrfStatusDel(intf);
  if (!ip) return;
  for (const auto& kv : ip->ipIntfStatusMap()) handleIpIntfStatus(kv.first);
}

VrfStatusLocalSm::ZelAllVrfStatusLocal::ZelAllVrfStatusLocal(
    const Zel::Ptr<Ip::AllVrfStatusLocal>& all, VrfStatusLocalSm* owner)
    : sm(owner) {
  notifierIs(all);
  isRegisteredNotifieeIs(true);
}

void VrfStatusLocalSm::ZelAllVrfStatusLocal::onVrf(const L3::VrfName& vrfName) {
  if (sm && !zombie()) sm->handleVrf(vrfName);
}

void VrfStatusLocalSm::ZelAllVrfStatusLocal::onVrfzelImmediate() {
  if (!sm || zombie() || !notifier()) return;
  for (const auto& name : sm->doSyncVrfWatchers()) sm->handleState(name);
}

VrfStatusLocalSm::ZelVrfStatusLocal::ZelVrfStatusLocal(const Zel::Ptr<Ip::VrfStatusLocal>& status,
                                                       VrfStatusLocalSm* owner)
    : sm(owner) {
  notifierIs(status);
  isRegisteredNotifieeIs(true);
}

void VrfStatusLocalSm::ZelVrfStatusLocal::onState() {
  if (sm && !zombie() && notifier()) sm->handleState(notifier()->vrfName());
}

VrfStatusLocalSm::ZelIpStatus::ZelIpStatus(const Zel::Ptr<Ip::Status>& status,
                                           VrfStatusLocalSm* owner)
    : sm(owner) {
  notifierIs(status);
  isRegisteredNotifieeIs(true);
}

void VrfStatusLocalSm::ZelIpStatus::onIpIntfStatus(const Mivo::IntfId& intfId) {
  if (sm && !zombie()) sm->handleIpIntfStatus(intfId);
}

void VrfStatusLocalSm::ZelIpStatus::onIpIntfStatuszelImmediate() {
  if (sm && !zombie()) sm->doSyncIntfToVrf();
}

}  // namespace Vantor
