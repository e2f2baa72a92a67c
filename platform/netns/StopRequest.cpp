/*
 * Polls the stop descriptor without waiting and remembers a stop once it is seen.
 */
#include "netns/StopRequest.h"

#include <poll.h>

namespace Mivo {

bool StopRequest::requested() const {
  if (requested_ || !fd_.valid()) return requested_;
  pollfd fd{fd_.get(), POLLIN, 0};
  requested_ = ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0;
  return requested_;
}

}  // namespace Mivo
