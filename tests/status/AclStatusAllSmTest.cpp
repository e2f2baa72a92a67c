// The combined-status machine driven as the system drives it: the inputs
// change through the model and the combined status and traces are checked.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "status/AclStatusAllSmWatchers.h"
#include "tests/status/StatusFixture.h"
#include "zel/TypeRegistry.h"

namespace {

using VantorTest::StatusFixture;

// Close enough to the limit for a small step to cross it: 20 more makes 2^64 + 10, which a 64-bit
// counter holds as 10.
constexpr uint64_t kWrapBase = std::numeric_limits<uint64_t>::max() - 9;  // 2^64 - 10

// ---- counters ------------------------------------------------------------------

TEST(Counters, IncreasesAreAddedAndBackwardsMovesIgnored) {
  StatusFixture f;
  Zel::Ptr<Acl::StatusDp> dp = f.publish("slot3");
  f.count(dp, "web", 10, 500, 4.0);
  f.start();
  // What the source counted before start-up is the baseline.
  ASSERT_TRUE(f.outRule("web", 10));
  EXPECT_EQ(f.outRule("web", 10)->packetCount(), 0u);
  EXPECT_EQ(f.outRule("web", 10)->lastChangeTime(), 4.0);

  Zel::TraceCapture t;
  struct Step {
    uint64_t input;
    uint64_t combined;
    bool backwards;
  };
  // Each row is measured from the row before it, because an ignored value still becomes the last
  // one read. 520 adds 20 to the baseline of 500, 10 adds nothing, and 25 adds 15, giving 35. The
  // next value is exactly 2^63 ahead and already counts as backwards; so does the drop from there
  // to 30. 31 then adds 1. Seen as unsigned differences, 2^63 or more means backwards.
  const Step steps[] = {{520, 20, false}, {10, 20, true},
                        {25, 35, false},  {25 + (uint64_t(1) << 63), 35, true},
                        {30, 35, true},   {31, 36, false}};
  for (const Step& s : steps) {
    // Cleared before each count, so a warning left by an earlier row cannot satisfy this row's
    // check.
    t.clear();
    f.count(dp, "web", 10, s.input, 5.0);
    EXPECT_EQ(f.outRule("web", 10)->packetCount(), s.combined) << s.input;
    EXPECT_EQ(t.contains("Counter has moved backwards, ignoring value", 3), s.backwards) << s.input;
  }
  t.clear();
  // The last value read is 31 and the combined count 36, so 41 must be traced as a difference of
  // 10 and a new total of 46.
  f.count(dp, "web", 10, 41);
  EXPECT_TRUE(t.contains("packetDiff=10", 9)) << t.dump();
  EXPECT_TRUE(t.contains("newPacketCount=46", 9));
}

// The output's count is set before the start and must survive it. The source's 100 is only a
// baseline, so the output first shows its own value unchanged; the move to 120 then adds 20 and
// carries the sum past the limit.
TEST(Counters, TheSumWrapsAtTwoToTheSixtyFour) {
  StatusFixture f;
  Zel::Ptr<Acl::StatusDp> dp = f.publish("slot3");
  f.count(dp, "web", 1, 100);
  f.count(f.out, "web", 1, kWrapBase);
  f.start();
  EXPECT_EQ(f.outRule("web", 1)->packetCount(), kWrapBase);
  f.count(dp, "web", 1, 120);
  EXPECT_EQ(f.outRule("web", 1)->packetCount(), 10u);
}

// Three ways of combining two inputs are checked together. Counts add up (7 + 5 = 12), the change
// time is the larger one (9.0 over 3.0, although 3.0 is reported last), and the update time is the
// smaller one (10.0 against 20.0, and still 10.0 once the other input moves to 30.0).
TEST(Counters, InputsAddUpTimesTakeTheLatestAndUpdateTimesTheEarliest) {
  StatusFixture f;
  Zel::Ptr<Acl::StatusDp> dp = f.publish("slot3");
  f.count(dp, "web", 1, 0, 1.0);
  f.count(f.cp, "web", 1, 0, 2.0);
  f.acl(dp, "web")->counterUpdateTimeIs(20.0);
  f.acl(f.cp, "web")->counterUpdateTimeIs(10.0);
  f.start();
  f.count(dp, "web", 1, 7, 9.0);
  f.count(f.cp, "web", 1, 5, 3.0);
  EXPECT_EQ(*f.outRule("web", 1), Acl::RuleStatus(12, 9.0));
  f.acl(dp, "web")->counterUpdateTimeIs(30.0);
  Zel::Ptr<Acl::AclStatus> out = f.out->status(Acl::ip())->acl("web");
  EXPECT_EQ(out->counterUpdateTime(), 10.0);

  // Incomplete when any input says so.
  f.acl(dp, "web")->countersIncompleteIs(true);
  // The flag is recomputed in both directions: it is raised by one input alone and drops again
  // when that input clears it, since the control plane's flag was not set.
  EXPECT_TRUE(out->countersIncomplete());
  f.acl(dp, "web")->countersIncompleteIs(false);
  EXPECT_FALSE(out->countersIncomplete());
}

// Guards the latest change time against going stale. A maximum that is only ever raised would keep
// 9.0 after the holder that reported it has moved back, dropped the rule or gone, so each row
// changes the holders in one way and then expects the maximum over those that remain.
TEST(Counters, TheLatestTimeFollowsTheHoldersAsTheyChangeLeaveAndJoin) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::function<void(StatusFixture&, const Zel::Ptr<Acl::StatusDp>&)> change;
    double expected;  // the combined time after b's next count at 4.0
  };
  // Before each change a stands at 9.0 and b at 1.0. With a unchanged, b's later 4.0 loses to 9.0;
  // with a at 2.0, 0.5 or gone, 4.0 wins; with c joining at 20.0, c wins. A NaN must not take
  // part, because comparisons with it are false and could otherwise leave it stuck as the maximum.
  const Case cases[] = {
      {"nothing else moves", [](StatusFixture&, const Zel::Ptr<Acl::StatusDp>&) {}, 9.0},
      {"the latest holder's time goes back",
       [](StatusFixture& f, const Zel::Ptr<Acl::StatusDp>& a) { f.count(a, "web", 1, 1, 2.0); },
       4.0},
      {"the latest holder's counter goes back with an earlier time",
       [](StatusFixture& f, const Zel::Ptr<Acl::StatusDp>& a) { f.count(a, "web", 1, 0, 2.0); },
       4.0},
      {"the latest holder's time becomes NaN",
       [nan](StatusFixture& f, const Zel::Ptr<Acl::StatusDp>& a) { f.count(a, "web", 1, 1, nan); },
       4.0},
      {"the latest holder drops the rule",
       [](StatusFixture&, const Zel::Ptr<Acl::StatusDp>& a) {
         a->status(Acl::ip())->acl("web")->ruleStatusDel(Acl::UniqueId(1));
       },
       4.0},
      {"the latest holder drops the ACL",
       [](StatusFixture&, const Zel::Ptr<Acl::StatusDp>& a) {
         a->status(Acl::ip())->aclDel("web");
       },
       4.0},
      {"the latest holder leaves",
       [](StatusFixture& f, const Zel::Ptr<Acl::StatusDp>&) { f.dir->entityPtrDel("a"); }, 4.0},
      {"the latest holder is replaced by a status with an earlier time",
       [](StatusFixture& f, const Zel::Ptr<Acl::StatusDp>&) {
         // The replacement is filled before it is filed in the directory, so it arrives with its
         // count and its earlier time already set, and the old 9.0 has to go with the status it
         // replaces.
         Zel::Ptr<Acl::StatusDp> next = StatusFixture::source("a");
         StatusFixture::count(next, "web", 1, 1, 0.5);
         f.dir->entityPtrIs(Zel::Name("a"), next);
       },
       4.0},
      {"a holder with a later time joins",
       [](StatusFixture& f, const Zel::Ptr<Acl::StatusDp>&) {
         Zel::Ptr<Acl::StatusDp> c = StatusFixture::source("c");
         StatusFixture::count(c, "web", 1, 0, 20.0);
         f.dir->entityPtrIs(Zel::Name("c"), c);
       },
       20.0},
      {"a holder without the rule joins",
       [](StatusFixture& f, const Zel::Ptr<Acl::StatusDp>& a) {
         // Two things at once: a falls back to a negative time, and c holds the ACL but has no
         // status for rule 1. Neither may win over b's 4.0.
         f.count(a, "web", 1, 1, -3.0);
         Zel::Ptr<Acl::StatusDp> c = StatusFixture::source("c");
         StatusFixture::acl(c, "web");
         f.dir->entityPtrIs(Zel::Name("c"), c);
       },
       4.0},
  };
  for (const Case& c : cases) {
    StatusFixture f;
    Zel::Ptr<Acl::StatusDp> a = f.publish("a");
    Zel::Ptr<Acl::StatusDp> b = f.publish("b");
    f.count(a, "web", 1, 0, 1.0);
    f.count(b, "web", 1, 0, 1.0);
    f.start();
    f.count(a, "web", 1, 1, 9.0);
    // Makes sure that a really is the latest holder before the change; otherwise the rows about
    // the latest holder would prove nothing.
    ASSERT_EQ(f.outRule("web", 1)->lastChangeTime(), 9.0) << c.what;
    c.change(f, a);
    // The result is read only after this count from b, so the table says nothing about what the
    // output shows between the change and b's next report.
    f.count(b, "web", 1, 2, 4.0);
    EXPECT_EQ(f.outRule("web", 1)->lastChangeTime(), c.expected) << c.what;
  }
}

// The sweep has to reduce all sources to one value per attribute. The update times 30, infinity,
// 10 and 20 give 10, the change times 1 to 4 give 4, and a single raised flag, on the third
// source, is enough to mark the result incomplete.
TEST(Counters, TheSweepCombinesTimesAndFlagsOverTheSourcesOnceEach) {
  StatusFixture f;
  const double inf = std::numeric_limits<double>::infinity();
  const double updateTimes[] = {30.0, inf, 10.0, 20.0};
  int n = 0;
  for (double u : updateTimes) {
    Zel::Ptr<Acl::StatusDp> dp = f.publish("slot" + std::to_string(n));
    f.count(dp, "web", 1, 0, 1.0 + n);
    f.acl(dp, "web")->counterUpdateTimeIs(u);
    f.acl(dp, "web")->countersIncompleteIs(n == 2);
    ++n;
  }
  // The control plane joins after the sources' update times are combined.
  f.acl(f.cp, "web")->counterUpdateTimeIs(5.0);
  Zel::TraceCapture t;
  f.start();
  Zel::Ptr<Acl::AclStatus> out = f.out->status(Acl::ip())->acl("web");
  ASSERT_TRUE(out);
  // Still 10.0 although the control plane already holds 5.0: its update time is not part of what
  // the sweep combines.
  EXPECT_EQ(out->counterUpdateTime(), 10.0);
  EXPECT_TRUE(out->countersIncomplete());
  EXPECT_EQ(f.outRule("web", 1)->lastChangeTime(), 4.0);
  // Each handler is still run, and traced, once per holder.
  EXPECT_EQ(t.count("::handleCounterUpdateTime( ip, web )", 9), 4u) << t.dump();
  // One more than the update-time handler: the four sources plus the control plane, whose flag is
  // handled during the sweep.
  EXPECT_EQ(t.count("handleCountersIncomplete(Acl::AclType, Zel::Name)( ip, web )", 8), 5u);
  // Later, the control plane counts too.
  f.acl(f.cp, "web")->counterUpdateTimeIs(6.0);
  // This change brings the control plane into the minimum, which is now taken over 30, infinity,
  // 10, 20 and 6.
  EXPECT_EQ(out->counterUpdateTime(), 6.0);
}

// Deleting a rule status must also forget the last value read for it. The combined count stays at
// 40, and the returning 7 is counted from zero, giving 47. Were 40 still remembered, 7 would look
// like a backwards move and be ignored.
TEST(Counters, ARuleThatLeavesSubtractsNothingAndCountsAgainWhenBack) {
  StatusFixture f;
  Zel::Ptr<Acl::StatusDp> dp = f.publish("slot3");
  f.count(dp, "web", 1, 0);
  f.start();
  f.count(dp, "web", 1, 40);
  f.acl(dp, "web")->ruleStatusDel(Acl::UniqueId(1));
  EXPECT_EQ(f.outRule("web", 1)->packetCount(), 40u);
  f.count(dp, "web", 1, 7);
  EXPECT_EQ(f.outRule("web", 1)->packetCount(), 47u);
}

// With no input holding the ACL, the configured request time stands in for the update time. The
// value expected is the changed 43.0, not the 42.0 present at the start.
TEST(Counters, UpdateTimeFallsBackToTheConfiguredRequestTime) {
  StatusFixture f;
  f.configure("cfgOnly", 42.0);
  f.start();
  // Configured only: no presence, but a request for counters creates it.
  f.config->config(Acl::ip())->acl("cfgOnly")->counterUpdateRequestTimeIs(43.0);
  ASSERT_TRUE(f.outHas("cfgOnly"));
  EXPECT_EQ(f.out->status(Acl::ip())->acl("cfgOnly")->counterUpdateTime(), 43.0);
  // An input reporting no time (infinity) leaves the request time in charge.
  f.acl(f.cp, "cfgOnly")->counterUpdateTimeIs(std::numeric_limits<double>::infinity());
  EXPECT_EQ(f.out->status(Acl::ip())->acl("cfgOnly")->counterUpdateTime(), 43.0);
}

// ---- presence and bindings ---------------------------------------------------------

TEST(Presence, AnAclStaysWhileAnInputOrTheConfigurationHasIt) {
  // An ACL leaves the output only when neither an input nor the configuration holds it. Of the two
  // ACLs added and then deleted in the same way, the configured one stays; it goes when its
  // configuration is deleted too, as by then no input has it.
  StatusFixture f;
  Zel::Ptr<Acl::StatusDp> dp = f.publish("slot3");
  f.configure("kept");
  f.start();
  Zel::TraceCapture t;
  f.acl(dp, "kept");
  f.acl(dp, "gone");
  EXPECT_TRUE(f.outHas("kept"));
  EXPECT_TRUE(f.outHas("gone"));
  EXPECT_TRUE(
      t.contains("ACL exists in status Value('Vantor::StatusKey', ** {'source': "
                 "'dataPlane', 'name': 'slot3'})",
                 9))
      << t.dump();
  f.count(dp, "kept", 1, 5);
  t.clear();
  dp->status(Acl::ip())->aclDel("kept");
  dp->status(Acl::ip())->aclDel("gone");
  EXPECT_TRUE(f.outHas("kept"));
  EXPECT_EQ(t.count("ACL removed from input status, but still exists in config", 9), 2u);
  EXPECT_FALSE(f.outHas("gone"));
  f.config->config(Acl::ip())->aclDel("kept");
  EXPECT_FALSE(f.outHas("kept"));
}

// Separates what a departing source takes along from what it leaves. An ACL held by it alone goes;
// a shared one stays with the packets already counted, 9, because the sum is not recomputed from
// the remaining inputs.
TEST(Presence, ASourceThatLeavesTakesItsOwnAclsButLeavesBindingsAndCounts) {
  StatusFixture f;
  Zel::Ptr<Acl::StatusDp> dp = f.publish("slot3");
  f.count(dp, "own", 1, 0);
  f.count(dp, "shared", 1, 0);
  f.acl(f.cp, "shared");
  dp->statusIs(Acl::ip())->intfIs(Acl::in())->intfIs(Mivo::IntfId("Ethernet1"), "own");
  f.start();
  EXPECT_TRUE(f.outHas("own"));
  f.count(dp, "shared", 1, 9);
  f.dir->entityPtrDel("slot3");
  EXPECT_FALSE(f.outHas("own"));
  EXPECT_EQ(f.outRule("shared", 1)->packetCount(), 9u);
  // The binding outlives both the source that reported it and the ACL it names, which was removed
  // from the output just above.
  EXPECT_EQ(f.out->status(Acl::ip())->intf(Acl::in())->intf(Mivo::IntfId("Ethernet1")), "own");
  // Only the control plane is left among the combined inputs.
  EXPECT_EQ(f.sm->combinedStatusSize(), 1u);
  // The inputs that remain still count.
  f.count(f.cp, "shared", 1, 4);
  // The control plane held the ACL without a rule until now, so its first value counts in full: 9
  // + 4 = 13.
  EXPECT_EQ(f.outRule("shared", 1)->packetCount(), 13u);
  // Its last input dropping it, unconfigured, the ACL leaves the output; back
  // (empty), it counts again from nothing.
  f.cp->status(Acl::ip())->aclDel("shared");
  EXPECT_FALSE(f.outHas("shared"));
  f.count(f.cp, "shared", 1, 100);
  f.count(f.cp, "shared", 1, 103);
  // The old total of 13 went with the ACL. The new 100 counts in full and 103 adds 3; a surviving
  // total would have given 116.
  EXPECT_EQ(f.outRule("shared", 1)->packetCount(), 103u);
}

// The output follows the last event, not a ranking of the sources. This holds for removals as
// well: when a withdraws its binding, the interface becomes unbound although b still reports B,
// with no falling back to the other source.
TEST(Bindings, TheLatestSourceToReportAnInterfaceDecides) {
  StatusFixture f;
  Zel::Ptr<Acl::StatusDp> a = f.publish("a");
  Zel::Ptr<Acl::StatusDp> b = f.publish("b");
  // The egress tables exist, empty, before the start, so that the bindings set further down reach
  // the machine as changes and not through the sweep.
  a->statusIs(Acl::ip())->intfIs(Acl::out());
  b->statusIs(Acl::ip())->intfIs(Acl::out());
  f.cp->statusIs(Acl::ip())->intfIs(Acl::out());
  f.start();
  const Mivo::IntfId eth("Ethernet2");
  // Gives a dash both when the output has no egress table and when the table lacks the interface,
  // so the checks need not tell the two apart.
  auto outBinding = [&] {
    Zel::Ptr<Acl::AclIntf> t = f.out->status(Acl::ip())->intf(Acl::out());
    return t && t->intfHas(eth) ? std::string(t->intf(eth)) : std::string("-");
  };
  Zel::TraceCapture t;
  a->status(Acl::ip())->intf(Acl::out())->intfIs(eth, "A");
  EXPECT_TRUE(t.contains("ip ACL A added to Ethernet2(out)", 8)) << t.dump();
  b->status(Acl::ip())->intf(Acl::out())->intfIs(eth, "B");
  EXPECT_EQ(outBinding(), "B");
  a->status(Acl::ip())->intf(Acl::out())->intfDel(eth);
  EXPECT_EQ(outBinding(), "-");
  // The control plane's bindings never reach the output.
  f.cp->status(Acl::ip())->intf(Acl::out())->intfIs(eth, "C");
  EXPECT_EQ(outBinding(), "-");
}

// ---- start-up sweep and sources ------------------------------------------------------

TEST(Sources, TheSweepTakesInReadySourcesAndTheControlPlane) {
  // Covers each kind of thing the sweep can meet: a ready source with an ACL and a binding, a
  // directory entry without an object, an ACL known only to the control plane, and an ACL already
  // in the output.
  StatusFixture f;
  Zel::Ptr<Acl::StatusDp> dp = f.publish("slot3");
  f.count(dp, "web", 1, 3);
  dp->statusIs(Acl::ip())->intfIs(Acl::in())->intfIs(Mivo::IntfId("Ethernet1"), "web");
  // A name can be in the directory with a null status. The sweep must trace it and go on, without
  // counting it as an input.
  f.dir->entityPtrIs("empty", nullptr);
  f.acl(f.cp, "cpOnly");
  // Put straight into the output before the start, to show that the sweep leaves an ACL there even
  // though none of the inputs set up here has it.
  f.acl(f.out, "already")->countersIncompleteIs(true);
  Zel::TraceCapture t;
  f.start();
  EXPECT_TRUE(t.contains("Adding existing ACL web to output ", 8));
  EXPECT_TRUE(t.contains("status/dp/empty is None", 0));
  EXPECT_TRUE(f.outHas("web"));
  EXPECT_TRUE(f.outHas("cpOnly"));
  EXPECT_TRUE(f.outHas("already"));
  EXPECT_EQ(f.out->status(Acl::ip())->intf(Acl::in())->intf(Mivo::IntfId("Ethernet1")), "web");
  // The ready source and the control plane; the null entry adds nothing.
  EXPECT_EQ(f.sm->combinedStatusSize(), 2u);
  EXPECT_TRUE(f.sm->combinedStatus(Vantor::controlPlaneKey()));
}

// A source that is not ready is held by a waiting object under statusDpSm and moves to statusDp
// once its flag is set. A name is expected in one of the two at each step here, first only
// waiting, then only registered.
TEST(Sources, ASourceNotYetInitializedWaitsAndIsTakenInOnceItIs) {
  StatusFixture f;
  Zel::Ptr<Acl::StatusDp> late = f.publish("late", false);
  Zel::TraceCapture t;
  f.start();
  EXPECT_TRUE(t.contains("status/dp/late not initialized, delaying", 0));
  ASSERT_TRUE(f.sm->statusDpSm("late"));
  EXPECT_FALSE(f.sm->statusDp("late"));
  f.count(late, "web", 1, 5);
  late->initializedIs(true);
  EXPECT_TRUE(t.contains("AclStatusDpSm::handleStatusDpInitialized( late )", 0));
  EXPECT_FALSE(f.sm->statusDpSm("late"));
  EXPECT_EQ(f.sm->statusDp("late"), late);
  // Taken in as it is: nothing of it reaches the output until it changes.
  EXPECT_FALSE(f.outHas("web"));
  f.count(late, "web", 1, 8);
  // The 5 present when the source was taken in became the baseline, so 8 adds 3.
  EXPECT_EQ(f.outRule("web", 1)->packetCount(), 3u);
  // Registered, its flag is no longer followed.
  late->initializedIs(false);
  EXPECT_EQ(f.sm->statusDp("late"), late);
}

// When the entry is replaced during the wait, the waiting object has to go with the old status. If
// it stayed, the old status becoming ready later could push out the one registered in its place.
TEST(Sources, AReadyStatusReplacingAWaitingOneEndsTheWait) {
  StatusFixture f;
  f.start();
  Zel::Ptr<Acl::StatusDp> old = f.publish("slot3", false);
  ASSERT_TRUE(f.sm->statusDpSm("slot3"));
  Zel::Ptr<Acl::StatusDp> ready = f.publish("slot3", true);
  EXPECT_FALSE(f.sm->statusDpSm("slot3"));
  EXPECT_EQ(f.sm->statusDp("slot3"), ready);
  // The replaced status becoming ready later changes nothing.
  old->initializedIs(true);
  EXPECT_EQ(f.sm->statusDp("slot3"), ready);
  EXPECT_EQ(f.sm->combinedStatus(Vantor::StatusKey(Vantor::DataSourceType::dataPlane, "slot3")),
            ready);
}

// Here the wait itself must move on. Afterwards the waiting object follows the second status only,
// so the first one's flag has no effect and the name stays unregistered until the second is ready.
TEST(Sources, AWaitingStatusReplacedByAnotherWaitingOneWaitsForTheNewOne) {
  StatusFixture f;
  f.start();
  Zel::Ptr<Acl::StatusDp> first = f.publish("slot3", false);
  Zel::TraceCapture t;
  Zel::Ptr<Acl::StatusDp> second = f.publish("slot3", false);
  // The change of status must happen without the trace that mentions reinstantiating.
  EXPECT_FALSE(t.contains("Reinstantiating")) << t.dump();
  ASSERT_TRUE(f.sm->statusDpSm("slot3"));
  EXPECT_EQ(f.sm->statusDpSm("slot3")->statusDp(), second);
  first->initializedIs(true);
  EXPECT_FALSE(f.sm->statusDp("slot3"));
  second->initializedIs(true);
  EXPECT_EQ(f.sm->statusDp("slot3"), second);
  // Asked directly for another status under the name, the collection refuses.
  Zel::Ptr<Acl::StatusDp> third = f.source("x", false);
  f.sm->statusDpSmIs(third, f.sm.ptr());
  // The call to source builds a new status, so this is a second, different object under the name
  // x. A name already waiting for one status is refused for another, and the caller gets an
  // exception instead of a silent swap.
  EXPECT_THROW(f.sm->statusDpSmIs(f.source("x", false), f.sm.ptr()), Zel::NameInUseException);
}

// Until its successor is ready, a registered status stays in charge, so the name has a usable
// source throughout. Registering the successor must then replace it in both statusDp and
// statusBase.
TEST(Sources, ARegisteredSourceKeepsItsStatusWhileANewOneWaits) {
  StatusFixture f;
  Zel::Ptr<Acl::StatusDp> current = f.publish("slot3");
  f.count(current, "web", 1, 0);
  f.start();
  Zel::Ptr<Acl::StatusDp> next = f.publish("slot3", false);
  EXPECT_EQ(f.sm->statusDp("slot3"), current);
  // Counted while still waiting, so nothing reads this value yet. It is not lost, though: see the
  // total at the end of the test.
  f.count(next, "web", 1, 4);
  next->initializedIs(true);
  EXPECT_EQ(f.sm->statusDp("slot3"), next);
  EXPECT_EQ(f.sm->statusBase(Vantor::StatusKey(Vantor::DataSourceType::dataPlane, "slot3")), next);
  // The ACL's watcher was re-pointed and kept its last-read counts (0).
  f.count(next, "web", 1, 6);
  // The full 6 is added, the difference from the 0 read from the earlier status. Taking the 4 as a
  // new baseline, as happens for a source registered for the first time, would have given 2.
  EXPECT_EQ(f.outRule("web", 1)->packetCount(), 6u);
}

// Dropping the machine must end its watching of registered sources, of waiting ones and of the
// directory. A watcher left behind would show up here as a count of 5 or as a missing ACL.
TEST(Sources, NothingReachesTheMachineOnceItIsDropped) {
  StatusFixture f;
  Zel::Ptr<Acl::StatusDp> dp = f.publish("slot3");
  f.count(dp, "web", 1, 0);
  // Never becomes ready, so the machine still has a waiting object when it is dropped.
  f.publish("late", false);
  f.start();
  f.sm = nullptr;
  f.count(dp, "web", 1, 5);
  dp->status(Acl::ip())->aclDel("web");
  f.dir->entityPtrDel("slot3");
  EXPECT_EQ(f.outRule("web", 1)->packetCount(), 0u);
}

// Records of the sweep carry the operation they belong to, and the
// capability records the line that writes each of them, so that records of
// one handler are told apart by their line.
TEST(Sources, SweepAndCapabilityRecordsNameTheirOperationAndLine) {
  StatusFixture f;
  Zel::Ptr<Acl::StatusDp> dp = f.publish("slot3");
  f.count(dp, "web", 1, 3);
  Zel::TraceCapture t;
  f.start();
  struct Case {
    const char* text;
    const char* function;
  };
  const Case cases[] = {
      {"Adding existing ACL web to output ", "handleInitialized"},
      {"void Vantor::AclStatusAllSm::handleDpIngressRaclSharingSupported()",
       "handleDpIngressRaclSharingSupported"},
      {"dpIngressRaclSharingSupported == false in slot3", "handleDpIngressRaclSharingSupported"},
  };
  std::set<int> lines;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Zel::TraceRecord* found = nullptr;
    // There is no break, so the last record with exactly this text is the one examined.
    for (const Zel::TraceRecord& r : t.records()) {
      if (r.text == c.text) found = &r;
    }
    ASSERT_NE(found, nullptr) << t.dump();
    EXPECT_EQ(found->function, c.function);
    // Two of the three cases name the same handler. Their lines go into a set, where equal lines
    // would collapse into one, so a size of 2 proves that the two records come from different
    // lines.
    if (found->function != "handleInitialized") lines.insert(found->line);
  }
  EXPECT_EQ(lines.size(), 2u);
}

// ---- by name -------------------------------------------------------------------------

// The machine's collections are walked by name, each member the object held
// or watched under its key; the input watchers' child mutators are invoked
// by name, refuse a null object with their own text, and file and drop a
// child under the key read from the object.
TEST(ByName, CollectionsAreWalkedAndChildMutatorsInvokedByName) {
  StatusFixture f;
  Zel::Ptr<Acl::StatusDp> dp = f.publish("slot3");
  f.count(dp, "web", 1, 3);
  dp->statusIs(Acl::ip())->intfIs(Acl::in())->intfIs(Mivo::IntfId("Ethernet1"), "web");
  f.start();
  const Zel::TypeRegistry& reg = Zel::typeRegistry();
  // Marks a member that has no object, so a plain key in the result also says that an object was
  // handed over with it. The keys are sorted to keep the expectations free of the order of the
  // walk.
  auto members = [&](const char* attr) {
    std::vector<std::string> keys;
    reg.attrMembers(*f.sm, Zel::Name(attr), [&](const Zel::AttrMember& m) {
      keys.push_back(std::string(m.key) + (m.object ? "" : " (none)"));
    });
    std::sort(keys.begin(), keys.end());
    return keys;
  };
  using Keys = std::vector<std::string>;
  const std::string dpKey =
      "Value('Vantor::StatusKey', ** {'source': 'dataPlane', 'name': 'slot3'})";
  const std::string cpKey =
      "Value('Vantor::StatusKey', ** {'source': 'controlPlane', 'name': 'cp'})";
  // Listed in sorted order to match the helper: the two keys first differ at controlPlane against
  // dataPlane.
  const Keys inputs = {cpKey, dpKey};
  EXPECT_EQ(members("statusDp"), Keys{"slot3"});
  EXPECT_EQ(members("statusDpEntry"), Keys{"slot3"});
  EXPECT_EQ(members("combinedStatus"), inputs);
  EXPECT_EQ(members("statusBase"), inputs);
  EXPECT_TRUE(members("statusDpSm").empty());

  using Entry = Vantor::AclStatusAllSm::ZelStatusDpEntry;
  using TypeDp = Vantor::AclStatusAllSm::ZelStatusDpEntry::ZelTypeStatusDp;
  using Base = Vantor::AclStatusAllSm::ZelStatusBase;
  using TypeStatus = Zel::PtrConst<Acl::AclTypeStatus>;
  using Binding = Zel::PtrConst<Acl::AclIntf>;
  Entry* entry = f.sm->zelStatusDpEntry("slot3");
  ASSERT_NE(entry, nullptr);
  TypeDp* typeDp = entry->zelTypeStatusDp(Acl::ip());
  ASSERT_NE(typeDp, nullptr);
  Base* base = f.sm->zelStatusBase(Vantor::StatusKey(Vantor::DataSourceType::dataPlane, "slot3"));
  ASSERT_NE(base, nullptr);
  const char* entryType = "Vantor::AclStatusAllSm::ZelStatusDpEntry";
  const char* typeDpType = "Vantor::AclStatusAllSm::ZelStatusDpEntry::ZelTypeStatusDp";
  const char* baseType = "Vantor::AclStatusAllSm::ZelStatusBase";
  // These two are kept to identify the children: a deletion must return this very object, and the
  // same object is then filed again.
  const TypeStatus ipStatus(dp->status(Acl::ip()));
  const Binding ingress(dp->status(Acl::ip())->intf(Acl::in()));
  // One row per mutator. The closures capture by reference and change the shared machine, so each
  // row must put back what it drops, and the rows depend on their order.
  struct Case {
    const char* mutator;
    std::function<void()> withNull;
    std::string refusal;
    std::function<bool()> dropAndRefile;  // Del returns the object, Is files it again
  };
  const std::vector<Case> cases = {
      {"typeStatusDpIs",
       [&] {
         reg.invoke<void, Entry*, const TypeStatus&>(entryType, "typeStatusDpIs", entry, nullptr);
       },
       "null _typeStatusDp parameter to mutator for "
       "Vantor::AclStatusAllSm::ZelStatusDpEntry::typeStatusDp not allowed\"",
       [&] {
         const TypeStatus dropped = reg.invoke<TypeStatus, Entry*, Acl::AclType>(
             entryType, "typeStatusDpDel", entry, Acl::ip());
         const bool gone = dropped == ipStatus && !entry->zelTypeStatusDp(Acl::ip());
         reg.invoke<void, Entry*, const TypeStatus&>(entryType, "typeStatusDpIs", entry, ipStatus);
         // Deleting the child makes the old pointer stale, so it has to be fetched again here. The
         // next row works through this variable, and it also expects to find the ingress table
         // under the refiled child, which means that filing the status must take in its tables
         // again.
         typeDp = entry->zelTypeStatusDp(Acl::ip());
         return gone && typeDp;
       }},
      {"aclIntfDpIs",
       [&] {
         reg.invoke<void, TypeDp*, const Binding&>(typeDpType, "aclIntfDpIs", typeDp, nullptr);
       },
       "null _aclIntfDp parameter to mutator for "
       "Vantor::AclStatusAllSm::ZelStatusDpEntry::ZelTypeStatusDp::aclIntfDp not allowed\"",
       [&] {
         const Binding dropped = reg.invoke<Binding, TypeDp*, Acl::AclDirection>(
             typeDpType, "aclIntfDpDel", typeDp, Acl::in());
         // Zero is expected because ingress is the one direction the source has a table for.
         const bool gone = dropped == ingress && typeDp->aclIntfDpSize() == 0;
         reg.invoke<void, TypeDp*, const Binding&>(typeDpType, "aclIntfDpIs", typeDp, ingress);
         return gone && typeDp->aclIntfDpSize() == 1;
       }},
      {"aclTypeStatusIs",
       [&] {
         reg.invoke<void, Base*, const TypeStatus&>(baseType, "aclTypeStatusIs", base, nullptr);
       },
       "null _aclTypeStatus parameter to mutator for "
       "Vantor::AclStatusAllSm::ZelStatusBase::aclTypeStatus not allowed\"",
       [&] {
         const TypeStatus dropped = reg.invoke<TypeStatus, Base*, Acl::AclType>(
             baseType, "aclTypeStatusDel", base, Acl::ip());
         const bool gone = dropped == ipStatus && base->aclTypeStatusSize() == 0;
         reg.invoke<void, Base*, const TypeStatus&>(baseType, "aclTypeStatusIs", base, ipStatus);
         return gone && base->aclTypeStatusSize() == 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mutator);
    try {
      c.withNull();
      ADD_FAILURE() << "no exception";
    } catch (const Zel::RangeException& e) {
      // The text is compared in full, including its closing quotation mark. An exception of
      // another type is not caught here and fails the test.
      EXPECT_EQ(std::string(e.what()), c.refusal);
    }
    // Run after the refusal on purpose: the deletion must still return the original object, which
    // shows that the refused null did not replace it.
    EXPECT_TRUE(c.dropAndRefile());
  }
}

}  // namespace
