#pragma once
// The key of one input of the combined status: where it comes from and its
// name. A data-plane status is keyed (dataPlane, its directory entry name),
// the control plane's own status (controlPlane, "cp").
//
// Plain values: copied, compared and hashed field by field. Keys order by
// source first (every dataPlane key before every controlPlane key), then by
// name. `hash` is the text hash of the name XOR the source's number; the
// combined-status collections hash keys with it.
//
// Text forms: a DataSourceType prints bare ("dataPlane") on a stream and
// quoted ('dataPlane') as valueToStrep; a value without a name prints as
// "DataSourceType(<n>)". A key's text form is
//   Value('Vantor::StatusKey', ** {'source': 'dataPlane', 'name': 'slot3'})
// and Zel::strepToValue<StatusKey> reads it back (attributes in either
// order; an unknown attribute, a text ending inside the list or text after
// the value raise the framework's range exception).

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string_view>

#include "zel/Enumeration.h"
#include "zel/String8.h"
#include "zel/TextForm.h"

namespace Vantor {

#define VANTOR_DATA_SOURCE_TYPE_VALUES(X) \
  X(dataPlane, 0)                         \
  X(controlPlane, 1)

ZEL_ENUM(DataSourceType, uint32_t, VANTOR_DATA_SOURCE_TYPE_VALUES)

// The enumerator of a number or of its exact name; anything else raises the
// range exception "DataSourceType".
DataSourceType DataSourceTypeInstance(uint32_t value);
DataSourceType DataSourceTypeInstance(std::string_view text);
// The name between single quotes.
Zel::String8 valueToStrep(DataSourceType value);

class StatusKey {
 public:
  StatusKey() = default;
  StatusKey(DataSourceType source, const Zel::String8& name);
  // Reads the text form at the reader's position and leaves it after the
  // closing parenthesis. A key without a `source` attribute is dataPlane.
  explicit StatusKey(Zel::StrepReader& reader);

  DataSourceType source() const { return source_; }
  const Zel::String8& name() const { return name_; }
  uint32_t hash() const { return hash_; }

  Zel::String8 stringValue() const;

  friend bool operator==(const StatusKey& a, const StatusKey& b) {
    return a.source_ == b.source_ && a.name_ == b.name_;
  }
  friend bool operator!=(const StatusKey& a, const StatusKey& b) { return !(a == b); }
  friend bool operator<(const StatusKey& a, const StatusKey& b);
  friend bool operator<=(const StatusKey& a, const StatusKey& b) { return !(b < a); }
  friend bool operator>(const StatusKey& a, const StatusKey& b) { return !(a <= b); }
  friend bool operator>=(const StatusKey& a, const StatusKey& b) { return !(a < b); }

 private:
  DataSourceType source_ = DataSourceType::dataPlane;
  Zel::String8 name_;
  uint32_t hash_ = 0;
};

Zel::String8 valueToStrep(const StatusKey& key);
std::ostream& operator<<(std::ostream& os, const StatusKey& key);

// The control plane's key.
StatusKey controlPlaneKey();

}  // namespace Vantor

template <>
struct Zel::StrepParse<Vantor::StatusKey> {
  static const char* name() { return "Vantor::StatusKey"; }
  static Vantor::StatusKey read(StrepReader& r) { return Vantor::StatusKey(r); }
};

template <>
struct std::hash<Vantor::StatusKey> {
  size_t operator()(const Vantor::StatusKey& k) const noexcept { return k.hash(); }
};
