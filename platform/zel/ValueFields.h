#pragma once
// The fields of a plain value that has several (a rule's counters, an
// interface's mark and ACL), for the generic attribute interface: a value
// class offers them as `Zel::ValueFields zelFields() const`, each field by
// its name and its own text form (zel/TextForm.h), in record order.

#include <vector>

#include "zel/String8.h"

namespace Zel {

struct ValueField {
  const char* name;
  String8 text;
};
using ValueFields = std::vector<ValueField>;

template <class V>
inline constexpr bool hasValueFields = requires(const V& v) {
  v.zelFields();
};

// The fields of a value; empty for a value without them.
template <class V>
ValueFields valueFields(const V& v) {
  if constexpr (hasValueFields<V>) {
    return v.zelFields();
  } else {
    return {};
  }
}

}  // namespace Zel
