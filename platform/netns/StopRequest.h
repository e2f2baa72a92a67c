#pragma once
// Whether the process has been asked to stop, for waits that must end at
// once when it is.
//
// A stop is known two ways: a descriptor that becomes readable when a stop
// is asked (a signalfd of the stop signals that nobody reads here, so it
// stays readable until the owner's own signal loop takes the signal), and
// the owner's word (request()) once that loop has taken it. Either one
// holds from then on. Waits poll the descriptor beside what they wait for;
// nothing here reads from it.

#include "netns/UniqueFd.h"

namespace Mivo {

class StopRequest {
 public:
  // `descriptor` (owned; -1 for none) is readable once a stop is asked.
  explicit StopRequest(int descriptor = -1) : fd_(descriptor) {}

  // The descriptor to poll for POLLIN beside a wait; -1 when there is none.
  int descriptor() const { return fd_.get(); }
  // The owner has taken a stop.
  void request() { requested_ = true; }
  // Whether a stop has been asked: said, or readable on the descriptor now.
  bool requested() const;

 private:
  UniqueFd fd_;
  mutable bool requested_ = false;
};

}  // namespace Mivo
