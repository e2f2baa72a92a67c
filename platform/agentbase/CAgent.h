#pragma once
// The agent base: what an agent takes from its host and the start-up order.
//
// The host creates the agent, hands it its entity manager and redundancy
// status, then calls doInit. An agent asks for its mounts in doInit through
// the mount group of its entity manager (getMountGroup(this)) and closes the
// group; when the group completes (on the activity loop), the base calls
// doMountsComplete with the group.

#include "redundancy/RedundancyStatus.h"
#include "zel/Entity.h"
#include "zorbel/EntityManager.h"

namespace AgentBase {

#define AGENTBASE_CAGENT_ATTRS(X)                                \
  X(HANDLE, entityManager, EntityManager, Zorbel::EntityManager) \
  X(HANDLE, redundancyStatus, RedundancyStatus, Redundancy::RedundancyStatus)

class CAgent : public Zel::Entity, public Zorbel::Mounter {
  ZEL_MODEL_CLASS(CAgent, Zel::Entity, "AgentBase::CAgent", AGENTBASE_CAGENT_ATTRS)
  explicit CAgent(const Zel::Name& name) : Zel::Entity(name) {}

  // The agent's name in the state database.
  const Zel::Name& agentZorbelName() const { return name(); }

  virtual void doInit() {}
  virtual void doMountsComplete(const Zorbel::MountStatus& mountStatus,
                                const Zel::Ptr<Zorbel::EntityManager>& mountGroup);
  bool mountsComplete() const { return mountsComplete_; }

 private:
  void zorbelMountsComplete(const Zorbel::MountStatus& status,
                            const Zel::Ptr<Zorbel::EntityManager>& mountGroup) override;
  bool mountsComplete_ = false;
};

}  // namespace AgentBase
