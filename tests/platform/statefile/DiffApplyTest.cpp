/*
 * Applies a second state text over a first one in the same entity store and checks what the
 * difference does: which entities keep their identity, which members leave, and which
 * announcements are made. Each test loads kBefore through the fixture's loader, takes pointers,
 * counters or a dump from the store, applies another text and compares. The order matters, because
 * only pointers and counters taken between the two applies can tell an edit in place from a
 * rebuild.
 */
#include <gtest/gtest.h>

#include "StoreDump.h"
#include "acl/Config.h"
#include "acl/IntfConfig.h"
#include "acl/StatusDp.h"
#include "interface/AllIntfStatusDir.h"
#include "ip/AllVrfStatusLocal.h"
#include "ip/IpStatus.h"
#include "statefile/StateFileLoader.h"

namespace {

// Counts every announcement of one ACL.
class AclAnnouncements : public Acl::AclConfig::NotifieeConst {
 public:
  // Attaching does not count as an announcement. The tests rely on this: they attach to an ACL
  // that already has a configuration and later expect a total of 0.
  explicit AclAnnouncements(const Zel::Ptr<Acl::AclConfig>& acl) { notifierIs(acl); }
  void onSubConfig(const Acl::UniqueId&) override { ++total; }
  void onSubConfigzelImmediate() override { ++total; }
  void onSubConfig() override { ++total; }
  // Counted in both fields, so a total of 0 also rules out a change of the current configuration.
  void onCurrCfg() override {
    ++currCfg;
    ++total;
  }
  void onCounterUpdateRequestTime() override { ++total; }
  void onDynamic() override { ++total; }
  int currCfg = 0;
  int total = 0;
};

// Keeps one counter per attribute, so a test can tell that the state was announced while the
// unchanged namespace was not.
class VrfAnnouncements : public Ip::VrfStatusLocal::NotifieeConst {
 public:
  explicit VrfAnnouncements(const Zel::Ptr<Ip::VrfStatusLocal>& vrf) { notifierIs(vrf); }
  void onState() override { ++state; }
  void onNetworkNamespace() override { ++networkNamespace; }
  int state = 0;
  int networkNamespace = 0;
};

// The entries refer to each other by name: "gone" is bound outbound on Ethernet1/2, and "b" serves
// both cpAcl and the ssh service. An ACL or interface dropped from the later text therefore has to
// lose its bindings there too.
constexpr const char* kBefore = R"({
  "interface/status/all": {"Ethernet1/1": "et1_1", "Ethernet1/2": "et1_2"},
  "cell/1/ip/vrf/status/local": {"red": {"state": "up", "networkNamespace": "red"}},
  "ip/status": {"Ethernet1/1": "default", "Ethernet1/2": "red"},
  "cell/1/acl/status/dp": {"sand": {"initialized": true, "dpAclSupported": true}},
  "acl/config": {
    "cpAclMode": 1,
    "ip": {
      "acls": {
        "a": {"rules": {"10": {"action": "permit", "protocol": "tcp", "dport": "eq 22"},
                        "20": {"action": "deny", "log": true}}},
        "b": {"rules": {"10": {"action": "permit"}}},
        "gone": {"rules": {"10": {"action": "deny"}}}
      },
      "cpAcl": {"Ethernet1/1": "a", "Ethernet1/2": "b"},
      "serviceAcl": {"default": {"ssh": {"protocol": "tcp", "port": 22, "aclName": "b"}}}
    }
  },
  "acl/intf/config/all": {"ip": {"out": {"Ethernet1/1": "a", "Ethernet1/2": "gone"}}}
})";

// Rule 20 of "a" changes; "gone", Ethernet1/2 and its bindings leave; the
// VRF goes down; the service moves to another port.
constexpr const char* kAfter = R"({
  "interface/status/all": {"Ethernet1/1": "et1_1"},
  "cell/1/ip/vrf/status/local": {"red": {"state": "down", "networkNamespace": "red"}},
  "ip/status": {"Ethernet1/1": "red"},
  "cell/1/acl/status/dp": {"sand": {"initialized": true}},
  "acl/config": {
    "cpAclMode": 1,
    "ip": {
      "acls": {
        "a": {"rules": {"10": {"action": "permit", "protocol": "tcp", "dport": "eq 22"},
                        "20": {"action": "deny", "log": false}}},
        "b": {"rules": {"10": {"action": "permit"}}}
      },
      "cpAcl": {"Ethernet1/1": "a"},
      "serviceAcl": {"default": {"ssh": {"protocol": "tcp", "port": 2222, "aclName": "b"}}}
    }
  },
  "acl/intf/config/all": {"ip": {"out": {"Ethernet1/1": "a"}}}
})";

// GoogleTest builds a new fixture object for each test, so each one starts with an empty store and
// its own loader.
class StateFileDiff : public ::testing::Test {
 protected:
  // The caller names the type, which must be that of the entity at the path. Callers use the
  // result without a null check, so the path has to be in the store already.
  template <class T>
  Zel::Ptr<T> at(const char* path) {
    return Zel::ptr_cast<T>(store_->getEntity(path));
  }
  // Looks the family up again on each call, so a comparison made after the second apply sees what
  // the store holds then, not a remembered pointer.
  Zel::Ptr<Acl::AclTypeConfig> ipAcls() {
    return at<Acl::Config>("acl/config")->config(Acl::AclType::ip);
  }

  // Must stay above loader_: members are initialized in the order of declaration, and the loader
  // is constructed from this pointer.
  Zel::Ptr<Zorbel::EntityManager> store_{new Zorbel::EntityManager()};
  StateFile::Loader loader_{store_};
};

TEST_F(StateFileDiff, ChangedRuleAnnouncesOnlyItsAclWithANewVersion) {
  loader_.applyText(kBefore, "before.json");
  Zel::Ptr<Acl::AclConfig> a = ipAcls()->acl(Zel::Name("a"));
  Zel::Ptr<Acl::AclConfig> b = ipAcls()->acl(Zel::Name("b"));
  // The version number of this object is read after the second apply, when the ACL no longer lists
  // it, so the pointer has to be held here.
  Zel::Ptr<Acl::AclSubConfig> aOld = a->currCfg();
  Zel::Ptr<Acl::AclSubConfig> bOld = b->currCfg();
  auto aSeen = Zel::make<AclAnnouncements>(a);
  auto bSeen = Zel::make<AclAnnouncements>(b);

  loader_.applyText(kAfter, "after.json");

  EXPECT_EQ(ipAcls()->acl(Zel::Name("a")), a);
  // Exactly one announcement means the ACL goes straight from the old version to the new one.
  // Passing through an empty currCfg would count 2.
  EXPECT_EQ(aSeen->currCfg, 1);
  ASSERT_TRUE(a->currCfg());
  EXPECT_NE(a->currCfg(), aOld);
  EXPECT_GT(a->currCfg()->version(), aOld->version());
  EXPECT_EQ(a->subConfigSize(), 1u);  // the old version is gone
  // A rule is found in two steps: sequence number 20 gives the rule's id, and the id gives the
  // record. Its log flag was true in kBefore.
  EXPECT_FALSE(a->currCfg()->ipRuleById(a->currCfg()->ruleBySequence(20)).log());
  // The rules of "b" are equal in both texts, so no new version may be built for it, and even its
  // sub-configurations must stay unannounced.
  EXPECT_EQ(bSeen->total, 0);
  EXPECT_EQ(b->currCfg(), bOld);
}

TEST_F(StateFileDiff, RemovedMembersLeaveAndKeptOnesKeepTheirIdentity) {
  loader_.applyText(kBefore, "before.json");
  // Holds the entity at each path in the order paths() returns them, for comparison as a whole
  // with the list made after the second apply.
  std::vector<Zel::Ptr<Zel::Entity>> roots;
  for (const Zel::String8& path : store_->paths()) roots.push_back(store_->getEntity(path));
  auto all = at<Interface::AllIntfStatusDir>("interface/status/all");
  Zel::Ptr<Interface::IntfStatus> et1 = all->intfStatus(Mivo::IntfId("Ethernet1/1"));
  auto ip = at<Ip::Status>("ip/status");
  Zel::Ptr<L3::Intf::Status> et1L3 = ip->ipIntfStatus(Mivo::IntfId("Ethernet1/1"))->l3Status();
  auto cp = at<Acl::Config>("acl/config")->cpConfig(Acl::AclType::ip);
  auto ssh = cp->serviceAcl(L3::VrfName("default"))->service(Zel::Name("ssh"));
  auto dp = at<Zel::Dir>("cell/1/acl/status/dp");
  Zel::Ptr<Zel::Entity> sand = dp->entityPtr(Zel::Name("sand"));
  auto red = at<Ip::AllVrfStatusLocal>("cell/1/ip/vrf/status/local")->vrf(L3::VrfName("red"));
  // Attached after the first load, so the counters see only what the second apply announces.
  auto redSeen = Zel::make<VrfAnnouncements>(red);

  loader_.applyText(kAfter, "after.json");

  std::vector<Zel::Ptr<Zel::Entity>> rootsAfter;
  for (const Zel::String8& path : store_->paths()) rootsAfter.push_back(store_->getEntity(path));
  // Vector equality covers number, order and identity, so no root may be added, dropped or
  // replaced, and paths() must return the same order both times.
  EXPECT_EQ(rootsAfter, roots);
  EXPECT_FALSE(ipAcls()->acl(Zel::Name("gone")));
  EXPECT_FALSE(all->intfStatus(Mivo::IntfId("Ethernet1/2")));
  EXPECT_EQ(all->intfStatus(Mivo::IntfId("Ethernet1/1")), et1);
  EXPECT_FALSE(ip->ipIntfStatus(Mivo::IntfId("Ethernet1/2")));
  EXPECT_EQ(ip->ipIntfStatus(Mivo::IntfId("Ethernet1/1"))->l3Status(), et1L3);
  // The VRF name changes from "default" to "red" inside the L3 status object that was already
  // there.
  EXPECT_EQ(et1L3->vrf(), "red");
  EXPECT_FALSE(cp->cpAclHas(Mivo::IntfId("Ethernet1/2")));
  auto out = at<Acl::IntfConfig>("acl/intf/config/all")
                 ->config(Acl::AclType::ip)
                 ->intf(Acl::AclDirection::out);
  EXPECT_FALSE(out->intfHas(Mivo::IntfId("Ethernet1/2")));
  EXPECT_EQ(cp->serviceAcl(L3::VrfName("default"))->service(Zel::Name("ssh")), ssh);
  // The same service object now carries the new port, 2222 in place of 22.
  EXPECT_EQ(ssh->port(), 2222);
  EXPECT_EQ(dp->entityPtr(Zel::Name("sand")), sand);
  // Left out of the later file: back to its default.
  EXPECT_FALSE(Zel::ptr_cast<Acl::StatusDp>(sand)->dpAclSupported());
  // Still named in the later text, so it is not reset along with dpAclSupported.
  EXPECT_TRUE(Zel::ptr_cast<Acl::StatusDp>(sand)->initialized());
  // The state goes from up to down, which is one announcement. The namespace is "red" in both
  // texts, so its counter stays at 0.
  EXPECT_EQ(redSeen->state, 1);
  EXPECT_EQ(redSeen->networkNamespace, 0);
  EXPECT_EQ(red->state(), Ip::VrfState::down);
}

TEST_F(StateFileDiff, ApplyingTheSameFileAgainChangesNothing) {
  loader_.applyText(kBefore, "before.json");
  // The dump compares contents only. The counter below is needed as well, to notice a value that
  // is written again and ends up the same.
  const std::string before = StateFileTest::dumpStore(*store_);
  auto aSeen = Zel::make<AclAnnouncements>(ipAcls()->acl(Zel::Name("a")));
  loader_.applyText(kBefore, "before.json");
  EXPECT_EQ(StateFileTest::dumpStore(*store_), before);
  EXPECT_EQ(aSeen->total, 0);
}

TEST_F(StateFileDiff, OmittedPathIsEmptiedInPlace) {
  loader_.applyText(kBefore, "before.json");
  Zel::Ptr<Acl::AclTypeConfig> family = ipAcls();
  // The text names no path at all, yet the entities loaded before must be emptied while the
  // objects themselves stay.
  loader_.applyText("{}", "empty.json");
  EXPECT_EQ(ipAcls(), family);
  EXPECT_EQ(family->aclSize(), 0u);
  EXPECT_EQ(at<Interface::AllIntfStatusDir>("interface/status/all")->intfStatusSize(), 0u);
  // Single values fall back as collections do: kBefore had set the mode to 1, and it must end as
  // global.
  EXPECT_EQ(at<Acl::Config>("acl/config")->cpAclMode(), Acl::CpAclMode::global);
}

TEST_F(StateFileDiff, NullRulesRemoveTheCurrentConfiguration) {
  loader_.applyText(kBefore, "before.json");
  Zel::Ptr<Acl::AclConfig> b = ipAcls()->acl(Zel::Name("b"));
  // The ACL is still named, so it stays the same object. The null takes away its rules, which
  // leaves it without a current configuration and without any sub-configuration.
  loader_.applyText(R"({"acl/config": {"ip": {"acls": {"b": {"rules": null}}}}})", "null.json");
  EXPECT_EQ(ipAcls()->acl(Zel::Name("b")), b);
  EXPECT_FALSE(b->currCfg());
  EXPECT_EQ(b->subConfigSize(), 0u);
}

}  // namespace
