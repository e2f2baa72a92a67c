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
#include "model/Trace.h"
#include "netns/SocketAt.h"
#include "zel/ActivityManager.h"

namespace {
constexpr const char* kTraceSource = "Vantor";
constexpr int kRawProtocol = 255;
const Acl::AclType kTypes[] = {Acl::AclType::ip, Acl::AclType::ipv6};
}  // namespace

namespace Vantor {

ZEL_STATE_MACHINE_DEFS(VrfStatusLocalSm, VANTOR_VRFSTATUSLOCALSM_INPUTS);

VrfStatusLocalSm::~VrfStatusLocalSm() {
  for (auto& kv : vrfStatusLocal_) Zel::retireWatcher(*kv.second);
}

void VrfStatusLocalSm::onNotificationActiveIs(bool on) {
  for (auto& kv : vrfStatusLocal_) kv.second->hasNotificationActiveIs(on);
}

void VrfStatusLocalSm::onZombieIs(bool mark) {
  for (auto& kv : vrfStatusLocal_) kv.second->zelDoZombieReactors(mark);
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
        w->hasNotificationActiveIs(hasNotificationActive());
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
    if (auto w = vrfStatusLocal_.erase(name)) Zel::retireWatcher(**w);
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

void VrfStatusLocalSm::ZelAllVrfStatusLocal::onVrf(const L3::VrfName& vrfName) {
  if (VrfStatusLocalSm* sm = liveOwner()) sm->handleVrf(vrfName);
}

void VrfStatusLocalSm::ZelAllVrfStatusLocal::onVrfzelImmediate() {
  VrfStatusLocalSm* sm = liveOwner();
  if (!sm || !notifier()) return;
  for (const auto& name : sm->doSyncVrfWatchers()) sm->handleState(name);
}

void VrfStatusLocalSm::ZelVrfStatusLocal::onState() {
  if (VrfStatusLocalSm* sm = liveOwner(); sm && notifier()) sm->handleState(notifier()->vrfName());
}

void VrfStatusLocalSm::ZelIpStatus::onIpIntfStatus(const Mivo::IntfId& intfId) {
  if (VrfStatusLocalSm* sm = liveOwner()) sm->handleIpIntfStatus(intfId);
}

void VrfStatusLocalSm::ZelIpStatus::onIpIntfStatuszelImmediate() {
  if (VrfStatusLocalSm* sm = liveOwner()) sm->doSyncIntfToVrf();
}

}  // namespace Vantor
