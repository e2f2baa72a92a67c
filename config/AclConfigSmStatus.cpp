// The per-ACL watcher's life and the ACL status writer.
//
// After handleCurrCfg an ACL with a current configuration has exactly one
// status in the family's entry of "statusCp", whose version is that of the
// configuration and whose rule statuses are exactly its rules of the
// family; a rule kept from one version to the next keeps its counts.

#include <vector>

#include "acl/AclSubConfig.h"
#include "config/AclConfigSmWatchers.h"
#include "controlplane/AclCpCounterPollingSm.h"
#include "controlplane/AclTypeCpCounterPollingSm.h"
#include "iptables/AclTypeIptables.h"
#include "iptables/Iptables.h"
#include "model/Trace.h"
#include "zel/Time.h"

namespace Vantor {

namespace {
constexpr const char* kTraceSource = "Vantor";

// The rule identifiers of the family in one configuration.
template <class F>
void forEachRuleId(const Acl::AclSubConfig& cfg, Acl::AclType type, F&& f) {
  if (type == Acl::ip()) {
    for (const auto& [id, rule] : cfg.ipRuleByIdMap()) f(id);
  } else {
    for (const auto& [id, rule] : cfg.ip6RuleByIdMap()) f(id);
  }
}

bool hasRuleId(const Acl::AclSubConfig& cfg, Acl::AclType type, const Acl::UniqueId& id) {
  return type == Acl::ip() ? cfg.ipRuleByIdHas(id) : cfg.ip6RuleByIdHas(id);
}

size_t ruleCount(const Acl::AclSubConfig& cfg, Acl::AclType type) {
  return type == Acl::ip() ? cfg.ipRuleByIdSize() : cfg.ip6RuleByIdSize();
}
}  // namespace

AclConfigSm::ZelAclConfig::ZelAclConfig(const Zel::Ptr<Acl::AclConfig>& acl, AclConfigSm* sm)
    : Watcher(acl, sm), name_(acl->name()) {
  handleInitialized();
}

AclConfigSm::ZelAclConfig::~ZelAclConfig() {
  // The base's destructor would no longer reach this class's close.
  if (!zombie()) zelDoZombieReactors(true);
}

void AclConfigSm::ZelAclConfig::zelDoZombieReactors(bool mark) {
  if (mark == zombie()) return;
  if (notifierBase()) hasNotificationActiveIs(!mark);
  zel_handleAclConfig();
  zombieIs(mark);
}

void AclConfigSm::ZelAclConfig::onCurrCfg() {
  if (liveOwner()) handleCurrCfg();
}

void AclConfigSm::ZelAclConfig::onCounterUpdateRequestTime() {
  if (liveOwner()) handleCounterVersion();
}

void AclConfigSm::ZelAclConfig::onNotifierIs() {
  handleCurrCfg();
  // handleCurrCfg may have led to this very watcher's removal.
  if (!zombie()) handleCounterVersion();
}

void AclConfigSm::ZelAclConfig::handleInitialized() {
  AclConfigSm* sm = owner();
  ACL_TRACE_SIG(8, "void Vantor::AclConfigSm::ZelAclConfig::handleInitialized()",
                (sm ? sm->aclType() : Acl::ip()) << " ACL " << name_);
  if (!sm || !sm->initialized()) return;
  initializedIs(true);
  handleCurrCfg();
}

void AclConfigSm::ZelAclConfig::handleCurrCfg() {
  AclConfigSm* sm = owner();
  if (!sm) return;
  ACL_TRACE_SIG(8, "void Vantor::AclConfigSm::ZelAclConfig::handleCurrCfg()",
                sm->aclType() << " ACL " << name_);
  if (!initialized()) return;
  const Zel::PtrConst<Acl::AclConfig> acl = notifier();
  if (!acl || !acl->currCfg()) return;
  ACL_TRACE(0, "ACL " << name_ << " version is " << acl->currCfg()->version().value() << " aclType "
                      << sm->aclType());
  doCreateStatus(acl);
  const Zel::Ptr<AclTypeIptables> programmers = sm->typeIptables();
  if (!programmers) return;
  // A handler may bind interfaces and so change statuses, never the
  // collection of programmers; a snapshot keeps the walk simple all the same.
  std::vector<Zel::Ptr<Iptables>> all;
  for (const auto& [vrf, iptables] : programmers->iptablesMap()) all.push_back(iptables);
  const bool perVrf = sm->perVrfMode();
  for (const Zel::Ptr<Iptables>& iptables : all) {
    if (perVrf) {
      handleAclUpdate(iptables, name_);
    } else {
      handleGlobalAclUpdate(iptables, name_);
    }
  }
}

void AclConfigSm::ZelAclConfig::doCreateStatus(const Zel::PtrConst<Acl::AclConfig>& acl) {
  AclConfigSm* sm = owner();
  ACL_TRACE_SIG(8, "void Vantor::AclConfigSm::ZelAclConfig::doCreateStatus(const PtrConst&)",
                " type " << sm->aclType());
  const Zel::Ptr<Acl::AclTypeStatus>& typeStatus = sm->aclTypeStatus();
  if (!typeStatus) return;
  const Acl::AclSubConfig& cfg = *acl->currCfg();
  Zel::Ptr<Acl::AclStatus> status = typeStatus->acl(name_);
  if (status && status->version() == cfg.version()) {
    ACL_TRACE(0, name_ << ": status version " << cfg.version() << " up to date");
    return;
  }
  if (!status) {
    ACL_TRACE(0, "creating status for " << name_);
    status = typeStatus->aclIs(name_);
  }
  const Acl::AclType type = sm->aclType();
  forEachRuleId(cfg, type, [&](const Acl::UniqueId& id) {
    if (status->ruleStatusHas(id)) return;
    status->ruleStatusIs(id, Acl::RuleStatus(0, 0.0));
    ACL_TRACE(9, name_ << ": status add rule " << id.value());
  });
  // Only a status holding more rule statuses than rules has any to remove,
  // and the pass ends with the last surplus one.
  ptrdiff_t surplus = static_cast<ptrdiff_t>(status->ruleStatusSize()) -
                      static_cast<ptrdiff_t>(ruleCount(cfg, type));
  const auto& rules = status->ruleStatusMap();
  for (auto it = rules.begin(); surplus > 0 && it != rules.end();) {
    const Acl::UniqueId id = it->first;
    ++it;
    if (hasRuleId(cfg, type, id)) continue;
    ACL_TRACE(9, name_ << ": status delete rule " << id.value());
    status->ruleStatusDel(id);
    --surplus;
  }
  status->versionIs(cfg.version());
  status->counterUpdateTimeIs(acl->counterUpdateRequestTime());
}

void AclConfigSm::ZelAclConfig::handleCounterVersion() {
  AclConfigSm* sm = owner();
  if (!sm) return;
  ACL_TRACE_SIG(8, "void Vantor::AclConfigSm::ZelAclConfig::handleCounterVersion()",
                sm->aclType() << " ACL " << name_);
  if (!initialized()) return;
  bool asked = false;
  const Zel::Ptr<AclTypeCpCounterPollingSm> pollers =
      sm->agent() ? sm->agent()->cpCounterPollingSm(sm->aclType()) : nullptr;
  if (pollers) {
    std::vector<Zel::Ptr<AclCpCounterPollingSm>> all;
    for (const auto& [vrf, poller] : pollers->counterPollingSmMap()) {
      if (poller) all.push_back(poller);
    }
    for (const Zel::Ptr<AclCpCounterPollingSm>& poller : all) {
      const Zel::Ptr<IpAclCpStatus>& record = poller->ipAclCpStatus();
      if (!record) continue;
      // One poll per chain that carries the ACL.
      std::vector<Zel::Name> carried;
      for (const auto& [chain, chainStatus] : record->chainStatusMap()) {
        const Zel::Name& acl = chainStatus->aclName();
        if (!poller->aclTypeStatus() || !poller->aclTypeStatus()->acl(acl)) continue;
        if (acl == name_) carried.push_back(chain);
      }
      for (size_t i = 0; i < carried.size(); ++i) {
        poller->handleClock();
        asked = true;
      }
    }
  }
  const Zel::Ptr<Acl::AclTypeStatus>& typeStatus = sm->aclTypeStatus();
  const Zel::Ptr<Acl::AclStatus> status = typeStatus ? typeStatus->acl(name_) : nullptr;
  if (status && !asked) status->counterUpdateTimeIs(Zel::now());
}

}  // namespace Vantor
