#pragma once
// Writing a whole buffer to a descriptor, however many writes it takes.

#include <string_view>

namespace Mivo {

// Writes all of `data` to `fd`, again after an interrupted write. Returns 0
// when all of it is written, else the error: the failed write's errno (still
// in errno), or ENOSPC for a write that took nothing (errno left as it was).
int writeAll(int fd, std::string_view data);

}  // namespace Mivo
