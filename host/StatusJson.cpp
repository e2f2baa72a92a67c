#include "StatusJson.h"

#include "zel/Model.h"

namespace VantorHost {

namespace {
// Deep enough for any status tree; a cycle through handles stops here.
constexpr int kMaxDepth = 16;

nlohmann::json toJson(const Zel::Notifier* object, int depth) {
  if (!object) return nullptr;
  nlohmann::json out = nlohmann::json::object();
  out["_type"] = object->fwkType();
  if (depth >= kMaxDepth) return out;
  for (const Zel::AttrAccess& a : object->zelAttrs()) {
    if (a.get) {
      out[a.name] = std::string(a.get(object));
      continue;
    }
    if (!a.members) continue;
    nlohmann::json members = nlohmann::json::object();
    bool single = false;
    a.members(object, [&](const Zel::AttrMember& m) {
      if (m.key == a.name && !m.valueText) single = true;
      if (m.valueText) {
        members[std::string(m.key)] = std::string(*m.valueText);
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

nlohmann::json entityToJson(const Zel::Notifier* object) { return toJson(object, 0); }

}  // namespace VantorHost
