// The exported table walk against the kernel: the counter list of a table
// with a user chain and traffic over its loopback matches, chain by chain,
// what the save tool shows with its counters, and the reader's counts.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "controlplane/Ip6tablesReader.h"
#include "controlplane/IptablesCounterList.h"
#include "controlplane/IptablesReader.h"
#include "netns/SocketAt.h"
#include "netns/UniqueFd.h"
#include "support/KernelTest.h"
#include "support/NetnsHarness.h"
#include "tests/controlplane_kernel/LoopbackTraffic.h"

namespace {

using VantorTest::IpFamily;
using Counts = std::map<std::string, std::vector<uint64_t>>;

struct SavedTable {
  Counts rules;                            // each chain's rule counts, in order
  std::map<std::string, uint64_t> policy;  // the built-in chains' policy counts
};

// What the save tool shows: ":<chain> <policy> [p:b]" and "[p:b] -A <chain> ...".
SavedTable savedTable(const std::string& ns, IpFamily family) {
  SavedTable saved;
  std::istringstream in(VantorTest::iptablesSave(ns, family, "filter", true));
  for (std::string line; std::getline(in, line);) {
    char chain[64] = {};
    char policy[16] = {};
    unsigned long long packets = 0, bytes = 0;
    if (std::sscanf(line.c_str(), ":%63s %15s [%llu:%llu]", chain, policy, &packets, &bytes) == 4) {
      saved.rules[chain];
      if (std::strcmp(policy, "-") != 0) saved.policy[chain] = packets;
    } else if (std::sscanf(line.c_str(), "[%llu:%llu] -A %63s", &packets, &bytes, chain) == 3) {
      saved.rules[chain].push_back(packets);
    }
  }
  return saved;
}

struct ListFree {
  void operator()(aipt_counters* head) const { aipt_free_counters(head); }
};
using List = std::unique_ptr<aipt_counters, ListFree>;

TEST(IptablesCounterListKernel, ListMatchesTheSaveToolAndTheReader) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  for (IpFamily family : {IpFamily::ipv4, IpFamily::ipv6}) {
    const bool v4 = family == IpFamily::ipv4;
    SCOPED_TRACE(v4 ? "ipv4" : "ipv6");
    VantorTest::TestNetns ns;
    VantorTest::loadCountedChain(ns, family);
    VantorTest::sendUdp(ns, family, 9, 5);
    VantorTest::sendUdp(ns, family, 7, 3);
    Mivo::UniqueFd fd(Mivo::socketAt(v4 ? AF_INET : AF_INET6, SOCK_RAW, IPPROTO_RAW, ns.name()));
    ASSERT_TRUE(fd.valid());
    const List list(v4 ? aipt_read_counters(fd.get()) : aip6t_read_counters(fd.get()));
    ASSERT_NE(list, nullptr) << std::strerror(errno);
    const SavedTable saved = savedTable(ns.name(), family);
    std::unique_ptr<Vantor::IptablesReader> reader;
    if (v4) {
      reader = std::make_unique<Vantor::IptablesReader>();
    } else {
      reader = std::make_unique<Vantor::Ip6tablesReader>();
    }
    ASSERT_TRUE(reader->updateCounters(fd.get()));

    // The list in kernel order: each chain one stretch, built-ins first.
    Counts listed;
    std::vector<std::string> order;
    for (const aipt_counters* n = list.get(); n; n = n->next) {
      ASSERT_LT(strnlen(n->chain, sizeof n->chain), sizeof n->chain);
      const std::string chain(n->chain);
      if (order.empty() || order.back() != chain) {
        ASSERT_EQ(listed.count(chain), 0u) << chain << " in two stretches";
        order.push_back(chain);
      }
      listed[chain].push_back(n->pkts);
    }
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 3),
              (std::vector<std::string>{"INPUT", "FORWARD", "OUTPUT"}));

    ASSERT_EQ(listed.size(), saved.rules.size());
    for (const auto& [chain, rules] : saved.rules) {
      SCOPED_TRACE(chain);
      ASSERT_EQ(listed.count(chain), 1u);
      const std::vector<uint64_t>& got = listed[chain];
      // The rules, then the policy entry (built-ins) or the closing entry.
      ASSERT_EQ(got.size(), rules.size() + 1);
      for (size_t i = 0; i < rules.size(); ++i) EXPECT_EQ(got[i], rules[i]) << "rule " << i;
      if (saved.policy.count(chain)) {
        EXPECT_EQ(got.back(), saved.policy.at(chain));
      }
      const std::span<const uint64_t> read = reader->chainCounts(chain);
      EXPECT_EQ(std::vector<uint64_t>(read.begin(), read.end()), got);
    }
    EXPECT_EQ(listed[VantorTest::kCountedChain][1], 5u);  // udp 9
    EXPECT_EQ(listed[VantorTest::kCountedChain][2], 3u);  // udp 7
  }
}

// The handle holds the table information and the entries answer until freed;
// a descriptor that is no socket is refused, and stays open either way.
TEST(IptablesCounterListKernel, InitReadsTheTableAndFreeReleasesIt) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  VantorTest::TestNetns ns;
  VantorTest::loadCountedChain(ns, IpFamily::ipv4);
  VantorTest::loadCountedChain(ns, IpFamily::ipv6);
  for (IpFamily family : {IpFamily::ipv4, IpFamily::ipv6}) {
    const bool v4 = family == IpFamily::ipv4;
    SCOPED_TRACE(v4 ? "ipv4" : "ipv6");
    Mivo::UniqueFd fd(Mivo::socketAt(v4 ? AF_INET : AF_INET6, SOCK_RAW, IPPROTO_RAW, ns.name()));
    ASSERT_TRUE(fd.valid());
    aipt_handle handle{};
    ASSERT_EQ(v4 ? aipt_init(fd.get(), &handle) : aip6t_init(fd.get(), &handle), 0)
        << std::strerror(errno);
    EXPECT_STREQ(handle.info.name, "filter");
    EXPECT_GT(handle.info.size, 0u);
    EXPECT_EQ(handle.info.valid_hooks, 0b01110u);  // INPUT, FORWARD, OUTPUT
    ASSERT_NE(handle.entries, nullptr);
    const auto* answer = static_cast<const ipt_get_entries*>(handle.entries);
    EXPECT_STREQ(answer->name, "filter");
    EXPECT_EQ(answer->size, handle.info.size);
    v4 ? aipt_free(&handle) : aip6t_free(&handle);
    EXPECT_EQ(handle.entries, nullptr);

    Mivo::UniqueFd other(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(other.valid());
    EXPECT_EQ(v4 ? aipt_init(other.get(), &handle) : aip6t_init(other.get(), &handle), -1);
    EXPECT_EQ(errno, ENOTSOCK);
    EXPECT_EQ(handle.entries, nullptr);
    EXPECT_EQ(v4 ? aipt_read_counters(other.get()) : aip6t_read_counters(other.get()), nullptr);
    EXPECT_NE(::fcntl(other.get(), F_GETFD), -1);
    EXPECT_NE(::fcntl(fd.get(), F_GETFD), -1);
  }
}

}  // namespace
