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

void AclStatusAllSm::holderIs(Acl::AclType type, const Zel::Name& name, const Holder& holder) {
  holders_[AclKey{type, name}].push_back(holder);
}

void AclStatusAllSm::holderDel(Acl::AclType type, const Zel::Name& name,
                               const Acl::AclStatus::NotifieeConst* watcher) {
  std::vector<Holder>* held = holders_.lookup(AclKey{type, name});
  if (!held) return;
  std::erase_if(*held, [&](const Holder& h) { return h.watcher == watcher; });
  if (held->empty()) holders_.erase(AclKey{type, name});
}

void AclStatusAllSm::handleCounterChange(const StatusKey& key, Acl::AclType type,
                                         const Zel::Name& aclName, const Acl::UniqueId& ruleId,
                                         const Acl::RuleStatus& lastReadStatus) {
  ACL_TRACE(9, static_cast<const void*>(this) << "::handleCounterChange( " << type << ", "
                                              << aclName << ", " << ruleId << " )");
  // The inputs that hold the ACL are those with a live watcher on it: every
  // input in combinedStatus has one per ACL it holds while a counter moves.
  const std::vector<Holder>* held = holders_.lookup(AclKey{type, aclName});
  if (!held || !combinedStatus_.contains(key)) return;
  const Acl::AclStatus* acl = nullptr;
  for (const Holder& h : *held) {
    if (*h.key == key) {
      acl = static_cast<const Acl::AclStatus*>(h.watcher->notifierBase());
      break;
    }
  }
  if (!acl) return;
  const Acl::RuleStatus current = acl->ruleStatus(ruleId);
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
  Zel::Ptr<Acl::AclStatus> outAcl = out->acl(aclName);
  const uint64_t before = outAcl ? outAcl->ruleStatus(ruleId).packetCount() : 0;
  const uint64_t newPacketCount = before + static_cast<uint64_t>(packetDiff);
  ACL_TRACE(9, "newPacketCount=" << newPacketCount);
  double time = -std::numeric_limits<double>::infinity();
  for (const Holder& h : *held) {
    const auto* other = static_cast<const Acl::AclStatus*>(h.watcher->notifierBase());
    const double t = other ? other->ruleStatus(ruleId).lastChangeTime() : 0.0;
    if (t > time) time = t;
  }
  if (!outAcl) outAcl = out->aclIs(aclName);
  outAcl->ruleStatusIs(ruleId, Acl::RuleStatus(newPacketCount, time));
}

void AclStatusAllSm::handleCounterUpdateTime(Acl::AclType type, const Zel::Name& name) {
  ACL_TRACE(9, static_cast<const void*>(this)
                   << "::handleCounterUpdateTime( " << type << ", " << name << " )");
  double time = std::numeric_limits<double>::infinity();
  bool found = false;
  for (const auto& [key, input] : combinedStatus_) {
    const Acl::AclStatus* held = heldAcl(*input, type, name);
    if (!held) continue;
    const double t = held->counterUpdateTime();
    if (time > t) {
      time = t;
      found = true;
    }
  }
  if (!found) {
    Zel::Ptr<Acl::Config> cfg = config();
    Zel::Ptr<Acl::AclTypeConfig> typeConfig = cfg ? cfg->config(type) : nullptr;
    Zel::Ptr<Acl::AclConfig> acl = typeConfig ? typeConfig->acl(name) : nullptr;
    if (!acl) return;
    time = acl->counterUpdateRequestTime();
  }
  if (Zel::Ptr<Acl::AclTypeStatus> out = outputTypeStatus(type)) {
    out->aclIs(name)->counterUpdateTimeIs(time);
  }
}

void AclStatusAllSm::handleCountersIncomplete(Acl::AclType type, const Zel::Name& name) {
  ACL_TRACE_SIG(8, "void Vantor::AclStatusAllSm::handleCountersIncomplete(Acl::AclType, Zel::Name)",
                "( " << type << ", " << name << " )");
  bool incomplete = false;
  for (const auto& [key, input] : combinedStatus_) {
    const Acl::AclStatus* held = heldAcl(*input, type, name);
    if (held) incomplete = incomplete || held->countersIncomplete();
  }
  if (Zel::Ptr<Acl::AclTypeStatus> out = outputTypeStatus(type)) {
    out->aclIs(name)->countersIncompleteIs(incomplete);
  }
}

}  // namespace Vantor
