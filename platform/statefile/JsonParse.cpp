#include "statefile/JsonParse.h"

#include <unordered_set>
#include <vector>

#include "statefile/StateFileError.h"

namespace StateFile {

namespace {

// Follows the parser through the document so that a failure can name the
// value it happened at. The parser announces a container before reading its
// members and a member's key before its value, so the open containers and
// their last key or element count are the path of the value being read.
class PathTracker {
 public:
  bool onEvent(nlohmann::json::parse_event_t event, const nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    switch (event) {
      case Event::object_start:
      case Event::array_start:
        countElement();
        open_.push_back({event == Event::array_start, 0, {}, {}});
        break;
      case Event::object_end:
      case Event::array_end:
        if (!open_.empty()) open_.pop_back();
        break;
      case Event::key:
        if (!open_.empty() && parsed.is_string()) {
          Container& object = open_.back();
          object.key = parsed.get<std::string>();
          if (!object.keys.insert(object.key).second) duplicate_ = true;
        }
        break;
      case Event::value:
        countElement();
        break;
    }
    return true;
  }

  // Whether the last key read was given before in the same object.
  bool duplicate() const { return duplicate_; }

  // The path of the value the parser is at.
  std::string path() const {
    std::string out;
    for (size_t i = 0; i < open_.size(); ++i) {
      const Container& c = open_[i];
      // An enclosing array has counted the element being read; the innermost
      // one has not counted it yet.
      const bool innermost = i + 1 == open_.size();
      const std::string part =
          c.isArray ? std::to_string(innermost ? c.elements : c.elements - 1) : c.key;
      out += (out.empty() ? "" : ".") + part;
    }
    return out;
  }

 private:
  struct Container {
    bool isArray;
    size_t elements;
    std::string key;
    std::unordered_set<std::string> keys;  // of an object, those read so far
  };
  void countElement() {
    if (!open_.empty() && open_.back().isArray) ++open_.back().elements;
  }
  std::vector<Container> open_;
  bool duplicate_ = false;
};

// The library keeps the last of two members with one key; in a state file
// that is almost always a mistake (a second ACL of the same name replacing
// the first), so the second is refused.
struct DuplicateKey {
  std::string path;
};

}  // namespace

nlohmann::json parseStateText(const std::string& text, const std::string& source) {
  PathTracker tracker;
  try {
    return nlohmann::json::parse(
        text, [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
          tracker.onEvent(event, parsed);
          if (tracker.duplicate()) throw DuplicateKey{tracker.path()};
          return true;
        });
  } catch (const DuplicateKey& d) {
    throw Error(source, d.path,
                "key given twice in one object (the second would replace the first)");
  } catch (const nlohmann::json::parse_error& e) {
    throw Error(source, "", std::string("not valid JSON: ") + e.what());
  } catch (const nlohmann::json::exception& e) {
    throw Error(source, tracker.path(), std::string("cannot be read: ") + e.what());
  }
}

}  // namespace StateFile
