#include "statefile/JsonParse.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "statefile/StateFileError.h"

namespace StateFile {

namespace {

using Json = nlohmann::json;

// Builds the document as the parser reads it, in one pass. The library's
// own filtering parser (the callback form) scans the enclosing object again
// at the end of every object member, which makes an object of many object
// members (the rules of one ACL, the ACLs, the interfaces) quadratic; here
// each member costs one insertion into its object, and the insertion itself
// tells whether the key was given before.
//
// The open containers and the member or element being read are also the
// JSON path of a failure.
class DocumentBuilder {
 public:
  struct Failure {
    std::string path;
    std::string problem;
  };

  bool null() { return place(Json(nullptr)); }
  bool boolean(bool value) { return place(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return place(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return place(Json(value)); }
  bool number_float(Json::number_float_t value, const Json::string_t&) {
    return place(Json(value));
  }
  bool string(Json::string_t& value) { return place(Json(std::move(value))); }
  bool binary(Json::binary_t& value) { return place(Json(std::move(value))); }

  bool start_object(std::size_t) { return open(Json::value_t::object); }
  bool start_array(std::size_t) { return open(Json::value_t::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(Json::string_t& key) {
    Open& object = open_.back();
    auto& members = object.container->get_ref<Json::object_t&>();
    // A key after the last one (the order a writer of sorted keys gives)
    // goes in at the end without a search. try_emplace leaves the key alone
    // when it is there already.
    const size_t before = members.size();
    const auto member = members.try_emplace(members.end(), std::move(key));
    if (members.size() == before) {
      // The library keeps the last of two members with one key; in a state
      // file that is almost always a mistake (a second ACL of the same name
      // replacing the first), so the second is refused.
      failure_ = Failure{path(&member->first),
                         "key given twice in one object (the second would replace the first)"};
      return false;
    }
    object.key = &member->first;
    object.member = &member->second;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    // A syntax error names its line and column; a value the library cannot
    // hold (a number past a double's range) is named by its path.
    if (dynamic_cast<const Json::parse_error*>(&e) != nullptr) {
      failure_ = Failure{"", std::string("not valid JSON: ") + e.what()};
    } else {
      failure_ = Failure{path(nullptr), std::string("cannot be read: ") + e.what()};
    }
    return false;
  }

  const std::optional<Failure>& failure() const { return failure_; }
  Json& document() { return document_; }

 private:
  struct Open {
    Json* container;
    // Of an object: the member being read.
    const std::string* key = nullptr;
    Json* member = nullptr;
  };

  // Puts a value where the parser is: the document, the next element of an
  // array, or the member whose key was just read. Returns where it went.
  Json* put(Json&& value) {
    if (open_.empty()) {
      document_ = std::move(value);
      return &document_;
    }
    Open& top = open_.back();
    if (top.container->is_array()) {
      auto& elements = top.container->get_ref<Json::array_t&>();
      elements.push_back(std::move(value));
      return &elements.back();
    }
    *top.member = std::move(value);
    return top.member;
  }
  bool place(Json&& value) {
    put(std::move(value));
    return true;
  }
  // A container stays where it was put while it is open: its parent does not
  // grow until it is closed.
  bool open(Json::value_t type) {
    if (open_.size() == kMaxNesting) {
      failure_ = Failure{path(nullptr), "nested deeper than " + std::to_string(kMaxNesting) +
                                            " objects and arrays"};
      return false;
    }
    open_.push_back({put(Json(type))});
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  // The path of the value being read; `lastKey`, when given, is the key of
  // the innermost object's member instead of the one read before.
  std::string path(const std::string* lastKey) const {
    std::string out;
    for (size_t i = 0; i < open_.size(); ++i) {
      const Open& c = open_[i];
      const bool innermost = i + 1 == open_.size();
      if (!out.empty()) out += '.';
      if (c.container->is_array()) {
        // An enclosing array holds the element being read; the innermost
        // one has not been given it yet.
        const size_t size = c.container->size();
        out += std::to_string(innermost ? size : size - 1);
      } else if (innermost && lastKey != nullptr) {
        out += *lastKey;
      } else if (c.key != nullptr) {
        out += *c.key;
      }
    }
    return out;
  }

  Json document_;
  std::vector<Open> open_;
  std::optional<Failure> failure_;
};

// The library takes a NUL byte for the end of the text, so whatever follows
// a complete document and a NUL would go unread. No JSON text holds a raw
// NUL (a string must escape it), so one that parsed up to its NUL is refused
// at the NUL.
void refuseNul(const std::string& text, const std::string& source) {
  const size_t nul = text.find('\0');
  if (nul == std::string::npos) return;
  const size_t line = 1 + size_t(std::count(text.begin(), text.begin() + long(nul), '\n'));
  const size_t lastNewline = nul == 0 ? std::string::npos : text.rfind('\n', nul - 1);
  const size_t column = lastNewline == std::string::npos ? nul + 1 : nul - lastNewline;
  throw Error(source, "",
              "not valid JSON: a NUL byte at line " + std::to_string(line) + ", column " +
                  std::to_string(column) + ", after the end of the document");
}

}  // namespace

nlohmann::json parseStateText(const std::string& text, const std::string& source) {
  DocumentBuilder builder;
  const bool parsed = Json::sax_parse(text, &builder);
  if (const auto& failure = builder.failure()) {
    throw Error(source, failure->path, failure->problem);
  }
  // The builder records every refusal; this is a backstop.
  if (!parsed) throw Error(source, "", "not valid JSON");
  refuseNul(text, source);
  return std::move(builder.document());
}

}  // namespace StateFile
