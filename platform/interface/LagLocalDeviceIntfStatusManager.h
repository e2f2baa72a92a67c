#pragma once
// The filler of the device-name directory.
//
// Keeps kernelIntfStatusDir (a DeviceIntfStatusDir it alone writes) equal to
// what its inputs say, from its construction on:
//  - one entry per interface of allIntfStatusDir: the interface's status,
//    the name of its kernel device (the status's deviceName; when that is
//    empty, the deviceName of the interface's status in
//    allIntfStatusLocalDir, the statuses as this supervisor sees them) and
//    the ifindex that kniStatus (the kernel network information of the
//    namespace) gives that name, 0 when the kernel has no device of that
//    name or there is no kniStatus;
//  - one intfStatusByIfIndex entry per entry with a non-zero ifindex;
//  - no other entry: an interface that leaves allIntfStatusDir leaves the
//    directory, and entries found there at construction that the inputs do
//    not support are removed.
// It follows, through notifications, the directories' collections, every
// status's deviceName and the kernel's devices; each change rewrites only
// the entries it affects, and an entry is written (and announced) only when
// its value changes. Two interfaces on one kernel device share its ifindex;
// the by-ifindex entry then names one of them.
//
// zelFwkActivity is kept for the owner and may be null: notifications are
// handled at once. Any other input may be null too: without allIntfStatusDir
// the directory is emptied; without kernelIntfStatusDir nothing is written.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "interface/AllIntfStatusDir.h"
#include "interface/AllIntfStatusLocalDir.h"
#include "interface/DeviceIntfStatusDir.h"
#include "kni/KernelNetInfoStatus.h"
#include "zel/HashMap.h"
#include "zel/Model.h"

namespace Interface {

#define INTERFACE_LAG_LOCAL_DEVICE_INTF_STATUS_MANAGER_ATTRS(X)

class LagLocalDeviceIntfStatusManager : public Zel::Notifier {
  ZEL_MODEL_CLASS(LagLocalDeviceIntfStatusManager, Zel::Notifier,
                  "Interface::LagLocalDeviceIntfStatusManager",
                  INTERFACE_LAG_LOCAL_DEVICE_INTF_STATUS_MANAGER_ATTRS)
  using Activity = Zel::Ptr<Zel::PtrInterface>;

  // Makes the filler, which fills the directory at once.
  static Zel::Ptr<LagLocalDeviceIntfStatusManager> LagLocalDeviceIntfStatusManagerIs(
      const Activity& zelFwkActivity, const Zel::PtrConst<AllIntfStatusDir>& allIntfStatusDir,
      const Zel::PtrConst<AllIntfStatusLocalDir>& allIntfStatusLocalDir,
      const Zel::Ptr<DeviceIntfStatusDir>& kernelIntfStatusDir,
      const Zel::PtrConst<KernelNetInfo::Status>& kniStatus);
  // The creator a model owner's generated member uses.
  static Zel::Ptr<LagLocalDeviceIntfStatusManager> zelCreate(
      const Activity& zelFwkActivity, const Zel::PtrConst<AllIntfStatusDir>& allIntfStatusDir,
      const Zel::PtrConst<AllIntfStatusLocalDir>& allIntfStatusLocalDir,
      const Zel::Ptr<DeviceIntfStatusDir>& kernelIntfStatusDir,
      const Zel::PtrConst<KernelNetInfo::Status>& kniStatus) {
    return LagLocalDeviceIntfStatusManagerIs(zelFwkActivity, allIntfStatusDir,
                                             allIntfStatusLocalDir, kernelIntfStatusDir, kniStatus);
  }
  // Are these the very inputs the filler was made from?
  bool zelSameInputs(const Activity& zelFwkActivity,
                     const Zel::PtrConst<AllIntfStatusDir>& allIntfStatusDir,
                     const Zel::PtrConst<AllIntfStatusLocalDir>& allIntfStatusLocalDir,
                     const Zel::Ptr<DeviceIntfStatusDir>& kernelIntfStatusDir,
                     const Zel::PtrConst<KernelNetInfo::Status>& kniStatus) const;
  ~LagLocalDeviceIntfStatusManager() override;

  const Activity& zelFwkActivity() const { return zelFwkActivity_; }
  const Zel::PtrConst<AllIntfStatusDir>& allIntfStatusDir() const { return allIntfStatusDir_; }
  const Zel::PtrConst<AllIntfStatusLocalDir>& allIntfStatusLocalDir() const {
    return allIntfStatusLocalDir_;
  }
  const Zel::Ptr<DeviceIntfStatusDir>& kernelIntfStatusDir() const { return kernelIntfStatusDir_; }
  const Zel::PtrConst<KernelNetInfo::Status>& kniStatus() const { return kniStatus_; }

  // Switches the filler's reactions off or on; switched on again, it brings
  // the directory up to date at once.
  bool hasNotificationActive() const { return notificationActive_; }
  void hasNotificationActiveIs(bool on);

 private:
  class ZelIntfStatusDir;
  class ZelIntfStatus;
  class ZelKniStatus;
  // The two status directories, as indexes of zelIntfStatus_.
  enum Source { allSource = 0, localSource = 1 };

  LagLocalDeviceIntfStatusManager(const Activity& zelFwkActivity,
                                  const Zel::PtrConst<AllIntfStatusDir>& allIntfStatusDir,
                                  const Zel::PtrConst<AllIntfStatusLocalDir>& allIntfStatusLocalDir,
                                  const Zel::Ptr<DeviceIntfStatusDir>& kernelIntfStatusDir,
                                  const Zel::PtrConst<KernelNetInfo::Status>& kniStatus);

  // Reactions.
  void handleIntfStatus(Source source, const Mivo::IntfId& intfId);
  void handleIntfStatusAll(Source source);
  void handleKernelDevice(uint32_t ifIndex);
  void handleKernelDeviceAll();

  // Work.
  void doSyncAll();
  void doSyncStatusWatcher(Source source, const Mivo::IntfId& intfId);
  void doSyncStatusWatchers(Source source);
  void doSyncKernel();
  void doUpdate(const Mivo::IntfId& intfId);
  void doUpdateAll();
  void doUpdateByIfIndex(const Mivo::IntfId& intfId, const IntfStatusAndDeviceName& before,
                         const IntfStatusAndDeviceName& after);
  IntfStatusAndDeviceName wantedEntry(const Mivo::IntfId& intfId) const;
  const AllIntfStatusDir* statusDir(Source source) const;
  void deviceIndexAdd(const Zel::String8& deviceName, const Mivo::IntfId& intfId);
  void deviceIndexDel(const Zel::String8& deviceName, const Mivo::IntfId& intfId);
  std::vector<Mivo::IntfId> intfsOfDevice(const Zel::String8& deviceName) const;

  Activity zelFwkActivity_;
  Zel::PtrConst<AllIntfStatusDir> allIntfStatusDir_;
  Zel::PtrConst<AllIntfStatusLocalDir> allIntfStatusLocalDir_;
  Zel::Ptr<DeviceIntfStatusDir> kernelIntfStatusDir_;
  Zel::PtrConst<KernelNetInfo::Status> kniStatus_;

  Zel::Ptr<ZelIntfStatusDir> zelIntfStatusDir_[2];
  Zel::HashMap<Mivo::IntfId, Zel::Ptr<ZelIntfStatus>> zelIntfStatus_[2];
  Zel::Ptr<ZelKniStatus> zelKniStatus_;

  // The kernel's device names by ifindex as last seen, and the reverse.
  Zel::HashMap<uint32_t, Zel::String8> kernelName_;
  std::unordered_map<std::string, uint32_t> kernelIfIndex_;
  // The interfaces of the directory by the device name of their entry.
  std::unordered_map<std::string, std::unordered_set<Mivo::IntfId>> intfsByDevice_;
  bool notificationActive_ = true;
};

}  // namespace Interface
