#pragma once
// The agent's packet-access devices, as the host reaches them.

#include "agentbase/CAgent.h"

namespace VantorHost {

// Makes every packet-access device of the agent anew through its manager's
// own factory, so that each opens in its interface's namespace as it is now
// and an interface whose namespace is gone gets none: the sockets of the old
// devices are closed.
void remakePacketDevices(const AgentBase::CAgent& agent);

}  // namespace VantorHost
