// The record of kernel rule positions: chain statuses, counter records and
// baseLoc, and their notifications.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/IpAclTypeCpStatus.h"
#include "zel/Exception.h"

namespace {

using Vantor::IpAclCpData;

// Keeps the chain names in order of arrival, repeats included. The callback passes just the name,
// so a creation and a deletion look the same in the list.
class RecordWatcher : public Vantor::IpAclCpStatus::NotifieeConst {
 public:
  void onChainStatus(const Zel::Name& chain) override { chains.push_back(chain); }
  void onBaseLoc() override { ++baseLocs; }
  std::vector<std::string> chains;
  int baseLocs = 0;
};

// Stores a key once per notification, so the list shows both the order of changes and the writes
// that stayed silent.
class ChainWatcher : public Vantor::IpAclCpChainStatus::NotifieeConst {
 public:
  void onData(const uint32_t& key) override { keys.push_back(key); }
  std::vector<uint32_t> keys;
};

IpAclCpData record(uint64_t id, const std::string& vrf, uint64_t count) {
  IpAclCpData data{Acl::UniqueId(id)};
  data.pktsIs(L3::VrfName(vrf), count);
  return data;
}

TEST(RulePositionRecord, RecordsPerVrf) {
  Vantor::IpAclTypeCpStatus records(Acl::ip());
  const Zel::Ptr<Vantor::IpAclCpStatus> first = records.ipAclCpStatusIs(L3::VrfName("default"));
  // Asking again for the same VRF returns the existing record rather than a new one.
  EXPECT_EQ(records.ipAclCpStatusIs(L3::VrfName("default")), first);
  EXPECT_EQ(first->vrfName(), L3::VrfName("default"));
  EXPECT_EQ(first->baseLoc(), 0u);
  // Deleting an unknown VRF gives null, while deleting a known one hands back the removed record.
  EXPECT_EQ(records.ipAclCpStatusDel(L3::VrfName("blue")), nullptr);
  EXPECT_EQ(records.ipAclCpStatusDel(L3::VrfName("default")), first);
  EXPECT_EQ(records.ipAclCpStatusSize(), 0u);
}

TEST(RulePositionRecord, ChainStatusIsMadeOnceAndKeepsItsAcl) {
  const Zel::Ptr<Vantor::IpAclCpStatus> vrf = Vantor::ipAclCpStatusFactory(L3::VrfName("default"));
  Zel::Ptr<RecordWatcher> watcher = Zel::make<RecordWatcher>();
  // The watcher is attached before the first chain is made, otherwise it would miss that creation.
  watcher->notifierIs(vrf);
  const Zel::Ptr<Vantor::IpAclCpChainStatus> chain =
      vrf->chainStatusIs(Zel::Name("5acl"), Zel::Name("acl"));
  EXPECT_EQ(vrf->chainStatusIs(Zel::Name("5acl"), Zel::Name("acl")), chain);
  EXPECT_EQ(chain->parent(), vrf.ptr());
  EXPECT_THAT(watcher->chains, testing::ElementsAre("5acl"));
  // The exception is caught by hand because its text is checked too, which EXPECT_THROW does not
  // do.
  try {
    vrf->chainStatusIs(Zel::Name("5acl"), Zel::Name("other"));
    ADD_FAILURE() << "no exception";
  } catch (const Zel::NameInUseException& e) {
    EXPECT_STREQ(e.what(),
                 "Reinstantiating the entity with name '5acl' where constructor parameter "
                 "attribute _aclName has a different value of 'other' than the current value "
                 "of 'acl' not allowed");
  }
  // The refused call must leave the chain with its first ACL.
  EXPECT_EQ(vrf->chainStatus(Zel::Name("5acl"))->aclName(), "acl");
  EXPECT_EQ(vrf->chainStatusDel(Zel::Name("5acl")), chain);
  // The test still holds the chain after its removal, so the link to the parent has to be cleared.
  EXPECT_EQ(chain->parent(), nullptr);
  EXPECT_EQ(vrf->chainStatusDel(Zel::Name("5acl")), nullptr);
  // Two entries stand for one creation and one deletion: the repeated creation, the refused one
  // and the second deletion notify nobody.
  EXPECT_THAT(watcher->chains, testing::ElementsAre("5acl", "5acl"));
}

TEST(RulePositionRecord, CounterRecordsChangeOnlyWhenDifferent) {
  const Zel::Ptr<Vantor::IpAclCpChainStatus> chain =
      Vantor::ipAclCpChainStatusFactory(Zel::Name("5acl"), Zel::Name("acl"));
  Zel::Ptr<ChainWatcher> watcher = Zel::make<ChainWatcher>();
  watcher->notifierIs(chain);
  // Of the four writes, the new keys 20 and 10 notify, the identical repeat of 10 is silent, and
  // its count going from 0 to 7 notifies again: 20, 10, 10.
  chain->dataIs(20, record(2, "default", 0));
  chain->dataIs(10, record(1, "default", 0));
  chain->dataIs(10, record(1, "default", 0));
  chain->dataIs(10, record(1, "default", 7));
  EXPECT_THAT(watcher->keys, testing::ElementsAre(20u, 10u, 10u));
  // The map is walked by ascending key, although 20 was written first.
  std::vector<uint32_t> order;
  for (const auto& [key, data] : chain->dataMap()) order.push_back(key);
  EXPECT_THAT(order, testing::ElementsAre(10u, 20u));
  EXPECT_EQ(chain->data(10).pkts(L3::VrfName("default")), 7u);
  // A VRF without a count reads as 0, and deleting an absent key returns a default record.
  EXPECT_EQ(chain->data(10).pkts(L3::VrfName("blue")), 0u);
  EXPECT_EQ(chain->dataDel(99), IpAclCpData());
}

TEST(RulePositionRecord, BaseLocAnnouncesChangesOnly) {
  const Zel::Ptr<Vantor::IpAclCpStatus> vrf = Vantor::ipAclCpStatusFactory(L3::VrfName("default"));
  Zel::Ptr<RecordWatcher> watcher = Zel::make<RecordWatcher>();
  watcher->notifierIs(vrf);
  // baseLoc starts at 0, so 0 to 4 and 4 to 5 notify while the second 4 does not.
  vrf->baseLocIs(4);
  vrf->baseLocIs(4);
  vrf->baseLocIs(5);
  EXPECT_EQ(watcher->baseLocs, 2);
}

TEST(RulePositionRecord, CounterRecordEqualityAndText) {
  // The two records get the same counts in opposite order and must still be equal.
  IpAclCpData a = record(7, "default", 3);
  a.pktsIs(L3::VrfName("blue"), 4);
  IpAclCpData b = record(7, "blue", 4);
  b.pktsIs(L3::VrfName("default"), 3);
  EXPECT_EQ(a, b);
  b.pktsIs(L3::VrfName("blue"), 5);
  EXPECT_NE(a, b);
  // The id and the counts both take part in equality, and a record without counts differs from one
  // that has them.
  EXPECT_NE(record(7, "default", 3), record(8, "default", 3));
  EXPECT_NE(record(7, "default", 3), IpAclCpData(Acl::UniqueId(7)));
  EXPECT_EQ(record(7, "default", 3).stringValue(),
            "Value('Vantor::IpAclCpData', ** {'id': 7, 'pkts': {'default': 3}})");
}

}  // namespace
