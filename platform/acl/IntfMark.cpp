/*
 * Gives an interface's mark two readable forms, one line of text and a list of named fields.
 */
#include "acl/IntfMark.h"

#include <ostream>
#include <string>

#include "zel/TextForm.h"

namespace Acl {

Zel::String8 IntfMark::stringValue() const {
  return "mark=" + std::to_string(mark_) + " aclName=" + aclName_;
}

// Uses the same field names and order as stringValue; a field added to the class needs adding in
// both.
Zel::ValueFields IntfMark::zelFields() const {
  return {{"mark", Zel::valueToStrep(mark_)}, {"aclName", Zel::valueToStrep(aclName_)}};
}

std::ostream& operator<<(std::ostream& os, const IntfMark& mark) {
  return os << mark.stringValue();
}

}  // namespace Acl
