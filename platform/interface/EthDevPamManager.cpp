/*
 * Keeps a collection of packet-access devices in step with two directories. Both watchers lead to
 * doUpdate for one interface or doUpdateAll for the whole set, and every decision about a device
 * is taken in doUpdate. It asks wantedDeviceName for the kernel name, where an empty name means no
 * device, then keeps, replaces or removes what the collection holds. Setters store the new value
 * first and then force a remake, because the factory is handed whatever settings() returns at that
 * moment. Watchers hold plain pointers to the manager, so the destructor has to clear them.
 */
#include "interface/EthDevPamManager.h"

#include <vector>

#include "zel/Exception.h"
#include "zel/Trace.h"
#include "zel/TypeRegistry.h"

namespace Interface {

namespace {

// A function-local static is built on the first call, so code that runs during static
// initialisation can already set or read the default. The reference serves both the getter and the
// setter below.
EthDevPamManager::DeviceFactory& defaultFactoryStorage() {
  static EthDevPamManager::DeviceFactory factory;
  return factory;
}

}  // namespace

// Watches the desired directory. The back pointers here are plain: the
// manager owns its watchers and clears them before it goes, so a delivery
// already under way finds no manager.
class EthDevPamManager::ZelDesiredIntfDir : public PamDesiredIntfDir::NotifieeConst {
 public:
  explicit ZelDesiredIntfDir(EthDevPamManager* manager) : manager_(manager) {}
  void managerIs(EthDevPamManager* manager) { manager_ = manager; }
  void onIntfDesired(const Mivo::IntfId& intfId) override {
    if (manager_) manager_->doUpdate(intfId);
  }
  // No interface is named here, so the whole set is compared again.
  void onIntfDesiredzelImmediate() override {
    if (manager_) manager_->doUpdateAll();
  }

 private:
  EthDevPamManager* manager_;
};

// Watches the device-name directory: an interface's kernel device coming,
// going or being renamed.
class EthDevPamManager::ZelDeviceIntfStatusDir : public DeviceIntfStatusDir::NotifieeConst {
 public:
  explicit ZelDeviceIntfStatusDir(EthDevPamManager* manager) : manager_(manager) {}
  void managerIs(EthDevPamManager* manager) { manager_ = manager; }
  void onIntfStatusAndDeviceName(const Mivo::IntfId& intfId) override {
    if (manager_) manager_->doUpdate(intfId);
  }
  void onIntfStatusAndDeviceNamezelImmediate() override {
    if (manager_) manager_->doUpdateAll();
  }

 private:
  EthDevPamManager* manager_;
};

Zel::Ptr<EthDevPamManager> EthDevPamManager::EthDevPamManagerIs(
    const Zel::PtrConst<PamDesiredIntfDir>& desiredIntfDir,
    const Zel::Ptr<EthDevPamCollection>& pamCollection,
    const Zel::PtrConst<DeviceIntfStatusDir>& deviceIntfStatusDir,
    const DeviceFactory& deviceFactory) {
  return Zel::Ptr<EthDevPamManager>(
      new EthDevPamManager(desiredIntfDir, pamCollection, deviceIntfStatusDir,
                           deviceFactory ? deviceFactory : defaultDeviceFactory()));
}

EthDevPamManager::EthDevPamManager(const Zel::PtrConst<PamDesiredIntfDir>& desiredIntfDir,
                                   const Zel::Ptr<EthDevPamCollection>& pamCollection,
                                   const Zel::PtrConst<DeviceIntfStatusDir>& deviceIntfStatusDir,
                                   const DeviceFactory& deviceFactory)
    : desiredIntfDir_(desiredIntfDir),
      pamCollection_(pamCollection),
      deviceIntfStatusDir_(deviceIntfStatusDir),
      deviceFactory_(deviceFactory) {
  // A null directory gets no watcher, which is why the other methods test the watcher pointers
  // before using them.
  if (desiredIntfDir_) {
    zelDesiredIntfDir_ = Zel::make<ZelDesiredIntfDir>(this);
    zelDesiredIntfDir_->notifierIs(desiredIntfDir_);
  }
  if (deviceIntfStatusDir_) {
    zelDeviceIntfStatusDir_ = Zel::make<ZelDeviceIntfStatusDir>(this);
    zelDeviceIntfStatusDir_->notifierIs(deviceIntfStatusDir_);
  }
  // Besides making devices for the wanted interfaces, this first pass removes devices already in
  // the collection that nothing wants. It uses the settings as they stand now; a setting changed
  // afterwards makes the devices a second time.
  doUpdateAll();
}

EthDevPamManager::~EthDevPamManager() {
  // The devices stay in the collection: it belongs to the owner.
  if (zelDesiredIntfDir_) zelDesiredIntfDir_->managerIs(nullptr);
  // The collection may be shared and a watcher may outlive this object during a delivery, so
  // clearing the pointer is what stops a call into a destroyed manager.
  if (zelDeviceIntfStatusDir_) zelDeviceIntfStatusDir_->managerIs(nullptr);
}

// Compares object identity, not contents. The factory is not part of the comparison, so a manager
// running with a different factory still counts as having the same inputs.
bool EthDevPamManager::zelSameInputs(
    const Zel::PtrConst<PamDesiredIntfDir>& desiredIntfDir,
    const Zel::Ptr<EthDevPamCollection>& pamCollection,
    const Zel::PtrConst<DeviceIntfStatusDir>& deviceIntfStatusDir) const {
  return desiredIntfDir.ptr() == desiredIntfDir_.ptr() &&
         pamCollection.ptr() == pamCollection_.ptr() &&
         deviceIntfStatusDir.ptr() == deviceIntfStatusDir_.ptr();
}

// The value has to be stored before the remake, since doUpdate reads it back through settings().
// When the store reports false, nothing is announced and no device is touched. The two setters
// below work the same way.
void EthDevPamManager::kindIs(uint16_t kind) {
  if (!kindStore(kind)) return;
  kindAnnounce();
  doUpdateAll(true);
}

void EthDevPamManager::sockRcvBufIs(uint32_t bytes) {
  if (!sockRcvBufStore(bytes)) return;
  sockRcvBufAnnounce();
  doUpdateAll(true);
}

void EthDevPamManager::nonBlockingIs(bool on) {
  if (!nonBlockingStore(on)) return;
  nonBlockingAnnounce();
  doUpdateAll(true);
}

// An empty factory is accepted: the remake then obtains no device for any interface, and doUpdate
// removes the ones there are.
void EthDevPamManager::deviceFactoryIs(const DeviceFactory& factory) {
  // Functions do not compare, so every new factory remakes the devices.
  deviceFactory_ = factory;
  doUpdateAll(true);
}

const EthDevPamManager::DeviceFactory& EthDevPamManager::defaultDeviceFactory() {
  return defaultFactoryStorage();
}

// Managers that exist already hold their own copy of the factory and do not notice the change.
void EthDevPamManager::defaultDeviceFactoryIs(const DeviceFactory& factory) {
  defaultFactoryStorage() = factory;
}

// Only the watchers are switched. A changed setting or factory still remakes the devices while
// notifications are off.
void EthDevPamManager::hasNotificationActiveIs(bool on) {
  if (on == notificationActive_) return;
  notificationActive_ = on;
  if (zelDesiredIntfDir_) zelDesiredIntfDir_->hasNotificationActiveIs(on);
  if (zelDeviceIntfStatusDir_) zelDeviceIntfStatusDir_->hasNotificationActiveIs(on);
  // What changed while the manager was deaf is picked up now.
  if (on) doUpdateAll();
}

// An empty result is the single answer for every reason to have no device: a missing directory, an
// interface not listed or listed with false, no device-name entry, or an entry whose name is
// empty.
Zel::String8 EthDevPamManager::wantedDeviceName(const Mivo::IntfId& intfId) const {
  if (!desiredIntfDir_ || !deviceIntfStatusDir_) return Zel::String8();
  const bool* desired = desiredIntfDir_->intfDesiredMap().lookup(intfId);
  if (!desired || !*desired) return Zel::String8();
  const IntfStatusAndDeviceName* entry =
      deviceIntfStatusDir_->intfStatusAndDeviceNameMap().lookup(intfId);
  return entry ? entry->deviceName : Zel::String8();
}

// For example, with a device on "et1" and the directory now saying "et5", the names differ and a
// new device replaces the old one. If the directory still says "et1", the call ends early unless
// `remake` is set.
void EthDevPamManager::doUpdate(const Mivo::IntfId& intfId, bool remake) {
  if (!pamCollection_) return;
  const Zel::String8 deviceName = wantedDeviceName(intfId);
  if (deviceName.empty()) {
    if (pamCollection_->intfPamHas(intfId)) {
      ZEL_TRACE("Interface", 8, "EthDevPamManager", "removing the device of " << intfId);
      pamCollection_->intfPamDel(intfId);
    }
    return;
  }
  const Zel::Ptr<Mivo::Pam> current = pamCollection_->intfPam(intfId);
  if (current && current->deviceName() == deviceName && !remake) return;
  Zel::Ptr<Mivo::Pam> device;
  // The old device is still in the collection, and held by `current`, while the factory makes its
  // successor.
  if (deviceFactory_) device = deviceFactory_(intfId, deviceName, settings());
  if (!device) {
    ZEL_TRACE("Interface", 1, "EthDevPamManager",
              "no packet-access device for " << intfId << " on " << deviceName);
    // A device from before goes too, since its name, settings or factory is no longer the wanted
    // one.
    pamCollection_->intfPamDel(intfId);
    return;
  }
  // The manager recognises a device that is still right by these two.
  ZEL_ASSERT(device->intfId() == intfId && device->deviceName() == deviceName);
  ZEL_TRACE("Interface", 8, "EthDevPamManager",
            "packet-access device for " << intfId << " on " << deviceName << " kind " << kind());
  pamCollection_->intfPamIs(intfId, device);
}

// With devices for interfaces 1 and 2, and 2 and 3 in the desired directory, the list is 1, 2, 3.
// Interface 1 has to be on it, as only a visit from doUpdate removes its device; the intfPamHas
// test keeps 2 from being visited twice.
void EthDevPamManager::doUpdateAll(bool remake) {
  if (!pamCollection_) return;
  // The collection changes underneath; walk a list of the interfaces.
  std::vector<Mivo::IntfId> intfs;
  for (const auto& kv : pamCollection_->intfPamMap()) intfs.push_back(kv.first);
  if (desiredIntfDir_) {
    for (const auto& kv : desiredIntfDir_->intfDesiredMap()) {
      if (!pamCollection_->intfPamHas(kv.first)) intfs.push_back(kv.first);
    }
  }
  for (const Mivo::IntfId& intfId : intfs) doUpdate(intfId, remake);
}

}  // namespace Interface

ZEL_REGISTER_TYPE(Interface::EthDevPamManager);
