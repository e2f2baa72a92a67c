#pragma once
// Waits for a data-plane status that is present but not yet initialized.
//
// Watches `statusDp` for its `initialized` flag; once it is true, registers
// the status with its owner under the status's name (statusDpIs, then
// combinedStatusIs) and removes itself from the owner's statusDpSm. The
// owner holds it (statusDpSm) and is referred to by a plain back pointer:
// it outlives what it holds.
//
// Its key in the owner's collection is `name`, its status's name.

#include <vector>

#include "acl/StatusDp.h"
#include "zel/Ptr.h"
#include "zel/StateMachine.h"

namespace Vantor {

class AclStatusAllSm;

#define VANTOR_ACLSTATUSDPSM_INPUTS(X)          \
  X(WATCHED, statusDp, StatusDp, Acl::StatusDp) \
  X(RAW, statusAllSm, StatusAllSm, Vantor::AclStatusAllSm)

class AclStatusDpSm : public Zel::StateMachine {
  ZEL_STATE_MACHINE(AclStatusDpSm, "Vantor::AclStatusDpSm", VANTOR_ACLSTATUSDPSM_INPUTS)
  ~AclStatusDpSm() override;

  // The status's name; empty without a status.
  Zel::Name name() const;
  // `name` read by name, after the inputs.
  static void zelMoreAttrs(std::vector<Zel::AttrAccess>& attrs);
  void handleStatusDpInitialized();
  // Watches another status (null: none); a new non-null one is checked at
  // once.
  void statusDpIs(const Zel::Ptr<Acl::StatusDp>& statusDp);
  Zel::Ptr<Acl::StatusDp> statusDpDel();

 private:
  AclStatusDpSm() = default;

  class ZelStatusDp : public Zel::Watcher<Acl::StatusDp, AclStatusDpSm> {
   public:
    using Watcher::Watcher;
    void onInitialized() override {
      if (AclStatusDpSm* sm = liveOwner()) sm->handleStatusDpInitialized();
    }

   protected:
    void onNotifierIs() override { owner()->handleStatusDpInitialized(); }
  };
};

// The exported factory: the same as AclStatusDpSmIs.
Zel::Ptr<AclStatusDpSm> aclStatusDpSmFactory(const Zel::Ptr<Acl::StatusDp>& statusDp,
                                             AclStatusAllSm* statusAllSm);

}  // namespace Vantor
