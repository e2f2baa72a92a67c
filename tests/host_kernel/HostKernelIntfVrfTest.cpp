// An interface's VRF changed by a reload, by every road (its IP status
// changed or removed, its VRF removed, its binding removed beside it): the
// kernel ends as a clean start of the final state file leaves it.

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "HostKernelFiles.h"
#include "support/KernelTest.h"
#include "support/NetnsHarness.h"

namespace VantorTest {
namespace {

using nlohmann::json;

// Ethernet1/3 is in red and has the egress ACL egress-red.
void dropIpStatus(json& s) { s["ip/status"].erase("Ethernet1/3"); }
void dropRed(json& s) { s["cell/1/ip/vrf/status/local"].erase("red"); }
void dropBinding(json& s) { s["acl/intf/config/all"]["ip"]["out"].erase("Ethernet1/3"); }
void toDefault(json& s) { s["ip/status"]["Ethernet1/3"] = "default"; }

struct Road {
  const char* what;
  // The changes of each reload, in order; each is made on the file as the
  // reloads before left it.
  std::vector<std::function<void(json&)>> reloads;
  // Where Ethernet1/3's egress jump ends: "default", "red" or "" (nowhere).
  const char* jumpIn;
};

const std::vector<Road>& roads() {
  static const std::vector<Road> all = {
      {"its IP status removed", {dropIpStatus}, "default"},
      {"moved to default explicitly", {toDefault}, "default"},
      {"its IP status removed with its VRF",
       {[](json& s) { dropIpStatus(s), dropRed(s); }},
       "default"},
      {"its IP status removed with its binding",
       {[](json& s) { dropIpStatus(s), dropBinding(s); }},
       ""},
      {"its VRF removed, then the IP status", {dropRed, dropIpStatus}, "default"},
      {"its IP status removed, then given back",
       {dropIpStatus, [](json& s) { s["ip/status"]["Ethernet1/3"] = "red"; }},
       "red"},
      {"its VRF removed, then added again",
       {dropRed,
        [](json& s) {
          s["cell/1/ip/vrf/status/local"]["red"] = {{"state", "up"}};
        }},
       "red"},
  };
  return all;
}

// The namespaces of one run, made before its host starts and removed after
// it stops.
struct RunNamespaces {
  TestNetns agentNs;
  TestNetns redNs;
};

struct Shapes {
  std::vector<std::string> defaultVrf;
  std::vector<std::string> red;
};

class LabRun : private RunNamespaces, public StateFileHost {
 public:
  explicit LabRun(json state)
      : StateFileHost(agentNs.name(), withRed(std::move(state), redNs.name()), "Acl/0") {}

  bool settled() { return !settledStatus().is_null(); }
  void reload(const std::function<void(json&)>& change) {
    change(state());
    if (state()["cell/1/ip/vrf/status/local"].contains("red")) {
      state()["cell/1/ip/vrf/status/local"]["red"]["networkNamespace"] = redNs.name();
    }
    signalReload();
  }
  Shapes shapes() const {
    return {byChain(shapeOf(agentNs.name())), byChain(shapeOf(redNs.name()))};
  }

 private:
  static json withRed(json state, const std::string& ns) {
    state["cell/1/ip/vrf/status/local"]["red"]["networkNamespace"] = ns;
    return state;
  }
};

bool jumpsOutOfEt13(const std::vector<std::string>& shape) {
  return holdsLine(shape, "-A FORWARD -o et1_3 ");
}

TEST(HostKernelIntfVrf, EveryRoadOfAnInterfacesVrfChangeEndsAsACleanStart) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  for (const Road& road : roads()) {
    SCOPED_TRACE(road.what);
    json final = labWithRed("unused");
    for (const auto& change : road.reloads) change(final);
    const bool redStays = final["cell/1/ip/vrf/status/local"].contains("red");
    Shapes clean;
    {
      LabRun start(final);
      ASSERT_TRUE(start.settled()) << start.errors();
      clean = start.shapes();
      EXPECT_EQ(start.stop(), 0) << start.errors();
    }
    EXPECT_EQ(jumpsOutOfEt13(clean.defaultVrf), road.jumpIn == std::string("default"));
    if (redStays) {
      EXPECT_EQ(jumpsOutOfEt13(clean.red), road.jumpIn == std::string("red"));
    }

    LabRun host(labWithRed("unused"));
    ASSERT_TRUE(host.settled()) << host.errors();
    ASSERT_TRUE(jumpsOutOfEt13(host.shapes().red));
    for (const auto& change : road.reloads) {
      host.reload(change);
      ASSERT_TRUE(host.settled()) << host.errors();
    }
    const Shapes reloaded = host.shapes();
    EXPECT_EQ(reloaded.defaultVrf, clean.defaultVrf);
    // A VRF that is gone is written no more: only one that stays is compared.
    if (redStays) {
      EXPECT_EQ(reloaded.red, clean.red);
    }
    EXPECT_EQ(host.stop(), 0) << host.errors();
  }
}

}  // namespace
}  // namespace VantorTest
