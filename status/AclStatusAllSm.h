#pragma once
// The combined-status machine.
//
// Merges the ACL status of every data-plane status source and of the control
// plane ("statusCp") into the combined status "acl/status/all". This is its
// frame: the four inputs it is made from, the agent's creator and the
// notification switches; the merging arrives with the combined-status work.

#include "zel/Ptr.h"

namespace Acl {
class Config;
class Status;
}  // namespace Acl
namespace Zel {
class Dir;
}

namespace Vantor {

class AclStatusAllSm : public Zel::PtrInterface {
 public:
  static Zel::Ptr<AclStatusAllSm> AclStatusAllSmIs(const Zel::Ptr<Acl::Config>& config,
                                                   const Zel::Ptr<Acl::Status>& status,
                                                   const Zel::Ptr<Zel::Dir>& statusDpDir,
                                                   const Zel::Ptr<Acl::Status>& statusCp);
  static Zel::Ptr<AclStatusAllSm> zelCreate(const Zel::Ptr<Acl::Config>& config,
                                            const Zel::Ptr<Acl::Status>& status,
                                            const Zel::Ptr<Zel::Dir>& statusDpDir,
                                            const Zel::Ptr<Acl::Status>& statusCp) {
    return AclStatusAllSmIs(config, status, statusDpDir, statusCp);
  }
  bool zelSameInputs(const Zel::Ptr<Acl::Config>& config, const Zel::Ptr<Acl::Status>& status,
                     const Zel::Ptr<Zel::Dir>& statusDpDir,
                     const Zel::Ptr<Acl::Status>& statusCp) const;
  ~AclStatusAllSm() override;

  static constexpr const char* zelTypeName = "Vantor::AclStatusAllSm";
  const char* fwkType() const { return zelTypeName; }
  bool hasNotificationActive() const { return notificationActive_; }
  void hasNotificationActiveIs(bool on) { notificationActive_ = on; }
  void zelDoZombieReactors(bool mark) { zombie_ = mark; }

 private:
  AclStatusAllSm() = default;
  Zel::Ptr<Acl::Config> config_;
  Zel::Ptr<Acl::Status> status_;
  Zel::Ptr<Zel::Dir> statusDpDir_;
  Zel::Ptr<Acl::Status> statusCp_;
  bool notificationActive_ = false;
  bool zombie_ = false;
};

// The exported factory: the same as AclStatusAllSmIs.
Zel::Ptr<AclStatusAllSm> aclStatusAllSmFactory(const Zel::Ptr<Acl::Config>& config,
                                               const Zel::Ptr<Acl::Status>& status,
                                               const Zel::Ptr<Zel::Dir>& statusDpDir,
                                               const Zel::Ptr<Acl::Status>& statusCp);

}  // namespace Vantor
