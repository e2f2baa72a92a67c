/*
 * Checks the conversion between values and their text form, mostly by writing a value, parsing the
 * text and comparing. It covers numbers, booleans, strings, sequences and two kinds of
 * enumeration: one with a handwritten stream operator and one generated from a list of names. Text
 * that does not fit the type as a whole must raise DeserializeException.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "zel/Enumeration.h"
#include "zel/TextForm.h"

namespace {

enum class Colour : uint32_t { red = 0, green = 1, blue = 2 };
std::ostream& operator<<(std::ostream& os, Colour c) {
  switch (c) {
    case Colour::red:
      return os << "red";
    case Colour::green:
      return os << "green";
    case Colour::blue:
      return os << "blue";
  }
  // Reached for numbers without an enumerator: 3 is written as "Colour(3)".
  return os << "Colour(" << static_cast<uint32_t>(c) << ")";
}

// Listed once: gaps, and a value past the first 256, which only a name table
// finds.
#define TEXT_FORM_TEST_SIGNAL_VALUES(X) \
  X(dark, 0)                            \
  X(amber, 7)                           \
  X(far, 1000)
ZEL_ENUM(Signal, uint16_t, TEXT_FORM_TEST_SIGNAL_VALUES)

template <class T>
T roundTrip(const T& v) {
  // The type is named explicitly because strepToValue cannot deduce it from a text argument.
  return Zel::strepToValue<T>(Zel::valueToStrep(v));
}

TEST(TextForm, WhatIsWrittenParsesBack) {
  EXPECT_EQ(roundTrip<int32_t>(-42), -42);
  EXPECT_EQ(roundTrip<uint64_t>(18446744073709551615ull), 18446744073709551615ull);
  EXPECT_EQ(roundTrip(true), true);
  // Compared exactly, so the text has to carry enough digits to give back the identical double.
  EXPECT_EQ(roundTrip(0.1), 0.1);
  EXPECT_EQ(roundTrip(1e300), 1e300);
  EXPECT_EQ(roundTrip(Zel::String8("it's a \"text\"\n\twith\\ escapes\x01")),
            "it's a \"text\"\n\twith\\ escapes\x01");
  EXPECT_EQ(roundTrip(Colour::blue), Colour::blue);
  EXPECT_EQ(Zel::valueToStrep(Colour::green), "green");
  // An enumeration is also read from its bare number.
  EXPECT_EQ(Zel::strepToValue<Colour>("1"), Colour::green);
  EXPECT_EQ(Zel::strepToValue<uint32_t>("0x1f"), 31u);
}

TEST(TextForm, LeftoverTextIsJunkWithItsColumn) {
  try {
    Zel::strepToValue<int32_t>("12 x", "int");
    FAIL();
  } catch (const Zel::DeserializeException& e) {
    // Columns count from 0 and the blank is passed over: in "12 x" the x is at 3.
    EXPECT_STREQ(e.what(), "junk at column 3 deserializing 12 x");
  }
  // 300 is a well-formed number but exceeds the 255 an 8-bit value can hold.
  EXPECT_THROW(Zel::strepToValue<uint8_t>("300"), Zel::DeserializeException);
  EXPECT_THROW(Zel::strepToValue<Colour>("purple"), Zel::DeserializeException);
  EXPECT_THROW(Zel::strepToValue<Zel::String8>("'open"), Zel::DeserializeException);
}

TEST(TextForm, ListedEnumerationsWriteTheirNamesAndReadEveryFormBack) {
  // 3 and 65535 have no listed name, so they are written as the type name with the number in
  // brackets.
  struct Case {
    Signal value;
    const char* text;
  } cases[] = {
      {Signal::dark, "dark"},
      {Signal::amber, "amber"},
      {Signal::far, "far"},
      {static_cast<Signal>(3), "Signal(3)"},
      {static_cast<Signal>(65535), "Signal(65535)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stringValue(c.value), c.text);
    EXPECT_EQ(Zel::valueToStrep(c.value), c.text);
    EXPECT_EQ(Zel::strepToValue<Signal>(c.text), c.value) << c.text;
    const auto number = static_cast<uint16_t>(c.value);
    // The plain number must parse as well, so "7" gives amber just as "amber" does.
    EXPECT_EQ(Zel::strepToValue<Signal>(std::to_string(number)), c.value) << c.text;
  }
  // Names are case-sensitive, the brackets must close around a number, the type name must match,
  // and 65536 is one past the 16-bit maximum.
  for (const char* bad : {"Far", "Signal(7", "Signal(x)", "Colour(3)", "65536", ""}) {
    EXPECT_THROW(Zel::strepToValue<Signal>(bad), Zel::DeserializeException) << bad;
  }
}

TEST(TextForm, Sequences) {
  // Blanks after a comma or before the closing bracket are accepted.
  EXPECT_EQ(Zel::sequenceToValue<int>("[1, 2,3 ]"), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Zel::sequenceToValue<int>("[]"), std::vector<int>{});
  // A missing bracket fails the whole parse; the two numbers already read are not returned.
  EXPECT_THROW(Zel::sequenceToValue<int>("[1, 2"), Zel::DeserializeException);
}

}  // namespace
