#include "status/AclStatusAllSm.h"

#include "acl/Config.h"
#include "acl/Status.h"
#include "model/ConstructorInputs.h"
#include "zel/Entity.h"

namespace Vantor {

Zel::Ptr<AclStatusAllSm> AclStatusAllSm::AclStatusAllSmIs(const Zel::Ptr<Acl::Config>& config,
                                                          const Zel::Ptr<Acl::Status>& status,
                                                          const Zel::Ptr<Zel::Dir>& statusDpDir,
                                                          const Zel::Ptr<Acl::Status>& statusCp) {
  Zel::Ptr<AclStatusAllSm> sm(new AclStatusAllSm());
  sm->config_ = config;
  sm->status_ = status;
  sm->statusDpDir_ = statusDpDir;
  sm->statusCp_ = statusCp;
  sm->hasNotificationActiveIs(true);
  return sm;
}

bool AclStatusAllSm::zelSameInputs(const Zel::Ptr<Acl::Config>& config,
                                   const Zel::Ptr<Acl::Status>& status,
                                   const Zel::Ptr<Zel::Dir>& statusDpDir,
                                   const Zel::Ptr<Acl::Status>& statusCp) const {
  return sameInputs({{"config", config.ptr(), config_.ptr()},
                     {"status", status.ptr(), status_.ptr()},
                     {"statusDpDir", statusDpDir.ptr(), statusDpDir_.ptr()},
                     {"statusCp", statusCp.ptr(), statusCp_.ptr()}});
}

AclStatusAllSm::~AclStatusAllSm() = default;

Zel::Ptr<AclStatusAllSm> aclStatusAllSmFactory(const Zel::Ptr<Acl::Config>& config,
                                               const Zel::Ptr<Acl::Status>& status,
                                               const Zel::Ptr<Zel::Dir>& statusDpDir,
                                               const Zel::Ptr<Acl::Status>& statusCp) {
  return AclStatusAllSm::AclStatusAllSmIs(config, status, statusDpDir, statusCp);
}

}  // namespace Vantor
