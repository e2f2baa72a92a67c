/*
 * Finds the packet-access managers through the agent's generic attribute walk and gives each its
 * own factory again.
 */
#include "PacketDevices.h"

#include <string_view>

#include "interface/EthDevPamManager.h"

namespace VantorHost {

void remakePacketDevices(const AgentBase::CAgent& agent) {
  for (const Zel::AttrAccess& a : agent.zelAttrs()) {
    const std::string_view name = a.name;
    if ((name != "pamManIngress" && name != "pamManEgress") || !a.members) continue;
    a.members(&agent, [](const Zel::AttrMember& m) {
      const auto* found = dynamic_cast<const Interface::EthDevPamManager*>(m.object);
      if (!found) return;
      // The agent owns its managers; the host only asks one to remake.
      auto* manager = const_cast<Interface::EthDevPamManager*>(found);
      // The factory is held in a local, so the setter's argument is not a reference into the
      // manager it changes.
      const Interface::EthDevPamManager::DeviceFactory factory = manager->deviceFactory();
      manager->deviceFactoryIs(factory);
    });
  }
}

}  // namespace VantorHost
