/*
 * Exercises the ACL configuration and status entities directly, without an agent around them. The
 * tests cover what lookups return for absent entries, the order in which collections are walked,
 * and what happens when an entity is requested again under the same name. The later ones go
 * through the type registry, which reads and writes attributes by name as text and lists them in a
 * fixed order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "acl/AclConfig.h"
#include "acl/AclSubConfig.h"
#include "acl/AclTypeConfig.h"
#include "acl/Config.h"
#include "acl/CpAclTypeStatus.h"
#include "acl/IptablesChain.h"
#include "acl/Status.h"
#include "acl/StatusDp.h"
#include "zel/Exception.h"
#include "zel/TypeRegistry.h"

namespace {

Zel::Ptr<Acl::AclTypeConfig> ipAcls() { return Zel::make<Acl::AclTypeConfig>(Acl::AclType::ip); }

TEST(AclModelTest, MissingRuleIdReadsAsDefaultRuleOfEachFamily) {
  auto sub = Zel::make<Acl::AclSubConfig>(Acl::UniqueId(7));
  const Acl::UniqueId present(1), missing(2);
  const Acl::IpRuleConfig deny(Acl::AclAction::deny, true, Acl::IpFilter());
  // The id gets a place in the sequence but no rule in any family, and the higher sequence number
  // goes in first so that the walk below can show sorting.
  sub->ruleBySequenceIs(20, missing);
  sub->ruleBySequenceIs(10, present);
  sub->ipRuleByIdIs(present, deny);

  EXPECT_EQ(sub->ipRuleById(present), deny);
  // An id without a rule reads as a default-constructed rule, not as an error, so callers that
  // must tell the two apart need ipRuleByIdHas.
  EXPECT_EQ(sub->ipRuleById(missing), Acl::IpRuleConfig());
  // Families are kept apart: this id has an IPv4 rule, yet its IPv6 rule is still the default.
  EXPECT_EQ(sub->ip6RuleById(present), Acl::Ip6RuleConfig());
  EXPECT_EQ(sub->macRuleById(missing), Acl::MacRuleConfig());
  // Checked after the reads above, which shows that reading a missing rule does not insert one.
  EXPECT_FALSE(sub->ipRuleByIdHas(missing));
  // The sequence is walked in ascending order whatever the insertion order.
  std::vector<uint32_t> order;
  for (const auto& [seq, id] : sub->ruleBySequenceMap()) order.push_back(seq);
  EXPECT_EQ(order, (std::vector<uint32_t>{10, 20}));
  // The entity's name is the decimal text of the id it was made with.
  EXPECT_EQ(sub->name(), "7");
}

TEST(AclModelTest, AclDefinitionsIterateInAscendingNameOrder) {
  auto acls = ipAcls();
  // Upper case sorts before lower case because the order goes by character code, B being 66 and a
  // being 97, hence Beta comes ahead of alpha.
  for (const char* name : {"zeta", "alpha", "mid", "Beta"}) acls->aclIs(Zel::Name(name), Acl::ip());
  std::vector<std::string> names;
  for (const auto& [name, acl] : acls->aclMap()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"Beta", "alpha", "mid", "zeta"}));
  EXPECT_EQ(acls->acl(Zel::Name("mid"))->parent(), acls.ptr());
  // The full name joins the parent's name and the entity's own with a slash.
  EXPECT_EQ(acls->acl(Zel::Name("mid"))->fullName(), "ip/mid");
}

// Asking again with the same type returns the existing entity; a different type must raise an
// exception, since the type is fixed at construction.
TEST(AclModelTest, AclAskedForWithAnotherTypeRaisesNameInUse) {
  auto acls = ipAcls();
  auto acl = acls->aclIs(Zel::Name("a1"), Acl::ip());
  EXPECT_EQ(acls->aclIs(Zel::Name("a1"), Acl::ip()), acl);
  // The exception is caught by hand because its full text is compared; FAIL covers the case where
  // nothing is thrown.
  try {
    acls->aclIs(Zel::Name("a1"), Acl::ipv6());
    FAIL() << "no exception";
  } catch (const Zel::NameInUseException& e) {
    EXPECT_STREQ(e.what(),
                 "Reinstantiating the entity with name a1 where constructor parameter attribute "
                 "_type has a different value of ipv6 than the current value of ip not allowed");
  }
  // The refused request must leave the existing entity as it was.
  EXPECT_EQ(acls->acl(Zel::Name("a1"))->type(), Acl::ip());
}

// The mark plays the part that the type plays for an ACL: 260 asked for twice gives the same
// entity, while 261 under the same name is refused.
TEST(AclModelTest, CpAclStatusAskedForWithAnotherMarkRaisesNameInUse) {
  auto cp = Zel::make<Acl::CpAclTypeStatus>(Acl::AclType::ipv6);
  auto p = cp->cpAclStatusIs(Zel::Name("P"), 260u);
  EXPECT_EQ(cp->cpAclStatusIs(Zel::Name("P"), 260u), p);
  try {
    cp->cpAclStatusIs(Zel::Name("P"), 261u);
    FAIL() << "no exception";
  } catch (const Zel::NameInUseException& e) {
    EXPECT_STREQ(e.what(),
                 "Reinstantiating the entity with name P where constructor parameter attribute "
                 "_mark has a different value of 261 than the current value of 260 not allowed");
  }
  // One entry, still with mark 260, shows that the refused request neither added a second status
  // nor changed the first.
  EXPECT_EQ(cp->cpAclStatusSize(), 1u);
  EXPECT_EQ(cp->cpAclStatus(Zel::Name("P"))->mark(), 260u);
  // An interface that was given no mark reads as an empty IntfMark.
  EXPECT_TRUE(cp->intfToMark(Mivo::IntfId("Ethernet1")).empty());
}

TEST(AclModelTest, InitializeCreatesEveryFamilyStatusAndKeepsExistingOnes) {
  auto status = Zel::make<Acl::Status>(Zel::Name("statusCp"));
  // The IPv4 status and a child ACL exist before initialize runs, so replacing the status instead
  // of keeping it would lose a1 and fail the pointer and size checks below.
  auto ip = status->statusIs(Acl::ip());
  ip->aclIs(Zel::Name("a1"));
  status->initialize();
  // The second call must change nothing: the count stays at three, one status for each family.
  status->initialize();
  EXPECT_EQ(status->statusSize(), 3u);
  EXPECT_EQ(status->status(Acl::ip()), ip);
  EXPECT_EQ(ip->aclSize(), 1u);
  for (Acl::AclType t : {Acl::ip(), Acl::ipv6(), Acl::mac()}) {
    // Fatal, because the next two lines dereference the status.
    ASSERT_TRUE(status->status(t)) << t;
    EXPECT_EQ(status->status(t)->type(), t);
    EXPECT_EQ(status->status(t)->parent(), status.ptr());
  }
  EXPECT_FALSE(status->dpAclSupported());
}

TEST(AclModelTest, PluginRulesAreVisitedByPluginThenRuleNumber) {
  auto chain = Zel::make<Acl::IptablesChain>(Acl::IptablesChainType::INPUT);
  // Inserted as b/1, a/20, a/3 and expected back as a/3, a/20, b/1: plug-in name first, then the
  // number compared numerically, which would be 20 before 3 as text.
  const std::vector<Acl::IptablesRuleKey> keys = {
      {Zel::Name("b"), 1}, {Zel::Name("a"), 20}, {Zel::Name("a"), 3}};
  for (const auto& k : keys) chain->iptablesRuleIs(k, Acl::IptablesRule(k, "-j ACCEPT\n"));
  std::vector<Acl::IptablesRuleKey> order;
  for (const auto& [k, rule] : chain->iptablesRuleMap()) order.push_back(k);
  EXPECT_EQ(order, (std::vector<Acl::IptablesRuleKey>{keys[2], keys[1], keys[0]}));
  EXPECT_EQ(chain->name(), "INPUT");
}

Zel::TypeRegistry& reg() { return Zel::typeRegistry(); }

TEST(AclModelTest, ScalarsReadAndWriteByNameThroughTheirTextForms) {
  auto dp = Zel::make<Acl::StatusDp>(Zel::Name("dp1"));
  reg().attrStrepIs(*dp, "dpAclPayloadMaxL2Index", "64");
  reg().attrStrepIs(*dp, "initialized", "True");
  EXPECT_EQ(dp->dpAclPayloadMaxL2Index(), 64);
  EXPECT_TRUE(dp->initialized());

  auto acl = Zel::make<Acl::AclTypeStatus>(Acl::ip())->aclIs(Zel::Name("a1"));
  // The largest 64-bit value must survive the way from text to value and back; a signed or
  // floating-point step would change it.
  reg().attrStrepIs(*acl, "version", "18446744073709551615");
  EXPECT_EQ(acl->version(), Acl::UniqueId(18446744073709551615ull));
  EXPECT_EQ(reg().attrStrep(*acl, "version"), "18446744073709551615");

  auto config = Zel::make<Acl::Config>(Zel::Name("config"));
  // The mode can be written by enumerator name or by number, and both texts must select perVrf.
  for (const char* text : {"perVrf", "1"}) {
    // Resetting to global each time keeps the second text from passing on the value the first one
    // left behind.
    config->cpAclModeIs(Acl::CpAclMode::global);
    reg().attrStrepIs(*config, "cpAclMode", text);
    EXPECT_EQ(config->cpAclMode(), Acl::CpAclMode::perVrf) << text;
  }
  // The last write used the number, yet the attribute reads back as the name.
  EXPECT_EQ(reg().attrStrep(*config, "cpAclMode"), "perVrf");
  // Text that matches no enumerator raises an exception.
  EXPECT_THROW(reg().attrStrepIs(*config, "cpAclMode", "sideways"), Zel::DeserializeException);
}

TEST(AclModelTest, CapabilityAttributesKeepTheirDeclaredOrder) {
  const std::vector<Zel::Name> names = reg().attrNames(Zel::Name("Acl::StatusDp"));
  const auto first = std::find(names.begin(), names.end(), Zel::Name("dpAclSupported"));
  // Fatal, because the indexing below would otherwise read past the end of the list.
  ASSERT_NE(first, names.end());
  // 51 capabilities, then the data-plane status's own `initialized`, last.
  ASSERT_EQ(names.end() - first, 52);
  // Positions count from dpAclSupported at 0, so inserting, removing or moving an attribute shifts
  // the later ones and fails one of these samples.
  EXPECT_EQ(first[14], "allowIpLenFilter");
  EXPECT_EQ(first[34], "dpAclMplsOverGreV6Supported");
  EXPECT_EQ(first[49], "veskSupported");
  EXPECT_EQ(first[50], "dpAclTcpFlagSupported");
  EXPECT_EQ(first[51], "initialized");
}

// Types are looked up by their qualified text name, and each missing one is reported by name
// without stopping the loop.
TEST(AclModelTest, EveryModelTypeIsRegistered) {
  for (const char* type : {"Acl::Config",
                           "Acl::AclTypeConfig",
                           "Acl::AclConfig",
                           "Acl::AclSubConfig",
                           "Acl::IntfConfig",
                           "Acl::IntfTypeConfig",
                           "Acl::AclIntf",
                           "Acl::CpAclTypeConfig",
                           "Acl::ServiceAclVrfConfig",
                           "Acl::ServiceAclConfig",
                           "Acl::StatusBase",
                           "Acl::Status",
                           "Acl::StatusDp",
                           "Acl::StatusCpLocal",
                           "Acl::AclTypeStatus",
                           "Acl::AclStatus",
                           "Acl::CpAclTypeStatus",
                           "Acl::CpAclStatus",
                           "Acl::ServiceAclVrfStatus",
                           "Acl::AclPluginRules",
                           "Acl::AclPluginFilterTableRules",
                           "Acl::IptablesChain",
                           "Acl::PluginContext"}) {
    EXPECT_TRUE(reg().hasType(Zel::Name(type))) << type;
  }
}

}  // namespace
