#pragma once
// Enumerations listed once.
//
// An enumeration lists its enumerators once, as an X-macro of (enumerator,
// value) pairs, and expands ZEL_ENUM in its namespace:
//
//   #define ACL_ACTION_VALUES(X) X(permit, 0) X(deny, 1)
//   ZEL_ENUM(AclAction, uint32_t, ACL_ACTION_VALUES)
//
// It gets, in that namespace:
//   - the enumeration itself, `enum class AclAction : uint32_t`;
//   - zelEnumNames(AclAction): its name table, each enumerator's value and
//     name in listing order, which the enumeration text reader of
//     zel/TextForm.h (Zel::enumFromText, strepToValue) searches;
//   - stringValue(v): the enumerator's name, or for a value without one the
//     unnamed form "AclAction(<number>)";
//   - operator<<, writing what stringValue returns.
// So every text form written reads back: the name, the unnamed form and the
// plain decimal number.

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "zel/String8.h"

namespace Zel {

// One entry of an enumeration's name table.
template <class E>
struct EnumName {
  std::underlying_type_t<E> value;
  std::string_view text;
};

// "Type(<number>)", the text of a value that no enumerator names.
inline String8 unnamedEnumText(std::string_view typeName, unsigned long long value) {
  return String8(std::string(typeName) + "(" + std::to_string(value) + ")");
}

template <class E>
String8 enumText(std::span<const EnumName<E>> names, std::string_view typeName, E value) {
  const auto number = static_cast<std::underlying_type_t<E>>(value);
  for (const EnumName<E>& entry : names) {
    if (entry.value == number) return String8(entry.text);
  }
  return unnamedEnumText(typeName, static_cast<unsigned long long>(number));
}

}  // namespace Zel

#define ZEL_ENUM_ENUMERATOR_(name, value) name = value,
#define ZEL_ENUM_NAME_(name, value) {value, #name},

#define ZEL_ENUM(Type, Underlying, VALUES)                                     \
  enum class Type : Underlying { VALUES(ZEL_ENUM_ENUMERATOR_) };               \
  inline std::span<const ::Zel::EnumName<Type>> zelEnumNames(Type) {           \
    static constexpr ::Zel::EnumName<Type> names[] = {VALUES(ZEL_ENUM_NAME_)}; \
    return names;                                                              \
  }                                                                            \
  inline ::Zel::String8 stringValue(Type value) {                              \
    return ::Zel::enumText(zelEnumNames(value), #Type, value);                 \
  }                                                                            \
  inline std::ostream& operator<<(std::ostream& os, Type value) { return os << stringValue(value); }
