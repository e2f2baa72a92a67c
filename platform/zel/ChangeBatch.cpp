/*
 * Counts nested batches in one process-wide state; the destructor that finds depth 1 drains the
 * queue, while inner ones only count down.
 */
#include "zel/ChangeBatch.h"

#include <exception>
#include <vector>

#include "zel/Trace.h"

namespace Zel {

namespace {

struct Batches {
  int depth = 0;
  std::vector<Ptr<DeferredCall>> calls;
};

Batches& batches() {
  static Batches* b = new Batches();
  return *b;
}

// Runs inside a destructor, where an escaping exception would end the process, so both handlers
// swallow it after tracing.
void runOne(DeferredCall& call) {
  try {
    call.run();
  } catch (const std::exception& e) {
    ZEL_TRACE("Zel", 0, "Zel",
              "a call at the end of a change batch raised an exception: " << e.what());
  } catch (...) {
    ZEL_TRACE("Zel", 0, "Zel", "a call at the end of a change batch raised an exception");
  }
}

}  // namespace

ChangeBatch::ChangeBatch() { ++batches().depth; }

ChangeBatch::~ChangeBatch() {
  Batches& b = batches();
  if (b.depth > 1) {
    --b.depth;
    return;
  }
  // Still open while the calls run: what they ask for joins this end.
  while (!b.calls.empty()) {
    std::vector<Ptr<DeferredCall>> due;
    // Taking the whole queue first keeps the loop below valid when a call queues another, which
    // lands in b.calls for the next round.
    due.swap(b.calls);
    for (Ptr<DeferredCall>& call : due) {
      // Only the queue holds it: its owner dropped the handle.
      if (call->references() == 1 || !call->pending()) continue;
      runOne(*call);
    }
  }
  b.depth = 0;
}

bool changeBatchOpen() { return batches().depth > 0; }

Ptr<DeferredCall> atChangeBatchEnd(std::function<void()> fn) {
  Ptr<DeferredCall> call(new DeferredCall(std::move(fn)));
  if (!changeBatchOpen()) {
    // No handler here: an exception from fn reaches the caller.
    call->run();
    return nullptr;
  }
  batches().calls.push_back(call);
  return call;
}

}  // namespace Zel
