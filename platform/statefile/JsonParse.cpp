#include "statefile/JsonParse.h"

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
        open_.push_back({event == Event::array_start, 0, {}});
        break;
      case Event::object_end:
      case Event::array_end:
        if (!open_.empty()) open_.pop_back();
        break;
      case Event::key:
        if (!open_.empty() && parsed.is_string()) open_.back().key = parsed.get<std::string>();
        break;
      case Event::value:
        countElement();
        break;
    }
    return true;
  }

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
  };
  void countElement() {
    if (!open_.empty() && open_.back().isArray) ++open_.back().elements;
  }
  std::vector<Container> open_;
};

// Parses again, following the path, to find where the first parse failed.
std::string pathOfFailure(const std::string& text) {
  PathTracker tracker;
  try {
    const nlohmann::json parsed = nlohmann::json::parse(
        text, [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
          return tracker.onEvent(event, parsed);
        });
  } catch (const nlohmann::json::exception&) {
    return tracker.path();
  }
  return {};
}

}  // namespace

nlohmann::json parseStateText(const std::string& text, const std::string& source) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    throw Error(source, "", std::string("not valid JSON: ") + e.what());
  } catch (const nlohmann::json::exception& e) {
    // Rare, so the path costs a second parse only here.
    throw Error(source, pathOfFailure(text), std::string("cannot be read: ") + e.what());
  }
}

}  // namespace StateFile
