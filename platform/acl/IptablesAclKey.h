#pragma once
// The key of one ACL's packet-filter chain: ACL type, direction (in for
// control-plane chains), VRF name and ACL name, in this order.
//
// A plain value: equal when all four fields are, ordered field by field in
// that order, hashed field by field. Text form:
// "aclType=ip direction=in vrfName=default aclName=acl1".

#include <compare>
#include <cstddef>
#include <functional>
#include <iosfwd>

#include "acl/AclDirection.h"
#include "acl/AclType.h"
#include "l3/VrfName.h"
#include "zel/String8.h"

namespace Acl {

class IptablesAclKey {
 public:
  IptablesAclKey() = default;
  IptablesAclKey(AclType aclType, AclDirection direction, const L3::VrfName& vrfName,
                 const Zel::Name& aclName)
      : aclType_(aclType), direction_(direction), vrfName_(vrfName), aclName_(aclName) {}

  AclType aclType() const { return aclType_; }
  AclDirection direction() const { return direction_; }
  const L3::VrfName& vrfName() const { return vrfName_; }
  const Zel::Name& aclName() const { return aclName_; }

  size_t hash() const;
  Zel::String8 stringValue() const;

  friend bool operator==(const IptablesAclKey& a, const IptablesAclKey& b) {
    return a.aclType_ == b.aclType_ && a.direction_ == b.direction_ && a.vrfName_ == b.vrfName_ &&
           a.aclName_ == b.aclName_;
  }
  friend std::strong_ordering operator<=>(const IptablesAclKey& a, const IptablesAclKey& b);

 private:
  AclType aclType_ = AclType::ip;
  AclDirection direction_ = AclDirection::in;
  L3::VrfName vrfName_;
  Zel::Name aclName_;
};

std::ostream& operator<<(std::ostream& os, const IptablesAclKey& key);

}  // namespace Acl

template <>
struct std::hash<Acl::IptablesAclKey> {
  size_t operator()(const Acl::IptablesAclKey& key) const noexcept { return key.hash(); }
};
