#include "StatusJson.h"

#include <cmath>

#include "zel/Model.h"
#include "zel/TextForm.h"

namespace VantorHost {

namespace {
// Deep enough for any status tree; a cycle through handles stops here.
constexpr int kMaxDepth = 16;

// JSON's number syntax, which the integer and double text forms follow; an
// enumerator or an address never does.
bool isJsonNumber(const std::string& t) {
  size_t i = 0;
  auto digits = [&] {
    const size_t start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i > start;
  };
  if (i < t.size() && t[i] == '-') ++i;
  if (i < t.size() && t[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < t.size() && t[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == t.size();
}

// A value with fields is an object of its fields, each the JSON value of its
// own text form.
nlohmann::json fieldsToJson(const Zel::ValueFields& fields) {
  nlohmann::json out = nlohmann::json::object();
  for (const Zel::ValueField& f : fields) out[f.name] = valueTextToJson(f.text);
  return out;
}

nlohmann::json toJson(const Zel::Notifier* object, int depth) {
  if (!object) return nullptr;
  nlohmann::json out = nlohmann::json::object();
  out["_type"] = object->fwkType();
  if (depth >= kMaxDepth) return out;
  for (const Zel::AttrAccess& a : object->zelAttrs()) {
    if (a.fields) {
      out[a.name] = fieldsToJson(a.fields(object));
      continue;
    }
    if (a.get) {
      out[a.name] = valueTextToJson(a.get(object));
      continue;
    }
    if (!a.members) continue;
    nlohmann::json members = nlohmann::json::object();
    bool single = false;
    a.members(object, [&](const Zel::AttrMember& m) {
      if (m.key == a.name && !m.valueText) single = true;
      if (m.fields) {
        members[std::string(m.key)] = fieldsToJson(*m.fields);
      } else if (m.valueText) {
        members[std::string(m.key)] = valueTextToJson(*m.valueText);
      } else {
        members[std::string(m.key)] = toJson(m.object, depth + 1);
      }
    });
    // A handle is walked as one member keyed by the attribute's name.
    out[a.name] = single ? members[a.name] : members;
  }
  return out;
}
}  // namespace

nlohmann::json valueTextToJson(const Zel::String8& text) {
  if (text == "True") return true;
  if (text == "False") return false;
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
    try {
      return std::string(Zel::strepToValue<std::string>(text));
    } catch (const Zel::Exception&) {
      return std::string(text);  // not a quoted text after all
    }
  }
  if (isJsonNumber(text)) {
    const nlohmann::json number = nlohmann::json::parse(text, nullptr, false);
    // A number past a double's range stays text rather than turning into null.
    if (number.is_number() && !(number.is_number_float() && !std::isfinite(number.get<double>())))
      return number;
  }
  return std::string(text);
}

nlohmann::json entityToJson(const Zel::Notifier* object) { return toJson(object, 0); }

}  // namespace VantorHost
