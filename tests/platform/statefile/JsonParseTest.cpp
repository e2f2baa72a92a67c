/*
 * Gives JSON text to parseStateText and checks both outcomes: refused text must throw
 * StateFile::Error with the file name, the path of the offending value and a telling message, and
 * accepted text must equal what nlohmann::json builds from it. The refusals are rows of one table
 * run by a parameterized test. The last test goes through the loader instead, to check that a key
 * keeps its full length on the way into an error.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "statefile/JsonParse.h"
#include "statefile/StateFileError.h"
#include "statefile/StateFileLoader.h"
#include "zorbel/EntityManager.h"

namespace {

using nlohmann::json;
using namespace std::string_literals;

// The path joins object keys and array indexes with dots, and is empty when the error concerns the
// document as a whole. Text and path are std::string because some cases contain NUL bytes, at
// which a plain C string would end.
struct RefusedText {
  const char* name;
  std::string text;
  std::string jsonPath;
  const char* problem;  // a part of the problem text
};

// Literals with a NUL need the s suffix, or they would be cut at that byte. Positions count from
// 1: {"a": 1} has 8 characters, so a NUL right after it is at column 9. Array indexes count from
// 0, so a.1.b is key b in the second element of a.
const RefusedText kRefused[] = {
    {"Syntax", R"({"a": [1,})", "", "not valid JSON: [json.exception.parse_error.101]"},
    {"TextAfterTheDocument", R"({"a": 1} x)", "", "expected end of input"},
    {"NulAfterTheDocument", "{\"a\": 1}\0x"s, "",
     "not valid JSON: a NUL byte at line 1, column 9, after the end of the document"},
    {"NulOnALaterLine", "{\"a\":\n 1}\n \0{\"b\": 2}"s, "",
     "a NUL byte at line 3, column 2, after the end of the document"},
    {"NulInAString", "{\"a\": \"x\0y\"}"s, "", "not valid JSON: "},
    {"DuplicateKey", R"({"a": {"b": 1, "c": 2, "b": 3}})", "a.b",
     "key given twice in one object (the second would replace the first)"},
    {"DuplicateKeyInAnArray", R"({"a": [{}, {"b": [1], "b": 2}]})", "a.1.b", "key given twice"},
    {"DuplicateTopLevelKey", R"({"a": {}, "a": {}})", "a", "key given twice"},
    // Two keys that differ only after an escaped NUL are two keys.
    {"DuplicateKeyWithANul", R"({"a": {"k\u0000x": 1, "k\u0000y": 2, "k\u0000x": 3}})", "a.k\0x"s,
     "key given twice"},
    {"OverflowAsAMember", R"({"a": {"b": [1], "c": 1e400}})", "a.c",
     "cannot be read: [json.exception.out_of_range.406] number overflow"},
    {"OverflowInAnInnerArray", R"({"a": [[1], [2, 1e400]]})", "a.1.1", "number overflow"},
    {"OverflowInAnObjectInAnArray", R"({"a": [{"b": 1}, {"c": -1e400}]})", "a.1.c",
     "number overflow"},
    {"OverflowAsTheDocument", "1e400", "", "number overflow"},
    {"NestedTooDeep", "{\"a\": [{\"b\": " + std::string(StateFile::kMaxNesting - 2, '[') + "1]}]}",
     "a.0.b" +
         [] {
           std::string path;
           // The prefix opens 3 levels and the text adds 510 arrays, 513 levels against a limit of
           // 512. The first of those arrays is a.0.b itself, and the other 509 each add one ".0".
           for (size_t i = 0; i + 3 < StateFile::kMaxNesting; ++i) path += ".0";
           return path;
         }(),
     "nested deeper than 512 objects and arrays"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusedText.
void PrintTo(const RefusedText& c, std::ostream* os) { *os << c.name; }

class JsonParseRefuses : public ::testing::TestWithParam<RefusedText> {};

TEST_P(JsonParseRefuses, WithThePathOfTheValue) {
  const RefusedText& c = GetParam();
  try {
    StateFile::parseStateText(c.text, "t.json");
    // Reached only when nothing was thrown. FAIL records the failure and returns from the test, so
    // it does not end up in the handler below.
    FAIL() << "accepted";
  } catch (const StateFile::Error& e) {
    EXPECT_EQ(e.file(), "t.json");
    EXPECT_EQ(e.jsonPath(), c.jsonPath) << e.what();
    EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonParseRefuses, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedText>& info) {
                           // GoogleTest requires these names to be unique and made of letters,
                           // digits and underscores.
                           return std::string(info.param.name);
                         });

TEST(JsonParse, BuildsTheDocumentTheLibraryParses) {
  const std::string text = R"({"a": {"z": [1, -2, 3.5, true, null, "s\u00e9"], "b": {}},
                               "c": [[], [{}], {"d": [{"e": 18446744073709551615}]}],
                               "k\u0000x": "v\u0000w"})";
  const json parsed = StateFile::parseStateText(text, "t.json");
  EXPECT_EQ(parsed, json::parse(text));
  EXPECT_EQ(parsed.at("k\0x"s), "v\0w"s);
}

TEST(JsonParse, TakesTheDeepestNestingAllowed) {
  // The limit itself is allowed: 512 levels pass here, while the table refuses 513.
  const size_t depth = StateFile::kMaxNesting;
  const std::string text = std::string(depth, '[') + std::string(depth, ']');
  EXPECT_EQ(StateFile::parseStateText(text, "t.json"), json::parse(text));
}

TEST(JsonParse, ScalarAndEmptyDocuments) {
  EXPECT_EQ(StateFile::parseStateText("{}", "t.json"), json::object());
  EXPECT_EQ(StateFile::parseStateText(" [1] ", "t.json"), json::array({1}));
  EXPECT_EQ(StateFile::parseStateText("7", "t.json"), json(7));
}

// A key holding a NUL reaches the loader's messages whole.
TEST(JsonParse, LoaderNamesAKeyWithANulWhole) {
  Zel::Ptr<Zorbel::EntityManager> store(new Zorbel::EntityManager());
  StateFile::Loader loader(store);
  try {
    loader.applyText(R"({"acl/config": {"k\u0000x": 1}})", "t.json");
    FAIL() << "accepted";
  } catch (const StateFile::Error& e) {
    // The store path keeps its slashes and the key follows after a dot. The s suffix makes the
    // comparison include the part behind the NUL.
    EXPECT_EQ(e.jsonPath(), "acl/config.k\0x"s) << e.what();
  }
}

}  // namespace
