#pragma once
// The counter record of one control-plane ACL rule: the rule's identifier and
// the raw packet count last read from the kernel for it, per VRF.
//
// A plain value. Two records are equal when their identifiers are equal and
// they hold the same VRFs with the same counts. The empty record has the
// initial identifier and no counts.
//
// Text form: "Value('Vantor::IpAclCpData', ** {'id': <id>, 'pkts': {...}})".

#include <cstdint>
#include <iosfwd>
#include <utility>
#include <vector>

#include "acl/UniqueId.h"
#include "l3/VrfName.h"
#include "zel/String8.h"

namespace Vantor {

class IpAclCpData {
 public:
  // One entry per VRF, in the order the VRFs were first given. A record
  // holds the count of its own VRF, so a list serves: the compiler makes one
  // record per rule, and a hash table each would cost more than the rule.
  using PktsMap = std::vector<std::pair<L3::VrfName, uint64_t>>;

  IpAclCpData() = default;
  explicit IpAclCpData(const Acl::UniqueId& id) : id_(id) {}

  const Acl::UniqueId& id() const { return id_; }
  void idIs(const Acl::UniqueId& id) { id_ = id; }

  // The count of the VRF, 0 when it has none.
  uint64_t pkts(const L3::VrfName& vrfName) const;
  void pktsIs(const L3::VrfName& vrfName, uint64_t count);
  void pktsDelAll() { pkts_.clear(); }
  const PktsMap& pktsMap() const { return pkts_; }
  size_t pktsSize() const { return pkts_.size(); }

  Zel::String8 stringValue() const;

  friend bool operator==(const IpAclCpData& a, const IpAclCpData& b);
  friend bool operator!=(const IpAclCpData& a, const IpAclCpData& b) { return !(a == b); }

 private:
  Acl::UniqueId id_;
  PktsMap pkts_;
};

std::ostream& operator<<(std::ostream& os, const IpAclCpData& data);

}  // namespace Vantor
