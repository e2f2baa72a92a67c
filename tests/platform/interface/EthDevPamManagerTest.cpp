/*
 * Drives the manager that keeps one packet-access device in a collection for each interface that
 * is both desired and has a named kernel device. The fixture plays the surroundings: tests edit
 * the desired and device directories, a fake factory notes what it is asked to build, and a
 * recorder logs what the collection announces. Comparing the factory's notes with the log tells a
 * device remade in place from one removed and added again. The last tests check, without the
 * manager, the desired directory's notifications and how a device passes on the readable count of
 * its receive descriptor.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "interface/EthDevPam.h"
#include "interface/EthDevPamManager.h"
#include "packet/Pkt.h"
#include "zel/Trace.h"

namespace {

using Interface::EthDevPamManager;
using Interface::IntfStatusAndDeviceName;
using Mivo::IntfId;

// A device that never has a packet.
class FakePam : public Mivo::EthDevPam {
 public:
  // The base class refuses a null receive descriptor, so even this fake has to bring one; the test
  // of readable passes also drives the device through it.
  FakePam(const IntfId& intfId, const Zel::String8& deviceName, uint16_t kind)
      : Mivo::EthDevPam(intfId, deviceName, kind, Zel::make<Zel::FileDescriptor>("rx", nullptr)) {}
  Zel::Ptr<Mivo::Pkt> rxPkt() const override { return nullptr; }
};

// Records the collection's per-interface notifications with what they hold.
class CollectionRecorder : public Interface::EthDevPamCollection::NotifieeConst {
 public:
  explicit CollectionRecorder(std::vector<std::string>* log) : log_(log) {}
  // Reads the collection back at the moment of the notification, so a removal shows up as a null
  // device and is logged as "gone", while an addition or a replacement shows the new device name.
  void onIntfPam(const IntfId& intf) override {
    auto pam = notifier()->intfPam(intf);
    log_->push_back(intf.stringValue() + (pam ? "=" + pam->deviceName() : " gone"));
  }

 private:
  std::vector<std::string>* log_;
};

struct PamManagerTest : ::testing::Test {
  const IntfId et1{"Ethernet1"};
  const IntfId et2{"Ethernet2"};
  Zel::Ptr<Interface::PamDesiredIntfDir> desired =
      Zel::make<Interface::PamDesiredIntfDir>("desiredIngressIntfDir");
  Zel::Ptr<Interface::EthDevPamCollection> collection =
      Zel::make<Interface::EthDevPamCollection>("pamIngressCollection");
  Zel::Ptr<Interface::DeviceIntfStatusDir> devices =
      Zel::make<Interface::DeviceIntfStatusDir>("deviceIntfStatusDir");
  std::vector<std::string> made;  // "<intf> <device> <kind> <rcvbuf> <nonblocking>"
  // While true, the factory returns null before noting anything in made, so refused requests leave
  // no trace there.
  bool refuse = false;
  std::vector<std::string> log;
  // Declared after log because it holds a raw pointer to it: members are destroyed in reverse
  // order, so the recorder goes first.
  Zel::Ptr<CollectionRecorder> recorder = Zel::make<CollectionRecorder>(&log);

  // The returned function captures the fixture by pointer, so a manager holding it must not build
  // devices after the fixture is gone. Tests keep their managers in locals, which end earlier.
  EthDevPamManager::DeviceFactory factory() {
    return [this](const IntfId& intf, const Zel::String8& name,
                  const EthDevPamManager::Settings& s) -> Zel::Ptr<Mivo::Pam> {
      if (refuse) return nullptr;
      made.push_back(intf.stringValue() + " " + name + " " + std::to_string(s.kind) + " " +
                     std::to_string(s.sockRcvBuf) + " " + (s.nonBlocking ? "nb" : "b"));
      return Zel::make<FakePam>(intf, name, s.kind);
    };
  }
  // The recorder is attached before the manager is created, so devices made during creation are
  // logged as well.
  Zel::Ptr<EthDevPamManager> manager() {
    recorder->notifierIs(collection);
    return EthDevPamManager::EthDevPamManagerIs(desired, collection, devices, factory());
  }
  // Writes a whole new entry with a fresh status object each time; calling it again for the same
  // interface acts as a rename, and an empty name stands for no kernel device.
  void device(const IntfId& intf, const char* name) {
    IntfStatusAndDeviceName e;
    e.intfStatus = Zel::make<Interface::IntfStatus>(intf);
    e.deviceName = name;
    devices->intfStatusAndDeviceNameIs(intf, e);
  }
  std::string deviceOf(const IntfId& intf) const {
    if (!collection->intfPamHas(intf)) return "none";
    return collection->intfPam(intf)->deviceName();
  }
  // Hands over the log and leaves it empty, so each check sees just what happened since the
  // previous one.
  std::vector<std::string> takeLog() { return std::exchange(log, {}); }
};

TEST_F(PamManagerTest, OneDevicePerDesiredInterfaceWithAKnownKernelDevice) {
  device(et1, "et1");
  desired->intfDesiredIs(et1, true);
  desired->intfDesiredIs(et2, true);  // no kernel device known yet
  // Being a key in the directory is not enough: the value must be true, so Ethernet3 gets no
  // device although its kernel device is known.
  desired->intfDesiredIs(IntfId("Ethernet3"), false);
  device(IntfId("Ethernet3"), "et3");
  auto m = manager();
  // Only Ethernet1 meets both conditions. The rest of the text shows the settings a new manager
  // starts with: kind 0, receive buffer 0, blocking.
  EXPECT_EQ(made, std::vector<std::string>{"Ethernet1 et1 0 0 b"});
  EXPECT_EQ(collection->intfPamSize(), 1u);

  // The missing half arrives after the interface was listed, and that alone must create the
  // device. The order in which the two directories are filled does not matter.
  device(et2, "et2");
  EXPECT_EQ(deviceOf(et2), "et2");
  desired->intfDesiredDel(et1);
  EXPECT_EQ(deviceOf(et1), "none");
  desired->intfDesiredIs(et1, true);
  EXPECT_EQ(deviceOf(et1), "et1");
  EXPECT_EQ(takeLog(), (std::vector<std::string>{"Ethernet1=et1", "Ethernet2=et2", "Ethernet1 gone",
                                                 "Ethernet1=et1"}));
}

TEST_F(PamManagerTest, KernelDeviceChangesRemakeOrRemoveTheDevice) {
  device(et1, "et1");
  desired->intfDesiredIs(et1, true);
  auto m = manager();
  takeLog();
  device(et1, "et1b");  // renamed
  EXPECT_EQ(deviceOf(et1), "et1b");
  // An empty name counts as having no device, so the entry still being in the directory does not
  // keep the packet-access device alive.
  device(et1, "");  // no kernel device any more
  EXPECT_EQ(deviceOf(et1), "none");
  device(et1, "et1");
  devices->intfStatusAndDeviceNameDel(et1);  // interface gone
  EXPECT_EQ(deviceOf(et1), "none");
  // The rename gives a single "Ethernet1=et1b" with no "gone" before it, so the old device is
  // replaced in one step. Only the emptied name and the deleted entry remove it.
  EXPECT_EQ(takeLog(), (std::vector<std::string>{"Ethernet1=et1b", "Ethernet1 gone",
                                                 "Ethernet1=et1", "Ethernet1 gone"}));
}

TEST_F(PamManagerTest, SettingsRemakeEveryDeviceInPlace) {
  device(et1, "et1");
  device(et2, "et2");
  desired->intfDesiredIs(et1, true);
  desired->intfDesiredIs(et2, true);
  auto m = manager();
  made.clear();
  takeLog();
  // The order the agent sets them in.
  m->kindIs(46);
  m->sockRcvBufIs(20000);
  m->nonBlockingIs(true);
  EXPECT_EQ(m->kind(), 46);
  EXPECT_EQ(m->sockRcvBuf(), 20000u);
  EXPECT_TRUE(m->nonBlocking());
  // Three settings times two interfaces gives six builds. This is an assertion that stops the test
  // because the iterator arithmetic below needs at least two elements.
  ASSERT_EQ(made.size(), 6u);  // each setting remade both devices
  // Only the last two builds carry all three settings. They are sorted because the order in which
  // the manager visits the interfaces is not part of what is checked.
  std::vector<std::string> last(made.end() - 2, made.end());
  std::sort(last.begin(), last.end());
  EXPECT_EQ(last,
            (std::vector<std::string>{"Ethernet1 et1 46 20000 nb", "Ethernet2 et2 46 20000 nb"}));
  auto pam = Zel::ptr_cast<Mivo::EthDevPam>(collection->intfPam(et1));
  ASSERT_TRUE(pam);
  EXPECT_EQ(pam->kind(), 46);
  // Replaced, never removed: watchers of the collection keep their place.
  for (const std::string& entry : takeLog()) EXPECT_EQ(entry.find("gone"), std::string::npos);

  // Repeating current values must build nothing and announce nothing; otherwise each redundant
  // write would replace working devices.
  made.clear();
  m->kindIs(46);
  m->sockRcvBufIs(20000);
  m->nonBlockingIs(true);
  desired->intfDesiredIs(et1, true);            // already listed
  devices->intfStatusAndDeviceNameNotify(et1);  // announced, unchanged
  EXPECT_EQ(made, std::vector<std::string>{});
  EXPECT_EQ(takeLog(), std::vector<std::string>{});
}

TEST_F(PamManagerTest, FactoryThatGivesNoneLeavesTheInterfaceWithout) {
  device(et1, "et1");
  desired->intfDesiredIs(et1, true);
  auto m = manager();
  // Capture has to begin before the kind changes, since the message is traced during that call.
  Zel::TraceCapture capture({"Interface"});
  refuse = true;
  // The new kind forces a rebuild, and the factory now refuses. The device with the old kind is
  // dropped and not kept with outdated settings.
  m->kindIs(55);
  EXPECT_EQ(deviceOf(et1), "none");
  EXPECT_TRUE(capture.contains("no packet-access device for Ethernet1 on et1", 1));
  refuse = false;
  // Clearing refuse by itself triggers nothing. Setting a factory makes the manager try again for
  // interfaces that are still desired.
  m->deviceFactoryIs(factory());
  EXPECT_EQ(deviceOf(et1), "et1");
}

TEST_F(PamManagerTest, DefaultFactoryServesManagersMadeWithoutOne) {
  device(et1, "et1");
  desired->intfDesiredIs(et1, true);
  // No default factory is set at this point, so this manager has nothing to build with and leaves
  // the collection empty.
  auto none = EthDevPamManager::zelCreate(desired, collection, devices);
  EXPECT_EQ(deviceOf(et1), "none");
  EthDevPamManager::defaultDeviceFactoryIs(factory());
  auto withDefault = EthDevPamManager::zelCreate(desired, collection, devices);
  // The default is shared by the whole process, so it is cleared at once to keep it out of other
  // tests. The manager made before this keeps its device.
  EthDevPamManager::defaultDeviceFactoryIs(nullptr);
  EXPECT_EQ(deviceOf(et1), "et1");
  EXPECT_TRUE(withDefault->zelSameInputs(desired, collection, devices));
  EXPECT_FALSE(withDefault->zelSameInputs(desired, collection, nullptr));
}

TEST_F(PamManagerTest, SwitchedOffItIgnoresChangesAndCatchesUpWhenSwitchedOn) {
  device(et1, "et1");
  auto m = manager();
  // With notifications off the manager misses the listing below; switching them on again makes it
  // read the directories afresh, not wait for the next change.
  m->hasNotificationActiveIs(false);
  desired->intfDesiredIs(et1, true);
  EXPECT_EQ(deviceOf(et1), "none");
  m->hasNotificationActiveIs(true);
  EXPECT_EQ(deviceOf(et1), "et1");
  m = nullptr;  // released: the device stays, nothing follows any more
  desired->intfDesiredDel(et1);
  EXPECT_EQ(deviceOf(et1), "et1");
}

// Records a directory's per-interface notifications.
class DesiredRecorder : public Interface::PamDesiredIntfDir::NotifieeConst {
 public:
  void onIntfDesired(const IntfId& intf) override { seen.push_back(intf.stringValue()); }
  std::vector<std::string> seen;
};

// The four redundant or real edits around one interface boil down to two notifications, one for
// the first listing and one for the first removal. Deleting an unlisted interface, before or
// after, stays silent.
TEST(PamDesiredIntfDirTest, ListingTwiceAndRemovingTheUnlistedChangeNothing) {
  auto dir = Zel::make<Interface::PamDesiredIntfDir>("desiredEgressIntfDir");
  auto recorder = Zel::make<DesiredRecorder>();
  recorder->notifierIs(dir);
  const IntfId intf("Ethernet7");
  dir->intfDesiredDel(intf);
  dir->intfDesiredIs(intf, true);
  dir->intfDesiredIs(intf, true);
  EXPECT_TRUE(dir->intfDesired(intf));
  dir->intfDesiredDel(intf);
  dir->intfDesiredDel(intf);
  EXPECT_FALSE(dir->intfDesiredHas(intf));
  EXPECT_EQ(recorder->seen, (std::vector<std::string>{"Ethernet7", "Ethernet7"}));
}

class ReadableRecorder : public Mivo::Pam::NotifieeConst {
 public:
  void onReadableCount() override { ++count; }
  int count = 0;
};

TEST(EthDevPamTest, ReadablePassesOfTheReceiveDescriptorReachTheDevicesWatchers) {
  auto pam = Zel::make<FakePam>(IntfId("Ethernet1"), "et1", 46);
  auto watcher = Zel::make<ReadableRecorder>();
  watcher->notifierIs(pam);
  // The test keeps its own handle so that the descriptor can be driven after the device has been
  // released.
  Zel::Ptr<Zel::FileDescriptor> fd = pam->rxFd();
  ASSERT_TRUE(fd);
  // Each raised count on the descriptor is one pass: two passes must bring the device's own count
  // to 2 and call its watcher twice.
  fd->readableCountIs(fd->readableCount() + 1);
  fd->readableCountIs(fd->readableCount() + 1);
  EXPECT_EQ(pam->readableCount(), 2u);
  EXPECT_EQ(watcher->count, 2);
  EXPECT_EQ(pam->kind(), 46);
  EXPECT_FALSE(pam->rxPkt());
  watcher = nullptr;
  pam = nullptr;  // the descriptor outlives the device and no longer reaches it
  fd->readableCountIs(fd->readableCount() + 1);
  // A count of zero shows that the device detached itself on destruction; a leftover registration
  // would point at a dead object.
  EXPECT_EQ(fd->notifieeCount(), 0u);
}

// The check sits in the base constructor, so the exception comes out of the creation itself and no
// half-built device exists.
TEST(EthDevPamTest, NullReceiveDescriptorIsRefused) {
  struct NoFd : Mivo::EthDevPam {
    NoFd() : Mivo::EthDevPam(IntfId("Ethernet1"), "et1", 0, nullptr) {}
    Zel::Ptr<Mivo::Pkt> rxPkt() const override { return nullptr; }
  };
  EXPECT_THROW(Zel::make<NoFd>(), Zel::RangeException);
}

}  // namespace
