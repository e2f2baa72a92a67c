/*
 * Builds, orders, prints and parses the keys of the combined status inputs, and converts their
 * source type from numbers and names. A key's text is read in one pass: the fixed parts are
 * matched, the attributes are stored as they come, and the hash is computed last. Source
 * conversions raise on an unknown value, so a parsed key always holds a declared source.
 */
#include "status/StatusKey.h"

#include <ostream>

#include "zel/Exception.h"

namespace Vantor {

DataSourceType DataSourceTypeInstance(uint32_t value) {
  // Comparing with the last enumerator is enough because the values run from 0 without a gap: 1
  // passes, 2 raises. An enumerator added after controlPlane has to become the limit here.
  if (value > static_cast<uint32_t>(DataSourceType::controlPlane)) {
    Zel::throwRangeException("DataSourceType");
  }
  return static_cast<DataSourceType>(value);
}

DataSourceType DataSourceTypeInstance(std::string_view text) {
  for (const auto& entry : zelEnumNames(DataSourceType{})) {
    if (entry.text == text) return static_cast<DataSourceType>(entry.value);
  }
  Zel::throwRangeException("DataSourceType");
}

Zel::String8 valueToStrep(DataSourceType value) { return "'" + stringValue(value) + "'"; }

StatusKey::StatusKey(DataSourceType source, const Zel::String8& name)
    : source_(source), name_(name), hash_(name.hash() ^ static_cast<uint32_t>(source)) {}

namespace {

// A fixed text of the text form; a blank in it stands for any run of blanks.
void needFixed(Zel::StrepReader& r, std::string_view fixed) {
  for (char c : fixed) {
    if (c == ' ') {
      r.skipBlanks();
    } else {
      r.expect(c);
    }
  }
}

[[noreturn]] void keyRangeFailure(const std::string& what) {
  throw Zel::DeserializeException(what);
}

}  // namespace

StatusKey::StatusKey(Zel::StrepReader& r) {
  for (std::string_view fixed : {" Value", " (", " 'Vantor::StatusKey'", " ,", " **", " {"}) {
    needFixed(r, fixed);
  }
  for (bool first = true;; first = false) {
    r.skipBlanks();
    if (r.atEnd()) keyRangeFailure("premature end of value type StatusKey");
    // An empty list is accepted and leaves the defaults, dataPlane and an empty name.
    if (r.peek() == '}') break;
    if (!first) needFixed(r, ", ");
    const Zel::String8 attr = r.needString();
    needFixed(r, " : ");
    try {
      if (attr == "source") {
        source_ = DataSourceTypeInstance(std::string_view(r.needString()));
      } else if (attr == "name") {
        name_ = r.needString();
      } else {
        keyRangeFailure("StatusKey has no such attribute: " + attr);
      }
    } catch (const Zel::RangeException& e) {
      // The failure for an unknown attribute is thrown inside this try as well; it passes on
      // unchanged, and only a bad value of a known attribute is rethrown with the attribute's
      // name.
      if (attr != "source" && attr != "name") throw;
      Zel::rethrowFromDeserializeAttr(attr, e);
    }
  }
  needFixed(r, "} ");
  needFixed(r, ") ");
  // Computed after the loop because the attributes come in either order. The formula must stay
  // that of the other constructor, or equal keys would hash differently.
  hash_ = name_.hash() ^ static_cast<uint32_t>(source_);
}

bool operator<(const StatusKey& a, const StatusKey& b) {
  const auto sa = static_cast<int32_t>(a.source_);
  const auto sb = static_cast<int32_t>(b.source_);
  if (sa != sb) return sa < sb;
  return a.name_ < b.name_;
}

Zel::String8 StatusKey::stringValue() const {
  return "Value('Vantor::StatusKey', ** {'source': " + valueToStrep(source_) +
         ", 'name': " + Zel::valueToStrep(static_cast<const std::string&>(name_)) + "})";
}

Zel::String8 valueToStrep(const StatusKey& key) { return key.stringValue(); }

std::ostream& operator<<(std::ostream& os, const StatusKey& key) { return os << key.stringValue(); }

StatusKey controlPlaneKey() { return StatusKey(DataSourceType::controlPlane, "cp"); }

}  // namespace Vantor
