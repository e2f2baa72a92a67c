#pragma once
// Where programmers get their iptables managers from.
//
// The platform makes one manager per programmer and ACL type. The process
// sets the factory once at start-up: the host hands out kernel managers (or,
// in a dry run, recording ones), tests hand out recording fakes. Without a
// factory, a kernel manager is made whose VRF namespaces come from the
// resolver set with vrfNamespaceResolverIs (default: none, so that only the
// default VRF applies, in the own namespace). The kernel managers made so
// share one table of namespace claims (two VRFs never write one namespace)
// and tell every outcome to the observer set with kernelOutcomeObserverIs.

#include <functional>
#include <memory>
#include <string>

#include "aclutils/IptablesManager.h"
#include "aclutils/KernelIptablesManager.h"

namespace AclUtils {

using IptablesManagerFactory = std::function<Zel::Ptr<IptablesManager>(int aclType)>;
using VrfNamespaceResolver = std::function<std::string(const std::string& vrfName)>;

// Sets the factory (an empty one restores the default); returns the old one.
IptablesManagerFactory iptablesManagerFactoryIs(IptablesManagerFactory factory);
void vrfNamespaceResolverIs(VrfNamespaceResolver resolver);
// Told what became of every text of the default factory's kernel managers,
// those made earlier too (empty: nobody).
void kernelOutcomeObserverIs(KernelIptablesManager::OutcomeObserver observer);
// The process's stop request, watched by the default factory's kernel
// managers made from now on (see KernelIptablesManager).
void kernelStopRequestIs(std::shared_ptr<const Mivo::StopRequest> stop);
// A manager for the ACL type (0 IPv4, 1 IPv6) from the current factory.
Zel::Ptr<IptablesManager> newIptablesManager(int aclType);

}  // namespace AclUtils
