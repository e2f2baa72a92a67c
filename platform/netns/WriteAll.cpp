/*
 * Repeats write until the whole buffer is taken.
 */
#include "netns/WriteAll.h"

#include <unistd.h>

#include <cerrno>

namespace Mivo {

int writeAll(int fd, std::string_view data) {
  for (size_t done = 0; done < data.size();) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // Treating 0 as an error keeps the loop from spinning without progress.
    if (n == 0) return ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace Mivo
