/*
 * Holds a data-plane status back until it is initialized, then passes it to the owning
 * AclStatusAllSm. Both the flag's notification and re-pointing the watcher lead to
 * handleStatusDpInitialized, which does nothing while the status is missing or not ready and so
 * may be called repeatedly.
 */
#include "status/AclStatusDpSm.h"

#include "model/Trace.h"
#include "status/AclStatusAllSm.h"

namespace Vantor {

namespace {
constexpr const char* kTraceSource = "Vantor";
}

ZEL_STATE_MACHINE_DEFS(AclStatusDpSm, VANTOR_ACLSTATUSDPSM_INPUTS);

AclStatusDpSm::~AclStatusDpSm() = default;

Zel::Name AclStatusDpSm::name() const {
  Zel::Ptr<Acl::StatusDp> status = statusDp();
  return status ? status->name() : Zel::Name();
}

void AclStatusDpSm::zelMoreAttrs(std::vector<Zel::AttrAccess>& attrs) {
  attrs.push_back({"name",
                   [](const Zel::Notifier* o) -> Zel::String8 {
                     return Zel::valueToStrep(static_cast<const AclStatusDpSm*>(o)->name());
                   },
                   nullptr});
}

void AclStatusDpSm::handleStatusDpInitialized() {
  Zel::Ptr<Acl::StatusDp> status = statusDp();
  if (!status || !status->initialized()) return;
  // Copied to a local, so the key remains usable through all three owner calls, the last of which
  // drops this machine from the collection.
  const Zel::Name n = status->name();
  ACL_TRACE(0, "AclStatusDpSm::handleStatusDpInitialized( " << n << " )");
  AclStatusAllSm* owner = statusAllSm();
  if (!owner) return;
  // The owner drops this machine last; keep it (and its watcher) alive until
  // the notification that got here has returned.
  Zel::Ptr<AclStatusDpSm> self(this);
  owner->statusDpIs(n, status);
  owner->combinedStatusIs(StatusKey(DataSourceType::dataPlane, n), status);
  owner->statusDpSmDel(n);
}

void AclStatusDpSm::statusDpIs(const Zel::Ptr<Acl::StatusDp>& status) {
  if (statusDp_ && status) {
    // Re-pointing keeps the same watcher, and its onNotifierIs then checks the new status.
    statusDp_->notifierIs(status);
    return;
  }
  statusDp_ = status ? Zel::make<ZelStatusDp>(status, this) : nullptr;
  // A watcher made under a marked machine has to carry the mark too.
  if (statusDp_) statusDp_->zelDoZombieReactors(zombie());
}

Zel::Ptr<Acl::StatusDp> AclStatusDpSm::statusDpDel() {
  // Read first, because clearing statusDp_ lets go of the watcher.
  Zel::Ptr<Acl::StatusDp> old = statusDp();
  statusDp_ = nullptr;
  return old;
}

Zel::Ptr<AclStatusDpSm> aclStatusDpSmFactory(const Zel::Ptr<Acl::StatusDp>& statusDp,
                                             AclStatusAllSm* statusAllSm) {
  return AclStatusDpSm::AclStatusDpSmIs(statusDp, statusAllSm);
}

}  // namespace Vantor
