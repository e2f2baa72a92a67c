#include "mivo/EthIntfId.h"

#include <string_view>

#include "mivo/NumberText.h"

namespace Mivo {

namespace {

constexpr std::string_view kPrefix = "Ethernet";

enum class EthKind { none, port, subIntf };

// "N(/N)*" with every N a non-empty run of digits.
bool isPortPath(std::string_view path) {
  while (true) {
    size_t slash = path.find('/');
    if (!isDecimalDigits(path.substr(0, slash))) return false;
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

EthKind ethKind(std::string_view name) {
  if (!name.starts_with(kPrefix)) return EthKind::none;
  std::string_view rest = name.substr(kPrefix.size());
  size_t dot = rest.find('.');
  if (!isPortPath(rest.substr(0, dot))) return EthKind::none;
  if (dot == std::string_view::npos) return EthKind::port;
  return isDecimalDigits(rest.substr(dot + 1)) ? EthKind::subIntf : EthKind::none;
}

}  // namespace

bool EthIntfId::isEthIntfId(const IntfId& intfId) {
  return ethKind(intfId.stringValue()) != EthKind::none;
}

bool EthIntfId::subIntf(const IntfId& intfId) {
  return ethKind(intfId.stringValue()) == EthKind::subIntf;
}

}  // namespace Mivo
