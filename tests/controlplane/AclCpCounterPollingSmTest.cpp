// The counter poller over a reader whose counts the test sets: rises added
// into rule statuses, falls re-basing only, positions from baseLoc in key
// order, update times and failures.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cerrno>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "acl/AclTypeConfig.h"
#include "acl/AclTypeStatus.h"
#include "acl/CpAclTypeConfig.h"
#include "controlplane/AclCpCounterPollingSm.h"
#include "controlplane/Ip6tablesReader.h"
#include "model/IpAclCpStatus.h"
#include "tests/controlplane/ScriptedReader.h"
#include "zel/Clock.h"
#include "zel/Time.h"
#include "zel/Trace.h"
#include "zel/TypeRegistry.h"

namespace {

const L3::VrfName kVrf("red");

class CounterPollerTest : public ::testing::Test {
 protected:
  CounterPollerTest() {
    record = Vantor::ipAclCpStatusFactory(kVrf);
    record->baseLocIs(2);
    // Sequence numbers 10, 20, 30 of "acl1" sit at positions 2, 3, 4.
    auto chain = record->chainStatusIs(Zel::Name("c1"), Zel::Name("acl1"));
    for (uint32_t seq : {10u, 20u, 30u}) dataIs(chain, seq, seq);
    typeStatus = Zel::make<Acl::AclTypeStatus>(Acl::AclType::ip);
    acl1 = typeStatus->aclIs(Zel::Name("acl1"));
    other = typeStatus->aclIs(Zel::Name("other"));
  }

  static void dataIs(const Zel::Ptr<Vantor::IpAclCpChainStatus>& chain, uint32_t seq, uint64_t id) {
    Vantor::IpAclCpData data{Acl::UniqueId(id)};
    data.pktsIs(kVrf, 0);
    chain->dataIs(seq, data);
  }

  Zel::Ptr<Vantor::AclCpCounterPollingSm> poller(Vantor::AgentServices* agent = nullptr) {
    auto sm = Vantor::AclCpCounterPollingSm::AclCpCounterPollingSmIs(
        record, typeStatus, nullptr, nullptr, clock, Acl::AclType::ip, agent);
    sm->iptablesReaderIs(std::make_unique<VantorTest::ScriptedReader>(&counts, &loads));
    return sm;
  }

  uint64_t packets(uint64_t id) const { return acl1->ruleStatus(Acl::UniqueId(id)).packetCount(); }
  uint64_t stored(const char* chain, uint32_t seq) const {
    return record->chainStatus(Zel::Name(chain))->data(seq).pkts(kVrf);
  }

  Zel::TestTimeSource time{1000.0};
  Zel::Ptr<Zel::Clock> clock = Zel::make<Zel::Clock>(Zel::Name("poll"));
  Zel::Ptr<Vantor::IpAclCpStatus> record;
  Zel::Ptr<Acl::AclTypeStatus> typeStatus;
  Zel::Ptr<Acl::AclStatus> acl1;
  Zel::Ptr<Acl::AclStatus> other;
  Vantor::IptablesReader::CounterMap counts;
  int loads = 0;
};

TEST_F(CounterPollerTest, MakesTheReaderOfItsType) {
  for (Acl::AclType type : {Acl::AclType::ip, Acl::AclType::ipv6}) {
    auto sm = Vantor::AclCpCounterPollingSm::AclCpCounterPollingSmIs(record, typeStatus, nullptr,
                                                                     nullptr, clock, type, nullptr);
    auto* reader = sm->iptablesReader();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(dynamic_cast<Vantor::Ip6tablesReader*>(reader) != nullptr,
              type == Acl::AclType::ipv6);
    EXPECT_EQ(sm->sockfd(), -1);
    EXPECT_EQ(sm->vrfName(), kVrf);
  }
}

// The kernel count of one rule over five polls, and what its status gains.
TEST_F(CounterPollerTest, AddsRisesAndRebasesFalls) {
  auto sm = poller();
  const struct {
    uint64_t kernel;
    uint64_t status;
    double changed;
  } polls[] = {{5, 5, 1000}, {5, 5, 1000}, {12, 12, 1020}, {3, 12, 1020}, {4, 13, 1040}};
  for (const auto& p : polls) {
    SCOPED_TRACE(p.kernel);
    counts["c1"] = {0, 0, 0, p.kernel, 0, 0};  // seq 20 at position 3
    sm->handleClock();
    EXPECT_EQ(packets(20), p.status);
    EXPECT_EQ(acl1->ruleStatus(Acl::UniqueId(20)).lastChangeTime(), p.changed);
    EXPECT_EQ(stored("c1", 20), p.kernel);
    EXPECT_EQ(acl1->counterUpdateTime(), time.time());
    EXPECT_EQ(other->counterUpdateTime(), time.time());
    time.advance(10);
  }
  EXPECT_FALSE(acl1->ruleStatusHas(Acl::UniqueId(10)));
}

// The change is the signed 64-bit difference of the new and the stored
// reading: only a positive one adds, any other re-bases.
TEST_F(CounterPollerTest, ChangeIsTheSignedDifference) {
  constexpr uint64_t kTop = std::numeric_limits<uint64_t>::max();
  const struct {
    uint64_t stored;
    uint64_t kernel;
    uint64_t gained;
  } cases[] = {
      {0, 5, 5},
      {12, 3, 0},
      {7, 7, 0},
      {0, (uint64_t{1} << 32) + 1, (uint64_t{1} << 32) + 1},  // all 64 bits
      {0, (uint64_t{1} << 63) + 5, 0},                        // negative as a signed difference
      {kTop - 1, 3, 5},                                       // the reading wrapped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored << " -> " << c.kernel);
    auto chain = record->chainStatus(Zel::Name("c1"));
    Vantor::IpAclCpData data = chain->data(20);
    data.pktsIs(kVrf, c.stored);
    chain->dataIs(20, data);
    acl1->ruleStatusDelAll();
    auto sm = poller();
    counts["c1"] = {0, 0, 0, c.kernel, 0, 0};
    sm->handleClock();
    EXPECT_EQ(packets(20), c.gained);
    EXPECT_EQ(stored("c1", 20), c.kernel);
  }
}

// Records, at each stamp of an ACL status's update time, the reading then
// stored for the second chain's rule.
class StampWatcher : public Acl::AclStatus::NotifieeConst {
 public:
  std::function<uint64_t()> secondChainReading;
  std::vector<std::pair<double, uint64_t>> stamps;
  void onCounterUpdateTime() override {
    stamps.emplace_back(notifier()->counterUpdateTime(), secondChainReading());
  }
};

// Every ACL status of the type is stamped as soon as each chain has been
// read, before the next chain is.
TEST_F(CounterPollerTest, StampsTheUpdateTimeAfterEachChain) {
  auto second = record->chainStatusIs(Zel::Name("c2"), Zel::Name("other"));
  dataIs(second, 1, 77);
  auto sm = poller();
  counts["c1"] = {0, 0, 1, 1, 1, 0};
  counts["c2"] = {0, 0, 9, 0};
  auto watcher = Zel::make<StampWatcher>();
  watcher->secondChainReading = [&] { return stored("c2", 1); };
  watcher->notifierIs(other);
  sm->handleClock();
  ASSERT_FALSE(watcher->stamps.empty());
  EXPECT_EQ(watcher->stamps.front(), std::make_pair(time.time(), uint64_t{0}));
  EXPECT_EQ(other->counterUpdateTime(), time.time());
  EXPECT_EQ(stored("c2", 1), 9u);
}

// The poller's attributes read and written by name, and its poll invoked by
// name, through the type registry.
TEST_F(CounterPollerTest, NamedItemsThroughTheTypeRegistry) {
  auto sm = poller();
  const Zel::TypeRegistry& reg = Zel::typeRegistry();
  const struct {
    const char* attr;
    std::string text;
  } reads[] = {
      {"sockfd", "0"},  // no socket yet
      {"vrfName", "red"},
      {"interval", std::string(Zel::valueToStrep(10.0))},
      {"initialized", "False"},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.attr);
    EXPECT_EQ(std::string(reg.attrStrep(*sm, Zel::Name(r.attr))), r.text);
  }
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GT(fd, 0);
  sm->sockfdIs(Mivo::UniqueFd(fd));
  EXPECT_EQ(std::string(reg.attrStrep(*sm, Zel::Name("sockfd"))), std::to_string(fd));
  reg.attrStrepIs(*sm, Zel::Name("initialized"), "True");
  EXPECT_TRUE(sm->initialized());
  EXPECT_THROW(reg.attrStrepIs(*sm, Zel::Name("interval"), "5"), Zel::RangeException);

  counts["c1"] = {0, 0, 0, 6, 0, 0};
  reg.invoke<void, Vantor::AclCpCounterPollingSm*>(
      Zel::Name(Vantor::AclCpCounterPollingSm::zelTypeName), Zel::Name("handleClock"), sm.ptr());
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(packets(20), 6u);
  EXPECT_EQ(sm->nextPollTime(), time.time() + 10);
}

// A descriptor written by name is the poller's from then on: the one it
// replaces is closed, the one held written again stays open, one not open is
// refused and 0 leaves the poller without a socket.
TEST_F(CounterPollerTest, SockfdWrittenByNameTakesTheDescriptorOver) {
  auto sm = poller();
  const Zel::TypeRegistry& reg = Zel::typeRegistry();
  const auto write = [&](int fd) {
    reg.attrStrepIs(*sm, Zel::Name("sockfd"), Zel::String8(std::to_string(fd)));
  };
  const auto open = [](int fd) { return ::fcntl(fd, F_GETFD) >= 0; };
  const int first = ::socket(AF_INET, SOCK_DGRAM, 0);
  const int second = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  write(first);
  EXPECT_EQ(sm->sockfd(), first);
  write(second);
  EXPECT_EQ(sm->sockfd(), second);
  EXPECT_FALSE(open(first));
  write(second);
  EXPECT_EQ(sm->sockfd(), second);
  EXPECT_TRUE(open(second));
  EXPECT_THROW(write(first), Zel::RangeException);
  EXPECT_THROW(reg.attrStrepIs(*sm, Zel::Name("sockfd"), "-1"), Zel::DeserializeException);
  EXPECT_EQ(sm->sockfd(), second);
  EXPECT_TRUE(open(second));
  write(0);
  EXPECT_EQ(sm->sockfd(), -1);
  EXPECT_FALSE(open(second));
}

TEST_F(CounterPollerTest, PositionsFollowKeyOrderFromBaseLoc) {
  auto sm = poller();
  counts["c1"] = {100, 101, 7, 8, 9, 102};
  sm->handleClock();
  EXPECT_EQ(packets(10), 7u);
  EXPECT_EQ(packets(20), 8u);
  EXPECT_EQ(packets(30), 9u);
}

TEST_F(CounterPollerTest, ChainWithoutAclStatusIsSkipped) {
  auto lone = record->chainStatusIs(Zel::Name("c2"), Zel::Name("gone"));
  dataIs(lone, 1, 77);
  auto sm = poller();
  counts["c1"] = {0, 0, 1, 1, 1, 0};
  counts["c2"] = {0, 0, 50, 0};
  Zel::TraceCapture capture;
  sm->handleClock();
  EXPECT_TRUE(capture.contains("No status for the control-plane ACL gone", 3));
  EXPECT_EQ(stored("c2", 1), 0u);
  EXPECT_EQ(packets(10), 1u);
}

TEST_F(CounterPollerTest, MissingPositionCountsAsFall) {
  auto sm = poller();
  counts["c1"] = {0, 0, 4, 4, 4, 0};
  sm->handleClock();
  counts["c1"] = {0, 0, 4};  // the kernel chain lost two rules
  sm->handleClock();
  EXPECT_EQ(stored("c1", 30), 0u);
  EXPECT_EQ(packets(30), 4u);
}

TEST_F(CounterPollerTest, FailedReadChangesNothingAndRearms) {
  auto sm = poller();
  Zel::TraceCapture capture;
  sm->handleClock();  // counts empty: the reader fails
  EXPECT_TRUE(capture.contains("Failed to get counters: Operation not permitted", 3));
  EXPECT_EQ(acl1->counterUpdateTime(), 0.0);
  EXPECT_EQ(sm->nextPollTime(), time.time() + 10);
}

TEST_F(CounterPollerTest, RecordWithoutChainsStampsNoTime) {
  record->chainStatusDelAll();
  auto sm = poller();
  counts["INPUT"] = {1};
  sm->handleClock();
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(acl1->counterUpdateTime(), 0.0);
}

TEST_F(CounterPollerTest, OnDemandPollPostponesTheTimedOne) {
  auto sm = poller();
  EXPECT_EQ(sm->nextPollTime(), 0.0);
  counts["c1"] = {0, 0, 0, 0, 0, 0};
  sm->handleClock();
  EXPECT_EQ(sm->nextPollTime(), 1010.0);
  time.advance(4);
  sm->handleClock();
  EXPECT_EQ(sm->nextPollTime(), 1014.0);
}

}  // namespace
