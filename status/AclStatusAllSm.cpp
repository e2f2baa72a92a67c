#include "status/AclStatusAllSm.h"

#include "acl/Config.h"
#include "acl/Status.h"
#include "zel/Entity.h"

namespace Vantor {

ZEL_STATE_MACHINE_DEFS(AclStatusAllSm, VANTOR_ACLSTATUSALLSM_INPUTS);

AclStatusAllSm::~AclStatusAllSm() = default;

Zel::Ptr<AclStatusAllSm> aclStatusAllSmFactory(const Zel::Ptr<Acl::Config>& config,
                                               const Zel::Ptr<Acl::Status>& status,
                                               const Zel::Ptr<Zel::Dir>& statusDpDir,
                                               const Zel::Ptr<Acl::Status>& statusCp) {
  return AclStatusAllSm::AclStatusAllSmIs(config, status, statusDpDir, statusCp);
}

}  // namespace Vantor
