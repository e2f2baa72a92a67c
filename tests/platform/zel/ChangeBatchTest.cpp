/*
 * Tests calls that are put off until the outermost open ChangeBatch ends. atChangeBatchEnd()
 * queues a call and returns a handle, and the call runs only if that handle is still held and not
 * cancelled when the batch is destroyed. The inner blocks set that moment, and the handles are
 * declared outside them so that they survive it.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "zel/ChangeBatch.h"
#include "zel/Trace.h"

namespace {

TEST(ChangeBatch, WithoutABatchACallRunsAtOnce) {
  int ran = 0;
  EXPECT_FALSE(Zel::changeBatchOpen());
  // With no batch open the call has already run, so the handle is null.
  EXPECT_FALSE(Zel::atChangeBatchEnd([&] { ++ran; }));
  EXPECT_EQ(ran, 1);
}

// A call whose handle was dropped, or cancelled, before the end does not run.
TEST(ChangeBatch, DroppedAndCancelledCallsDoNotRun) {
  std::vector<std::string> ran;
  Zel::Ptr<Zel::DeferredCall> cancelled, kept;
  {
    Zel::ChangeBatch batch;
    // The returned handle is discarded and dies with this statement, long before the batch ends.
    Zel::atChangeBatchEnd([&] { ran.push_back("dropped"); });
    cancelled = Zel::atChangeBatchEnd([&] { ran.push_back("cancelled"); });
    cancelled->cancel();
    kept = Zel::atChangeBatchEnd([&] { ran.push_back("kept"); });
  }
  EXPECT_EQ(ran, std::vector<std::string>{"kept"});
}

// The outermost batch runs the calls, in queue order, and those queued
// while they run after them.
TEST(ChangeBatch, CallsWhoseHandlesAreHeldRunAtTheEnd) {
  std::vector<std::string> ran;
  Zel::Ptr<Zel::DeferredCall> a, b, late;
  {
    Zel::ChangeBatch outer;
    {
      Zel::ChangeBatch inner;
      a = Zel::atChangeBatchEnd([&] {
        ran.push_back("a");
        // Queued while the outer batch is already running its calls; it must still run, behind
        // "b".
        late = Zel::atChangeBatchEnd([&] { ran.push_back("late"); });
      });
      b = Zel::atChangeBatchEnd([&] { ran.push_back("b"); });
    }
    // The end of the inner batch alone runs nothing.
    EXPECT_TRUE(ran.empty());
  }
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "late"}));
  EXPECT_FALSE(a->pending());
  EXPECT_FALSE(Zel::changeBatchOpen());
}

TEST(ChangeBatch, AThrowingCallIsTracedAndTheOthersStillRun) {
  Zel::TraceCapture capture({"Zel"});
  std::vector<std::string> ran;
  Zel::Ptr<Zel::DeferredCall> a, b;
  {
    Zel::ChangeBatch batch;
    a = Zel::atChangeBatchEnd([] { throw std::runtime_error("no memory"); });
    b = Zel::atChangeBatchEnd([&] { ran.push_back("b"); });
  }
  // The exception of the first call neither leaves the end of the batch nor keeps the second from
  // running.
  EXPECT_EQ(ran, std::vector<std::string>{"b"});
  EXPECT_TRUE(
      capture.contains("a call at the end of a change batch raised an exception: no memory", 0));
}

}  // namespace
