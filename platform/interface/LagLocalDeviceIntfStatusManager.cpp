/*
 * Fills the device-name directory by joining interface statuses with the kernel's device list.
 * Notifications first refresh private mirrors (a watcher per status, the kernel's names in both
 * directions) and then call doUpdate for the affected interfaces. doUpdate compares the entry from
 * wantedEntry with the present one, writes the difference, and passes the old and new values to
 * doUpdateByIfIndex. The index from device name to interfaces follows the directory's entries, and
 * lets a kernel change reach only the interfaces on that name. Mirrors have to be current before
 * any entry is computed.
 */
#include "interface/LagLocalDeviceIntfStatusManager.h"

#include "zel/Trace.h"
#include "zel/TypeRegistry.h"

namespace Interface {

// The watchers' back pointers are plain: the filler owns its watchers and
// clears the pointers before it goes, so a delivery already under way (its
// snapshot keeps a watcher alive) finds no filler.

// Watches one status directory's collection.
class LagLocalDeviceIntfStatusManager::ZelIntfStatusDir : public AllIntfStatusDir::NotifieeConst {
 public:
  // One class serves both directories; `source` tells the filler which set of status watchers a
  // notification concerns.
  ZelIntfStatusDir(LagLocalDeviceIntfStatusManager* manager, Source source)
      : manager_(manager), source_(source) {}
  void managerIs(LagLocalDeviceIntfStatusManager* manager) { manager_ = manager; }
  void onIntfStatus(const Mivo::IntfId& intfId) override {
    if (manager_) manager_->handleIntfStatus(source_, intfId);
  }
  void onIntfStatuszelImmediate() override {
    if (manager_) manager_->handleIntfStatusAll(source_);
  }

 private:
  LagLocalDeviceIntfStatusManager* manager_;
  Source source_;
};

// Watches one interface status for a change of its kernel device name.
class LagLocalDeviceIntfStatusManager::ZelIntfStatus : public IntfStatus::NotifieeConst {
 public:
  // The device-name notification carries no interface, so the watcher remembers which one it
  // stands for.
  ZelIntfStatus(LagLocalDeviceIntfStatusManager* manager, const Mivo::IntfId& intfId)
      : manager_(manager), intfId_(intfId) {}
  void managerIs(LagLocalDeviceIntfStatusManager* manager) { manager_ = manager; }
  void onDeviceName() override {
    if (manager_) manager_->doUpdate(intfId_);
  }

 private:
  LagLocalDeviceIntfStatusManager* manager_;
  Mivo::IntfId intfId_;
};

// Watches the kernel's devices.
class LagLocalDeviceIntfStatusManager::ZelKniStatus : public KernelNetInfo::Status::NotifieeConst {
 public:
  explicit ZelKniStatus(LagLocalDeviceIntfStatusManager* manager) : manager_(manager) {}
  void managerIs(LagLocalDeviceIntfStatusManager* manager) { manager_ = manager; }
  // Arrives for a device that appears, is renamed or goes; handleKernelDevice tells these apart by
  // looking the ifindex up again.
  void onDeviceName(const uint32_t& ifIndex) override {
    if (manager_) manager_->handleKernelDevice(ifIndex);
  }
  void onDeviceNamezelImmediate() override {
    if (manager_) manager_->handleKernelDeviceAll();
  }

 private:
  LagLocalDeviceIntfStatusManager* manager_;
};

Zel::Ptr<LagLocalDeviceIntfStatusManager>
LagLocalDeviceIntfStatusManager::LagLocalDeviceIntfStatusManagerIs(
    const Activity& zelFwkActivity, const Zel::PtrConst<AllIntfStatusDir>& allIntfStatusDir,
    const Zel::PtrConst<AllIntfStatusLocalDir>& allIntfStatusLocalDir,
    const Zel::Ptr<DeviceIntfStatusDir>& kernelIntfStatusDir,
    const Zel::PtrConst<KernelNetInfo::Status>& kniStatus) {
  return Zel::Ptr<LagLocalDeviceIntfStatusManager>(new LagLocalDeviceIntfStatusManager(
      zelFwkActivity, allIntfStatusDir, allIntfStatusLocalDir, kernelIntfStatusDir, kniStatus));
}

LagLocalDeviceIntfStatusManager::LagLocalDeviceIntfStatusManager(
    const Activity& zelFwkActivity, const Zel::PtrConst<AllIntfStatusDir>& allIntfStatusDir,
    const Zel::PtrConst<AllIntfStatusLocalDir>& allIntfStatusLocalDir,
    const Zel::Ptr<DeviceIntfStatusDir>& kernelIntfStatusDir,
    const Zel::PtrConst<KernelNetInfo::Status>& kniStatus)
    : zelFwkActivity_(zelFwkActivity),
      allIntfStatusDir_(allIntfStatusDir),
      allIntfStatusLocalDir_(allIntfStatusLocalDir),
      kernelIntfStatusDir_(kernelIntfStatusDir),
      kniStatus_(kniStatus) {
  // The order has to match the Source values, because `source` indexes this array as well as the
  // watcher arrays: allSource is 0, localSource is 1.
  const AllIntfStatusDir* dirs[2] = {allIntfStatusDir_.ptr(), allIntfStatusLocalDir_.ptr()};
  for (Source source : {allSource, localSource}) {
    if (!dirs[source]) continue;
    zelIntfStatusDir_[source] = Zel::make<ZelIntfStatusDir>(this, source);
    zelIntfStatusDir_[source]->notifierIs(Zel::PtrConst<AllIntfStatusDir>(dirs[source]));
  }
  if (kniStatus_) {
    zelKniStatus_ = Zel::make<ZelKniStatus>(this);
    zelKniStatus_->notifierIs(kniStatus_);
  }
  // Entries an earlier writer left are indexed so that the sweep sees them
  // as the current contents and rewrites or removes them.
  if (kernelIntfStatusDir_) {
    // Without this, a kernel change could not find the interfaces of inherited entries, and
    // doUpdate would have no index record to take away when it rewrites one.
    for (const auto& kv : kernelIntfStatusDir_->intfStatusAndDeviceNameMap()) {
      deviceIndexAdd(kv.second.deviceName, kv.first);
    }
  }
  // Runs last, as it needs the inputs stored and the inherited entries indexed.
  doSyncAll();
}

LagLocalDeviceIntfStatusManager::~LagLocalDeviceIntfStatusManager() {
  // Every kind of watcher holds a plain pointer to the filler, so a new kind has to be cleared
  // here as well. The directory's entries are left as they are.
  for (Source source : {allSource, localSource}) {
    if (zelIntfStatusDir_[source]) zelIntfStatusDir_[source]->managerIs(nullptr);
    for (auto& kv : zelIntfStatus_[source]) kv.second->managerIs(nullptr);
  }
  if (zelKniStatus_) zelKniStatus_->managerIs(nullptr);
}

bool LagLocalDeviceIntfStatusManager::zelSameInputs(
    const Activity& zelFwkActivity, const Zel::PtrConst<AllIntfStatusDir>& allIntfStatusDir,
    const Zel::PtrConst<AllIntfStatusLocalDir>& allIntfStatusLocalDir,
    const Zel::Ptr<DeviceIntfStatusDir>& kernelIntfStatusDir,
    const Zel::PtrConst<KernelNetInfo::Status>& kniStatus) const {
  // Identity of all five inputs is compared, the activity included; equal contents in another
  // object do not count.
  return zelFwkActivity.ptr() == zelFwkActivity_.ptr() &&
         allIntfStatusDir.ptr() == allIntfStatusDir_.ptr() &&
         allIntfStatusLocalDir.ptr() == allIntfStatusLocalDir_.ptr() &&
         kernelIntfStatusDir.ptr() == kernelIntfStatusDir_.ptr() &&
         kniStatus.ptr() == kniStatus_.ptr();
}

// The per-status watchers are switched along with the directory watchers. Those made while
// notifications are off take the same state in doSyncStatusWatcher.
void LagLocalDeviceIntfStatusManager::hasNotificationActiveIs(bool on) {
  if (on == notificationActive_) return;
  notificationActive_ = on;
  for (Source source : {allSource, localSource}) {
    if (zelIntfStatusDir_[source]) zelIntfStatusDir_[source]->hasNotificationActiveIs(on);
    for (auto& kv : zelIntfStatus_[source]) kv.second->hasNotificationActiveIs(on);
  }
  if (zelKniStatus_) zelKniStatus_->hasNotificationActiveIs(on);
  // What changed while the filler was deaf is picked up now.
  if (on) doSyncAll();
}

// ---- reactions ---------------------------------------------------------------

void LagLocalDeviceIntfStatusManager::handleIntfStatus(Source source, const Mivo::IntfId& intfId) {
  // The watcher is moved first, so later name changes are heard from the status object that the
  // entry is about to be computed from. A change in the local directory takes the same path, since
  // it can supply the device name.
  doSyncStatusWatcher(source, intfId);
  doUpdate(intfId);
}

void LagLocalDeviceIntfStatusManager::handleIntfStatusAll(Source source) {
  // Watchers for statuses that have gone are dropped here, before the entries are swept.
  doSyncStatusWatchers(source);
  doUpdateAll();
}

// Moves one kernel device from its remembered name to its present one in both mirrors, then
// updates the interfaces on either name. If ifindex 5 goes from "et1" to "et2", entries on "et1"
// fall to ifindex 0 and entries on "et2" get 5.
void LagLocalDeviceIntfStatusManager::handleKernelDevice(uint32_t ifIndex) {
  Zel::String8 before;
  // The old name is copied, since the mirror's slot is overwritten or erased below while the name
  // is still needed.
  if (const Zel::String8* name = kernelName_.lookup(ifIndex)) before = *name;
  const Zel::String8* now = kniStatus_ ? kniStatus_->deviceNameMap().lookup(ifIndex) : nullptr;
  const Zel::String8 after = now ? *now : Zel::String8();
  ZEL_TRACE("Interface", 9, "LagLocalDeviceIntfStatusManager",
            "kernel device " << ifIndex << " '" << before << "' -> '" << after << "'");
  if (!before.empty()) {
    // A name that another ifindex took meanwhile (a rename swap seen half
    // way) stays with that ifindex.
    auto it = kernelIfIndex_.find(before);
    // Take 5 as "a" and 6 as "b", swapping names. When 5 is handled first, "b" maps to 5. Handling
    // 6 then finds "b" held by 5 and leaves it, and sets "a" to 6. Erasing without the test would
    // lose 5's new name.
    if (it != kernelIfIndex_.end() && it->second == ifIndex) kernelIfIndex_.erase(it);
  }
  // A device that exists with an empty name is remembered by ifindex but gets no reverse record,
  // so no lookup by name can find it.
  if (now) {
    kernelName_.insert_or_assign(ifIndex, after);
    if (!after.empty()) kernelIfIndex_[after] = ifIndex;
  } else {
    kernelName_.erase(ifIndex);
  }
  // Only the interfaces on either name can change.
  for (const Mivo::IntfId& intfId : intfsOfDevice(before)) doUpdate(intfId);
  // With an unchanged name, both lists would be the same and the work would be done twice.
  if (after != before) {
    for (const Mivo::IntfId& intfId : intfsOfDevice(after)) doUpdate(intfId);
  }
}

void LagLocalDeviceIntfStatusManager::handleKernelDeviceAll() {
  // The mirror is rebuilt before the entries, because wantedEntry reads the ifindex from it and
  // not from kniStatus.
  doSyncKernel();
  doUpdateAll();
}

// ---- watchers and mirrors ------------------------------------------------------

const AllIntfStatusDir* LagLocalDeviceIntfStatusManager::statusDir(Source source) const {
  return source == allSource ? allIntfStatusDir_.ptr() : allIntfStatusLocalDir_.ptr();
}

// The full resynchronisation, used at construction and when notifications are switched on again.
// doUpdateAll has to come last, after the kernel mirror it reads from is rebuilt.
void LagLocalDeviceIntfStatusManager::doSyncAll() {
  doSyncStatusWatchers(allSource);
  doSyncStatusWatchers(localSource);
  doSyncKernel();
  doUpdateAll();
}

// Makes the watcher of one interface match the directory: none without a status, a new one for a
// new status, the existing one pointed at the status object now present.
void LagLocalDeviceIntfStatusManager::doSyncStatusWatcher(Source source,
                                                          const Mivo::IntfId& intfId) {
  const AllIntfStatusDir* dir = statusDir(source);
  Zel::PtrConst<IntfStatus> status;
  if (dir) status = dir->intfStatus(intfId);
  auto& watchers = zelIntfStatus_[source];
  Zel::Ptr<ZelIntfStatus>* current = watchers.lookup(intfId);
  if (!status) {
    // The pointer is cleared before the watcher is dropped, because a delivery in progress may
    // keep the watcher alive beyond the erase.
    if (current) {
      (*current)->managerIs(nullptr);
      watchers.erase(intfId);
    }
    return;
  }
  if (current) {
    // Another status object under the same interface: follow it.
    (*current)->notifierIs(status);
    return;
  }
  auto watcher = Zel::make<ZelIntfStatus>(this, intfId);
  // Set before the watcher is attached, so that one made while the filler is switched off starts
  // out silent.
  watcher->hasNotificationActiveIs(notificationActive_);
  watcher->notifierIs(status);
  watchers.insert_or_assign(intfId, watcher);
}

// Visits the statuses present, then the interfaces that have a watcher but no status any more.
// Both are gathered into a list first, because doSyncStatusWatcher adds to and erases from the
// watcher map.
void LagLocalDeviceIntfStatusManager::doSyncStatusWatchers(Source source) {
  std::vector<Mivo::IntfId> intfs;
  if (const AllIntfStatusDir* dir = statusDir(source)) {
    for (const auto& kv : dir->intfStatusMap()) intfs.push_back(kv.first);
  }
  for (const auto& kv : zelIntfStatus_[source]) {
    const AllIntfStatusDir* dir = statusDir(source);
    if (!dir || !dir->intfStatusHas(kv.first)) intfs.push_back(kv.first);
  }
  for (const Mivo::IntfId& intfId : intfs) doSyncStatusWatcher(source, intfId);
}

// Rebuilds both mirrors from nothing. They are cleared before the null test, so without kniStatus
// they end up empty and every entry gets ifindex 0.
void LagLocalDeviceIntfStatusManager::doSyncKernel() {
  kernelName_.clear();
  kernelIfIndex_.clear();
  if (!kniStatus_) return;
  for (const auto& [ifIndex, name] : kniStatus_->deviceNameMap()) {
    kernelName_.insert_or_assign(ifIndex, name);
    if (name.empty()) continue;
    // Should two devices carry one name, the lower ifindex keeps it, so the
    // outcome does not depend on the walk's order.
    auto [it, inserted] = kernelIfIndex_.try_emplace(name, ifIndex);
    // If 8 and 3 both carry "et1", the result is 3 whichever is met first: 8 is replaced by 3,
    // while 3 is not replaced by 8.
    if (!inserted && ifIndex < it->second) it->second = ifIndex;
  }
}

void LagLocalDeviceIntfStatusManager::deviceIndexAdd(const Zel::String8& deviceName,
                                                     const Mivo::IntfId& intfId) {
  // Entries without a device name are not indexed, so they never come up when a kernel device
  // changes.
  if (!deviceName.empty()) intfsByDevice_[deviceName].insert(intfId);
}

void LagLocalDeviceIntfStatusManager::deviceIndexDel(const Zel::String8& deviceName,
                                                     const Mivo::IntfId& intfId) {
  auto it = intfsByDevice_.find(deviceName);
  if (it == intfsByDevice_.end()) return;
  it->second.erase(intfId);
  // Dropping the emptied set keeps the index from growing with every device name ever used.
  if (it->second.empty()) intfsByDevice_.erase(it);
}

// Returns a copy, because callers run doUpdate over the result and doUpdate can alter the very set
// it came from through deviceIndexDel.
std::vector<Mivo::IntfId> LagLocalDeviceIntfStatusManager::intfsOfDevice(
    const Zel::String8& deviceName) const {
  auto it = intfsByDevice_.find(deviceName);
  if (deviceName.empty() || it == intfsByDevice_.end()) return {};
  return std::vector<Mivo::IntfId>(it->second.begin(), it->second.end());
}

// ---- the directory ---------------------------------------------------------------

IntfStatusAndDeviceName LagLocalDeviceIntfStatusManager::wantedEntry(
    const Mivo::IntfId& intfId) const {
  IntfStatusAndDeviceName entry;
  if (!allIntfStatusDir_) return entry;
  entry.intfStatus = allIntfStatusDir_->intfStatus(intfId);
  if (!entry.intfStatus) return entry;
  entry.deviceName = entry.intfStatus->deviceName();
  // The local directory is only a fallback for the name; the status in the entry stays the one
  // from allIntfStatusDir. With an empty name there, "po1" in the local status and the kernel
  // giving "po1" ifindex 12, the entry holds the first status, "po1" and 12.
  if (entry.deviceName.empty() && allIntfStatusLocalDir_) {
    if (auto local = allIntfStatusLocalDir_->intfStatus(intfId))
      entry.deviceName = local->deviceName();
  }
  if (!entry.deviceName.empty()) {
    auto it = kernelIfIndex_.find(entry.deviceName);
    if (it != kernelIfIndex_.end()) entry.ifIndex = it->second;
  }
  return entry;
}

// Brings one interface's entry, the name index and the by-ifindex entries in line with
// wantedEntry. Calling it when nothing has changed writes nothing, so callers may pass any
// interface that might be affected.
void LagLocalDeviceIntfStatusManager::doUpdate(const Mivo::IntfId& intfId) {
  if (!kernelIntfStatusDir_) return;
  DeviceIntfStatusDir& dir = *kernelIntfStatusDir_;
  const IntfStatusAndDeviceName wanted = wantedEntry(intfId);
  const IntfStatusAndDeviceName* current = dir.intfStatusAndDeviceNameMap().lookup(intfId);
  if (!current && !wanted.intfStatus) return;
  if (current && *current == wanted) return;
  // Copied because `current` points into the map that is about to be written, and the old value is
  // needed after the write.
  const IntfStatusAndDeviceName before = current ? *current : IntfStatusAndDeviceName();
  // An entry that goes away leaves the index even if its name was empty like the wanted one;
  // deviceIndexDel then finds nothing to do. A change of status object or ifindex alone leaves the
  // index as it is.
  if (before.deviceName != wanted.deviceName || !wanted.intfStatus) {
    deviceIndexDel(before.deviceName, intfId);
    if (wanted.intfStatus) deviceIndexAdd(wanted.deviceName, intfId);
  }
  if (wanted.intfStatus) {
    ZEL_TRACE(
        "Interface", 8, "LagLocalDeviceIntfStatusManager",
        "interface " << intfId << " device " << wanted.deviceName << " ifindex " << wanted.ifIndex);
    dir.intfStatusAndDeviceNameIs(intfId, wanted);
  } else {
    ZEL_TRACE("Interface", 8, "LagLocalDeviceIntfStatusManager",
              "interface " << intfId << " removed");
    dir.intfStatusAndDeviceNameDel(intfId);
  }
  // Has to follow the write and the index change: the search for a new holder reads other entries
  // from both, and must no longer find this interface with its old ifindex.
  doUpdateByIfIndex(intfId, before, wanted);
}

// Moves the by-ifindex entry after an interface's entry has changed. Going from ifindex 7 to 9,
// slot 7 is given up, or handed to another interface on the same device, and slot 9 is written.
void LagLocalDeviceIntfStatusManager::doUpdateByIfIndex(const Mivo::IntfId& intfId,
                                                        const IntfStatusAndDeviceName& before,
                                                        const IntfStatusAndDeviceName& after) {
  DeviceIntfStatusDir& dir = *kernelIntfStatusDir_;
  if (before.ifIndex != 0 && before.ifIndex != after.ifIndex) {
    const IntfStatusAndDeviceName* slot = dir.intfStatusByIfIndexMap().lookup(before.ifIndex);
    // With a shared device the slot may name another interface by now; it is then not this
    // interface's to delete.
    if (slot && slot->intfStatus && slot->intfStatus->intfId() == intfId) {
      dir.intfStatusByIfIndexDel(before.ifIndex);
      // Another interface on the same kernel device takes the slot over,
      // while the kernel still gives that device this ifindex.
      auto kernel = kernelIfIndex_.find(before.deviceName);
      // If the kernel no longer gives the name this ifindex, the other interfaces' entries may
      // still show the old number simply because their turn has not come. Handing the slot to one
      // of them would bring back a dead ifindex.
      const bool deviceStays = kernel != kernelIfIndex_.end() && kernel->second == before.ifIndex;
      for (const Mivo::IntfId& other :
           deviceStays ? intfsOfDevice(before.deviceName) : std::vector<Mivo::IntfId>()) {
        const IntfStatusAndDeviceName* entry = dir.intfStatusAndDeviceNameMap().lookup(other);
        if (entry && entry->ifIndex == before.ifIndex) {
          dir.intfStatusByIfIndexIs(before.ifIndex, *entry);
          break;
        }
      }
    }
  }
  // Also runs when only the status object changed, so the slot does not keep the old one. Among
  // interfaces sharing a device, the one updated last holds the slot.
  if (after.ifIndex != 0) dir.intfStatusByIfIndexIs(after.ifIndex, after);
}

// Updates every interface that has a status or an entry, then clears by-ifindex entries that
// doUpdate had no cause to touch.
void LagLocalDeviceIntfStatusManager::doUpdateAll() {
  if (!kernelIntfStatusDir_) return;
  DeviceIntfStatusDir& dir = *kernelIntfStatusDir_;
  // The directory changes underneath; walk a list of the interfaces.
  std::vector<Mivo::IntfId> intfs;
  if (allIntfStatusDir_) {
    for (const auto& kv : allIntfStatusDir_->intfStatusMap()) intfs.push_back(kv.first);
  }
  // Only interfaces without a status are added here, as the others are listed already; doUpdate
  // removes their entries.
  for (const auto& kv : dir.intfStatusAndDeviceNameMap()) {
    if (!allIntfStatusDir_ || !allIntfStatusDir_->intfStatusHas(kv.first)) {
      intfs.push_back(kv.first);
    }
  }
  for (const Mivo::IntfId& intfId : intfs) doUpdate(intfId);
  // By-ifindex entries that no current entry supports (left by an earlier
  // writer, or of a shared device whose holder changed) go.
  std::vector<uint32_t> stale;
  // Runs after the entries are final. A slot stays only if the interface it names has an entry
  // equal to the slot's value and with the slot's own ifindex; a slot without a status goes as
  // well.
  for (const auto& [ifIndex, value] : dir.intfStatusByIfIndexMap()) {
    const IntfStatusAndDeviceName* entry =
        value.intfStatus ? dir.intfStatusAndDeviceNameMap().lookup(value.intfStatus->intfId())
                         : nullptr;
    if (!entry || !(*entry == value) || entry->ifIndex != ifIndex) stale.push_back(ifIndex);
  }
  // Deleted from a separate list, so that the map is not changed while it is being walked.
  for (uint32_t ifIndex : stale) dir.intfStatusByIfIndexDel(ifIndex);
}

}  // namespace Interface

ZEL_REGISTER_TYPE(Interface::LagLocalDeviceIntfStatusManager);
