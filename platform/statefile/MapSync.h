#pragma once
// Bringing one collection of an entity to a wanted map.
//
// delAbsent removes, with the collection's own Del, every member whose key
// the wanted map lacks (the keys are gathered first: removal changes the
// collection). syncValues then stores every wanted value with the
// collection's Is, which announces only the values that changed. Members of
// entity collections are kept and written in place by the caller.

#include <type_traits>
#include <vector>

namespace StateFile {

template <class Have, class Want, class Del>
void delAbsent(const Have& have, const Want& want, Del&& del) {
  using Key = std::decay_t<decltype(have.begin()->first)>;
  std::vector<Key> gone;
  for (const auto& member : have) {
    if (!want.contains(member.first)) gone.push_back(member.first);
  }
  for (const Key& key : gone) del(key);
}

template <class Have, class Want, class Is, class Del>
void syncValues(const Have& have, const Want& want, Is&& is, Del&& del) {
  delAbsent(have, want, del);
  for (const auto& [key, value] : want) is(key, value);
}

}  // namespace StateFile
