/*
 * Covers the text forms of the VRF state, the local collection of VRF statuses and the choice of
 * an interface's VRF. The collection hands out one status object per name, and collection and
 * status each announce their own changes, which the two recorders write into a shared log. The
 * same attributes are then reached by name through the type registry, where text conversion and
 * write protection apply.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ip/AllVrfStatusLocal.h"
#include "ip/IpStatus.h"
#include "zel/TypeRegistry.h"

namespace {

using Ip::VrfState;

TEST(VrfStateTest, TextFormsReadBackAndOtherTextIsRefused) {
  struct Case {
    VrfState state;
    const char* text;
  };
  const std::vector<Case> cases = {
      {VrfState::unknown, "unknown"},
      {VrfState::up, "up"},
      {VrfState::down, "down"},
      {static_cast<VrfState>(7), "VrfState(7)"},
  };
  // Each value is written and read back. The value 7 has no name, so it takes the numeric form
  // "VrfState(7)", which must be readable too.
  for (const Case& c : cases) {
    EXPECT_EQ(Zel::valueToStrep(c.state), c.text);
    EXPECT_EQ(Zel::strepToValue<VrfState>(c.text), c.state) << c.text;
  }
  // Reading accepts more than writing produces: a plain number and a quoted name also work.
  EXPECT_EQ(Zel::strepToValue<VrfState>("1"), VrfState::up);
  EXPECT_EQ(Zel::strepToValue<VrfState>("'down'"), VrfState::down);
  // Names are case-sensitive and the whole text must match. 4294967296 is one more than 32
  // unsigned bits can hold, so it must be refused and not wrap round to 0, which would read as a
  // valid value.
  for (const char* bad : {"", "Up", "VrfState(x)", "-1", "4294967296", "up down"}) {
    EXPECT_THROW(Zel::strepToValue<VrfState>(bad), Zel::DeserializeException) << bad;
  }
}

// Records the collection's and one status's notifications.
class VrfRecorder : public Ip::AllVrfStatusLocal::NotifieeConst {
 public:
  explicit VrfRecorder(std::vector<std::string>* log) : log_(log) {}
  void onVrf(const L3::VrfName& name) override { log_->push_back("vrf:" + name.stringValue()); }

 private:
  std::vector<std::string>* log_;
};

class StateRecorder : public Ip::VrfStatusLocal::NotifieeConst {
 public:
  explicit StateRecorder(std::vector<std::string>* log) : log_(log) {}
  // Logs the value the status holds when the notification arrives, so the log shows that the new
  // state is already in place.
  void onState() override { log_->push_back("state:" + Zel::valueToStrep(notifier()->state())); }
  void onNetworkNamespace() override {
    log_->push_back("ns:" + notifier()->networkNamespace().stringValue());
  }

 private:
  std::vector<std::string>* log_;
};

TEST(VrfStatusLocalTest, StatusesAreKeyedByNameAndAnnounceOnlyChanges) {
  auto all = Zel::make<Ip::AllVrfStatusLocal>("vrfStatusLocal");
  std::vector<std::string> log;
  auto vrfWatcher = Zel::make<VrfRecorder>(&log);
  vrfWatcher->notifierIs(all);

  const L3::VrfName red("red");
  auto status = all->vrfIs(red);
  // Asking again for an existing name returns the same object, so earlier holders and watchers
  // stay connected.
  EXPECT_EQ(all->vrfIs(red), status);
  EXPECT_EQ(status->vrfName(), red);
  EXPECT_EQ(status->parent(), all.ptr());
  EXPECT_EQ(status->state(), VrfState::unknown);

  auto stateWatcher = Zel::make<StateRecorder>(&log);
  stateWatcher->notifierIs(status);
  status->networkNamespaceIs(Mivo::NamespaceName("ns-red"));
  status->stateIs(VrfState::up);
  status->stateIs(VrfState::up);
  status->stateIs(VrfState::down);
  all->vrfDel(red);
  // The second deletion finds nothing, returns false and adds no notification.
  EXPECT_FALSE(all->vrfDel(red));
  // Writing "up" twice is logged once. "vrf:red" appears twice because creation and deletion are
  // announced in the same way.
  EXPECT_EQ(
      log, (std::vector<std::string>{"vrf:red", "ns:ns-red", "state:up", "state:down", "vrf:red"}));
}

TEST(VrfStatusLocalTest, StateIsReadAndWrittenByNameThroughTheTypeRegistry) {
  Zel::TypeRegistry& reg = Zel::typeRegistry();
  for (const char* type : {"Ip::AllVrfStatusLocal", "Ip::VrfStatusLocal", "Ip::Status",
                           "Ip::IpIntfStatus", "L3::Intf::Status", "Ip::VrfState"}) {
    // Types are looked up by their text names, so each has to be registered before generic access
    // by name can work.
    EXPECT_TRUE(reg.hasType(type)) << type;
  }
  auto status = Zel::make<Ip::VrfStatusLocal>(L3::VrfName("blue"));
  reg.attrStrepIs(*status, "state", "down");
  EXPECT_EQ(status->state(), VrfState::down);
  EXPECT_EQ(reg.attrStrep(*status, "state"), "down");
  EXPECT_EQ(reg.attrStrep(*status, "vrfName"), "blue");
  // Text that cannot be converted throws before the state is touched, as the next check confirms.
  // Writing vrfName fails differently, with a range error, because the key can be read by name but
  // not changed.
  EXPECT_THROW(reg.attrStrepIs(*status, "state", "sideways"), Zel::DeserializeException);
  EXPECT_EQ(status->state(), VrfState::down);
  EXPECT_THROW(reg.attrStrepIs(*status, "vrfName", "green"), Zel::RangeException);
}

TEST(IpIntfStatusTest, InterfaceIsInTheDefaultVrfUnlessItsL3StatusNamesAnother) {
  EXPECT_EQ(Ip::Status::defaultVrf(), "default");
  auto ipStatus = Zel::make<Ip::Status>("ipStatus");
  const Mivo::IntfId intf("Ethernet1");
  auto ipIntf = ipStatus->ipIntfStatusIs(intf);
  EXPECT_EQ(ipIntf->intfId(), intf);
  EXPECT_EQ(ipIntf->vrfOrDefault(), "default");  // no layer-3 status

  auto l3 = Zel::make<L3::Intf::Status>(intf);
  ipIntf->l3StatusIs(l3);
  struct Case {
    const char* vrf;
    const char* expected;
  };
  // An empty VRF name and a missing layer-3 status both mean the default VRF. The name is read
  // afresh at each call, so changing the status after it was attached takes effect.
  for (const Case& c : {Case{"", "default"}, Case{"default", "default"}, Case{"red", "red"}}) {
    l3->vrfIs(L3::VrfName(c.vrf));
    EXPECT_EQ(ipIntf->vrfOrDefault(), c.expected) << "'" << c.vrf << "'";
  }
  ipIntf->l3StatusIs(nullptr);
  EXPECT_EQ(ipIntf->vrfOrDefault(), "default");
}

}  // namespace
