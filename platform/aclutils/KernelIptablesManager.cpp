#include "aclutils/KernelIptablesManager.h"

#include <unistd.h>

#include <utility>
#include <vector>

#include "netns/NetnsCommand.h"
#include "netns/NetnsPath.h"
#include "zel/Exception.h"
#include "zel/Trace.h"

namespace AclUtils {

namespace {

constexpr const char* kSource = "AclUtils";

std::string firstLine(const std::string& text) {
  const size_t start = text.find_first_not_of("\r\n");
  if (start == std::string::npos) {
    return {};
  }
  return text.substr(start, text.find_first_of("\r\n", start) - start);
}

}  // namespace

KernelIptablesManager::KernelIptablesManager(int aclType, NamespaceResolver resolver)
    : IptablesManager(aclType), resolver_(std::move(resolver)) {
  ZEL_ASSERT(resolver_ != nullptr);
}

std::string KernelIptablesManager::restoreTool(int aclType) {
  const char* name = aclType == kIpv6 ? "ip6tables-legacy-restore" : "iptables-legacy-restore";
  for (const char* folder : {"/usr/sbin/", "/sbin/"}) {
    std::string path = std::string(folder) + name;
    if (::access(path.c_str(), X_OK) == 0) {
      return path;
    }
  }
  return {};
}

std::string KernelIptablesManager::namespaceOf(const std::string& vrfName) const {
  if (vrfName.empty() || vrfName == "default") {
    return {};
  }
  return resolver_(vrfName);
}

bool KernelIptablesManager::notRun(const std::string& why, const std::string& vrfName) {
  lastExitStatus_ = -1;
  lastError_ = why;
  ZEL_TRACE("Acl", 0, kSource, "writeIptablesRules: VRF \"" << Mivo::NetnsPath::printable(vrfName)
                                                             << "\": " << why);
  return false;
}

bool KernelIptablesManager::writeIptablesRules(const std::string& text, const std::string& vrfName) {
  const std::string ns = namespaceOf(vrfName);
  ZEL_TRACE("Acl", 8, kSource, "writeIptablesRules: VRF " << Mivo::NetnsPath::printable(vrfName)
                                   << " namespace " << Mivo::NetnsPath::printable(ns) << " aclType "
                                   << aclType() << " bytes " << text.size());
  if (!Mivo::NetnsPath::isOwn(ns) && !Mivo::NetnsPath::isPlainName(ns)) {
    return notRun("refused network namespace name \"" + Mivo::NetnsPath::printable(ns) + "\"", vrfName);
  }
  const std::string tool = restoreTool(aclType());
  if (tool.empty()) {
    return notRun(aclType() == kIpv6 ? "ip6tables-legacy-restore is not installed"
                                     : "iptables-legacy-restore is not installed",
                  vrfName);
  }
  const Mivo::NetnsCommand::Result result = Mivo::NetnsCommand::run({tool, "--noflush"}, text, ns);
  if (!result.ran) {
    return notRun("cannot run " + tool + ": " + result.failure, vrfName);
  }
  ++invocations_;
  lastExitStatus_ = result.exitStatus;
  lastError_ = result.output;
  if (result.exitStatus != 0) {
    ZEL_TRACE("Acl", 0, kSource, "writeIptablesRules: " << tool << " failed for VRF \""
                                     << Mivo::NetnsPath::printable(vrfName) << "\" with status "
                                     << result.exitStatus << ": " << firstLine(result.output));
    return false;
  }
  return true;
}

}  // namespace AclUtils
