#include "zel/Deferred.h"

#include <vector>

namespace Zel {

namespace {

// Queued calls are held weakly: the queue holds plain pointers plus a check
// that the handle is still alive through a counted reference taken at run.
struct Queue {
  std::vector<Ptr<DeferredCall>> calls;
};

Queue& queue() {
  static Queue* q = new Queue();
  return *q;
}

}  // namespace

void DeferredCall::run() {
  auto fn = std::move(fn_);
  fn_ = nullptr;
  if (fn) fn();
}

Ptr<DeferredCall> deferCall(std::function<void()> fn) {
  Ptr<DeferredCall> call(new DeferredCall(std::move(fn)));
  queue().calls.push_back(call);
  return call;
}

size_t runDeferredCalls() {
  std::vector<Ptr<DeferredCall>> due;
  due.swap(queue().calls);
  size_t ran = 0;
  for (auto& call : due) {
    // Only the queue holds it: its owner dropped the handle, so it is cancelled.
    if (call->references() == 1 || !call->pending()) continue;
    call->run();
    ++ran;
  }
  return ran;
}

bool deferredCallsPending() { return !queue().calls.empty(); }

}  // namespace Zel
