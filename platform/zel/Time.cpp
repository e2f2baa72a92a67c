#include "zel/Time.h"

#include <time.h>

#include "zel/Exception.h"

namespace Zel {

namespace {

TestTimeSource* manualSource = nullptr;

Seconds readClock(clockid_t id) {
  timespec ts{};
  // Both clocks exist on every supported kernel; a failure leaves ts zero.
  clock_gettime(id, &ts);
  return static_cast<Seconds>(ts.tv_sec) + static_cast<Seconds>(ts.tv_nsec) * 1e-9;
}

// The wall clock at the first reading, minus the monotonic clock then: adding
// the monotonic clock gives epoch seconds that never jump.
Seconds epochOffset() {
  static const Seconds offset = readClock(CLOCK_REALTIME) - readClock(CLOCK_MONOTONIC);
  return offset;
}

Seconds sourceTime() {
  if (manualSource) return manualSource->time();
  return epochOffset() + readClock(CLOCK_MONOTONIC);
}

}  // namespace

Seconds now() { return sourceTime(); }

namespace System {
Seconds currentTime() { return sourceTime(); }
}  // namespace System

bool timeIsManual() { return manualSource != nullptr; }

TestTimeSource::TestTimeSource(Seconds start) : time_(start), previous_(manualSource) {
  manualSource = this;
}

TestTimeSource::~TestTimeSource() {
  // Sources are scoped objects: the newest one dies first.
  ZEL_ASSERT(manualSource == this);
  manualSource = previous_;
}

}  // namespace Zel
