/*
 * Exercises the process-wide registry behind Zel::typeRegistry(): creation and function calls by
 * exact signature, and reading, writing and walking attributes by name. The registration macros at
 * namespace scope fill the registry before a test body runs, and the tests then share that one
 * instance. A test that changes it must therefore put it back, as the watcher test does after
 * removing its class. Refused calls are mostly checked through tables of lambdas and expected
 * texts, and the state is read again afterwards to show that a refused call changed nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/zel/ModelTestTypes.h"
#include "zel/LogConfig.h"
#include "zel/LogHandle.h"
#include "zel/TypeRegistry.h"
#include "zel/Watcher.h"

namespace {

using ZelTest::Derived;
using ZelTest::Leaf;
using ZelTest::Root;

Zel::Ptr<Root> rootFactory(const Zel::Name& name) { return Zel::make<Root>(name); }

// A watcher class with attributes of its own, and one without a table.
struct LeafOwner {};
// The three attributes cover three shapes of table entry: "hits" has a getter and a setter, "key"
// has a null setter and so is read-only, and "leaf" has only a visitor, so it can be walked but
// not read as text.
class LeafWatcher : public Zel::Watcher<Leaf, LeafOwner> {
 public:
  static constexpr const char* zelTypeName = "ZelTest::LeafWatcher";
  using Watcher::Watcher;
  // Returns the same static vector on each call, so its address, which a registration passes on,
  // stays good while the tests run.
  static const std::vector<Zel::WatcherAttrAccess>& zelAttrAccess() {
    static const std::vector<Zel::WatcherAttrAccess> table = {
        {"hits",
         [](const Zel::NotifieeBase* w) {
           // The downcast is unchecked: it holds only for an object that really is a LeafWatcher,
           // so this table must stay tied to that class.
           return Zel::valueToStrep(static_cast<const LeafWatcher*>(w)->hits);
         },
         [](Zel::NotifieeBase* w, const Zel::String8& text) {
           // The text is parsed before the assignment, so text that does not parse, such as "-1"
           // for this unsigned field, throws and leaves the old count in place.
           static_cast<LeafWatcher*>(w)->hits = Zel::strepToValue<uint32_t>(text);
         }},
        {"key", [](const Zel::NotifieeBase* w) { return w->fwkKey(); }, nullptr},
        {"leaf", nullptr, nullptr,
         [](const Zel::NotifieeBase* w, const Zel::AttrVisitor& visit) {
           // A handle is walked as a collection of one: a single visit with the notifier as the
           // object and no value text.
           visit({"leaf", w->notifierBase(), nullptr});
         }},
    };
    return table;
  }
  uint32_t hits = 0;
};
// Shares its base class with LeafWatcher but is never registered, so a lookup of "hits" on it must
// fail and not fall back to its sibling's table.
class PlainWatcher : public Zel::Watcher<Leaf, LeafOwner> {
 public:
  using Watcher::Watcher;
};

}  // namespace

// What a library does while it loads.
ZEL_REGISTER_TYPE(ZelTest::Root);
// Callers of create must name this function's exact signature: result Zel::Ptr<Root>, argument
// const Zel::Name&.
ZEL_REGISTER_FACTORY(ZelTest::Root, rootFactory);
// Returns the new count, so a test can compare the result of invoke with the state left in the
// object.
ZEL_REGISTER_FUNCTION(ZelTest::Root, "countAdd", [](Root& r, int32_t n) {
  r.countIs(r.count() + n);
  return r.count();
});
// Registered without a factory on purpose: the creation test expects "has no factory" for it. The
// order of these lines matters too, since the listing test compares it.
ZEL_REGISTER_TYPE(ZelTest::Derived);
ZEL_REGISTER_TYPE(ZelTest::Leaf);
// A bare name with no attribute table; attrNames gives an empty list for it and does not throw.
ZEL_REGISTER_TYPE_NAME("ZelTest::Plain");
ZEL_REGISTER_WATCHER_TYPE(LeafWatcher);

namespace {

Zel::TypeRegistry& reg() { return Zel::typeRegistry(); }

// Calls that each raise a range exception with the text given.
struct ErrorCase {
  // Shown as the scoped trace when the case fails; it plays no part in the comparison.
  const char* what;
  std::function<void()> call;
  const char* error;
};
// Takes the array by reference so that N is deduced and a table can grow without a count to keep
// in step.
template <size_t N>
void expectRangeErrors(const ErrorCase (&cases)[N]) {
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      // Reached only when the call returned normally. The failure is not fatal, so the remaining
      // cases still run; an exception of another type is not caught here and ends the test.
      ADD_FAILURE() << "expected a range exception";
    } catch (const Zel::RangeException& e) {
      // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
      EXPECT_STREQ(e.what(), c.error);
    }
  }
}

TEST(TypeRegistryTest, TypesRegisteredAtLoadAreListedInRegistrationOrder) {
  const std::vector<Zel::Name>& names = reg().typeNames();
  std::vector<Zel::Name> ours;
  for (const Zel::Name& n : names) {
    // Searching backwards from position 0 can only find the text at the very start, so this is a
    // prefix test. It is needed because the registry also holds types from outside this test.
    if (n.rfind("ZelTest::", 0) == 0) ours.push_back(n);
  }
  EXPECT_EQ(ours, (std::vector<Zel::Name>{"ZelTest::Root", "ZelTest::Derived", "ZelTest::Leaf",
                                          "ZelTest::Plain", "ZelTest::LeafWatcher"}));
  // The framework's own configuration types are there for the host.
  EXPECT_TRUE(reg().hasType("Zel::LogConfig"));
  EXPECT_TRUE(reg().hasType("Zel::LogFacilityConfig"));
  EXPECT_FALSE(reg().hasType("ZelTest::Nope"));
  EXPECT_EQ(reg().attrNames("ZelTest::Plain"), std::vector<Zel::Name>{});
  const std::vector<Zel::Name> attrs = reg().attrNames("ZelTest::Derived");
  // Fatal, because the index expressions below would read past the end of a shorter list.
  ASSERT_GE(attrs.size(), 3u);  // the base's attributes first, the class's own last
  EXPECT_EQ(attrs[0], "count");
  EXPECT_EQ(attrs[1], "label");
  EXPECT_EQ(attrs.back(), "extra");
  // The class's own further attribute follows its list, once in a derived class.
  EXPECT_EQ(std::count(attrs.begin(), attrs.end(), Zel::Name("doubled")), 1);
  EXPECT_EQ(attrs[attrs.size() - 2], "doubled");
  EXPECT_EQ(reg().attrNames("ZelTest::LeafWatcher"),
            (std::vector<Zel::Name>{"hits", "key", "leaf"}));
}

TEST(TypeRegistryTest, RegisteringATypeAgainNeedsTheSameAttributes) {
  EXPECT_NO_THROW(reg().typeIs<Root>());
  // Offers Leaf's table under Root's name: a name that is in use accepts only the table it already
  // has.
  EXPECT_THROW(reg().typeIs("ZelTest::Root", &Leaf::zelAttrAccess()), Zel::NameInUseException);
  // Neither the accepted repetition nor the refused call may add a second entry to the list.
  EXPECT_EQ(std::count(reg().typeNames().begin(), reg().typeNames().end(), "ZelTest::Root"), 1);
}

TEST(TypeRegistryTest, CreateByNameNeedsTheRegisteredSignature) {
  auto root = reg().create<Zel::Ptr<Root>, const Zel::Name&>("ZelTest::Root", "r1");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->name(), "r1");
  // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
  // between the template arguments.
  EXPECT_TRUE((reg().hasFactory<Zel::Ptr<Root>, const Zel::Name&>("ZelTest::Root")));
  // Zel::Name and const Zel::Name& count as different signatures here, although an ordinary call
  // would accept the same argument for both.
  EXPECT_FALSE((reg().hasFactory<Zel::Ptr<Root>, Zel::Name>("ZelTest::Root")));

  // Three refusals have their own texts: a factory with another signature, a registered type
  // without a factory, and a name that is not registered.
  const ErrorCase cases[] = {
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
  expectRangeErrors(cases);
}

TEST(TypeRegistryTest, FunctionsAreInvokedByNameWithTheirSignature) {
  auto root = Zel::make<Root>("r");
  EXPECT_EQ((reg().invoke<int32_t, Root&, int32_t>("ZelTest::Root", "countAdd", *root, 5)), 5);
  // The object keeps its state between calls: 5 from the first, then 5 + 2 = 7.
  EXPECT_EQ((reg().invoke<int32_t, Root&, int32_t>("ZelTest::Root", "countAdd", *root, 2)), 7);
  EXPECT_EQ(root->count(), 7);
  EXPECT_EQ(reg().functionNames("ZelTest::Root"), std::vector<Zel::Name>{"countAdd"});
  // An int64_t argument is not narrowed to the registered int32_t; the call is refused before the
  // function runs, which the final count of 7 confirms.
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
  // The single quotes belong to the text form of a string attribute: they are given on writing and
  // come back on reading.
  reg().attrStrepIs(*d, "label", "'two words'");
  EXPECT_EQ(d->count(), 42);
  EXPECT_TRUE(d->extra());
  EXPECT_EQ(reg().attrStrep(*d, "label"), "'two words'");
  d->valueIs("k", 5);
  std::vector<std::string> members;
  reg().attrMembers(*d, "value", [&](const Zel::AttrMember& m) {
    // valueText is a pointer and may be null for a member without a text form, as in LeafWatcher's
    // "leaf"; "?" would make that visible.
    members.push_back(m.key + "=" + (m.valueText ? *m.valueText : "?"));
  });
  EXPECT_EQ(members, std::vector<std::string>{"k=5"});

  auto leaf = Zel::make<Leaf>(9u, 3u);
  EXPECT_EQ(reg().attrStrep(*leaf, "id"), "9");
  auto dir = Zel::make<Zel::Dir>("dir");  // a type nobody registered here
  // The walk in this table passes an empty visitor, which is enough because the attribute is
  // refused before a member is visited.
  const ErrorCase cases[] = {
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
  expectRangeErrors(cases);
  EXPECT_EQ(leaf->id(), 9u);
  // Text that does not parse raises a different exception type than a wrong name or kind, so it
  // cannot go in the table above.
  EXPECT_THROW(reg().attrStrepIs(*d, "count", "many"), Zel::DeserializeException);
  EXPECT_EQ(d->count(), 42);
}

// A watcher is no Notifier: its class's attributes are found by its own class.
TEST(TypeRegistryTest, WatcherAttributesByNameFollowTheWatchersClass) {
  auto leaf = Zel::make<Leaf>(4u, 1u);
  // Declared before the watcher that gets its address, so it is destroyed after it.
  LeafOwner owner;
  auto watcher = Zel::make<LeafWatcher>(leaf, &owner);
  reg().attrStrepIs(*watcher, "hits", "7");
  EXPECT_EQ(watcher->hits, 7u);
  EXPECT_EQ(reg().attrStrep(*watcher, "hits"), "7");
  std::vector<const Zel::Notifier*> walked;
  reg().attrMembers(*watcher, "leaf",
                    [&](const Zel::AttrMember& m) { walked.push_back(m.object); });
  EXPECT_EQ(walked, std::vector<const Zel::Notifier*>{leaf.ptr()});
  EXPECT_EQ(reg().attrStrep(*Zel::make<Derived>("d"), "doubled"), "0");

  auto plain = Zel::make<PlainWatcher>(leaf, &owner);
  const ErrorCase cases[] = {
      {"unknown attribute", [&] { reg().attrStrep(*watcher, "nope"); },
       "type ZelTest::LeafWatcher has no attribute nope"},
      {"read-only attribute", [&] { reg().attrStrepIs(*watcher, "key", "x"); },
       "attribute key of a watcher is read-only"},
      {"handle read as a scalar", [&] { reg().attrStrep(*watcher, "leaf"); },
       "attribute leaf of a watcher is not a scalar"},
      {"scalar walked", [&] { reg().attrMembers(*watcher, "hits", {}); },
       "attribute hits of a watcher is not a handle or collection"},
  };
  expectRangeErrors(cases);
  // Only the exception type is checked, as this class has no registered name to expect in a text.
  EXPECT_THROW(reg().attrStrep(*plain, "hits"), Zel::RangeException);
  EXPECT_THROW(reg().attrStrepIs(*watcher, "hits", "-1"), Zel::DeserializeException);
  EXPECT_EQ(watcher->hits, 7u);

  // The same class again under its name changes nothing; under another name
  // it is refused. Removed, its attributes are gone with it.
  EXPECT_NO_THROW(reg().watcherTypeIs<LeafWatcher>());
  EXPECT_THROW(reg().watcherTypeIs<LeafWatcher>("ZelTest::Again", &LeafWatcher::zelAttrAccess()),
               Zel::NameInUseException);
  // The refused name must not stay behind as an entry without a class.
  EXPECT_FALSE(reg().hasType("ZelTest::Again"));
  // Removal affects lookups on watchers that already exist, not only on later ones.
  reg().typeDel("ZelTest::LeafWatcher");
  EXPECT_THROW(reg().attrStrep(*watcher, "hits"), Zel::RangeException);
  // Puts the registry back for the other tests. The count is still 7 afterwards because it lives
  // in the watcher and not in the registry.
  reg().watcherTypeIs<LeafWatcher>();
  EXPECT_EQ(reg().attrStrep(*watcher, "hits"), "7");
}

// The host makes the log configuration by name and sets it through the generic
// interface; the log decision follows.
TEST(TypeRegistryTest, LogConfigurationMadeAndSetByName) {
  auto config =
      reg().create<Zel::Ptr<Zel::LogConfig>, const Zel::Name&>("Zel::LogConfig", "config");
  ASSERT_TRUE(config);
  Zel::logConfigIs(config);
  // The handle has level 6. Threshold 5 silences it, level 6 on the facility TESTREG lets it
  // through again despite that threshold, and switching logging off overrides both.
  Zel::LogHandle h("TESTREG_MSG", 6, "%s", "", Zel::NoActionRequired, 0.0, 0.0, 0);
  EXPECT_TRUE(h.okToLog());
  reg().attrStrepIs(*config, "severityThreshold", "5");
  EXPECT_FALSE(h.okToLog());
  reg().attrStrepIs(*config->facilityConfigIs("TESTREG"), "logLevel", "6");
  EXPECT_TRUE(h.okToLog());
  reg().attrStrepIs(*config, "loggingOn", "False");
  EXPECT_FALSE(h.okToLog());
  // The configuration is process-wide, so it is taken out again before another test can log under
  // it.
  Zel::logConfigIs(nullptr);
}

}  // namespace
