// The configuration machine's single watched inputs, re-pointed and dropped
// by name: the watcher is the one the machine was made with, pointed at the
// new object, so its own re-point reconciles what it watches.

#include "config/AclConfigSm.h"
#include "config/AclConfigSmWatchers.h"

namespace Vantor {

namespace {

template <class W, class T>
void inputIs(Zel::WatcherSlot<W>& slot, const Zel::Ptr<T>& object, AclConfigSm* sm, bool zombie) {
  Zel::watcherSlotIs(slot, object, zombie, [&] { return newActiveWatcher<W>(object, sm); });
}

template <class W, class T>
Zel::Ptr<T> inputDel(Zel::WatcherSlot<W>& slot, Zel::Ptr<T> watched) {
  slot = nullptr;
  return watched;
}

}  // namespace

void AclConfigSm::ipConfigIs(const Zel::Ptr<Acl::AclTypeConfig>& ipConfig) {
  inputIs(ipConfig_, ipConfig, this, zombie());
}
Zel::Ptr<Acl::AclTypeConfig> AclConfigSm::ipConfigDel() { return inputDel(ipConfig_, ipConfig()); }

void AclConfigSm::intfConfigIs(const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig) {
  inputIs(intfConfig_, intfConfig, this, zombie());
}
Zel::Ptr<Acl::IntfTypeConfig> AclConfigSm::intfConfigDel() {
  return inputDel(intfConfig_, intfConfig());
}

void AclConfigSm::cpConfigIs(const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig) {
  inputIs(cpConfig_, cpConfig, this, zombie());
}
Zel::Ptr<Acl::CpAclTypeConfig> AclConfigSm::cpConfigDel() {
  return inputDel(cpConfig_, cpConfig());
}

void AclConfigSm::deviceIntfStatusDirIs(const Zel::Ptr<Interface::DeviceIntfStatusDir>& dir) {
  inputIs(deviceIntfStatusDir_, dir, this, zombie());
}
Zel::Ptr<Interface::DeviceIntfStatusDir> AclConfigSm::deviceIntfStatusDirDel() {
  return inputDel(deviceIntfStatusDir_, deviceIntfStatusDir());
}

}  // namespace Vantor
