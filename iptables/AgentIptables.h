#pragma once
// What the plug-in filter-table machines need of the agent beyond its
// services: the programmer collection of each type, which the agent owns.
// The agent implements it (its generated accessor of the same name).

#include "acl/AclType.h"
#include "model/AgentServices.h"
#include "zel/Ptr.h"

namespace Vantor {

class AclTypeIptables;

class AgentIptables : public AgentServices {
 public:
  // The type's programmer collection; null before the type's wiring and
  // after the agent removed it.
  virtual Zel::Ptr<AclTypeIptables> aclTypeIptables(const Acl::AclType& aclType) const = 0;

 protected:
  ~AgentIptables() = default;
};

}  // namespace Vantor
