#include "model/IpAclCpStatus.h"

namespace Vantor {

IpAclCpStatus::IpAclCpStatus(const L3::VrfName& vrfName) : Zel::Entity(Zel::Name()) {
  vrfName_ = vrfName;
}

// The chain statuses are children: they lose their parent with the record.
IpAclCpStatus::~IpAclCpStatus() { chainStatusDelAll(); }

Zel::Ptr<IpAclCpStatus> ipAclCpStatusFactory(const L3::VrfName& vrfName) {
  return Zel::make<IpAclCpStatus>(vrfName);
}

}  // namespace Vantor
