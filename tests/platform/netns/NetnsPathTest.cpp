#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <set>

#include "netns/NetnsPath.h"
#include "netns/UniqueFd.h"
#include "support/KernelTest.h"
#include "support/NetnsHarness.h"

namespace {

using Mivo::NetnsPath;

struct NameCase {
  std::string name;
  bool own;
  bool plain;
};

TEST(NetnsPath, ClassifiesNames) {
  const NameCase cases[] = {
      {"", true, false},
      {"default", true, true},
      {"red", false, true},
      {"vrf-1.blue_2", false, true},
      {"..x", false, true},
      {".", false, false},
      {"..", false, false},
      {"a/b", false, false},
      {"../../proc/1/ns/net", false, false},
      {"/abs", false, false},
      {std::string("a\0b", 3), false, false},
      {"tab\tname", false, false},
      {"nl\n", false, false},
      {"del\x7f", false, false},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(NetnsPath::printable(c.name));
    EXPECT_EQ(NetnsPath::isOwn(c.name), c.own);
    EXPECT_EQ(NetnsPath::isPlainName(c.name), c.plain);
    EXPECT_EQ(NetnsPath::path(c.name).empty(), !c.plain);
  }
}

TEST(NetnsPath, NeverOpensAPathOutsideTheNamespaceFolders) {
  for (const std::string& name :
       {std::string("../../proc/self/ns/net"), std::string(".."), std::string("")}) {
    errno = 0;
    EXPECT_EQ(NetnsPath::open(name), -1) << name;
    EXPECT_EQ(errno, EINVAL);
  }
  EXPECT_EQ(NetnsPath::path("red"), "/var/run/netns/red");
}

// What `ip netns add` leaves for a moment (a plain file) and a namespace of
// another kind bound under a namespace name have no network namespace's
// identity, however they are opened.
TEST(NetnsPath, OnlyANetworkNamespaceHasAnIdentity) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  VantorTest::TestNetns real;  // the namespace folder exists
  const std::string plain = "vt-" + std::to_string(::getpid()) + "-plain";
  std::ofstream("/var/run/netns/" + plain).put('x');
  const VantorTest::NetnsAlias uts("/proc/self/ns/uts");
  for (const std::string& name : {plain, uts.name()}) {
    SCOPED_TRACE(name);
    errno = 0;
    EXPECT_EQ(NetnsPath::identity(name), std::nullopt);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(NetnsPath::open(name), -1);
    EXPECT_EQ(errno, ENOENT);
  }
  ::unlink(("/var/run/netns/" + plain).c_str());
  const Mivo::UniqueFd fd(NetnsPath::open(real.name()));
  ASSERT_TRUE(fd.valid());
  EXPECT_TRUE(NetnsPath::isNetworkNamespace(fd.get()));
  EXPECT_EQ(NetnsPath::identity(fd.get()), NetnsPath::identity(real.name()));
  EXPECT_NE(NetnsPath::identity(real.name()), NetnsPath::identity(""));
}

// A namespace deleted and made again under its name, nothing holding the
// old one, is another identity every time, though its inode may come back.
TEST(NetnsPath, ANamespaceMadeAgainIsAnotherIdentity) {
  VANTOR_KERNEL_TEST_OR_SKIP();
  VantorTest::TestNetns ns;
  const std::optional<Mivo::NamespaceIdentity> first = NetnsPath::identity(ns.name());
  ASSERT_TRUE(first);
  if (first->cookie == 0) GTEST_SKIP() << "the kernel tells no namespace identifier";
  std::set<Mivo::NamespaceIdentity> seen{*first};
  for (int i = 0; i < 20; ++i) {
    ns.remove();
    ns.add();
    const std::optional<Mivo::NamespaceIdentity> again = NetnsPath::identity(ns.name());
    ASSERT_TRUE(again);
    EXPECT_TRUE(seen.insert(*again).second) << "cycle " << i << ": inode " << again->inode;
  }
}

TEST(NetnsPath, PrintableEscapesControlBytes) {
  EXPECT_EQ(NetnsPath::printable(std::string("a\0/\n\\b", 6)), "a\\x00/\\x0a\\x5cb");
}

}  // namespace
