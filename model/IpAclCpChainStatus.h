#pragma once
// One control-plane ACL chain installed in a VRF's kernel rule set: the
// chain's name (also the entity's name and its key in the VRF's record), the
// ACL compiled into it, and one counter record per recorded rule under the
// rule's sequence number. Ascending key order is the order of the rules in
// the kernel chain: the k-th record (from 0) has its counter at position
// baseLoc + k of the chain (see IpAclCpStatus).
//
// Written by the rule compiler (a record per rule, count 0) and by the counter
// poller (the last reading); the whole chain status goes when its chain is
// replaced.

#include <cstdint>
#include <utility>

#include "model/IpAclCpData.h"
#include "zel/Entity.h"

namespace Vantor {

#define VANTOR_IPACLCPCHAINSTATUS_ATTRS(X) \
  X(KEY, chainName, ChainName, Zel::Name)  \
  X(KEY, aclName, AclName, Zel::Name)      \
  X(ORDVALUEMAP, data, Data, uint32_t, Vantor::IpAclCpData)

class IpAclCpChainStatus : public Zel::Entity {
  ZEL_MODEL_CLASS(IpAclCpChainStatus, Zel::Entity, "Vantor::IpAclCpChainStatus",
                  VANTOR_IPACLCPCHAINSTATUS_ATTRS)
  IpAclCpChainStatus(const Zel::Name& chainName, const Zel::Name& aclName);

  // Raises name-in-use when the chain is asked for with another ACL name.
  void zelCheckCtorArgs(const Zel::Name& aclName) const;

  // Walks the records in ascending key order: `visit(key, record)` answers
  // the VRF's new reading, which is stored in place and announced (as dataIs
  // does) when it differs. The counter poller's pass over a chain: no record
  // is copied or looked up again. A watcher may change the records during
  // the walk: a record it removed is not written, and the walk goes on with
  // the next key.
  template <class F>
  void dataReadingsIs(const L3::VrfName& vrf, F&& visit) {
    for (auto it = data_.begin(); it != data_.end(); ++it) {
      const uint32_t key = it->first;
      const uint64_t reading = visit(key, std::as_const(it->second));
      auto& entry = *it;  // found again when the visit changed the map
      if (entry.first != key || entry.second.pkts(vrf) == reading) continue;
      entry.second.pktsIs(vrf, reading);
      dataAnnounce(key);
    }
  }
};

// A free-standing chain status (no parent, in no collection).
Zel::Ptr<IpAclCpChainStatus> ipAclCpChainStatusFactory(const Zel::Name& chainName,
                                                       const Zel::Name& aclName);

}  // namespace Vantor
