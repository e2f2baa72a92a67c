#pragma once
// The combined-status machine.
//
// Merges the ACL status of every data-plane status source and of the control
// plane ("statusCp") into the combined status "acl/status/all". This is its
// frame: the four inputs it is made from, the agent's creator and the
// notification switches; the merging arrives with the combined-status work.

#include "zel/Ptr.h"
#include "zel/StateMachine.h"

namespace Acl {
class Config;
class Status;
}  // namespace Acl
namespace Zel {
class Dir;
}

namespace Vantor {

#define VANTOR_ACLSTATUSALLSM_INPUTS(X)         \
  X(HANDLE, config, Config, Acl::Config)        \
  X(HANDLE, status, Status, Acl::Status)        \
  X(HANDLE, statusDpDir, StatusDpDir, Zel::Dir) \
  X(HANDLE, statusCp, StatusCp, Acl::Status)

class AclStatusAllSm : public Zel::StateMachine {
  ZEL_STATE_MACHINE(AclStatusAllSm, "Vantor::AclStatusAllSm", VANTOR_ACLSTATUSALLSM_INPUTS)
  ~AclStatusAllSm() override;

 private:
  AclStatusAllSm() = default;
};

// The exported factory: the same as AclStatusAllSmIs.
Zel::Ptr<AclStatusAllSm> aclStatusAllSmFactory(const Zel::Ptr<Acl::Config>& config,
                                               const Zel::Ptr<Acl::Status>& status,
                                               const Zel::Ptr<Zel::Dir>& statusDpDir,
                                               const Zel::Ptr<Acl::Status>& statusCp);

}  // namespace Vantor
