/*
 * Checks that the ACL key types behave as keys of both ordered and hashed containers, and that
 * keys and small values print in a readable form. The key tests pass ascending lists to one shared
 * template, which compares the members pairwise, so the order of the rows in each list is itself
 * the expectation.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "acl/FilterTableAclKey.h"
#include "acl/IntfMark.h"
#include "acl/IptablesAclKey.h"
#include "acl/IptablesChainType.h"
#include "acl/IptablesRuleKey.h"
#include "acl/RuleStatus.h"

namespace {

template <class T>
std::string text(const T& v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

// Each list is in strictly ascending order; every pair of members differs.
template <class K>
void expectStrictOrderAndDistinctHashes(const std::vector<K>& ascending) {
  std::unordered_set<K> set;
  for (size_t i = 0; i < ascending.size(); ++i) {
    const K copy = ascending[i];
    EXPECT_EQ(copy, ascending[i]) << text(copy);
    EXPECT_EQ(std::hash<K>()(copy), std::hash<K>()(ascending[i]));
    set.insert(copy);
    // Starting at i + 1 visits each unordered pair once: five keys give 4 + 3 + 2 + 1 = 10 pairs.
    for (size_t j = i + 1; j < ascending.size(); ++j) {
      EXPECT_NE(ascending[i], ascending[j]) << text(ascending[i]) << " / " << text(ascending[j]);
      EXPECT_LT(ascending[i], ascending[j]) << text(ascending[i]) << " / " << text(ascending[j]);
      // Stricter than a hash set needs, since unequal keys may collide; a hash that leaves out a
      // field would fail here.
      EXPECT_NE(std::hash<K>()(ascending[i]), std::hash<K>()(ascending[j]));
    }
  }
  EXPECT_EQ(set.size(), ascending.size());
}

TEST(AclKeyTest, IptablesAclKeyComparesEveryFieldInOrder) {
  const L3::VrfName a("a"), b("b");
  // Where an earlier field grows, the ACL name does not: VRF b with name a follows VRF a with name
  // y, so comparing names first would fail.
  expectStrictOrderAndDistinctHashes<Acl::IptablesAclKey>({
      {Acl::ip(), Acl::in(), a, Zel::Name("x")},
      {Acl::ip(), Acl::in(), a, Zel::Name("y")},
      {Acl::ip(), Acl::in(), b, Zel::Name("a")},
      {Acl::ip(), Acl::out(), a, Zel::Name("a")},
      {Acl::ipv6(), Acl::in(), a, Zel::Name("a")},
  });
  EXPECT_EQ(text(Acl::IptablesAclKey(Acl::ipv6(), Acl::out(), b, Zel::Name("acl1"))),
            "aclType=ipv6 direction=out vrfName=b aclName=acl1");
}

TEST(AclKeyTest, FilterTableAndRuleKeysCompareEveryField) {
  expectStrictOrderAndDistinctHashes<Acl::FilterTableAclKey>({
      {Acl::ip(), L3::VrfName("default")},
      {Acl::ip(), L3::VrfName("red")},
      {Acl::ipv6(), L3::VrfName("default")},
  });
  // Rule numbers compare as numbers, 2 before 10, where text order would reverse them. The plug-in
  // name goes first, so q with 1 follows p with 10.
  expectStrictOrderAndDistinctHashes<Acl::IptablesRuleKey>({
      {Zel::Name("p"), 2},
      {Zel::Name("p"), 10},
      {Zel::Name("q"), 1},
  });
  EXPECT_EQ(text(Acl::FilterTableAclKey(Acl::ipv6(), L3::VrfName("red"))),
            "aclType=ipv6 vrfName=red");
  EXPECT_EQ(text(Acl::IptablesRuleKey(Zel::Name("p"), 10)), "pluginName=p ruleNumber=10");
}

TEST(AclKeyTest, ValuesPrintReadably) {
  EXPECT_EQ(text(Acl::IptablesChainType::FORWARD), "FORWARD");
  EXPECT_EQ(text(static_cast<Acl::IptablesChainType>(7)), "IptablesChainType(7)");
  EXPECT_EQ(text(Acl::IntfMark(260, Zel::Name("P"))), "mark=260 aclName=P");
  EXPECT_EQ(text(Acl::RuleStatus(5, 12.5)), "packetCount=5 lastChangeTime=12.5");
  EXPECT_TRUE(Acl::IntfMark().empty());
  // A mark of zero together with a name is not empty.
  EXPECT_FALSE(Acl::IntfMark(0, Zel::Name("P")).empty());
  EXPECT_NE(Acl::RuleStatus(5, 1.0), Acl::RuleStatus(5, 2.0));
}

}  // namespace
