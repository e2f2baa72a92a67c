/*
 * Checks the filler that joins three sources into one directory: system interface statuses, local
 * statuses and the kernel's table of ifindex and device name. The result is held twice, keyed by
 * interface and keyed by ifindex, and both views have to agree after each change. Tests change a
 * source, then compare the entry and often the exact notifications, which also shows that
 * unchanged input causes no writes. Later tests cover shared devices, replaced status objects,
 * pausing, release and null inputs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface/LagLocalDeviceIntfStatusManager.h"

namespace {

using Interface::DeviceIntfStatusDir;
using Interface::IntfStatusAndDeviceName;
using Interface::LagLocalDeviceIntfStatusManager;
using Mivo::IntfId;

// Records the directory's per-key notifications.
class DirRecorder : public DeviceIntfStatusDir::NotifieeConst {
 public:
  explicit DirRecorder(std::vector<std::string>* log) : log_(log) {}
  void onIntfStatusAndDeviceName(const IntfId& intf) override {
    log_->push_back("intf:" + intf.stringValue());
  }
  // Fires for removal of an ifindex as well as for a write; the log does not tell them apart, so
  // tests look at the directory for that.
  void onIntfStatusByIfIndex(const uint32_t& ifIndex) override {
    log_->push_back("ifindex:" + std::to_string(ifIndex));
  }

 private:
  std::vector<std::string>* log_;
};

struct FillerTest : ::testing::Test {
  const IntfId et1{"Ethernet1"};
  const IntfId et2{"Ethernet2"};
  const IntfId ma1{"Management1/1"};
  Zel::Ptr<Interface::AllIntfStatusDir> all = Zel::make<Interface::AllIntfStatusDir>("all");
  Zel::Ptr<Interface::AllIntfStatusLocalDir> local =
      Zel::make<Interface::AllIntfStatusLocalDir>("local");
  Zel::Ptr<DeviceIntfStatusDir> dir = Zel::make<DeviceIntfStatusDir>("deviceIntfStatusDir");
  Zel::Ptr<KernelNetInfo::Status> kni = Zel::make<KernelNetInfo::Status>("kni");
  Zel::Ptr<LagLocalDeviceIntfStatusManager> filler;
  std::vector<std::string> log;
  // Holds a raw pointer to log and is therefore declared after it, so that it is destroyed first.
  Zel::Ptr<DirRecorder> recorder;

  // Watching starts after the filler is created, so whatever it writes while catching up with
  // existing input is not in the log.
  void start() {
    filler = LagLocalDeviceIntfStatusManager::LagLocalDeviceIntfStatusManagerIs(nullptr, all, local,
                                                                                dir, kni);
    watch();
  }
  void watch() {
    recorder = Zel::make<DirRecorder>(&log);
    recorder->notifierIs(dir);
  }
  // The status joins the directory before it gets its name. A filler already running therefore
  // sees two changes, first an interface without a name and then the name.
  Zel::Ptr<Interface::IntfStatus> status(const IntfId& intf, const char* deviceName) {
    auto s = all->intfStatusIs(intf);
    s->deviceNameIs(deviceName);
    return s;
  }
  // The entry's device name and ifindex, "absent" when there is none; also
  // checks the entry's status handle and its by-ifindex twin.
  std::string entry(const IntfId& intf) const {
    const IntfStatusAndDeviceName* e = dir->intfStatusAndDeviceNameMap().lookup(intf);
    if (!e) return "absent";
    EXPECT_EQ(e->intfStatus, all->intfStatus(intf)) << intf;
    // An ifindex of 0 means the kernel has no device of that name. Such an entry has no twin by
    // ifindex, so there is nothing to compare.
    if (e->ifIndex != 0) {
      EXPECT_EQ(dir->intfStatusByIfIndex(e->ifIndex), *e) << intf;
    }
    return e->deviceName + "/" + std::to_string(e->ifIndex);
  }
  std::vector<std::string> takeLog() { return std::exchange(log, {}); }
};

TEST_F(FillerTest, FillsAtCreationAndRemovesWhatTheInputsDoNotSupport) {
  kni->deviceNameIs(5, "et1");
  status(et1, "et1");
  status(et2, "");  // known interface without a kernel device yet
  // Left by an earlier writer.
  IntfStatusAndDeviceName stale;
  stale.deviceName = "gone";
  stale.ifIndex = 9;
  // Three kinds of leftovers: an interface no status knows, an ifindex no device has, and ifindex
  // 5, which is valid but holds the wrong content and must be overwritten, not removed.
  dir->intfStatusAndDeviceNameIs(ma1, stale);
  dir->intfStatusByIfIndexIs(9, stale);
  dir->intfStatusByIfIndexIs(5, stale);

  start();
  EXPECT_EQ(entry(et1), "et1/5");
  EXPECT_EQ(entry(et2), "/0");
  EXPECT_EQ(entry(ma1), "absent");
  EXPECT_EQ(dir->intfStatusAndDeviceNameSize(), 2u);
  // Only et1 has a kernel device, so ifindex 5 alone remains; et2 is listed with an empty name and
  // ifindex 0.
  EXPECT_EQ(dir->intfStatusByIfIndexSize(), 1u);
  EXPECT_FALSE(dir->intfStatusByIfIndexHas(9));
}

TEST_F(FillerTest, FollowsInterfacesThatAppearAreRenamedAndLeave) {
  kni->deviceNameIs(5, "et1");
  kni->deviceNameIs(6, "et1b");
  start();
  auto s = status(et1, "et1");
  EXPECT_EQ(entry(et1), "et1/5");
  EXPECT_EQ(takeLog(), (std::vector<std::string>{"intf:Ethernet1", "intf:Ethernet1", "ifindex:5"}));
  // The first write lists the interface without a name, the second names it.

  s->deviceNameIs("et1b");
  EXPECT_EQ(entry(et1), "et1b/6");
  EXPECT_FALSE(dir->intfStatusByIfIndexHas(5));
  // The rename moves the interface from ifindex 5 to 6: one write of the entry, one removal of the
  // old twin and one write of the new.
  EXPECT_EQ(takeLog(), (std::vector<std::string>{"intf:Ethernet1", "ifindex:5", "ifindex:6"}));

  s->deviceNameIs("et1b");     // unchanged: nothing written
  all->intfStatusNotify(et1);  // announced without a change: nothing written
  EXPECT_EQ(takeLog(), std::vector<std::string>{});

  all->intfStatusDel(et1);
  EXPECT_EQ(entry(et1), "absent");
  EXPECT_EQ(dir->intfStatusByIfIndexSize(), 0u);
  EXPECT_EQ(takeLog(), (std::vector<std::string>{"intf:Ethernet1", "ifindex:6"}));

  // The removed status object no longer reaches the filler.
  s->deviceNameIs("et1");
  EXPECT_EQ(takeLog(), std::vector<std::string>{});
}

TEST_F(FillerTest, LocalStatusNamesTheDeviceOnlyWhereTheSystemStatusNamesNone) {
  start();
  auto s = status(ma1, "");
  // The system status exists but has an empty name, which is the one case where the local name is
  // used.
  auto localStatus = local->intfStatusIs(ma1);
  localStatus->deviceNameIs("ma1");
  EXPECT_EQ(entry(ma1), "ma1/0");
  s->deviceNameIs("mgmt1");
  EXPECT_EQ(entry(ma1), "mgmt1/0");
  // The change is hidden while the system name is set, yet it must not be lost: "other" appears as
  // soon as that name is emptied again.
  localStatus->deviceNameIs("other");
  EXPECT_EQ(entry(ma1), "mgmt1/0");
  s->deviceNameIs("");
  EXPECT_EQ(entry(ma1), "other/0");
  local->intfStatusDel(ma1);
  EXPECT_EQ(entry(ma1), "/0");
  // A status only the local directory holds lists nothing.
  local->intfStatusIs(et2)->deviceNameIs("et2");
  EXPECT_EQ(entry(et2), "absent");
}

TEST_F(FillerTest, IfIndexFollowsTheKernelsDevices) {
  start();
  status(et1, "et1");
  status(et2, "et2");
  EXPECT_EQ(entry(et1), "et1/0");
  takeLog();

  // The device appears in the kernel after the interface was named, so the filler has to find the
  // interface by device name and fill in the ifindex later.
  kni->deviceNameIs(5, "et1");
  EXPECT_EQ(entry(et1), "et1/5");
  EXPECT_EQ(takeLog(), (std::vector<std::string>{"intf:Ethernet1", "ifindex:5"}));

  // A swap of names seen one device at a time.
  kni->deviceNameIs(6, "et2");
  // Now 5 and 6 are both called "et2" and no device is called "et1". The next line renames 6,
  // which settles it: et1 has 6 and et2 has 5. Handling the changes singly must not let et1's
  // update erase the twin that et2 now owns, or the reverse.
  kni->deviceNameIs(5, "et2");
  kni->deviceNameIs(6, "et1");
  EXPECT_EQ(entry(et1), "et1/6");
  EXPECT_EQ(entry(et2), "et2/5");

  kni->deviceNameDel(6);
  EXPECT_EQ(entry(et1), "et1/0");
  EXPECT_FALSE(dir->intfStatusByIfIndexHas(6));
  EXPECT_EQ(entry(et2), "et2/5");

  // The whole collection announced at once: everything is read afresh.
  kni->deviceNameDelAll();
  kni->deviceNameIs(7, "et1");
  kni->deviceNameNotifyAll();
  EXPECT_EQ(entry(et1), "et1/7");
  // The new table holds just 7 for "et1", so et2 keeps its name but falls back to ifindex 0, and
  // its old twin must go.
  EXPECT_EQ(entry(et2), "et2/0");
  EXPECT_EQ(dir->intfStatusByIfIndexSize(), 1u);
}

TEST_F(FillerTest, InterfacesSharingAKernelDeviceHandTheIfIndexOver) {
  kni->deviceNameIs(5, "et1");
  start();
  status(et1, "et1");
  status(et2, "et1");
  ASSERT_TRUE(dir->intfStatusByIfIndexHas(5));
  // One ifindex has room for one interface, and which of the two gets it is left open. The test
  // reads the holder and removes that one.
  const IntfId holder = dir->intfStatusByIfIndex(5).intfStatus->intfId();
  const IntfId other = holder == et1 ? et2 : et1;
  all->intfStatusDel(holder);
  // Removing the holder must pass ifindex 5 to the remaining interface, not just delete the slot,
  // because its entry still claims that ifindex.
  ASSERT_TRUE(dir->intfStatusByIfIndexHas(5));
  EXPECT_EQ(dir->intfStatusByIfIndex(5).intfStatus->intfId(), other);
  EXPECT_EQ(entry(other), "et1/5");
}

TEST_F(FillerTest, ReplacedStatusObjectsAreFollowed) {
  start();
  auto s = status(et1, "et1");
  all->intfStatusDel(et1);
  auto replacement = status(et1, "et1new");
  status(et2, "et2");
  // Announcing the whole collection makes the filler go over its statuses again. It must stay
  // attached to the replacement and not return to the old object, which the test still holds and
  // renames next.
  all->intfStatusNotifyAll();
  s->deviceNameIs("old");
  EXPECT_EQ(entry(et1), "et1new/0");
  EXPECT_EQ(entry(et2), "et2/0");
  replacement->deviceNameIs("et1x");
  EXPECT_EQ(entry(et1), "et1x/0");
}

TEST_F(FillerTest, SwitchedOffItIgnoresChangesAndCatchesUpWhenSwitchedOn) {
  start();
  auto s = status(et1, "et1");
  filler->hasNotificationActiveIs(false);
  s->deviceNameIs("et1b");
  status(et2, "et2");
  EXPECT_EQ(entry(et1), "et1/0");
  EXPECT_EQ(entry(et2), "absent");
  filler->hasNotificationActiveIs(true);
  EXPECT_EQ(entry(et1), "et1b/0");
  EXPECT_EQ(entry(et2), "et2/0");
  // Checks that the filler also listens to single statuses again, beyond the one-time catch-up.
  s->deviceNameIs("et1c");
  EXPECT_EQ(entry(et1), "et1c/0");
}

TEST_F(FillerTest, ReleasedFillerStopsWriting) {
  start();
  auto s = status(et1, "et1");
  filler = nullptr;
  takeLog();
  s->deviceNameIs("et1b");
  status(et2, "et2");
  kni->deviceNameIs(3, "et1b");
  EXPECT_EQ(takeLog(), std::vector<std::string>{});
  // Release does not clean up: the last entry stays in the directory and simply stops being
  // updated.
  EXPECT_EQ(entry(et1), "et1/0");
}

TEST_F(FillerTest, MissingInputsAreTolerated) {
  IntfStatusAndDeviceName stale;
  stale.deviceName = "x";
  dir->intfStatusAndDeviceNameIs(et1, stale);
  auto noStatuses = LagLocalDeviceIntfStatusManager::LagLocalDeviceIntfStatusManagerIs(
      nullptr, nullptr, nullptr, dir, nullptr);
  // Without a status directory no interface is known, so the leftover entry is removed just as it
  // would be for an empty directory.
  EXPECT_EQ(dir->intfStatusAndDeviceNameSize(), 0u);
  kni->deviceNameIs(5, "et1");
  auto noKernel = LagLocalDeviceIntfStatusManager::LagLocalDeviceIntfStatusManagerIs(
      nullptr, all, local, dir, nullptr);
  status(et1, "et1");
  // The kernel table does list "et1" as 5, but this filler was given no table, so the ifindex
  // stays 0.
  EXPECT_EQ(entry(et1), "et1/0");
  // With no directory to fill, creation and later changes must simply pass. The et2 entry below
  // comes from the filler before it.
  auto noTarget = LagLocalDeviceIntfStatusManager::LagLocalDeviceIntfStatusManagerIs(
      nullptr, all, local, nullptr, kni);
  status(et2, "et2");
  EXPECT_EQ(entry(et2), "et2/0");
}

TEST_F(FillerTest, SameInputsMeansTheVeryObjects) {
  start();
  EXPECT_TRUE(filler->zelSameInputs(nullptr, all, local, dir, kni));
  // Same name, different object: inputs are compared by identity, so this one counts as changed.
  auto otherKni = Zel::make<KernelNetInfo::Status>("kni");
  EXPECT_FALSE(filler->zelSameInputs(nullptr, all, local, dir, otherKni));
  auto activity = Zel::make<Interface::IntfStatus>(et1);  // any counted object
  EXPECT_FALSE(filler->zelSameInputs(activity, all, local, dir, kni));
}

}  // namespace
