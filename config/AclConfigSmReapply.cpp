// Re-applying ACL changes per VRF.
//
// An ACL reaches a VRF's rule set as a control-plane ACL bound to
// interfaces (per-VRF mode), as the VRF's own control-plane ACL (global
// mode), as a service's ACL or as an egress ACL. For a rule change the
// configuration says how the ACL is used, since it is still configured;
// after a removal the services and the global control-plane ACL come from
// what the programmers recorded as installed. Per-VRF mode re-applies a
// programmer at most once per change, global mode at most twice (services,
// then the whole rule set).

#include <vector>

#include "config/AclConfigSmWatchers.h"
#include "iptables/AclTypeIptables.h"
#include "iptables/Iptables.h"
#include "model/Trace.h"
#include "zel/Exception.h"

namespace Vantor {

namespace {
constexpr const char* kTraceSource = "Vantor";

// Does one of the VRF's configured services use the ACL?
bool configuredServiceUses(const Zel::Ptr<Acl::CpAclTypeConfig>& cp, const L3::VrfName& vrf,
                           const Zel::Name& aclName) {
  const Zel::Ptr<Acl::ServiceAclVrfConfig> services = cp ? cp->serviceAcl(vrf) : nullptr;
  if (!services) return false;
  for (const auto& [name, service] : services->serviceMap()) {
    if (service && service->aclName() == aclName) return true;
  }
  return false;
}

// Does one of the VRF's installed services use the ACL?
bool installedServiceUses(const Zel::Ptr<Acl::CpAclTypeStatus>& cp, const L3::VrfName& vrf,
                          const Zel::Name& aclName) {
  const Zel::Ptr<Acl::ServiceAclVrfStatus> services = cp ? cp->serviceAcl(vrf) : nullptr;
  if (!services) return false;
  for (const auto& [name, installed] : services->serviceMap()) {
    if (installed == aclName) return true;
  }
  return false;
}
}  // namespace

void AclConfigSm::ZelAclConfig::handleAclUpdate(const Zel::Ptr<Iptables>& iptables,
                                                const Zel::Name& aclName) {
  AclConfigSm* sm = owner();
  ACL_TRACE_SIG(8, "void Vantor::AclConfigSm::ZelAclConfig::handleAclUpdate(const Ptr&, Zel::Name)",
                " ACL " << aclName << " aclType " << iptables->aclType());
  const L3::VrfName vrf = iptables->vrfName();
  ACL_TRACE(8, "vrfName " << vrf);
  const Zel::Ptr<Acl::CpAclTypeStatus>& cpStatus = sm->cpStatus();
  if (cpStatus && cpStatus->cpAclStatusHas(aclName)) {
    iptables->doApplyAcl();
    return;
  }
  // Interfaces bound to the ACL before it existed, or before they were
  // ready, are bound now; the first programmer that binds gives the ACL its
  // status, so every later one takes the step above.
  const Zel::Ptr<Acl::CpAclTypeConfig> cp = sm->cpConfig();
  if (cp && cpStatus) {
    std::vector<Mivo::IntfId> bound;
    for (const auto& [intfId, name] : cp->cpAclMap()) {
      if (name == aclName) bound.push_back(intfId);
    }
    bool binding = false;
    const Zel::Ptr<Interface::DeviceIntfStatusDir> dir = sm->deviceIntfStatusDir();
    for (const Mivo::IntfId& intfId : bound) {
      if (dir && dir->intfStatusAndDeviceNameHas(intfId)) {
        sm->updateCpAcl(intfId, aclName, Acl::IntfMark());
        binding = true;
      } else {
        ACL_TRACE(8, "Interface is not ready");
      }
    }
    if (binding) {
      iptables->doApplyAcl();
      return;
    }
  }
  if (sm->boundEgress(aclName)) {
    iptables->doApplyAcl();
    return;
  }
  if (configuredServiceUses(cp, vrf, aclName)) iptables->doApplyServiceAclAll();
}

void AclConfigSm::ZelAclConfig::handleGlobalAclUpdate(const Zel::Ptr<Iptables>& iptables,
                                                      const Zel::Name& aclName) {
  AclConfigSm* sm = owner();
  ACL_TRACE_SIG(
      8, "void Vantor::AclConfigSm::ZelAclConfig::handleGlobalAclUpdate(const Ptr&, Zel::Name)",
      iptables->aclType() << " ACL " << aclName);
  const L3::VrfName vrf = iptables->vrfName();
  ACL_TRACE(8, "vrfName " << vrf);
  if (configuredServiceUses(sm->cpConfig(), vrf, aclName)) iptables->doApplyGlobalServiceAclAll();
  const Zel::Ptr<Acl::AclConfig> cpAcl = iptables->cpAcl();
  if ((cpAcl && cpAcl->name() == aclName) || sm->boundEgress(aclName)) {
    iptables->doApplyGlobalCpAcl();
  }
}

void AclConfigSm::ZelAclConfig::handleAclDelete(const Zel::Ptr<Iptables>& iptables,
                                                const Zel::Name& aclName, bool wasCpAcl) {
  AclConfigSm* sm = owner();
  ACL_TRACE_SIG(
      8, "void Vantor::AclConfigSm::ZelAclConfig::handleAclDelete(const Ptr&, Zel::Name, bool)",
      " ACL " << aclName << " aclType " << iptables->aclType());
  const L3::VrfName vrf = iptables->vrfName();
  ACL_TRACE(8, "vrfName " << vrf);
  if (wasCpAcl || sm->boundEgress(aclName)) {
    iptables->doApplyAcl();
    return;
  }
  if (installedServiceUses(iptables->cpStatus(), vrf, aclName)) iptables->doApplyServiceAclAll();
}

void AclConfigSm::ZelAclConfig::handleGlobalAclDelete(const Zel::Ptr<Iptables>& iptables,
                                                      const Zel::Name& aclName) {
  AclConfigSm* sm = owner();
  ACL_TRACE_SIG(
      8, "void Vantor::AclConfigSm::ZelAclConfig::handleGlobalAclDelete(const Ptr&, Zel::Name)",
      iptables->aclType() << " ACL " << aclName);
  const L3::VrfName vrf = iptables->vrfName();
  ACL_TRACE(8, "vrfName " << vrf);
  const Zel::Ptr<Acl::CpAclTypeStatus>& cpStatus = iptables->cpStatus();
  if (installedServiceUses(cpStatus, vrf, aclName)) iptables->doApplyGlobalServiceAclAll();
  const Zel::Name* installed = cpStatus ? cpStatus->globalCpAclMap().lookup(vrf) : nullptr;
  if ((installed && *installed == aclName) || sm->boundEgress(aclName)) {
    iptables->doApplyGlobalCpAcl();
  }
}

void AclConfigSm::ZelAclConfig::doClose() {
  AclConfigSm* sm = owner();
  if (!sm) return;
  ACL_TRACE_SIG(8, "void Vantor::AclConfigSm::ZelAclConfig::doClose()",
                sm->aclType() << " ACL " << name_);
  if (const Zel::Ptr<Acl::AclTypeStatus>& typeStatus = sm->aclTypeStatus()) {
    typeStatus->aclDel(name_);
  }
  ACL_TRACE(0, "ACL " << name_ << " aclType " << sm->aclType());
  const Zel::Ptr<AclTypeIptables> programmers = sm->typeIptables();
  if (!programmers) return;
  std::vector<Zel::Ptr<Iptables>> all;
  for (const auto& [vrf, iptables] : programmers->iptablesMap()) all.push_back(iptables);
  if (!sm->perVrfMode()) {
    for (const Zel::Ptr<Iptables>& iptables : all) handleGlobalAclDelete(iptables, name_);
    return;
  }
  bool wasCpAcl = false;
  const Zel::Ptr<Acl::CpAclTypeStatus>& cpStatus = sm->cpStatus();
  if (const Zel::Ptr<Acl::CpAclStatus> status = cpStatus ? cpStatus->cpAclStatus(name_) : nullptr) {
    // removeCpAcl shrinks the set (and may remove the status): walk a copy.
    std::vector<Mivo::IntfId> intfs;
    for (const auto& [intfId, flag] : status->intfMap()) intfs.push_back(intfId);
    for (const Mivo::IntfId& intfId : intfs) sm->removeCpAcl(intfId, name_);
    wasCpAcl = true;
  }
  for (const Zel::Ptr<Iptables>& iptables : all) handleAclDelete(iptables, name_, wasCpAcl);
}

// ---- the per-direction watcher ---------------------------------------------

AclConfigSm::ZelAclIntfConfig::ZelAclIntfConfig(const Zel::Ptr<Acl::AclIntf>& aclIntf,
                                                AclConfigSm* sm)
    : Watcher(aclIntf, sm) {
  handleInitialized();
}

void AclConfigSm::ZelAclIntfConfig::onIntf(const Mivo::IntfId& intfId) {
  if (!liveOwner() || !notifier()) return;
  handleIntf(intfId, notifier()->direction());
}

void AclConfigSm::ZelAclIntfConfig::handleInitialized() {
  ACL_TRACE_SIG(8, "void Vantor::AclConfigSm::ZelAclIntfConfig::handleInitialized()");
  AclConfigSm* sm = owner();
  if (!sm || !sm->initialized() || !notifier()) return;
  initializedIs(true);
  const Zel::PtrConst<Acl::AclIntf> aclIntf = notifier();
  // One re-application per distinct VRF of the bound interfaces.
  Zel::HashMap<L3::VrfName, bool> seen;
  std::vector<Mivo::IntfId> first;
  for (const auto& [intfId, aclName] : aclIntf->intfMap()) {
    const L3::VrfName vrf = sm->intfVrf(intfId);
    if (seen.contains(vrf)) continue;
    seen.insert_or_assign(vrf, true);
    first.push_back(intfId);
  }
  for (const Mivo::IntfId& intfId : first) handleIntf(intfId, aclIntf->direction());
}

void AclConfigSm::ZelAclIntfConfig::handleIntf(const Mivo::IntfId& intfId,
                                               Acl::AclDirection direction) {
  ACL_TRACE_SIG(
      8, "void Vantor::AclConfigSm::ZelAclIntfConfig::handleIntf(Mivo::IntfId, Acl::AclDirection)",
      "( " << intfId << ", " << direction << " )");
  ZEL_ASSERT(initialized());
  if (direction == Acl::in()) return;
  AclConfigSm* sm = owner();
  const Zel::Ptr<AclTypeIptables> programmers = sm->typeIptables();
  if (!programmers) return;
  const Zel::Ptr<Iptables> iptables = programmers->iptables(sm->intfVrf(intfId));
  if (!iptables) return;
  if (sm->perVrfMode()) {
    iptables->doApplyAcl();
  } else {
    iptables->doApplyGlobalAcl();
  }
}

}  // namespace Vantor
