/*
 * Pins down how the ACL enumerations and UniqueId turn into text and numbers. Enumerators are
 * streamed and compared with their names, then cast and compared with fixed numbers. UniqueId is
 * checked for its zero default, its decimal text, its ordering and its use in a hash set.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <unordered_set>

#include "acl/AclAction.h"
#include "acl/AclDirection.h"
#include "acl/AclTarget.h"
#include "acl/AclType.h"
#include "acl/PortOper.h"
#include "acl/UniqueId.h"

namespace {

template <class E>
std::string streamed(E value) {
  std::ostringstream os;
  os << value;
  return os.str();
}

// A number without an enumerator must still print usefully, as the type name with the number in
// brackets: 7 cast to AclType gives AclType(7).
TEST(AclEnumTest, PrintEnumeratorNamesAndNumbersOfUnnamedValues) {
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {streamed(Acl::ip()), "ip"},
      {streamed(Acl::ipv6()), "ipv6"},
      {streamed(Acl::mac()), "mac"},
      {streamed(static_cast<Acl::AclType>(7)), "AclType(7)"},
      {streamed(Acl::in()), "in"},
      {streamed(Acl::out()), "out"},
      {streamed(static_cast<Acl::AclDirection>(2)), "AclDirection(2)"},
      {streamed(Acl::cp()), "cp"},
      {streamed(Acl::dp()), "dp"},
      {streamed(Acl::service()), "service"},
      {streamed(Acl::permit()), "permit"},
      {streamed(Acl::deny()), "deny"},
      {streamed(static_cast<Acl::AclAction>(5)), "AclAction(5)"},
      {streamed(Acl::PortOper::range), "range"},
      {Acl::stringValue(Acl::ipv6()), "ipv6"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

// Numbering starts again at zero in each enumeration, so ip, in, cp and permit share 0. Reordering
// enumerators would break these checks.
TEST(AclEnumTest, NumbersAreTheConfiguredValues) {
  EXPECT_EQ(static_cast<uint32_t>(Acl::ip()), 0u);
  EXPECT_EQ(static_cast<uint32_t>(Acl::ipv6()), 1u);
  EXPECT_EQ(static_cast<uint32_t>(Acl::mac()), 2u);
  EXPECT_EQ(static_cast<uint32_t>(Acl::in()), 0u);
  EXPECT_EQ(static_cast<uint32_t>(Acl::out()), 1u);
  EXPECT_EQ(static_cast<uint32_t>(Acl::cp()), 0u);
  EXPECT_EQ(static_cast<uint32_t>(Acl::dp()), 1u);
  EXPECT_EQ(static_cast<uint32_t>(Acl::service()), 2u);
  EXPECT_EQ(static_cast<uint32_t>(Acl::permit()), 0u);
  EXPECT_EQ(static_cast<uint32_t>(Acl::deny()), 1u);
}

TEST(UniqueIdTest, InitialStateIsZeroAndTextIsUnsignedDecimal) {
  EXPECT_EQ(Acl::UniqueId().value(), 0u);
  // This is 2^64 - 1, the largest 64-bit value; a signed conversion would print -1.
  EXPECT_EQ(Acl::UniqueId(18446744073709551615ull).stringValue(), "18446744073709551615");
  // The two sevens must collapse into one element, which needs equality and hash to agree.
  std::unordered_set<Acl::UniqueId> ids{Acl::UniqueId(7), Acl::UniqueId(7), Acl::UniqueId(8)};
  EXPECT_EQ(ids.size(), 2u);
  EXPECT_LT(Acl::UniqueId(7), Acl::UniqueId(8));
  EXPECT_EQ(streamed(Acl::UniqueId(42)), "42");
}

}  // namespace
