#include "mivo/MgmtIntfId.h"

#include <string_view>

#include "mivo/NumberText.h"

namespace Mivo {

bool MgmtIntfId::isMgmtIntfId(const IntfId& intfId) {
  constexpr std::string_view prefix = "Management";
  std::string_view name = intfId.stringValue();
  if (!name.starts_with(prefix)) return false;
  name.remove_prefix(prefix.size());
  size_t slash = name.find('/');
  if (!isDecimalDigits(name.substr(0, slash))) return false;
  return slash == std::string_view::npos || isDecimalDigits(name.substr(slash + 1));
}

}  // namespace Mivo
