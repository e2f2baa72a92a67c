#pragma once
// Changes of the lab switch's state file (examples/lab.json) that tests make
// on a running host.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace VantorTest {

// One change of a reload that removes the VRF red: 'd' red dropped, 'm' its
// interface Ethernet1/3 (with the egress ACL egress-red) moved to default,
// 'e' a rule of the control-plane ACL cp-web edited.
inline void removeRedStep(nlohmann::json& state, char step) {
  if (step == 'd') state["cell/1/ip/vrf/status/local"].erase("red");
  if (step == 'm') state["ip/status"]["Ethernet1/3"] = "default";
  if (step == 'e') state["acl/config"]["ip"]["acls"]["cp-web"]["rules"]["10"]["dport"] = "eq 443";
}

// The changes of red's removal, at once or in separate reloads in several
// orders: the steps of each reload, in order.
struct RedRemovalOrder {
  const char* what;
  std::vector<std::string> reloads;
};

inline const std::vector<RedRemovalOrder>& redRemovalOrders() {
  static const std::vector<RedRemovalOrder> orders = {
      {"all at once", {"dme"}},
      {"dropped, then moved, then edited", {"d", "m", "e"}},
      {"moved, then dropped, then edited", {"m", "d", "e"}},
      {"edited, then dropped and moved", {"e", "dm"}},
      {"dropped and edited, then moved", {"de", "m"}},
  };
  return orders;
}

}  // namespace VantorTest
