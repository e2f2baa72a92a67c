/*
 * Turns a store into sorted text, one line for each path. The entity at a path is written by a
 * function that calls itself for the objects held as members, passing the depth along. Paths and
 * members are both sorted, so the order in which the store hands them out does not show in a
 * comparison.
 */
#include "StoreDump.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "zel/Model.h"

namespace StateFileTest {

namespace {

// Objects at depths 0 to 15 are expanded; one at depth 16 shows only type and address, so a cycle
// of references ends.
constexpr int kMaxDepth = 16;

void dumpObject(const Zel::Notifier* object, int depth, std::ostringstream& out) {
  if (!object) {
    out << "null";
    return;
  }
  out << object->fwkType() << "@" << static_cast<const void*>(object) << "{";
  if (depth >= kMaxDepth) {
    out << "...}";
    return;
  }
  for (const Zel::AttrAccess& attr : object->zelAttrs()) {
    if (attr.get) out << attr.name << "=" << attr.get(object) << " ";
    if (!attr.members) continue;
    std::vector<std::pair<std::string, std::string>> members;
    attr.members(object, [&](const Zel::AttrMember& m) {
      std::ostringstream member;
      if (m.valueText) {
        member << *m.valueText;
      } else {
        dumpObject(m.object, depth + 1, member);
      }
      members.emplace_back(m.key, member.str());
    });
    // Pairs sort by key, then by text, which also fixes the order of equal keys.
    std::sort(members.begin(), members.end());
    out << attr.name << "[";
    for (const auto& [key, text] : members) out << key << ":" << text << " ";
    out << "] ";
  }
  out << "}";
}

}  // namespace

std::string dumpStore(const Zorbel::EntityManager& store) {
  std::vector<Zel::String8> paths = store.paths();
  std::sort(paths.begin(), paths.end());
  std::ostringstream out;
  for (const Zel::String8& path : paths) {
    out << path << " -> ";
    dumpObject(store.getEntity(path).ptr(), 0, out);
    out << "\n";
  }
  return out.str();
}

}  // namespace StateFileTest
