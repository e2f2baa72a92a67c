#pragma once
// Time for the activity loop: seconds in a double.
//
// now() and System::currentTime() read one time source and share one base:
// seconds since the epoch as the wall clock read when the process started,
// advanced by the monotonic clock from then on. A step of the wall clock
// (a time daemon setting the clock) therefore neither stalls nor rushes the
// clocks of the activity loop, whichever of the two calls armed them.
//
// Tests take the time by hand: while a TestTimeSource is alive both calls
// return its value, and the activity loop never sleeps on a clock.

namespace Zel {

using Seconds = double;

// The current time of the activity loop's time base.
Seconds now();

namespace System {
// The current time; the same base as now(), so clocks may be armed from it.
Seconds currentTime();
}  // namespace System

// True while a TestTimeSource is alive.
bool timeIsManual();

// Hand-driven time. Sources nest: the newest one alive is the one in force,
// and destroying it restores the one before.
class TestTimeSource {
 public:
  explicit TestTimeSource(Seconds start = 1000.0);
  TestTimeSource(const TestTimeSource&) = delete;
  TestTimeSource& operator=(const TestTimeSource&) = delete;
  ~TestTimeSource();

  Seconds time() const { return time_; }
  void timeIs(Seconds t) { time_ = t; }
  void advance(Seconds delta) { time_ += delta; }

 private:
  Seconds time_;
  TestTimeSource* previous_;
};

}  // namespace Zel
