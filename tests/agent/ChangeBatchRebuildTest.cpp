// Changes made as one (a reload of the state file: Zel::ChangeBatch): a VRF
// whose rule set several of them ask to rebuild is rebuilt once, at the
// batch's end, from the state the batch ends in.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "acl/AclSubConfig.h"
#include "interface/AllIntfStatusDir.h"
#include "support/AgentFixture.h"
#include "zel/ChangeBatch.h"

namespace VantorTest {
namespace {

const L3::VrfName kRed("red");
constexpr int kIntfs = 4;

class BatchedRebuild : public AgentFixture {
 protected:
  BatchedRebuild() {
    auto intfs =
        Zel::ptr_cast<Interface::AllIntfStatusDir>(store->getEntity("interface/status/all"));
    for (int i = 0; i < kIntfs; ++i) {
      intfs->intfStatusIs(intf(i))->deviceNameIs(Zel::String8("et" + std::to_string(i + 1)));
      auto l3 = Zel::make<L3::Intf::Status>(intf(i));
      l3->vrfIs(kRed);
      ipStatus->ipIntfStatusIs(intf(i))->l3StatusIs(l3);
    }
    auto acl = config->config(Acl::ip())->aclIs(Zel::Name("e4"), Acl::ip());
    auto sub = acl->subConfigIs(Acl::UniqueId(1));
    sub->ruleBySequenceIs(10, Acl::UniqueId(1));
    sub->ipRuleByIdIs(Acl::UniqueId(1), Acl::IpRuleConfig(Acl::deny(), false, Acl::IpFilter()));
    acl->currCfgIs(sub);
    agent = newAgent();
    start(agent);
  }
  static Mivo::IntfId intf(int i) { return Mivo::IntfId("Ethernet" + std::to_string(i + 1)); }
  void bindAll(bool bound) {
    auto out = intfConfig->config(Acl::ip())->intfIs(Acl::out());
    for (int i = 0; i < kIntfs; ++i) {
      if (bound) {
        out->intfIs(intf(i), Zel::Name("e4"));
      } else {
        out->intfDel(intf(i));
      }
    }
  }
  // The rebuilds traced since the trace was cleared: before start-up's end
  // ("initialized = 0") or after.
  size_t rebuilds(int initialized) const {
    return trace->count("doApplyAcl, initialized = " + std::to_string(initialized), 8);
  }
  // The IPv4 texts written to the VRF, and the egress jumps in them.
  std::pair<size_t, size_t> ipv4Written(const std::string& vrf) const {
    size_t texts = 0, jumps = 0;
    for (const auto& w : writes()) {
      if (w.vrfName != vrf || w.aclType != 0) continue;
      ++texts;
      for (size_t at = 0; (at = w.text.find("-A FORWARD -o et", at)) != std::string::npos; ++at) {
        ++jumps;
      }
    }
    return {texts, jumps};
  }

  Zel::Ptr<Vantor::Agent> agent;
};

// Every binding asks for red's rebuild: outside a batch each does, inside
// one red is rebuilt once, with every jump.
TEST_F(BatchedRebuild, BindingsMadeTogetherRebuildTheirVrfOnce) {
  vrfs->vrfIs(kRed)->stateIs(Ip::VrfState::up);
  for (const bool batched : {false, true}) {
    SCOPED_TRACE(batched ? "in a batch" : "one by one");
    bindAll(false);
    trace->clear();
    const auto [textsBefore, jumpsBefore] = ipv4Written("red");
    const auto defaultBefore = ipv4Written("default");
    {
      std::optional<Zel::ChangeBatch> batch;
      if (batched) batch.emplace();
      bindAll(true);
      if (batched) {
        EXPECT_EQ(ipv4Written("red").first, textsBefore);
      }
    }
    EXPECT_EQ(rebuilds(1), batched ? 1u : size_t{kIntfs});
    // Each rebuild jumps from every interface bound by then.
    EXPECT_EQ(ipv4Written("red").second - jumpsBefore,
              batched ? size_t{kIntfs} : size_t{kIntfs * (kIntfs + 1) / 2});
    EXPECT_EQ(ipv4Written("default"), defaultBefore);
  }
}

// The VRF coming up in the batch writes its start-up at once, as outside
// one; the bindings given with it rebuild it once more, at the end.
TEST_F(BatchedRebuild, AVrfComingUpWithItsBindingsIsRebuiltOnceAfterItsStartUp) {
  trace->clear();
  {
    Zel::ChangeBatch batch;
    vrfs->vrfIs(kRed)->stateIs(Ip::VrfState::up);
    ASSERT_TRUE(agent->aclTypeIptables(Acl::AclType::ip)->iptables(kRed));
    EXPECT_EQ(rebuilds(0), 2u);  // ip and ipv6
    bindAll(true);
    EXPECT_EQ(rebuilds(1), 0u);
  }
  EXPECT_EQ(rebuilds(1), 1u);
}

// A rebuild waiting for the batch's end goes with its programmer: a VRF
// that goes down in the same batch writes nothing more.
TEST_F(BatchedRebuild, AProgrammerThatGoesBeforeTheEndIsNotRebuilt) {
  auto red = vrfs->vrfIs(kRed);
  red->stateIs(Ip::VrfState::up);
  trace->clear();
  const size_t before = writes().size();
  {
    Zel::ChangeBatch batch;
    bindAll(true);
    red->stateIs(Ip::VrfState::down);
  }
  EXPECT_EQ(rebuilds(1), 0u);
  EXPECT_EQ(writes().size(), before);
}

}  // namespace
}  // namespace VantorTest
