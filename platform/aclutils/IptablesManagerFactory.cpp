/*
 * Keeps the process-wide hooks for making iptables managers and builds the default kernel manager
 * from them. A set factory replaces the default entirely: its managers get no claims table, stop
 * request or observer from here.
 */
#include "aclutils/IptablesManagerFactory.h"

#include "aclutils/KernelIptablesManager.h"

namespace AclUtils {

namespace {

struct FactoryState {
  IptablesManagerFactory factory;
  VrfNamespaceResolver resolver;
  KernelIptablesManager::OutcomeObserver observer;
  std::shared_ptr<const Mivo::StopRequest> stop;
  std::shared_ptr<Mivo::NamespaceClaims> claims = std::make_shared<Mivo::NamespaceClaims>();
};

// Allocated once and never destroyed, so managers that outlive other statics still find it.
// Nothing here locks it.
FactoryState& state() {
  static FactoryState* s = new FactoryState();
  return *s;
}

}  // namespace

IptablesManagerFactory iptablesManagerFactoryIs(IptablesManagerFactory factory) {
  IptablesManagerFactory old = std::move(state().factory);
  state().factory = std::move(factory);
  return old;
}

void vrfNamespaceResolverIs(VrfNamespaceResolver resolver) {
  state().resolver = std::move(resolver);
}

void kernelOutcomeObserverIs(KernelIptablesManager::OutcomeObserver observer) {
  state().observer = std::move(observer);
}

// Unlike the resolver and the observer, the stop request is copied into a manager when it is made;
// managers made earlier keep the one they have.
void kernelStopRequestIs(std::shared_ptr<const Mivo::StopRequest> stop) {
  state().stop = std::move(stop);
}

Zel::Ptr<IptablesManager> newIptablesManager(int aclType) {
  if (state().factory) return state().factory(aclType);
  // Resolve through the current resolver at each write, so a resolver set
  // later still serves managers made earlier.
  auto manager = new KernelIptablesManager(
      aclType,
      [](const std::string& vrf) -> std::string {
        return state().resolver ? state().resolver(vrf) : std::string();
      },
      state().claims);
  manager->stopRequestIs(state().stop);
  // Looks the observer up at each report, so replacing it also affects managers made earlier.
  manager->outcomeObserverIs([](const KernelIptablesManager::Report& report) {
    if (state().observer) state().observer(report);
  });
  return Zel::Ptr<IptablesManager>(manager);
}

}  // namespace AclUtils
