/*
 * Drives an activity loop pass by pass and checks which clock watchers and descriptor readers it
 * notifies, and in what order. In the fixture a TestTimeSource stands still at 1000 until a test
 * moves it, so a watcher becomes due exactly when the test says so. Timers write their tags to a
 * shared log, which pass() clears, fills by one pass without waiting, and returns for comparison;
 * readers count their notifications on real pipes. Hooks let a test change the schedule from
 * inside a notification. The last two tests leave the fixture and use real time and the
 * process-wide loop.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "zel/ActivityFacility.h"
#include "zel/ActivityManager.h"
#include "zel/FileDescriptor.h"
#include "zel/Trace.h"

namespace {

using Zel::Clock;
using Zel::FileDescriptor;
using Zel::Ptr;

// A clock watcher that logs its tag and runs an optional hook on onTime().
class Timer : public Clock::NotifieeConst {
 public:
  // The log is borrowed, not owned, and must outlive the last firing.
  Timer(std::vector<std::string>* log, std::string tag) : log_(log), tag_(std::move(tag)) {}
  void onTime() override {
    log_->push_back(tag_);
    // Runs after the tag is logged, so the log shows the firing whatever the hook does, including
    // re-arming this watcher.
    if (hook) hook();
  }
  std::function<void()> hook;

 private:
  std::vector<std::string>* log_;
  std::string tag_;
};

// Counts notifications without reading the data; unless a hook drains the pipe, the descriptor
// stays readable.
class Reader : public FileDescriptor::Notifiee {
 public:
  void onReadableCount() override {
    ++count;
    if (hook) hook();
  }
  int count = 0;
  std::function<void()> hook;
};

// Owns both ends of a pipe and closes them on destruction.
struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() { closeBoth(); }
  void closeBoth() {
    // By reference, so that -1 is stored back: a second closeBoth() must not close a number the
    // system has since given to someone else.
    for (int& fd : fds) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
  }
  int readEnd() const { return fds[0]; }
  void put() { ASSERT_EQ(write(fds[1], "x", 1), 1); }
  // Needs a byte put before, since read() on an empty pipe blocks.
  void take() {
    char c;
    ASSERT_EQ(read(fds[0], &c, 1), 1);
  }
};

struct ActivityTest : ::testing::Test {
  // Declared before the manager, so manual time is in force before the manager is built and until
  // after it is destroyed.
  Zel::TestTimeSource time{1000.0};
  Zel::ActivityManager manager;
  std::vector<std::string> log;

  // A watcher armed for t on the manager's clock.
  Ptr<Timer> timer(const std::string& tag, Zel::Seconds t) {
    auto w = Zel::make<Timer>(&log, tag);
    // Armed before it is registered; a new watcher has time 0 and would otherwise be due at once.
    w->timeMinIs(t);
    w->notifierIs(manager.clock());
    return w;
  }
  // Sets up a descriptor with read notifications on and the reader attached to it.
  Ptr<FileDescriptor> watched(int descriptor, const Ptr<Reader>& reader) {
    auto fd = Zel::make<FileDescriptor>(Zel::Name("fd"), &manager);
    fd->descriptorIs(descriptor);
    fd->notifyOnReadableIs(true);
    reader->notifierIs(fd);
    return fd;
  }
  std::vector<std::string> pass() {
    // Drops the tags of earlier passes, so the result covers this pass alone.
    log.clear();
    manager.runOnce(0.0);
    return log;
  }
};

TEST_F(ActivityTest, ClocksFireOnceInTimeThenArmingOrder) {
  auto late = timer("late", 1005);
  auto first = timer("first", 1001);
  auto tieA = timer("tieA", 1003);
  auto tieB = timer("tieB", 1003);
  // It is 1000 and the earliest watcher waits for 1001.
  EXPECT_EQ(pass(), std::vector<std::string>{});
  time.timeIs(1004);
  EXPECT_EQ(pass(), (std::vector<std::string>{"first", "tieA", "tieB"}));
  EXPECT_EQ(pass(), std::vector<std::string>{});
  // Firing disarms a watcher but leaves its time readable.
  EXPECT_FALSE(first->timeArmed());
  EXPECT_EQ(first->timeMin(), 1001);
  // Fired watchers no longer count; "late", armed for 1005, remains.
  EXPECT_EQ(manager.clockWatcherCount(), 1u);
  time.timeIs(1005);
  EXPECT_EQ(pass(), std::vector<std::string>{"late"});
  // Arming again, even for the time already reached, fires once more.
  first->timeMinIs(1001);
  EXPECT_EQ(pass(), std::vector<std::string>{"first"});
  // NaN has no place in a time order. It is refused, and the watcher, disarmed by its last firing,
  // stays disarmed.
  EXPECT_THROW(first->timeMinIs(std::nan("")), Zel::RangeException);
  EXPECT_FALSE(first->timeArmed());
}

TEST_F(ActivityTest, NewWatcherFiresOnFirstPassAndThenOnlyWhenRearmed) {
  auto w = Zel::make<Timer>(&log, "poll");
  // Without this re-arming the watcher would fire once and then stay silent.
  w->hook = [&] { w->timeMinIs(Zel::now() + 10); };
  EXPECT_EQ(w->timeMin(), 0.0);
  EXPECT_EQ(pass(), std::vector<std::string>{});  // not registered: nothing to fire it
  w->notifierIs(manager.clock());
  EXPECT_EQ(pass(), std::vector<std::string>{"poll"});
  // Armed at 1000 for 1010: 1009.5 is too early, and another 0.5 reaches the time exactly, which
  // is enough to fire.
  time.advance(9.5);
  EXPECT_EQ(pass(), std::vector<std::string>{});
  time.advance(0.5);
  EXPECT_EQ(pass(), std::vector<std::string>{"poll"});
  EXPECT_EQ(w->timeMin(), 1020);
}

TEST_F(ActivityTest, RearmingForAReachedTimeInsideOnTimeWaitsForTheNextPass) {
  auto again = timer("again", 1000);
  // If the new arming counted for the running pass, that pass would fire this watcher without end.
  again->hook = [&] { again->timeMinIs(Zel::now()); };
  // Re-arming a watcher that is due in this pass moves it to its new time.
  auto moved = timer("moved", 1000);
  auto mover = timer("mover", 999);
  // "mover" has the earlier time, 999, so it runs while "moved" is due but has not yet fired.
  mover->hook = [&] { moved->timeMinIs(1001); };
  EXPECT_EQ(pass(), (std::vector<std::string>{"mover", "again"}));
  EXPECT_EQ(pass(), std::vector<std::string>{"again"});
  time.advance(1);
  // At 1001 both are due; "again" was last armed for 1000 and so comes first.
  EXPECT_EQ(pass(), (std::vector<std::string>{"again", "moved"}));
}

// Takes four watchers off the schedule in four ways: notification off, zelDoZombieReactors(), no
// notifier, and last reference dropped.
TEST_F(ActivityTest, SilencedWatchersKeepTheirArmingAndGoneOnesLeaveTheSchedule) {
  auto quiet = timer("quiet", 1001);
  auto doomed = timer("doomed", 1001);
  auto loose = timer("loose", 1001);
  auto gone = timer("gone", 1001);
  quiet->hasNotificationActiveIs(false);
  doomed->zelDoZombieReactors(true);
  loose->notifierIs(nullptr);
  gone = nullptr;
  EXPECT_EQ(manager.clockWatcherCount(), 0u);
  time.advance(5);
  EXPECT_EQ(pass(), std::vector<std::string>{});
  quiet->hasNotificationActiveIs(true);
  loose->notifierIs(manager.clock());
  // Both missed 1001 while detached; their kept arming makes them due on the first pass after they
  // return.
  EXPECT_EQ(pass(), (std::vector<std::string>{"quiet", "loose"}));
  // A watcher silenced by an earlier one in the same pass does not fire.
  auto a = timer("a", 1005);
  auto b = timer("b", 1005);
  a->hook = [&] { b->hasNotificationActiveIs(false); };
  EXPECT_EQ(pass(), std::vector<std::string>{"a"});
}

// Collects the attribute ids with which its own exceptions are reported back to it.
class Thrower : public Clock::NotifieeConst {
 public:
  void onTime() override { throw std::runtime_error("boom"); }
  void onNotificationException(Zel::AttrId id) override { caught.push_back(id); }
  std::vector<Zel::AttrId> caught;
};

TEST_F(ActivityTest, AThrowingWatcherIsReportedAndTheOthersStillFire) {
  auto thrower = Zel::make<Thrower>();
  // Not armed explicitly, so its time is 0 and it fires before "after", which is what makes the
  // test meaningful.
  thrower->notifierIs(manager.clock());
  auto after = timer("after", 1000);
  EXPECT_NO_THROW(pass());
  EXPECT_EQ(thrower->caught, std::vector<Zel::AttrId>{Clock::timeAttrId});
  // Reads the log member, as the value returned by pass() is discarded inside EXPECT_NO_THROW.
  EXPECT_EQ(log, std::vector<std::string>{"after"});
}

TEST_F(ActivityTest, ThousandsOfWatchersFireInTimeOrder) {
  // The fixed seed gives the same sequence on each run.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> when(1, 2000);
  std::vector<Ptr<Timer>> timers;
  std::vector<double> fired;
  for (int i = 0; i < 5000; ++i) {
    // Times run from 1000.01 to 1020.00 in steps of 0.01; 5000 watchers share 2000 values, so
    // there are many ties.
    auto w = timer(std::to_string(i), 1000 + when(rng) / 100.0);
    // The hook holds a plain pointer: a Ptr stored in the timer's own hook would keep the timer
    // alive for good.
    Timer* raw = w.ptr();
    w->hook = [&fired, raw] { fired.push_back(raw->timeMin()); };
    timers.push_back(w);
  }
  // 25 steps end at 1025, past the last possible time, and each pass has many watchers to sort
  // out.
  for (int step = 0; step < 25; ++step) {
    time.advance(1);
    manager.runOnce(0);
  }
  EXPECT_EQ(fired.size(), 5000u);
  EXPECT_TRUE(std::is_sorted(fired.begin(), fired.end()));
  EXPECT_EQ(manager.clockWatcherCount(), 0u);
}

TEST_F(ActivityTest, ReadableDescriptorNotifiesOnEveryPassUntilDrained) {
  Pipe p;
  auto reader = Zel::make<Reader>();
  auto fd = watched(p.readEnd(), reader);
  EXPECT_TRUE(fd->isWatched());
  manager.runOnce(0);
  EXPECT_EQ(reader->count, 0);
  p.put();
  manager.runOnce(0);
  manager.runOnce(0);
  EXPECT_EQ(reader->count, 2);  // level-triggered: the byte is still there
  EXPECT_EQ(fd->readableCount(), 2u);
  p.take();
  manager.runOnce(0);
  EXPECT_EQ(reader->count, 2);
}

TEST_F(ActivityTest, ReadNotificationsOffOrNoDescriptorStopDelivery) {
  Pipe p;
  Pipe other;
  auto reader = Zel::make<Reader>();
  auto fd = watched(p.readEnd(), reader);
  p.put();
  other.put();
  // The byte is already waiting, so the switch is what holds delivery back; turning it on again
  // delivers without new data.
  fd->notifyOnReadableIs(false);
  manager.runOnce(0);
  EXPECT_EQ(reader->count, 0);
  fd->notifyOnReadableIs(true);
  manager.runOnce(0);
  EXPECT_EQ(reader->count, 1);
  fd->descriptorIs(-1);
  EXPECT_FALSE(fd->isWatched());
  EXPECT_EQ(manager.descriptorCount(), 0u);
  manager.runOnce(0);
  EXPECT_EQ(reader->count, 1);
  // The replaced descriptor stays open; the new one is watched instead.
  EXPECT_NE(fcntl(p.readEnd(), F_GETFD), -1);
  fd->descriptorIs(other.readEnd());
  manager.runOnce(0);
  EXPECT_EQ(reader->count, 2);
}

// Two FileDescriptor objects hold the same number here, the first of them for a pipe that is
// already closed.
TEST_F(ActivityTest, ANumberClosedAndReusedKeepsItsNewHolderWatched) {
  auto first = Zel::make<Reader>();
  auto second = Zel::make<Reader>();
  Pipe* p = new Pipe;
  const int number = p->readEnd();
  auto fdFirst = watched(number, first);
  delete p;  // closed while still handed to fdFirst
  Pipe q;
  // pipe() takes the lowest free numbers, so the read end gets the number just released; the rest
  // of the test depends on it.
  ASSERT_EQ(q.readEnd(), number);
  auto fdSecond = watched(q.readEnd(), second);
  EXPECT_TRUE(fdSecond->isWatched());
  // Letting go of the old holder must not remove the watch that now belongs to the second one.
  fdFirst->descriptorIs(-1);
  q.put();
  manager.runOnce(0);
  EXPECT_EQ(second->count, 1);
  EXPECT_EQ(first->count, 0);
}

TEST_F(ActivityTest, AHandlerSwitchingAnotherOffInTheSamePassPreventsItsDelivery) {
  Pipe p1;
  Pipe p2;
  auto r1 = Zel::make<Reader>();
  auto r2 = Zel::make<Reader>();
  auto fd1 = watched(p1.readEnd(), r1);
  auto fd2 = watched(p2.readEnd(), r2);
  // Both are readable in the same pass and each switches the other off, so the sum must be 1
  // whichever is served first.
  r1->hook = [&] { fd2->notifyOnReadableIs(false); };
  r2->hook = [&] { fd1->notifyOnReadableIs(false); };
  p1.put();
  p2.put();
  manager.runOnce(0);
  EXPECT_EQ(r1->count + r2->count, 1);
}

TEST_F(ActivityTest, NonBlockingModeReachesEveryDescriptorHandedOver) {
  Pipe p;
  Pipe other;
  auto fd = Zel::make<FileDescriptor>(Zel::Name("fd"), &manager);
  fd->descriptorIs(p.readEnd());
  fd->nonBlockingIs(true);
  EXPECT_TRUE(fcntl(p.readEnd(), F_GETFL) & O_NONBLOCK);
  // The mode is a setting of the object, applied again to a descriptor that arrives later.
  fd->descriptorIs(other.readEnd());
  EXPECT_TRUE(fcntl(other.readEnd(), F_GETFL) & O_NONBLOCK);
}

TEST_F(ActivityTest, UnwatchableDescriptorIsTracedAndLeftOut) {
  Zel::TraceCapture capture({"Zel"});
  auto fd = Zel::make<FileDescriptor>(Zel::Name("bogus"), &manager);
  // Switched on first, so that handing over the number is what triggers the attempt to watch it.
  // The number is assumed not to be open in the test process.
  fd->notifyOnReadableIs(true);
  fd->descriptorIs(987654);
  EXPECT_FALSE(fd->isWatched());
  EXPECT_TRUE(capture.contains("cannot watch descriptor 987654 of bogus", 0)) << capture.dump();
}

// One chain ends the loop: the timer writes a byte, the reader takes it and calls stop(), and
// run() returns.
TEST_F(ActivityTest, RunPassesUntilAnActivityStops) {
  Pipe p;
  auto reader = Zel::make<Reader>();
  auto fd = watched(p.readEnd(), reader);
  auto tick = timer("tick", 1000);
  tick->hook = [&] { p.put(); };
  reader->hook = [&] {
    // Drains the pipe, so a further notification for the same byte cannot raise the count.
    p.take();
    manager.stop();
  };
  manager.run();
  EXPECT_FALSE(manager.running());
  EXPECT_EQ(log, std::vector<std::string>{"tick"});
  EXPECT_EQ(reader->count, 1);
}

TEST_F(ActivityTest, WatchersAndDescriptorsMayOutliveTheirManager) {
  Pipe p;
  auto reader = Zel::make<Reader>();
  auto manager2 = std::make_unique<Zel::ActivityManager>();
  auto fd = Zel::make<FileDescriptor>(Zel::Name("fd"), manager2.get());
  fd->descriptorIs(p.readEnd());
  fd->notifyOnReadableIs(true);
  auto w = Zel::make<Timer>(&log, "t");
  w->notifierIs(manager2->clock());
  // Keeps the clock alive past its manager, so that its cleared manager() can be checked.
  Ptr<Clock> clock = manager2->clock();
  manager2.reset();
  EXPECT_FALSE(fd->isWatched());
  EXPECT_EQ(clock->manager(), nullptr);
  // Arming a watcher and changing a descriptor must still work with the manager gone.
  w->timeMinIs(5);
  fd->descriptorIs(-1);
}

// No TestTimeSource here: the waiting itself is measured.
TEST(ActivityRealTimeTest, APassWaitsForTheNextClockButNoLonger) {
  Zel::ActivityManager manager;
  std::vector<std::string> log;
  auto w = Zel::make<Timer>(&log, "soon");
  w->timeMinIs(Zel::now() + 0.05);
  w->notifierIs(manager.clock());
  const Zel::Seconds start = Zel::now();
  manager.runOnce(5.0);  // sleeps until the watcher is due
  const Zel::Seconds took = Zel::now() - start;
  EXPECT_GE(took, 0.05);
  // Far above the 0.05 expected, for slow machines, yet well below the 5.0 that a missed wake-up
  // would take.
  EXPECT_LT(took, 2.0);
  // The pass that slept returns without firing; the watcher fires on the next one.
  EXPECT_EQ(log, std::vector<std::string>{});
  manager.runOnce(0.0);  // fires it
  EXPECT_EQ(log, std::vector<std::string>{"soon"});
  manager.runOnce(0.02);  // nothing armed: waits the given time, no longer
  const Zel::Seconds total = Zel::now() - start;
  EXPECT_GE(total, took + 0.02);
  EXPECT_LT(total, 3.0);
}

TEST(ActivityRealTimeTest, TheProcessLoopSharesOneClockAndTimeBase) {
  EXPECT_EQ(Zel::ActivityFacility::clock(), Zel::activityManager()->clock());
  EXPECT_STREQ(Zel::ActivityFacility::clock()->fwkType(), "Zel::Clock");
  // Without a manager argument the descriptor joins the process-wide one.
  auto fd = Zel::make<FileDescriptor>(Zel::Name("netlink"));
  EXPECT_EQ(fd->manager(), Zel::activityManager());
  EXPECT_EQ(fd->descriptor(), -1);
  EXPECT_NEAR(Zel::System::currentTime(), Zel::now(), 1.0);
  {
    // Time sources nest: the inner one hides the outer, its end brings 50 back, and after both
    // real time applies again.
    Zel::TestTimeSource outer(50);
    {
      Zel::TestTimeSource inner(70);
      EXPECT_EQ(Zel::System::currentTime(), 70);
    }
    EXPECT_EQ(Zel::now(), 50);
  }
  EXPECT_FALSE(Zel::timeIsManual());
}

}  // namespace
