#pragma once
// Field-by-field hashing of the ACL model's key values.

#include <cstddef>

namespace Acl {

// Folds one field's hash into the hash of the fields before it.
inline size_t hashMix(size_t seed, size_t field) {
  return seed ^ (field + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

}  // namespace Acl
