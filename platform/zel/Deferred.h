#pragma once
// Calls deferred to the activity loop's next pass.
//
// deferCall queues a function; the activity manager runs every queued call at
// the start of its next pass, in queue order (a call queued while the queue
// runs waits for the pass after). The returned handle cancels the call when
// it is dropped before the call ran.

#include <functional>

#include "zel/Ptr.h"

namespace Zel {

class DeferredCall : public PtrInterface {
 public:
  explicit DeferredCall(std::function<void()> fn) : fn_(std::move(fn)) {}
  bool pending() const { return static_cast<bool>(fn_); }
  void cancel() { fn_ = nullptr; }
  void run();

 private:
  std::function<void()> fn_;
};

// Queues fn for the next pass. Keep the handle as long as the call should stay
// queued: a call whose handle is dropped does not run.
Ptr<DeferredCall> deferCall(std::function<void()> fn);
// Runs the calls queued before this pass; returns how many ran.
size_t runDeferredCalls();
bool deferredCallsPending();

}  // namespace Zel
