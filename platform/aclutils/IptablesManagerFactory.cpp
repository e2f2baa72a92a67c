#include "aclutils/IptablesManagerFactory.h"

#include "aclutils/KernelIptablesManager.h"

namespace AclUtils {

namespace {

struct FactoryState {
  IptablesManagerFactory factory;
  VrfNamespaceResolver resolver;
};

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

Zel::Ptr<IptablesManager> newIptablesManager(int aclType) {
  if (state().factory) return state().factory(aclType);
  // Resolve through the current resolver at each write, so a resolver set
  // later still serves managers made earlier.
  return Zel::Ptr<IptablesManager>(
      new KernelIptablesManager(aclType, [](const std::string& vrf) -> std::string {
        return state().resolver ? state().resolver(vrf) : std::string();
      }));
}

}  // namespace AclUtils
