#pragma once
// A read position in a parsed state file: one JSON value (or the absence of
// one) with its JSON path and the file it came from.
//
// Every accessor checks the value's type and range and raises a
// StateFile::Error naming the file, this path and the problem; a reader of an
// absent member answers present() false and raises "missing" when read. The
// path of a member is the parent's path, '.', and the key; the members of the
// document itself are named by their key alone ("acl/config").
//
// A reader of a member or element refers to the reader it came from (the
// path is built from the chain of keys only when it is asked for, which is
// when a problem is reported), so it must not outlive that reader: member()
// is not offered on a temporary.

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "statefile/StateFileError.h"
#include "statefile/StateFileWarning.h"
#include "zel/Exception.h"

namespace StateFile {

class JsonReader {
 public:
  // The document of a file. With `warnings`, warn() adds to it, from this
  // reader and every reader that comes from it.
  JsonReader(const nlohmann::json& document, const std::string& file,
             std::vector<Warning>* warnings = nullptr);

  bool present() const { return value_ != nullptr; }
  bool isNull() const { return value_ && value_->is_null(); }
  bool isString() const { return value_ && value_->is_string(); }
  bool isNumber() const { return value_ && value_->is_number(); }
  bool isObject() const { return value_ && value_->is_object(); }
  bool isArray() const { return value_ && value_->is_array(); }
  std::string path() const;
  const std::string& file() const { return *file_; }

  // The member of an object (absent when the object lacks it).
  JsonReader member(std::string_view key) const&;
  JsonReader member(std::string_view key) && = delete;
  // Raises unless the value is an object.
  void expectObject() const;
  // Raises unless the value is an object whose keys are all among `known`.
  void expectFields(std::initializer_list<std::string_view> known) const;
  // Every member of an object, in key order.
  template <class F>
  void forEachMember(F&& f) const;
  // Every element of an array, in order.
  template <class F>
  void forEachElement(F&& f) const;

  std::string text() const;
  bool flag() const;
  double number() const;
  // An integer in [low, high]; `what` names it in the range problem
  // ("port 70000 is out of range 0-65535").
  uint64_t unsignedIn(uint64_t low, uint64_t high, const char* what = "value") const;
  int64_t signedIn(int64_t low, int64_t high, const char* what = "value") const;
  // A decimal text in [low, high] (a key, a token of a text).
  uint64_t decimalIn(std::string_view text, uint64_t low, uint64_t high,
                     const char* what = "value") const;

  [[noreturn]] void fail(const std::string& problem) const;
  // Something applied as written that is most often a mistake, at this path.
  void warn(const std::string& problem) const;
  // A value from the file as it stands in a message: between single quotes,
  // escaped (Zel::printableText), and cut after kQuotedBytes bytes, which
  // the message then says ("'aaaa...' (1048576 bytes)"), so that a line stays
  // one line of a bounded length.
  static constexpr size_t kQuotedBytes = 64;
  static std::string quoted(std::string_view value);
  // A problem text from elsewhere (a model's check quoting the value),
  // cut after kProblemBytes bytes the same way.
  static constexpr size_t kProblemBytes = 256;
  static std::string bounded(std::string_view problem);
  // Runs f and turns a value check of the model (a Zel::Exception, e.g.
  // "VrfName::bytes > 100 not allowed") into an Error at this path.
  template <class F>
  auto guard(F&& f) const -> decltype(f());

 private:
  JsonReader(const nlohmann::json* value, const JsonReader* parent, std::string key,
             const std::string* file, std::vector<Warning>* warnings)
      : value_(value), parent_(parent), key_(std::move(key)), file_(file), warnings_(warnings) {}
  JsonReader child(const nlohmann::json* value, std::string key) const;
  void expectPresent() const;

  const nlohmann::json* value_;
  const JsonReader* parent_ = nullptr;  // null for the document
  std::string key_;                     // the key in the parent; an element's index
  const std::string* file_;
  std::vector<Warning>* warnings_ = nullptr;
};

template <class F>
void JsonReader::forEachMember(F&& f) const {
  expectObject();
  for (auto it = value_->begin(); it != value_->end(); ++it) {
    f(it.key(), child(&it.value(), it.key()));
  }
}

template <class F>
void JsonReader::forEachElement(F&& f) const {
  expectPresent();
  if (!value_->is_array()) fail("expected an array");
  size_t index = 0;
  for (const nlohmann::json& element : *value_) {
    f(child(&element, std::to_string(index++)));
  }
}

template <class F>
auto JsonReader::guard(F&& f) const -> decltype(f()) {
  try {
    return f();
  } catch (const Zel::Exception& e) {
    fail(bounded(e.what()));
  }
}

}  // namespace StateFile
