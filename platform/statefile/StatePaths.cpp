/*
 * Builds the state-database paths that depend on a cell or a namespace, and takes the namespace
 * back out of such a path. Both directions share the prefix and suffix constants and must stay
 * inverse to each other.
 */
#include "statefile/StatePaths.h"

namespace StateFile {

namespace {

constexpr std::string_view kKniPrefix = "kni/ns/";
constexpr std::string_view kKniSuffix = "/status";

Zel::String8 cellPath(int cell, const char* path) {
  return Zel::String8("cell/" + std::to_string(cell) + "/" + path);
}

}  // namespace

StatePaths::StatePaths(int cell)
    : statusDp(cellPath(cell, "acl/status/dp")),
      localIntfStatus(cellPath(cell, "interface/status/local")),
      vrfStatusLocal(cellPath(cell, "ip/vrf/status/local")),
      statusCp(cellPath(cell, "acl/status/cp")) {}

Zel::String8 StatePaths::kernelNetInfo(const Mivo::NamespaceName& ns) {
  return Zel::String8(std::string(kKniPrefix) + ns.stringValue() + std::string(kKniSuffix));
}

std::optional<std::string> StatePaths::kernelNetInfoNamespace(std::string_view path) {
  if (!path.starts_with(kKniPrefix) || !path.ends_with(kKniSuffix)) return std::nullopt;
  // Refuses an empty name, and also "kni/ns/status", where prefix and suffix share a slash: 13
  // bytes against 14, so the length computed below would wrap around.
  if (path.size() <= kKniPrefix.size() + kKniSuffix.size()) return std::nullopt;
  const std::string_view ns =
      path.substr(kKniPrefix.size(), path.size() - kKniPrefix.size() - kKniSuffix.size());
  // A namespace is a single path component, so "kni/ns/a/b/status" is refused.
  if (ns.find('/') != std::string_view::npos) return std::nullopt;
  return std::string(ns);
}

}  // namespace StateFile
