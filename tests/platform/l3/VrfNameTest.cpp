/*
 * Checks the length limit of VRF names and that equality, order, hash and output follow the text.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <unordered_map>

#include "l3/VrfName.h"
#include "zel/Exception.h"

namespace {

TEST(VrfNameTest, AcceptsUpTo100Bytes) {
  EXPECT_EQ(L3::VrfName(std::string(100, 'v')).stringValue().size(), 100u);
  // Caught by hand because the exact message is checked. Reaching FAIL means that 101 bytes were
  // accepted.
  try {
    L3::VrfName(std::string(101, 'v'));
    FAIL() << "no exception";
  } catch (const Zel::RangeException& e) {
    EXPECT_STREQ(e.what(), "VrfName::bytes > 100 not allowed");
  }
}

TEST(VrfNameTest, ComparesOrdersHashesAndPrintsByText) {
  L3::VrfName red("red");
  EXPECT_EQ(red, "red");
  EXPECT_NE(red, L3::VrfName("default"));
  EXPECT_TRUE(L3::VrfName().empty());

  std::set<L3::VrfName> ordered{L3::VrfName("red"), L3::VrfName("blue"), L3::VrfName("default")};
  std::ostringstream os;
  for (const auto& vrf : ordered) os << vrf << " ";
  EXPECT_EQ(os.str(), "blue default red ");

  std::unordered_map<L3::VrfName, int> byName;
  byName[L3::VrfName("red")] = 1;
  // A key built from a std::string must hash like one built from a literal, so both writes hit one
  // entry: 1 + 1 = 2.
  byName[L3::VrfName(std::string("red"))] += 1;
  EXPECT_EQ(byName.size(), 1u);
  EXPECT_EQ(byName[red], 2);
}

}  // namespace
