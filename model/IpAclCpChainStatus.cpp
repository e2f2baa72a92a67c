/*
 * Builds chain-status entities and refuses to let an existing one be reused for a different ACL
 * name.
 */
#include "model/IpAclCpChainStatus.h"

#include "zel/TextForm.h"

namespace Vantor {

IpAclCpChainStatus::IpAclCpChainStatus(const Zel::Name& chainName, const Zel::Name& aclName)
    : Zel::Entity(chainName) {
  // The chain name is held twice: as the entity's name and as the attribute the error text below
  // reads.
  chainName_ = chainName;
  aclName_ = aclName;
}

void IpAclCpChainStatus::zelCheckCtorArgs(const Zel::Name& aclName) const {
  if (aclName == aclName_) return;
  Zel::throwNameInUseException(Zel::entityNameInUseText(Zel::valueToStrep(chainName_), "aclName",
                                                        Zel::valueToStrep(aclName),
                                                        Zel::valueToStrep(aclName_)));
}

Zel::Ptr<IpAclCpChainStatus> ipAclCpChainStatusFactory(const Zel::Name& chainName,
                                                       const Zel::Name& aclName) {
  return Zel::make<IpAclCpChainStatus>(chainName, aclName);
}

}  // namespace Vantor
