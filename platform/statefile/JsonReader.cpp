/*
 * Walks a parsed JSON document through small linked readers and converts values to C++ types under
 * checks. Each accessor first tests presence, then type, then range, and ends in fail(), which
 * throws with the path rebuilt from the parent links. Nothing is cached and the document is not
 * changed; the one thing written to is the caller's warning list.
 */
#include "statefile/JsonReader.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

#include "zel/PrintableText.h"

namespace StateFile {

namespace {

std::string rangeText(const char* what, const std::string& value, int64_t low, uint64_t high) {
  return std::string(what) + " " + value + " is out of range " + std::to_string(low) + "-" +
         std::to_string(high);
}

}  // namespace

// Just the addresses of the document, the file name and the warning list are kept, so all three
// must outlive this reader and those made from it.
JsonReader::JsonReader(const nlohmann::json& document, const std::string& file,
                       std::vector<Warning>* warnings)
    : value_(&document), file_(&file), warnings_(warnings) {}

JsonReader JsonReader::child(const nlohmann::json* value, std::string key) const {
  return JsonReader(value, this, std::move(key), file_, warnings_);
}

std::string JsonReader::path() const {
  std::vector<const std::string*> keys;
  size_t bytes = 0;
  // The walk stops at the document's reader, which has no parent and adds no key. Keys are
  // gathered innermost first and joined in reverse: "web", "acls", "ip" gives "ip.acls.web".
  for (const JsonReader* at = this; at->parent_; at = at->parent_) {
    keys.push_back(&at->key_);
    bytes += at->key_.size() + 1;
  }
  std::string out;
  out.reserve(bytes);
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    if (!out.empty()) out += '.';
    out += **it;
  }
  return out;
}

JsonReader JsonReader::member(std::string_view key) const& {
  expectObject();
  auto it = value_->find(key);
  return child(it == value_->end() ? nullptr : &*it, std::string(key));
}

void JsonReader::expectPresent() const {
  if (!value_) fail("missing");
}

void JsonReader::expectObject() const {
  expectPresent();
  if (!value_->is_object()) fail("expected an object");
}

void JsonReader::expectFields(std::initializer_list<std::string_view> known) const {
  expectObject();
  for (auto it = value_->begin(); it != value_->end(); ++it) {
    if (std::find(known.begin(), known.end(), it.key()) != known.end()) continue;
    // The list of known fields is only needed for the message.
    std::string names;
    for (std::string_view k : known) {
      if (!names.empty()) names += ", ";
      names += k;
    }
    // The child exists to put the unknown key itself at the end of the reported path.
    child(&it.value(), it.key()).fail("unknown field (known: " + names + ")");
  }
}

std::string JsonReader::text() const {
  expectPresent();
  if (!value_->is_string()) fail("expected a string");
  return value_->get<std::string>();
}

bool JsonReader::flag() const {
  expectPresent();
  if (!value_->is_boolean()) fail("expected true or false");
  return value_->get<bool>();
}

double JsonReader::number() const {
  expectPresent();
  if (!value_->is_number()) fail("expected a number");
  return value_->get<double>();
}

uint64_t JsonReader::unsignedIn(uint64_t low, uint64_t high, const char* what) const {
  expectPresent();
  if (value_->is_number_unsigned()) {
    const uint64_t v = value_->get<uint64_t>();
    if (v < low || v > high) fail(rangeText(what, std::to_string(v), int64_t(low), high));
    return v;
  }
  // The parser stores an integer written without a minus sign as unsigned, so one that gets here
  // was written with it: -1 for a port reads "port -1 is out of range 0-65535". A fraction such as
  // 1.5 falls through to the last message.
  if (value_->is_number_integer()) {
    fail(rangeText(what, std::to_string(value_->get<int64_t>()), int64_t(low), high));
  }
  fail("expected an integer");
}

int64_t JsonReader::signedIn(int64_t low, int64_t high, const char* what) const {
  expectPresent();
  if (!value_->is_number_integer()) fail("expected an integer");
  // Converting a number above the int64_t maximum would wrap: 18446744073709551615 would become -1
  // and could pass a range that allows -1. It is refused before the conversion.
  if (value_->is_number_unsigned() &&
      value_->get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())) {
    fail(rangeText(what, std::to_string(value_->get<uint64_t>()), low, uint64_t(high)));
  }
  const int64_t v = value_->get<int64_t>();
  if (v < low || v > high) fail(rangeText(what, std::to_string(v), low, uint64_t(high)));
  return v;
}

uint64_t JsonReader::decimalIn(std::string_view text, uint64_t low, uint64_t high,
                               const char* what) const {
  uint64_t v = 0;
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, v);
  // For an empty text from_chars stops at the end without reading anything, so the stop test alone
  // would accept it as 0. "80a" fails because the scan stops at the 'a'; "007" is accepted as 7.
  const bool digits = !text.empty() && text.front() >= '0' && text.front() <= '9';
  if (!digits || stop != end) fail(std::string(what) + " " + quoted(text) + " is not a number");
  // On overflow from_chars still moves past all the digits but leaves v at 0, so ec has to be
  // tested as well, or a huge number would pass as 0 where low is 0.
  if (ec == std::errc::result_out_of_range || v < low || v > high) {
    // Digits only, but there may be a megabyte of them.
    const std::string shown = text.size() > kQuotedBytes ? quoted(text) : std::string(text);
    fail(rangeText(what, shown, int64_t(low), high));
  }
  return v;
}

void JsonReader::fail(const std::string& problem) const { throw Error(*file_, path(), problem); }

void JsonReader::warn(const std::string& problem) const {
  if (warnings_) warnings_->push_back({*file_, path(), problem});
}

std::string JsonReader::bounded(std::string_view problem) {
  if (problem.size() <= kProblemBytes) return std::string(problem);
  return std::string(problem.substr(0, kProblemBytes)) + "... (" + std::to_string(problem.size()) +
         " bytes)";
}

// The cut comes before the escaping, so escapes can make the shown text longer than kQuotedBytes;
// the size in the message is that of the whole value.
std::string JsonReader::quoted(std::string_view value) {
  if (value.size() <= kQuotedBytes) return "'" + Zel::printableText(value) + "'";
  return "'" + Zel::printableText(value.substr(0, kQuotedBytes)) + "...' (" +
         std::to_string(value.size()) + " bytes)";
}

}  // namespace StateFile
