// The per-ACL merge of the combined status: presence, the bindings the
// data-plane sources report, and the rule counters, counter update time and
// counters-incomplete flag over every input.

#include <algorithm>
#include <cmath>
#include <limits>

#include "acl/Status.h"
#include "acl/StatusDp.h"
#include "model/Trace.h"
#include "status/AclStatusAllSm.h"

namespace Vantor {

namespace {
constexpr const char* kTraceSource = "Vantor";

// The input's status of the ACL, null when it does not hold it.
const Acl::AclStatus* heldAcl(const Acl::StatusBase& input, Acl::AclType type,
                              const Zel::Name& name) {
  Zel::Ptr<Acl::AclTypeStatus> typeStatus = input.status(type);
  return typeStatus ? typeStatus->acl(name).ptr() : nullptr;
}

// The ACL status a holder's watcher looks at, null once it has none.
const Acl::AclStatus* watchedAcl(const Acl::AclStatus::NotifieeConst* watcher) {
  return static_cast<const Acl::AclStatus*>(watcher->notifierBase());
}
}  // namespace

Zel::Ptr<Acl::AclTypeStatus> AclStatusAllSm::outputTypeStatus(Acl::AclType type) const {
  return status() ? status()->statusIs(type) : nullptr;
}

void AclStatusAllSm::handleStatusChange(Acl::AclType type, const Zel::Name& name) {
  ACL_TRACE_SIG(8, "void Vantor::AclStatusAllSm::handleStatusChange(Acl::AclType, Zel::Name)",
                "( " << type << ", " << name << " )");
  for (const auto& [key, input] : combinedStatus_) {
    if (!heldAcl(*input, type, name)) continue;
    if (Zel::Ptr<Acl::AclTypeStatus> out = outputTypeStatus(type)) {
      if (!out->acl(name)) out->aclIs(name);
    }
    ACL_TRACE(9, "ACL exists in status " << key);
    return;
  }
  Zel::Ptr<Acl::Config> cfg = config();
  Zel::Ptr<Acl::AclTypeConfig> typeConfig = cfg ? cfg->config(type) : nullptr;
  if (typeConfig && typeConfig->acl(name)) {
    ACL_TRACE(9, "ACL removed from input status, but still exists in config");
    return;
  }
  Zel::Ptr<Acl::AclTypeStatus> out = status() ? status()->status(type) : nullptr;
  if (out) out->aclDel(name);
}

void AclStatusAllSm::handleDpIntfStatus(const Zel::String8& key, Acl::AclType type,
                                        Acl::AclDirection direction, const Mivo::IntfId& intfName) {
  ACL_TRACE_SIG(8,
                "void Vantor::AclStatusAllSm::handleDpIntfStatus(Zel::String, Acl::AclType, "
                "Acl::AclDirection, Mivo::IntfId)",
                "( " << key << ", " << type << ", " << direction << ", " << intfName << " )");
  Zel::PtrConst<Acl::StatusDp> source = statusDp(key);
  Zel::Ptr<Acl::AclTypeStatus> typeStatus = source ? source->status(type) : nullptr;
  Zel::Ptr<Acl::AclIntf> bindings = typeStatus ? typeStatus->intf(direction) : nullptr;
  const bool bound = bindings && bindings->intfHas(intfName);
  Zel::Ptr<Acl::AclTypeStatus> out = outputTypeStatus(type);
  if (bound) {
    const Zel::Name aclName = bindings->intf(intfName);
    ACL_TRACE(8, type << " ACL " << aclName << " added to " << intfName << "(" << direction << ")");
    if (out) out->intfIs(direction)->intfIs(intfName, aclName);
  } else {
    ACL_TRACE(8, type << " ACL removed from " << intfName << "(" << direction << ")");
    if (out) out->intfIs(direction)->intfDel(intfName);
  }
}

namespace {
// The time of a holder's rule: 0.0 when its ACL status lacks the rule.
double ruleTime(const Acl::AclStatus::NotifieeConst* watcher, const Acl::UniqueId& ruleId) {
  const Acl::AclStatus* acl = watchedAcl(watcher);
  return acl ? acl->ruleStatus(ruleId).lastChangeTime() : 0.0;
}
}  // namespace

void AclStatusAllSm::holderIs(Acl::AclType type, const Zel::Name& name, const StatusKey& key,
                              const AclWatcher* watcher) {
  AclHolders& held = holders_[AclKey{type, name}];
  const AclWatcher** cur = held.byKey.lookup(key);
  if (cur) {
    // Another watcher of the same input: nothing kept can be trusted.
    *cur = watcher;
    held.latest = {};
    return;
  }
  held.byKey.insert_or_assign(key, watcher);
  // A lone holder's times are read from it (latestRuleTime), so the second
  // finds nothing kept; later ones join the latest times kept: a later time
  // wins, as in a walk over every holder (NaN never wins).
  if (held.byKey.size() == 2) {
    held.latest = {};
    return;
  }
  for (auto& [ruleId, latest] : held.latest) {
    const double t = ruleTime(watcher, ruleId);
    if (t > latest.time) latest = {t, watcher};
  }
}

void AclStatusAllSm::holderDel(Acl::AclType type, const Zel::Name& name, const StatusKey& key,
                               const AclWatcher* watcher) {
  AclHolders* held = holders_.lookup(AclKey{type, name});
  if (!held) return;
  const AclWatcher** cur = held->byKey.lookup(key);
  if (!cur || *cur != watcher) return;
  held->byKey.erase(key);
  if (held->byKey.empty()) {
    holders_.erase(AclKey{type, name});
    return;
  }
  // The times it gave are taken again from the holders that stay.
  for (auto it = held->latest.begin(); it != held->latest.end();) {
    const Acl::UniqueId ruleId = it->first;
    const bool fromIt = it->second.from == watcher;
    ++it;
    if (fromIt) held->latest.erase(ruleId);
  }
}

void AclStatusAllSm::holderChanged(Acl::AclType type, const Zel::Name& name) {
  if (AclHolders* held = holders_.lookup(AclKey{type, name})) held->latest = {};
}

double AclStatusAllSm::latestRuleTime(AclHolders& holders, const Acl::UniqueId& ruleId,
                                      const AclWatcher* from, double t) {
  constexpr double kNone = -std::numeric_limits<double>::infinity();
  if (holders.byKey.size() == 1) return t > kNone ? t : kNone;
  LatestTime* latest = holders.latest.lookup(ruleId);
  if (latest) {
    if (t > latest->time) {
      *latest = {t, from};
      return t;
    }
    // Only the holder that gave the latest time can take it away.
    if (latest->from != from || t == latest->time) return latest->time;
  }
  LatestTime walked{kNone, nullptr};
  for (const auto& [key, watcher] : holders.byKey) {
    const double other = ruleTime(watcher, ruleId);
    if (other > walked.time) walked = {other, watcher};
  }
  holders.latest.insert_or_assign(ruleId, walked);
  return walked.time;
}

void AclStatusAllSm::handleCounterChange(const StatusKey& key, Acl::AclType type,
                                         const Zel::Name& aclName, const Acl::UniqueId& ruleId,
                                         const Acl::RuleStatus& lastReadStatus) {
  doCounterChange(key, type, aclName, ruleId, lastReadStatus, nullptr);
}

void AclStatusAllSm::doCounterChange(const StatusKey& key, Acl::AclType type,
                                     const Zel::Name& aclName, const Acl::UniqueId& ruleId,
                                     const Acl::RuleStatus& lastReadStatus,
                                     Acl::AclStatus* knownOutAcl) {
  ACL_TRACE(9, static_cast<const void*>(this) << "::handleCounterChange( " << type << ", "
                                              << aclName << ", " << ruleId << " )");
  // The inputs that hold the ACL are those with a live watcher on it: every
  // input in combinedStatus has one per ACL it holds while a counter moves.
  AclHolders* held = holders_.lookup(AclKey{type, aclName});
  const AclWatcher* const* watcher = held ? held->byKey.lookup(key) : nullptr;
  if (!watcher) return;
  const Acl::AclStatus* acl = watchedAcl(*watcher);
  if (!acl) return;
  const Acl::RuleStatus current = acl->ruleStatus(ruleId);
  // Whatever is written below, the latest time follows this holder's rule.
  const double time = latestRuleTime(*held, ruleId, *watcher, current.lastChangeTime());
  if (!combinedStatus_.contains(key)) return;
  // Modulo 2^64, read as signed: a count below the last one, or a jump of
  // 2^63 or more, is a counter that went back (cleared at the source).
  const auto packetDiff =
      static_cast<int64_t>(current.packetCount() - lastReadStatus.packetCount());
  if (packetDiff < 0) {
    ACL_TRACE(3, "Counter has moved backwards, ignoring value");
    return;
  }
  ACL_TRACE(9, "packetDiff=" << packetDiff);
  Zel::Ptr<Acl::AclTypeStatus> out = outputTypeStatus(type);
  if (!out) return;
  Zel::Ptr<Acl::AclStatus> outAcl = knownOutAcl ? knownOutAcl : out->acl(aclName);
  const uint64_t before = outAcl ? outAcl->ruleStatus(ruleId).packetCount() : 0;
  const uint64_t newPacketCount = before + static_cast<uint64_t>(packetDiff);
  ACL_TRACE(9, "newPacketCount=" << newPacketCount);
  if (!outAcl) outAcl = out->aclIs(aclName);
  outAcl->ruleStatusIs(ruleId, Acl::RuleStatus(newPacketCount, time));
}

void AclStatusAllSm::handleCounterUpdateTime(Acl::AclType type, const Zel::Name& name) {
  UpdateTime earliest;
  if (const AclHolders* held = holders_.lookup(AclKey{type, name})) {
    for (const auto& [key, watcher] : held->byKey) {
      const Acl::AclStatus* acl = watchedAcl(watcher);
      if (acl && combinedStatus_.contains(key)) earliest.fold(acl->counterUpdateTime());
    }
  }
  handleCounterUpdateTime(type, name, earliest);
}

void AclStatusAllSm::handleCounterUpdateTime(Acl::AclType type, const Zel::Name& name,
                                             const UpdateTime& earliest, Acl::AclStatus* outAcl) {
  ACL_TRACE(9, static_cast<const void*>(this)
                   << "::handleCounterUpdateTime( " << type << ", " << name << " )");
  double time = earliest.time;
  if (!earliest.found) {
    Zel::Ptr<Acl::Config> cfg = config();
    Zel::Ptr<Acl::AclTypeConfig> typeConfig = cfg ? cfg->config(type) : nullptr;
    Zel::Ptr<Acl::AclConfig> acl = typeConfig ? typeConfig->acl(name) : nullptr;
    if (!acl) return;
    time = acl->counterUpdateRequestTime();
  }
  if (outAcl) {
    outAcl->counterUpdateTimeIs(time);
  } else if (Zel::Ptr<Acl::AclTypeStatus> out = outputTypeStatus(type)) {
    out->aclIs(name)->counterUpdateTimeIs(time);
  }
}

bool AclStatusAllSm::countersIncomplete(Acl::AclType type, const Zel::Name& name) const {
  const AclHolders* held = holders_.lookup(AclKey{type, name});
  if (!held) return false;
  for (const auto& [key, watcher] : held->byKey) {
    const Acl::AclStatus* acl = watchedAcl(watcher);
    if (acl && acl->countersIncomplete() && combinedStatus_.contains(key)) return true;
  }
  return false;
}

void AclStatusAllSm::handleCountersIncomplete(Acl::AclType type, const Zel::Name& name) {
  handleCountersIncomplete(type, name, countersIncomplete(type, name));
}

void AclStatusAllSm::handleCountersIncomplete(Acl::AclType type, const Zel::Name& name,
                                              bool incomplete, Acl::AclStatus* outAcl) {
  ACL_TRACE_SIG(8, "void Vantor::AclStatusAllSm::handleCountersIncomplete(Acl::AclType, Zel::Name)",
                "( " << type << ", " << name << " )");
  if (outAcl) {
    outAcl->countersIncompleteIs(incomplete);
  } else if (Zel::Ptr<Acl::AclTypeStatus> out = outputTypeStatus(type)) {
    out->aclIs(name)->countersIncompleteIs(incomplete);
  }
}

}  // namespace Vantor
