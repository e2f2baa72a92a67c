#pragma once
// The key of one plug-in filter table: (ACL type, VRF name).
//
// A plain value: compares and orders field by field (type first), hashes
// field by field. Text form: "aclType=ip vrfName=default".

#include <compare>
#include <cstddef>
#include <functional>
#include <iosfwd>

#include "acl/AclType.h"
#include "l3/VrfName.h"
#include "zel/String8.h"

namespace Acl {

class FilterTableAclKey {
 public:
  FilterTableAclKey() = default;
  FilterTableAclKey(AclType aclType, const L3::VrfName& vrfName)
      : aclType_(aclType), vrfName_(vrfName) {}

  AclType aclType() const { return aclType_; }
  const L3::VrfName& vrfName() const { return vrfName_; }

  size_t hash() const;
  Zel::String8 stringValue() const;

  friend bool operator==(const FilterTableAclKey&, const FilterTableAclKey&) = default;
  friend std::strong_ordering operator<=>(const FilterTableAclKey&,
                                          const FilterTableAclKey&) = default;

 private:
  AclType aclType_ = AclType::ip;
  L3::VrfName vrfName_;
};

std::ostream& operator<<(std::ostream& os, const FilterTableAclKey& key);

}  // namespace Acl

template <>
struct std::hash<Acl::FilterTableAclKey> {
  size_t operator()(const Acl::FilterTableAclKey& key) const noexcept { return key.hash(); }
};
