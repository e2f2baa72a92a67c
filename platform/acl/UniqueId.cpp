/*
 * Renders a UniqueId as unsigned decimal; the stream operator reuses the string form.
 */
#include "acl/UniqueId.h"

#include <ostream>
#include <string>

namespace Acl {

Zel::String8 UniqueId::stringValue() const { return std::to_string(value_); }

std::ostream& operator<<(std::ostream& os, const UniqueId& id) { return os << id.stringValue(); }

}  // namespace Acl
