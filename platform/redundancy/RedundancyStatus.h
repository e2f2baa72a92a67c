#pragma once
// The redundancy status of this supervisor.
//
// `protocol` and `mode` are the platform's enumeration values, kept as
// numbers here (the agent reads only their values: protocol 3 with a mode
// other than 5 is the standby). `peerMode` and `switchoverStage` stand for
// the further attributes nobody in the agent watches.

#include <cstdint>

#include "zel/Entity.h"

namespace Redundancy {

#define REDUNDANCY_STATUS_ATTRS(X)                      \
  X(SCALAR, protocol, Protocol, uint32_t)               \
  X(SCALAR, mode, Mode, uint32_t)                       \
  X(SCALAR, switchoverStage, SwitchoverStage, uint32_t) \
  X(SCALAR, peerMode, PeerMode, uint32_t)

class RedundancyStatus : public Zel::Entity {
  ZEL_MODEL_CLASS(RedundancyStatus, Zel::Entity, "Redundancy::RedundancyStatus",
                  REDUNDANCY_STATUS_ATTRS)
  explicit RedundancyStatus(const Zel::Name& name) : Zel::Entity(name) {}
};

}  // namespace Redundancy
