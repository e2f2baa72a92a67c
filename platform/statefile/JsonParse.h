#pragma once
// Parses the text of a state file.
//
// Every failure of the JSON library is a StateFile::Error naming the source:
// a syntax error with the library's line and column (and no JSON path), a
// value the library cannot hold (a number that overflows a double, such as
// 1e400 or a 400-digit integer) with the JSON path of that value, in the
// form JsonReader uses ("acl/config.ip.acls.web.rules.10.sport").
//
// A key given twice in one object is refused with the path of the second:
// the library would keep only the last. A NUL byte after the document is
// refused with its line and column: the library would stop reading there.
// Containers nested deeper than kMaxNesting are refused with the path of the
// first one too deep: a state file needs a dozen levels, and a file of
// nothing but brackets would otherwise take memory in hundreds of times its
// size.
//
// The text is read in one pass: the time grows with its size alone, however
// many members an object has. Keys are kept whole (a NUL escaped in a key
// stays in the key and in the path).

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

namespace StateFile {

inline constexpr size_t kMaxNesting = 512;

nlohmann::json parseStateText(const std::string& text, const std::string& source);

}  // namespace StateFile
