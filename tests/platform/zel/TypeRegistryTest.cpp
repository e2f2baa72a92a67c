#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/zel/ModelTestTypes.h"
#include "zel/LogConfig.h"
#include "zel/LogHandle.h"
#include "zel/TypeRegistry.h"

namespace {

using ZelTest::Derived;
using ZelTest::Leaf;
using ZelTest::Root;

Zel::Ptr<Root> rootFactory(const Zel::Name& name) { return Zel::make<Root>(name); }

}  // namespace

// What a library does while it loads.
ZEL_REGISTER_TYPE(ZelTest::Root);
ZEL_REGISTER_FACTORY(ZelTest::Root, rootFactory);
ZEL_REGISTER_FUNCTION(ZelTest::Root, "countAdd", [](Root& r, int32_t n) {
  r.countIs(r.count() + n);
  return r.count();
});
ZEL_REGISTER_TYPE(ZelTest::Derived);
ZEL_REGISTER_TYPE(ZelTest::Leaf);
ZEL_REGISTER_TYPE_NAME("ZelTest::Plain");

namespace {

Zel::TypeRegistry& reg() { return Zel::typeRegistry(); }

TEST(TypeRegistryTest, TypesRegisteredAtLoadAreListedInRegistrationOrder) {
  const std::vector<Zel::Name>& names = reg().typeNames();
  std::vector<Zel::Name> ours;
  for (const Zel::Name& n : names) {
    if (n.rfind("ZelTest::", 0) == 0) ours.push_back(n);
  }
  EXPECT_EQ(ours, (std::vector<Zel::Name>{"ZelTest::Root", "ZelTest::Derived", "ZelTest::Leaf",
                                          "ZelTest::Plain"}));
  // The framework's own configuration types are there for the host.
  EXPECT_TRUE(reg().hasType("Zel::LogConfig"));
  EXPECT_TRUE(reg().hasType("Zel::LogFacilityConfig"));
  EXPECT_FALSE(reg().hasType("ZelTest::Nope"));
  EXPECT_EQ(reg().attrNames("ZelTest::Plain"), std::vector<Zel::Name>{});
  const std::vector<Zel::Name> attrs = reg().attrNames("ZelTest::Derived");
  ASSERT_GE(attrs.size(), 3u);  // the base's attributes first, the class's own last
  EXPECT_EQ(attrs[0], "count");
  EXPECT_EQ(attrs[1], "label");
  EXPECT_EQ(attrs.back(), "extra");
}

TEST(TypeRegistryTest, RegisteringATypeAgainNeedsTheSameAttributes) {
  EXPECT_NO_THROW(reg().typeIs<Root>());
  EXPECT_THROW(reg().typeIs("ZelTest::Root", &Leaf::zelAttrAccess()), Zel::NameInUseException);
  EXPECT_EQ(std::count(reg().typeNames().begin(), reg().typeNames().end(), "ZelTest::Root"), 1);
}

TEST(TypeRegistryTest, CreateByNameNeedsTheRegisteredSignature) {
  auto root = reg().create<Zel::Ptr<Root>, const Zel::Name&>("ZelTest::Root", "r1");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->name(), "r1");
  EXPECT_TRUE((reg().hasFactory<Zel::Ptr<Root>, const Zel::Name&>("ZelTest::Root")));
  EXPECT_FALSE((reg().hasFactory<Zel::Ptr<Root>, Zel::Name>("ZelTest::Root")));

  struct Case {
    const char* what;
    std::function<void()> call;
    const char* error;
  };
  const Case cases[] = {
      {"argument by value", [] { reg().create<Zel::Ptr<Root>, Zel::Name>("ZelTest::Root", "r"); },
       "no factory of type ZelTest::Root takes these arguments"},
      {"other result",
       [] { reg().create<Zel::Ptr<Derived>, const Zel::Name&>("ZelTest::Root", "r"); },
       "no factory of type ZelTest::Root takes these arguments"},
      {"no arguments", [] { reg().create<Zel::Ptr<Root>>("ZelTest::Root"); },
       "no factory of type ZelTest::Root takes these arguments"},
      {"type without factory",
       [] { reg().create<Zel::Ptr<Derived>, const Zel::Name&>("ZelTest::Derived", "d"); },
       "type ZelTest::Derived has no factory"},
      {"unknown type", [] { reg().create<Zel::Ptr<Root>, const Zel::Name&>("ZelTest::Nope", "r"); },
       "unknown type ZelTest::Nope"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      ADD_FAILURE() << "expected a range exception";
    } catch (const Zel::RangeException& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
}

TEST(TypeRegistryTest, FunctionsAreInvokedByNameWithTheirSignature) {
  auto root = Zel::make<Root>("r");
  EXPECT_EQ((reg().invoke<int32_t, Root&, int32_t>("ZelTest::Root", "countAdd", *root, 5)), 5);
  EXPECT_EQ((reg().invoke<int32_t, Root&, int32_t>("ZelTest::Root", "countAdd", *root, 2)), 7);
  EXPECT_EQ(root->count(), 7);
  EXPECT_EQ(reg().functionNames("ZelTest::Root"), std::vector<Zel::Name>{"countAdd"});
  EXPECT_THROW((reg().invoke<int32_t, Root&, int64_t>("ZelTest::Root", "countAdd", *root, 1)),
               Zel::RangeException);
  EXPECT_THROW((reg().invoke<void, Root&>("ZelTest::Root", "countSub", *root)),
               Zel::RangeException);
  EXPECT_EQ(root->count(), 7);
}

TEST(TypeRegistryTest, ScalarAttributesByNameFollowTheObjectsType) {
  auto d = Zel::make<Derived>("d");
  reg().attrStrepIs(*d, "count", "42");    // declared by the base
  reg().attrStrepIs(*d, "extra", "True");  // declared by the class itself
  reg().attrStrepIs(*d, "label", "'two words'");
  EXPECT_EQ(d->count(), 42);
  EXPECT_TRUE(d->extra());
  EXPECT_EQ(reg().attrStrep(*d, "label"), "'two words'");
  d->valueIs("k", 5);
  std::vector<std::string> members;
  reg().attrMembers(*d, "value", [&](const Zel::AttrMember& m) {
    members.push_back(m.key + "=" + (m.valueText ? *m.valueText : "?"));
  });
  EXPECT_EQ(members, std::vector<std::string>{"k=5"});

  auto leaf = Zel::make<Leaf>(9u, 3u);
  EXPECT_EQ(reg().attrStrep(*leaf, "id"), "9");
  auto dir = Zel::make<Zel::Dir>("dir");  // a type nobody registered here
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* error;
  };
  const Case cases[] = {
      {"unknown attribute", [&] { reg().attrStrep(*d, "nope"); },
       "type ZelTest::Derived has no attribute nope"},
      {"read-only attribute", [&] { reg().attrStrepIs(*leaf, "id", "4"); },
       "attribute id of type ZelTest::Leaf is read-only"},
      {"collection read as a scalar", [&] { reg().attrStrep(*d, "value"); },
       "attribute value of type ZelTest::Derived is not a scalar"},
      {"scalar walked as a collection", [&] { reg().attrMembers(*d, "count", {}); },
       "attribute count of type ZelTest::Derived is not a handle or collection"},
      {"type without that attribute", [&] { reg().attrStrep(*dir, "name"); },
       "type Zel::Dir has no attribute name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      ADD_FAILURE() << "expected a range exception";
    } catch (const Zel::RangeException& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  EXPECT_EQ(leaf->id(), 9u);
  EXPECT_THROW(reg().attrStrepIs(*d, "count", "many"), Zel::DeserializeException);
  EXPECT_EQ(d->count(), 42);
}

// The host makes the log configuration by name and sets it through the generic
// interface; the log decision follows.
TEST(TypeRegistryTest, LogConfigurationMadeAndSetByName) {
  auto config =
      reg().create<Zel::Ptr<Zel::LogConfig>, const Zel::Name&>("Zel::LogConfig", "config");
  ASSERT_TRUE(config);
  Zel::logConfigIs(config);
  Zel::LogHandle h("TESTREG_MSG", 6, "%s", "", Zel::NoActionRequired, 0.0, 0.0, 0);
  EXPECT_TRUE(h.okToLog());
  reg().attrStrepIs(*config, "severityThreshold", "5");
  EXPECT_FALSE(h.okToLog());
  reg().attrStrepIs(*config->facilityConfigIs("TESTREG"), "logLevel", "6");
  EXPECT_TRUE(h.okToLog());
  reg().attrStrepIs(*config, "loggingOn", "False");
  EXPECT_FALSE(h.okToLog());
  Zel::logConfigIs(nullptr);
}

}  // namespace
