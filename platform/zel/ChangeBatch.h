#pragma once
// Changes made as one.
//
// A writer that changes many entities at once (a reload of the whole state
// file) opens a ChangeBatch around its writes. Every change still notifies
// its watchers at once; a watcher whose work needs only the state the batch
// ends in (a whole rebuild that each of many changes asks for) queues that
// work with atChangeBatchEnd instead, keeps the handle, and asks no second
// time while the handle is pending. When the outermost batch ends, the
// queued calls run in the order they were queued; a call queued while they
// run runs in the same end, after them. A call whose handle was dropped, or
// cancelled, does not run. With no batch open, atChangeBatchEnd runs the
// call at once and returns null.
//
// An exception a call throws is traced (facility "Zel", level 0) and the
// other calls still run. Single-threaded, as the activity loop.

#include <functional>

#include "zel/Deferred.h"
#include "zel/Ptr.h"

namespace Zel {

class ChangeBatch {
 public:
  ChangeBatch();
  // The outermost batch runs the queued calls.
  ~ChangeBatch();
  ChangeBatch(const ChangeBatch&) = delete;
  ChangeBatch& operator=(const ChangeBatch&) = delete;
};

bool changeBatchOpen();
// See above; the handle is null when the call already ran.
Ptr<DeferredCall> atChangeBatchEnd(std::function<void()> fn);

}  // namespace Zel
