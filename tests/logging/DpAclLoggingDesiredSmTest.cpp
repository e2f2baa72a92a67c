// The logging-desired tracker: interfaces with an ACL bound in a direction
// are listed in that direction's desired directory, driven through changes
// of the interface bindings.

#include <gtest/gtest.h>

#include "acl/AclIntf.h"
#include "acl/IntfConfig.h"
#include "acl/IntfTypeConfig.h"
#include "interface/PamDesiredIntfDir.h"
#include "logging/DpAclLoggingDesiredSm.h"
#include "zel/Trace.h"

namespace {

using Mivo::IntfId;
using Vantor::DpAclLoggingDesiredSm;

// The tracker is created by start(), not with the fixture, so a test chooses which bindings are
// found by the start-up walk and which arrive later as changes.
struct DpAclLoggingDesiredSmTest : ::testing::Test {
  Zel::Ptr<Acl::IntfConfig> bindings = Zel::make<Acl::IntfConfig>("all");
  Zel::Ptr<Interface::PamDesiredIntfDir> ingress =
      Zel::make<Interface::PamDesiredIntfDir>("desiredIngressIntfDir");
  Zel::Ptr<Interface::PamDesiredIntfDir> egress =
      Zel::make<Interface::PamDesiredIntfDir>("desiredEgressIntfDir");
  Zel::Ptr<DpAclLoggingDesiredSm> tracker;

  void start() {
    tracker = DpAclLoggingDesiredSm::DpAclLoggingDesiredSmIs(bindings, ingress, egress);
  }
  void TearDown() override { tracker = nullptr; }

  // Creates the type's configuration and the direction's table where they are missing. Binding an
  // interface again replaces its ACL name, and an empty name counts as no binding.
  void bind(Acl::AclType type, Acl::AclDirection direction, const char* intf, const char* acl) {
    bindings->configIs(type)->intfIs(direction)->intfIs(IntfId(intf), Zel::Name(acl));
  }
  // The type and direction must have been bound before, as both lookups are dereferenced. Only the
  // interface's entry goes; its table stays.
  void unbind(Acl::AclType type, Acl::AclDirection direction, const char* intf) {
    bindings->config(type)->intf(direction)->intfDel(IntfId(intf));
  }
  bool listedIn(bool ingressDir, const char* intf) const {
    return (ingressDir ? ingress : egress)->intfDesired(IntfId(intf));
  }
};

TEST_F(DpAclLoggingDesiredSmTest, StartUpListsEachDirectionsBoundInterfaces) {
  bind(Acl::ip(), Acl::in(), "Ethernet1", "web");
  bind(Acl::mac(), Acl::out(), "Ethernet1", "macs");
  // The tracker is given no ACL configuration, so a name that no ACL has still counts as a
  // binding.
  bind(Acl::ipv6(), Acl::in(), "Ethernet2", "no-such-acl");
  bind(Acl::ip(), Acl::in(), "Ethernet3", "");
  bind(Acl::mac(), Acl::in(), "Ethernet2", "macs");
  // The capture has to exist before start(), since the traces counted below are written by the
  // start-up walk.
  Zel::TraceCapture capture;
  start();
  EXPECT_TRUE(listedIn(true, "Ethernet1"));
  EXPECT_TRUE(listedIn(false, "Ethernet1"));
  EXPECT_TRUE(listedIn(true, "Ethernet2"));
  EXPECT_FALSE(listedIn(false, "Ethernet2"));
  EXPECT_FALSE(listedIn(true, "Ethernet3")) << "the empty name is no binding";
  // The removal is traced although Ethernet3 was never listed: the check ends in an add or a
  // remove without regard to what the directory holds.
  EXPECT_EQ(capture.count("Removing Ethernet3 from desiredIngressIntfDir", 8), 1u);
  // Bound under two types: checked once per table.
  EXPECT_EQ(
      capture.count("doCheckAclLoggingDesired(Acl::AclDirection, Mivo::IntfId)( Ethernet2 )", 8),
      2u);
}

TEST_F(DpAclLoggingDesiredSmTest, InterfaceLeavesOnlyWhenItsLastBindingGoes) {
  bind(Acl::ip(), Acl::in(), "Ethernet1", "web");
  bind(Acl::mac(), Acl::in(), "Ethernet1", "macs");
  bind(Acl::ip(), Acl::out(), "Ethernet1", "out");
  start();
  Zel::TraceCapture capture;
  // The MAC binding still holds Ethernet1 in ingress. The check run for this change adds it again,
  // which gives the one "Adding" trace; the capture began after start(), so start-up adds are not
  // counted.
  unbind(Acl::ip(), Acl::in(), "Ethernet1");
  EXPECT_TRUE(listedIn(true, "Ethernet1"));
  EXPECT_EQ(capture.count("Adding Ethernet1 to desiredIngressIntfDir"), 1u);
  unbind(Acl::mac(), Acl::in(), "Ethernet1");
  EXPECT_FALSE(listedIn(true, "Ethernet1"));
  EXPECT_EQ(capture.count("Removing Ethernet1 from desiredIngressIntfDir", 8), 1u);
  EXPECT_TRUE(listedIn(false, "Ethernet1")) << "an ingress change never touches egress";
  // Here the entry stays in the table and only its name becomes empty, which has the same effect
  // as unbinding.
  bind(Acl::ip(), Acl::out(), "Ethernet1", "");
  EXPECT_FALSE(listedIn(false, "Ethernet1"));
}

TEST_F(DpAclLoggingDesiredSmTest, TypeThatGoesTakesItsInterfacesUnlessAnotherTypeBindsThem) {
  bind(Acl::ip(), Acl::in(), "Ethernet1", "web");
  bind(Acl::ip(), Acl::in(), "Ethernet2", "web");
  bind(Acl::mac(), Acl::in(), "Ethernet2", "macs");
  start();
  // Deleting the whole type checks its interfaces again: Ethernet1 has no binding left, while
  // Ethernet2 is still bound by its MAC ACL.
  bindings->configDel(Acl::ip());
  EXPECT_FALSE(listedIn(true, "Ethernet1"));
  EXPECT_TRUE(listedIn(true, "Ethernet2"));
  EXPECT_EQ(tracker->intfTypeConfigSize(), 1u);
  bind(Acl::ipv6(), Acl::in(), "Ethernet3", "v6");
  EXPECT_TRUE(listedIn(true, "Ethernet3")) << "a type that appears is walked";
}

TEST_F(DpAclLoggingDesiredSmTest, TableThatGoesLeavesItsInterfacesListed) {
  bind(Acl::ip(), Acl::in(), "Ethernet1", "web");
  start();
  // Only the direction's table is deleted while the type stays. Unlike the deletion of a type,
  // this does not check the interfaces again, so Ethernet1 remains listed though nothing binds it.
  bindings->config(Acl::ip())->intfDel(Acl::in());
  EXPECT_TRUE(listedIn(true, "Ethernet1"));
  EXPECT_EQ(tracker->intfTypeConfig(Acl::ip())->aclIntfSize(), 0u);
  // This bind creates the ingress table anew, so the tracker has to pick up the new table to see
  // Ethernet2.
  bind(Acl::ip(), Acl::in(), "Ethernet2", "web");
  EXPECT_TRUE(listedIn(true, "Ethernet2")) << "a new table follows its bindings";
}

TEST_F(DpAclLoggingDesiredSmTest, NullWatcherArgumentsRaiseTheRangeException) {
  start();
  EXPECT_THROW(tracker->intfTypeConfigIs(nullptr), Zel::RangeException);
  // The tracker's entry for the IP type exists only once the type is configured, so the binding
  // must come before the lookup on the next line.
  bind(Acl::ip(), Acl::in(), "Ethernet1", "web");
  EXPECT_THROW(tracker->intfTypeConfig(Acl::ip())->aclIntfIs(nullptr), Zel::RangeException);
}

TEST_F(DpAclLoggingDesiredSmTest, GoneTrackerNoLongerFollowsTheBindings) {
  bind(Acl::ip(), Acl::in(), "Ethernet1", "web");
  start();
  // Dropping the tracker neither clears the directories nor leaves anything behind that reacts to
  // the unbind below.
  tracker = nullptr;
  EXPECT_TRUE(listedIn(true, "Ethernet1")) << "the directories keep their entries";
  unbind(Acl::ip(), Acl::in(), "Ethernet1");
  EXPECT_TRUE(listedIn(true, "Ethernet1"));
}

}  // namespace
