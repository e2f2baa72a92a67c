// The egress logger as a user meets it: vantor-host applies a state file in
// a router namespace, its egress rule set hands logged packets to NFLOG
// group 2, and the packets forwarded out of the interface with the egress
// ACL come out as "ACL_IPACCESS" lines with the prefix "egress ".

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "support/HostProcess.h"
#include "support/KernelTest.h"
#include "tests/host_kernel/HostKernelFiles.h"
#include "tests/nflog_kernel/NflogRouter.h"

namespace {

using VantorTest::NflogRouter;

// Ethernet1 faces hostA, Ethernet2 hostB; Ethernet2's egress ACL logs
// denied DNS and permitted datagrams to ports 9000-9999.
std::string stateFile(const VantorTest::TempDir& dir, const NflogRouter& net) {
  nlohmann::json state = {
      {"interface/status/all",
       {{"Ethernet1", {{"deviceName", net.inDevice()}}},
        {"Ethernet2", {{"deviceName", net.outDevice()}}}}},
      {"ip/status", {{"Ethernet1", "default"}, {"Ethernet2", "default"}}},
      {"logging/config",
       {{"loggingOn", true},
        {"severityThreshold", 6},
        {"facilityConfig", {{"ACL", {{"logLevel", 6}}}}}}},
      {"acl/config",
       {{"ip",
         {{"acls",
           {{"egress-log",
             {{"rules",
               {{"10",
                 {{"action", "deny"}, {"log", true}, {"protocol", "udp"}, {"dport", "eq 53"}}},
                {"20",
                 {{"action", "permit"},
                  {"log", true},
                  {"protocol", "udp"},
                  {"dport", "range 9000 9999"}}},
                {"30", {{"action", "permit"}}}}}}}}}}}}},
      {"acl/intf/config/all", {{"ip", {{"out", {{"Ethernet2", "egress-log"}}}}}}},
  };
  const std::string path = dir.file("state.json");
  std::ofstream(path) << state.dump();
  return path;
}

bool waitFor(const std::function<bool()>& done, double seconds) {
  return VantorTest::waitUntil(done, seconds,
                               [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
}

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class HostNflogKernel : public ::testing::Test {
 protected:
  void SetUp() override {
    VANTOR_KERNEL_TEST_OR_SKIP();
    net_ = std::make_unique<NflogRouter>();
  }
  // Starts the host in the router and waits for its egress rule set and
  // its NFLOG socket (made after the rule sets, with the active role).
  void startHost(const std::vector<std::string>& env = {}) {
    host_ = std::make_unique<VantorTest::BackgroundHostIn>(
        net_->router().name(), std::vector<std::string>{"--state", stateFile(dir_, *net_)}, env,
        dir_);
    ASSERT_TRUE(waitFor(
        [&] {
          return VantorTest::iptablesSave(net_->router().name(), VantorTest::IpFamily::ipv4)
                     .find("-j NFLOG --nflog-group 2") != std::string::npos;
        },
        10.0))
        << host_->errors();
    ASSERT_TRUE(waitFor([&] { return net_->nflogGroupBound(2); }, 10.0)) << host_->errors();
  }

  VantorTest::TempDir dir_;
  std::unique_ptr<NflogRouter> net_;
  std::unique_ptr<VantorTest::BackgroundHostIn> host_;
};

TEST_F(HostNflogKernel, ForwardedPacketHittingALoggingEgressRuleIsLogged) {
  startHost();
  net_->sendFromA(1, 53);
  const std::string line =
      "%ACL-6-IPACCESS: egress list egress-log Ethernet2 denied udp 10.1.0.2(40000) -> "
      "10.2.0.2(53)";
  EXPECT_TRUE(waitFor([&] { return host_->errors().find(line) != std::string::npos; }, 5.0))
      << host_->errors();
  // A datagram the ACL permits by a rule without the log option: no line.
  net_->sendFromA(1, 80);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(occurrences(host_->errors(), "IPACCESS"), 1u) << host_->errors();
  EXPECT_EQ(host_->stop(SIGTERM), 0);
}

TEST_F(HostNflogKernel, BatchedPacketsAreEachLogged) {
  startHost({"VANTOR_TRACE=Acl/0"});
  // A second NFLOG rule, which batches four packets into one multipart
  // message; the host leaves the mangle table's POSTROUTING alone.
  net_->iptables({"-t", "mangle", "-A", "POSTROUTING", "-o", net_->outDevice(), "-j", "NFLOG",
                  "--nflog-group", "2", "--nflog-threshold", "4"});
  for (int port = 9001; port <= 9004; ++port) net_->sendFromA(1, port);
  std::string lines;
  for (int port = 9001; port <= 9004; ++port) {
    const std::string line =
        "%ACL-6-IPACCESS: egress list egress-log Ethernet2 permitted udp 10.1.0.2(40000) -> "
        "10.2.0.2(" +
        std::to_string(port) + ")";
    EXPECT_TRUE(waitFor([&] { return host_->errors().find(line) != std::string::npos; }, 5.0))
        << line << "\n"
        << host_->errors();
  }
  EXPECT_GE(occurrences(host_->errors(), "End of multipart message"), 1u) << host_->errors();
  EXPECT_EQ(occurrences(host_->errors(), "Error"), 0u) << host_->errors();
  EXPECT_EQ(host_->stop(SIGTERM), 0);
}

}  // namespace
