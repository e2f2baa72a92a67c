/*
 * Pins down how a status key, made of a data source and a name, is ordered, hashed, written as
 * text and read back. The first two tests share constants whose names sort against their sources.
 * The last one feeds broken texts to the reader and bad values to the enum conversion, and checks
 * the exception each one raises.
 */
#include <gtest/gtest.h>

#include <string>

#include "status/StatusKey.h"
#include "zel/Exception.h"

namespace {

using Vantor::DataSourceType;
using Vantor::StatusKey;

const StatusKey kDpZulu(DataSourceType::dataPlane, "zulu");
const StatusKey kCpAlpha(DataSourceType::controlPlane, "alpha");

TEST(StatusKey, SourceOrdersBeforeNameAndSourcesKeepSameNamesApart) {
  // By name alone "zulu" would come after "alpha", so this holds only when the source is compared
  // first, dataPlane before controlPlane.
  EXPECT_LT(kDpZulu, kCpAlpha);
  EXPECT_LE(kDpZulu, kCpAlpha);
  EXPECT_GT(kCpAlpha, kDpZulu);
  EXPECT_GE(kCpAlpha, kCpAlpha);
  EXPECT_LT(StatusKey(DataSourceType::dataPlane, "a"), StatusKey(DataSourceType::dataPlane, "b"));

  const StatusKey dpCp(DataSourceType::dataPlane, "cp");
  EXPECT_NE(dpCp, Vantor::controlPlaneKey());
  // The two hashes differ in the lowest bit alone, and the dataPlane one is the plain text hash of
  // its name.
  EXPECT_EQ(dpCp.hash() ^ Vantor::controlPlaneKey().hash(), 1u);
  EXPECT_EQ(dpCp.hash(), Zel::textHash("cp"));
}

TEST(StatusKey, TextFormsReadBackInEitherAttributeOrder) {
  // Printing accepts a number that DataSourceTypeInstance refuses, and shows it instead of
  // throwing.
  EXPECT_EQ(Vantor::stringValue(static_cast<DataSourceType>(2)), "DataSourceType(2)");
  EXPECT_EQ(Vantor::valueToStrep(DataSourceType::controlPlane), "'controlPlane'");
  const std::string text = Vantor::valueToStrep(kDpZulu);
  EXPECT_EQ(text, "Value('Vantor::StatusKey', ** {'source': 'dataPlane', 'name': 'zulu'})");
  EXPECT_EQ(Zel::strepToValue<StatusKey>(text), kDpZulu);
  EXPECT_EQ(Zel::strepToValue<StatusKey>(
                "Value('Vantor::StatusKey', ** {'name': 'alpha', 'source': 'controlPlane'})"),
            kCpAlpha);
  // A name that needs quoting survives.
  const StatusKey odd(DataSourceType::dataPlane, "it's \\ odd");
  EXPECT_EQ(Zel::strepToValue<StatusKey>(Vantor::valueToStrep(odd)), odd);
}

TEST(StatusKey, MalformedTextsAndValuesAreRefusedWithTheirReason) {
  struct Case {
    std::string text;
    std::string reason;
  };
  // In the case with trailing text the valid value takes 44 characters, so the reported column 45
  // lies just past it.
  const Case cases[] = {
      {"Value('Vantor::StatusKey', ** {'source': 'dataPlane', 'vrf': 'x'})",
       "StatusKey has no such attribute: vrf"},
      {"Value('Vantor::StatusKey', ** {'source': 'dataPlane'",
       "premature end of value type StatusKey"},
      {"Value('Vantor::StatusKey', ** {'source': 'ControlPlane'})", "DataSourceType"},
      {"Value('Vantor::StatusKey', ** {'name': 'a'}) extra",
       "junk at column 45 deserializing Value('Vantor::StatusKey', ** {'name': 'a'}) extra"},
      {"Value('Other', ** {'name': 'a'})", "expected"},
      {"", "expected"},
  };
  for (const Case& c : cases) {
    try {
      (void)Zel::strepToValue<StatusKey>(c.text);
      ADD_FAILURE() << c.text;
    } catch (const Zel::RangeException& e) {
      // Matches a part of the message, so a case may give only the telling words.
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
          << c.text << ": " << e.what();
    }
  }
  EXPECT_THROW(Vantor::DataSourceTypeInstance(2u), Zel::RangeException);
  EXPECT_THROW(Vantor::DataSourceTypeInstance("ControlPlane"), Zel::RangeException);
  EXPECT_EQ(Vantor::DataSourceTypeInstance("controlPlane"), DataSourceType::controlPlane);
  EXPECT_EQ(Vantor::DataSourceTypeInstance(0u), DataSourceType::dataPlane);
}

}  // namespace
