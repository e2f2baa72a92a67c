/*
 * Orders, hashes and prints the key of an ACL chain, taking type, direction, VRF name and ACL name
 * in the same sequence each time.
 */
#include "acl/IptablesAclKey.h"

#include <ostream>
#include <string_view>

#include "acl/HashMix.h"

namespace Acl {

std::strong_ordering operator<=>(const IptablesAclKey& a, const IptablesAclKey& b) {
  if (auto c = a.aclType_ <=> b.aclType_; c != 0) return c;
  if (auto c = a.direction_ <=> b.direction_; c != 0) return c;
  if (auto c = a.vrfName_ <=> b.vrfName_; c != 0) return c;
  // ACL names compare as text, character by character, so acl10 sorts before acl2.
  return std::string_view(a.aclName_) <=> std::string_view(b.aclName_);
}

size_t IptablesAclKey::hash() const {
  // Each step feeds the previous result into the next mix, so all four fields shape the hash.
  size_t h = hashMix(static_cast<size_t>(aclType_), static_cast<size_t>(direction_));
  h = hashMix(h, vrfName_.hash());
  return hashMix(h, aclName_.hash());
}

Zel::String8 IptablesAclKey::stringValue() const {
  return "aclType=" + Acl::stringValue(aclType_) + " direction=" + Acl::stringValue(direction_) +
         " vrfName=" + vrfName_.stringValue() + " aclName=" + aclName_;
}

std::ostream& operator<<(std::ostream& os, const IptablesAclKey& key) {
  return os << key.stringValue();
}

}  // namespace Acl
