// Control-plane ACL bindings and interface marks.
//
// Kept consistent here: an interface that `intfToMark` records with ACL a is
// listed under a's control-plane status with a's mark; a status with a
// dynamic mark exists exactly while it lists an interface (the statuses of
// the two default ACLs stay once made); the status of
// "default-eth-port-cp-acl" also lists every Ethernet port whose latest
// mark was 259 or below. Management ports take their marks from rules in
// the programs, so every change of their entry rewrites the programs of
// every VRF instead of sending a mark command.

#include "config/AclConfigSm.h"
#include "iptables/AclTypeIptables.h"
#include "iptables/Iptables.h"
#include "model/Trace.h"

namespace Vantor {

namespace {
constexpr const char* kTraceSource = "Vantor";
const Zel::Name kDefaultEthPortCpAcl("default-eth-port-cp-acl");
const Zel::Name kDefaultMgmtPortCpAcl("default-mgmt-port-cp-acl");
}  // namespace

void AclConfigSm::doApplyAclAll(const char* caller) {
  ACL_TRACE(8, caller << " Applying CP ACL to all VRFs");
  // A mode switch rebuilds every VRF once the bindings are all made.
  if (modeSwitching_) return;
  const Zel::Ptr<AclTypeIptables> programmers = typeIptables();
  if (!programmers) return;
  for (const auto& [vrf, iptables] : programmers->iptablesMap()) iptables->doApplyAcl();
}

uint32_t AclConfigSm::doAllocateMark(const Zel::Name& aclName) {
  if (aclName == kDefaultEthPortCpAcl) return CpAclMarkPool::kDefaultEthPortMark;
  if (aclName == kDefaultMgmtPortCpAcl) return CpAclMarkPool::kDefaultMgmtPortMark;
  return freeCpAclMarkDeq();
}

bool AclConfigSm::doRemoveFromStatus(const Mivo::IntfId& intfId, const Zel::Name& aclName,
                                     bool leadingBlank) {
  const Zel::Ptr<Acl::CpAclStatus> status = cpStatus()->cpAclStatus(aclName);
  if (!status) return false;
  status->intfDel(intfId);
  if (status->intfSize() != 0) return false;
  const uint32_t mark = status->mark();
  if (mark != CpAclMarkPool::kDefaultEthPortMark && mark != CpAclMarkPool::kDefaultMgmtPortMark) {
    markPool_.release(mark);
    cpStatus()->cpAclStatusDel(aclName);
    ACL_TRACE(8, (leadingBlank ? " " : "") << "cpAclStatus deleted for " << aclName);
  }
  return true;
}

void AclConfigSm::handleCpAcl(const Mivo::IntfId& intfId) {
  ACL_TRACE_SIG(8, "void Vantor::AclConfigSm::handleCpAcl(Mivo::IntfId)",
                ": aclType " << aclType() << " interface " << intfId);
  // Global mode has no per-interface bindings: no marks, no per-VRF rewrite.
  if (!perVrfMode() || !cpStatus() || !cpConfig()) return;
  const Acl::IntfMark cur = cpStatus()->intfToMark(intfId);
  const Zel::Ptr<Interface::DeviceIntfStatusDir> dir = deviceIntfStatusDir();
  if (!dir || !dir->intfStatusAndDeviceNameHas(intfId)) {
    ACL_TRACE(8, "Interface is not ready");
    return;
  }
  bool changed = false;
  const Zel::Name* bound = cpConfig()->cpAclMap().lookup(intfId);
  if (bound) {
    changed = updateCpAcl(intfId, *bound, cur);
  } else if (!cur.empty()) {
    ACL_TRACE(8, "handleCpAcl"
                     << " Removing ACL " << cur.aclName() << " for interface " << intfId);
    changed = removeCpAcl(intfId, cur.aclName());
  } else if (isMgmtPort(intfId)) {
    changed = true;
  } else {
    updateIntfMark(intfId, CpAclMarkPool::kDefaultEthPortMark);
    ACL_TRACE(8, "Setting default mark for " << intfId);
    return;
  }
  if (changed) doApplyAclAll("handleCpAcl");
}

bool AclConfigSm::updateCpAcl(const Mivo::IntfId& intfId, const Zel::Name& aclName,
                              const Acl::IntfMark& intfMark) {
  ACL_TRACE_SIG(
      8, "bool Vantor::AclConfigSm::updateCpAcl(Mivo::IntfId, Zel::Name, const Acl::IntfMark&)",
      " aclType " << aclType() << " interface " << intfId << " ACL " << aclName);
  if (!cpStatus()) return false;
  const Acl::IntfMark cur = intfMark;  // may be the very entry changed below
  const bool mgmt = isMgmtPort(intfId);
  bool changed = false;
  bool newStatus = false;
  Zel::Ptr<Acl::CpAclStatus> target;
  uint32_t mark = CpAclMarkPool::kDefaultEthPortMark;
  if (!ipConfig() || !ipConfig()->acl(aclName)) {
    ACL_TRACE(8, "ACL " << aclName << " doesn't exist");
  } else if ((target = cpStatus()->cpAclStatus(aclName))) {
    mark = target->mark();
  } else {
    const uint32_t allocated = doAllocateMark(aclName);
    if (allocated == 0) {
      // Mark 0 would select every unmarked packet: the binding is refused
      // and the port keeps (or falls back to) the default mark.
      ACL_TRACE(0, "No free control-plane mark for ACL " << aclName << ": binding of interface "
                                                         << intfId << " refused");
    } else {
      mark = allocated;
      target = cpStatus()->cpAclStatusIs(aclName, mark);
      newStatus = true;
      changed = true;
      ACL_TRACE(8, " Allocated mark " << mark << " for ACL " << aclName);
    }
  }
  if (target) target->intfIs(intfId, true);
  // A management port is marked by the programmers' rules, an Ethernet port
  // by the mark command.
  const auto markPort = [&] {
    if (mgmt) {
      changed = true;
    } else {
      updateIntfMark(intfId, mark);
    }
  };

  if (cur.empty()) {
    if (!target) return changed;
    ACL_TRACE(8, "Adding ACL " << aclName << " for interface " << intfId);
    cpStatus()->intfToMarkIs(intfId, Acl::IntfMark(mark, aclName));
    markPort();
    return changed;
  }
  if (cur.aclName() == aclName) {
    // The stored entry may be out of step with the status (a status made
    // afresh above, or a mark changed while the agent was down).
    if (target && (newStatus || cur.mark() != mark)) {
      cpStatus()->intfToMarkIs(intfId, Acl::IntfMark(mark, aclName));
      markPort();
    }
    return changed;
  }
  ACL_TRACE(8, "ACL changed for interface " << intfId << " Old ACL " << cur.aclName() << " New ACL "
                                            << aclName);
  if (doRemoveFromStatus(intfId, cur.aclName(), false)) changed = true;
  if (target) {
    cpStatus()->intfToMarkIs(intfId, Acl::IntfMark(mark, aclName));
  } else {
    cpStatus()->intfToMarkDel(intfId);
  }
  markPort();
  return changed;
}

bool AclConfigSm::removeCpAcl(const Mivo::IntfId& intfId, const Zel::Name& aclName) {
  ACL_TRACE_SIG(8, "bool Vantor::AclConfigSm::removeCpAcl(Mivo::IntfId, Zel::Name)",
                " aclType" << aclType() << " interface " << intfId << " ACL " << aclName);
  if (!cpStatus()) return false;
  cpStatus()->intfToMarkDel(intfId);
  const bool changed = doRemoveFromStatus(intfId, aclName, true);
  if (isMgmtPort(intfId)) return true;
  const std::optional<Zel::String8> device = deviceNameOf(intfId);
  if (device && !device->empty()) {
    updateIntfMark(intfId, CpAclMarkPool::kDefaultEthPortMark);
  }
  return changed;
}

std::optional<Zel::String8> AclConfigSm::deviceNameOf(const Mivo::IntfId& intfId) const {
  const Zel::Ptr<Interface::AllIntfStatusDir> intfs =
      agent() ? agent()->allIntfStatusDir() : nullptr;
  const Zel::Ptr<Interface::IntfStatus> status = intfs ? intfs->intfStatus(intfId) : nullptr;
  if (!status) return std::nullopt;
  return status->deviceName();
}

void AclConfigSm::updateIntfMark(const Mivo::IntfId& intfId, uint32_t mark) {
  static constexpr const char* sig = "void Vantor::AclConfigSm::updateIntfMark(Mivo::IntfId, U32)";
  ACL_TRACE_SIG(8, sig, ": interface " << intfId << " mark: " << mark);
  if (isMgmtPort(intfId)) {
    ACL_TRACE_AS(1, sig, " Can not set mark for Management Interface ");
    return;
  }
  if (!cpStatus()) return;
  if (const Zel::Ptr<Acl::CpAclStatus> defaults = cpStatus()->cpAclStatus(kDefaultEthPortCpAcl)) {
    if (mark <= CpAclMarkPool::kHighestDefaultMark) {
      defaults->intfIs(intfId, true);
    } else {
      defaults->intfDel(intfId);
    }
  }
  const std::optional<Zel::String8> device = deviceNameOf(intfId);
  if (!device) {
    markedDevice_.erase(intfId);
    return;
  }
  // A command without a device name would name no interface to the device.
  if (device->empty()) {
    markedDevice_.erase(intfId);
    ACL_TRACE(8, "updateIntfMark"
                     << " No device name for " << intfId << ", no mark sent");
    return;
  }
  ACL_TRACE(8, "updateIntfMark"
                   << " Updating mark for " << *device);
  const char* family = aclType() == Acl::ip() ? "ipv4" : "ipv6";
  agent()->sendIfmarkIoctl(Zel::format("%s %s %u", device->c_str(), family, mark));
  markedDevice_.insert_or_assign(intfId, *device);
}

void AclConfigSm::doMarkRenamedDevice(const Mivo::IntfId& intfId) {
  if (!isEthernetPort(intfId)) return;
  const Acl::IntfMark cur = cpStatus()->intfToMark(intfId);
  // An unbound port was just given the default mark afresh.
  if (cur.empty()) return;
  const std::optional<Zel::String8> device = deviceNameOf(intfId);
  if (!device || device->empty()) {
    // The device is gone, or not named yet: whatever comes next is marked.
    markedDevice_.erase(intfId);
    return;
  }
  const Zel::String8* sent = markedDevice_.lookup(intfId);
  if (sent && *sent == *device) return;
  updateIntfMark(intfId, cur.mark());
}

void AclConfigSm::handleCpAcl() {
  ACL_TRACE_SIG(8, "void Vantor::AclConfigSm::handleCpAcl()", ": aclType " << aclType());
  if (!perVrfMode() || !cpStatus() || !cpConfig()) return;
  if (const Zel::Ptr<Interface::DeviceIntfStatusDir> dir = deviceIntfStatusDir()) {
    for (const auto& [intfId, entry] : dir->intfStatusAndDeviceNameMap()) {
      if (!isEthernetPort(intfId) || cpConfig()->cpAclMap().contains(intfId)) continue;
      ACL_TRACE(8, "Setting default mark for interface " << intfId);
      updateIntfMark(intfId, CpAclMarkPool::kDefaultEthPortMark);
    }
  }
  for (auto it = cpConfig()->cpAclMap().begin(); it != cpConfig()->cpAclMap().end();) {
    const Mivo::IntfId intfId = it->first;
    ++it;
    handleCpAcl(intfId);
  }
  const auto& marks = cpStatus()->intfToMarkMap();
  for (auto it = marks.begin(); it != marks.end();) {
    const Mivo::IntfId intfId = it->first;
    const Zel::Name aclName = it->second.aclName();
    ++it;
    if (cpConfig()->cpAclMap().contains(intfId)) continue;
    ACL_TRACE(8, "handleCpAcl"
                     << " Cleaning up stale state for interface " << intfId);
    removeCpAcl(intfId, aclName);
  }
}

void AclConfigSm::handleIntfStatusAndDeviceName(const Mivo::IntfId& intfId) {
  ACL_TRACE_SIG(8, "void Vantor::AclConfigSm::handleIntfStatusAndDeviceName(Mivo::IntfId)",
                ", intfId = " << intfId);
  if (!perVrfMode() || !cpStatus()) return;
  const Zel::Ptr<Interface::DeviceIntfStatusDir> dir = deviceIntfStatusDir();
  const bool present = dir && !dir->intfStatusAndDeviceName(intfId).empty();
  const bool port = isEthernetPort(intfId) || isMgmtPort(intfId);
  if (present) {
    ACL_TRACE(8, "new interface added " << intfId);
    if (port) {
      handleCpAcl(intfId);
      doMarkRenamedDevice(intfId);
    }
    return;
  }
  ACL_TRACE(8, "interface removed " << intfId);
  markedDevice_.erase(intfId);
  if (!port) return;
  const Acl::IntfMark cur = cpStatus()->intfToMark(intfId);
  ACL_TRACE(8, "intfMark = " << cur);
  if (!cur.empty() && removeCpAcl(intfId, cur.aclName())) {
    doApplyAclAll("handleIntfStatusAndDeviceName");
  }
}

void AclConfigSm::handleGlobalCpAcl(const L3::VrfName& vrfName) {
  ACL_TRACE_SIG(8, "void Vantor::AclConfigSm::handleGlobalCpAcl(L3::VrfName)", " vrf " << vrfName);
  // A per-VRF program has no global control-plane ACL to rebuild.
  if (perVrfMode()) return;
  const Zel::Ptr<AclTypeIptables> programmers = typeIptables();
  if (!programmers) return;
  if (const Zel::Ptr<Iptables> iptables = programmers->iptables(vrfName)) {
    iptables->doApplyGlobalCpAcl();
  }
}

void AclConfigSm::handleCpAclMode() {
  ACL_TRACE_SIG(8, "void Vantor::AclConfigSm::handleCpAclMode()",
                ": aclType " << aclType() << (perVrfMode() ? " per-VRF" : " global"));
  if (!initialized()) return;
  // The bindings, which global mode does not follow, are made first: the
  // start-up of a programmer creates the chains of the default ACLs bound by
  // then, and only then.
  if (perVrfMode()) {
    modeSwitching_ = true;
    handleCpAcl();
    modeSwitching_ = false;
  }
  if (const Zel::Ptr<AclTypeIptables> programmers = typeIptables()) {
    for (const auto& [vrf, iptables] : programmers->iptablesMap()) {
      iptables->handleCpAclModeChanged();
    }
  }
}

}  // namespace Vantor
