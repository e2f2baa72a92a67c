/*
 * Hashes and prints the (ACL type, VRF name) key of a plug-in filter table.
 */
#include "acl/FilterTableAclKey.h"

#include <ostream>

#include "acl/HashMix.h"

namespace Acl {

// Covers the same two fields that equality compares, so equal keys hash alike; the type's number
// seeds the mix.
size_t FilterTableAclKey::hash() const {
  return hashMix(static_cast<size_t>(aclType_), vrfName_.hash());
}

Zel::String8 FilterTableAclKey::stringValue() const {
  return "aclType=" + Acl::stringValue(aclType_) + " vrfName=" + vrfName_.stringValue();
}

std::ostream& operator<<(std::ostream& os, const FilterTableAclKey& key) {
  return os << key.stringValue();
}

}  // namespace Acl
