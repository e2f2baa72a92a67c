#pragma once
// What the VRF watcher needs of the agent: the agent's keyed members it
// fills when a VRF comes up and empties when it goes down (the plug-in
// filter-table machine and the counter-poller collection of each type), and
// the interface-to-VRF map it keeps. The agent implements it; the
// accessors and removals are its generated members of the same names.

#include "acl/AclPluginFilterTableRules.h"
#include "acl/AclType.h"
#include "acl/FilterTableAclKey.h"
#include "iptables/AgentIptables.h"
#include "l3/VrfName.h"
#include "mivo/IntfId.h"
#include "zel/HashMap.h"
#include "zel/Ptr.h"

namespace Vantor {

class AclPluginFilterTableSm;
class AclTypeCpCounterPollingSm;

class AgentVrfObjects : public AgentIptables {
 public:
  // The plug-in filter-table machine of `key` with these inputs, made on
  // first use (the agent is its agent input).
  virtual void vrfFilterTableSmIs(const Acl::FilterTableAclKey& key,
                                  const Zel::Ptr<Acl::AclPluginFilterTableRules>& rules,
                                  const Zel::Ptr<AclTypeIptables>& aclTypeIptables) = 0;
  virtual Zel::Ptr<AclPluginFilterTableSm> aclPluginFilterTableSmDel(
      const Acl::FilterTableAclKey& key) = 0;

  // The type's counter-poller collection, made on first use; and the
  // collection if it exists.
  virtual Zel::Ptr<AclTypeCpCounterPollingSm> typeCounterPollersIs(Acl::AclType aclType) = 0;
  virtual Zel::Ptr<AclTypeCpCounterPollingSm> cpCounterPollingSm(
      const Acl::AclType& aclType) const = 0;

  // The VRF of every interface outside "default".
  virtual void ipAclIntfToVrfStatusIs(const Mivo::IntfId& intfId, const L3::VrfName& vrf) = 0;
  virtual L3::VrfName ipAclIntfToVrfStatusDel(const Mivo::IntfId& intfId) = 0;
  virtual const Zel::HashMap<Mivo::IntfId, L3::VrfName>& ipAclIntfToVrfStatusMap() const = 0;

 protected:
  ~AgentVrfObjects() = default;
};

}  // namespace Vantor
