#include <gtest/gtest.h>

#include <cerrno>

#include "netns/NetnsPath.h"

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

TEST(NetnsPath, PrintableEscapesControlBytes) {
  EXPECT_EQ(NetnsPath::printable(std::string("a\0/\n\\b", 6)), "a\\x00/\\x0a\\x5cb");
}

}  // namespace
