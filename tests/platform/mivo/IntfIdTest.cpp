/*
 * Checks how interface names are sorted into Ethernet, subinterface and management by their text
 * alone, and that the id works as a key in ordered and hashed containers. A table drives the
 * classification; each name is put to all three tests, so a wrong match in another class shows up
 * too.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <unordered_set>

#include "mivo/EthIntfId.h"
#include "mivo/IntfId.h"
#include "mivo/MgmtIntfId.h"

namespace {

struct ClassCase {
  const char* name;
  bool eth;
  // Set only together with eth in the table: a subinterface is still an Ethernet interface.
  bool sub;
  bool mgmt;
};

// Ethernet takes numbers separated by slashes, with at most one dotted number at the end.
// Management takes one or two numbers and no dotted part, so "Management1/1/1" fits no class while
// "Ethernet3/1/4" does. Prefixes are case-sensitive, and short forms such as "Et1" do not count.
const ClassCase kClassCases[] = {
    {"Ethernet1", true, false, false},        {"Ethernet1/1", true, false, false},
    {"Ethernet3/1/4", true, false, false},    {"Ethernet10/48", true, false, false},
    {"Ethernet1/1.100", true, true, false},   {"Ethernet2.5", true, true, false},
    {"Management0", false, false, true},      {"Management1", false, false, true},
    {"Management1/1", false, false, true},    {"Management12/1", false, false, true},
    {"Management1/1/1", false, false, false}, {"Management1.1", false, false, false},
    {"Management", false, false, false},      {"Management/1", false, false, false},
    {"Ethernet", false, false, false},        {"Ethernet/1", false, false, false},
    {"Ethernet1/", false, false, false},      {"Ethernet1//1", false, false, false},
    {"Ethernet1/1.", false, false, false},    {"Ethernet1/1.1.1", false, false, false},
    {"Ethernet1.1/1", false, false, false},   {"Ethernet1a", false, false, false},
    {"Ethernet-1", false, false, false},      {"Ethernet 1", false, false, false},
    {"Ethernet1/1 ", false, false, false},    {"ethernet1", false, false, false},
    {"management1", false, false, false},     {"Et1", false, false, false},
    {"Port-Channel1", false, false, false},   {"Port-Channel1.100", false, false, false},
    {"Vlan10", false, false, false},          {"", false, false, false},
};

TEST(IntfIdTest, ClassifiesInterfaceNames) {
  for (const ClassCase& c : kClassCases) {
    // The id accepts any of these texts, even malformed or empty ones; only the class tests judge
    // them.
    Mivo::IntfId id(c.name);
    EXPECT_EQ(Mivo::EthIntfId::isEthIntfId(id), c.eth) << c.name;
    EXPECT_EQ(Mivo::EthIntfId::subIntf(id), c.sub) << c.name;
    EXPECT_EQ(Mivo::MgmtIntfId::isMgmtIntfId(id), c.mgmt) << c.name;
  }
}

TEST(IntfIdTest, KeysOrderedAndUnorderedCollectionsByName) {
  std::map<Mivo::IntfId, int> ordered{{Mivo::IntfId("Ethernet2"), 2},
                                      {Mivo::IntfId("Ethernet1"), 1},
                                      {Mivo::IntfId("Management1"), 3}};
  std::ostringstream os;
  for (const auto& [id, v] : ordered) os << id << "=" << v << " ";
  // Inserted as 2, 1, 3 but printed in name order.
  EXPECT_EQ(os.str(), "Ethernet1=1 Ethernet2=2 Management1=3 ");

  std::unordered_set<Mivo::IntfId> set{Mivo::IntfId("Ethernet1"), Mivo::IntfId("Ethernet1")};
  EXPECT_EQ(set.size(), 1u);
  // Equal names must hash alike however the id was built, or lookups in hashed containers would
  // miss.
  EXPECT_EQ(Mivo::IntfId("Ethernet1").hash(), Mivo::IntfId(std::string("Ethernet1")).hash());
  EXPECT_NE(Mivo::IntfId("Ethernet1"), Mivo::IntfId("Ethernet1/1"));
  EXPECT_TRUE(Mivo::IntfId().empty());
  EXPECT_EQ(Mivo::IntfId("Ethernet1/1.100").stringValue(), "Ethernet1/1.100");
}

}  // namespace
