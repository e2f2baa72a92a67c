#include "aclutils/KernelIptablesManager.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "netns/NetnsCommand.h"
#include "netns/NetnsPath.h"
#include "netns/UniqueFd.h"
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

// The line the tool names in its message ("line 12 failed", "Error occurred
// at line: 12"); 0 when it names none.
size_t failedLineOf(const std::string& output) {
  for (const char* marker : {"at line: ", "line "}) {
    for (size_t at = output.find(marker); at != std::string::npos;
         at = output.find(marker, at + 1)) {
      const size_t digits = at + std::char_traits<char>::length(marker);
      size_t end = digits;
      while (end < output.size() && end - digits < 12 && output[end] >= '0' && output[end] <= '9') {
        ++end;
      }
      if (end > digits)
        return static_cast<size_t>(std::strtoull(output.c_str() + digits, nullptr, 10));
    }
  }
  return 0;
}

bool isLine(std::string_view line, std::initializer_list<std::string_view> any) {
  return std::find(any.begin(), any.end(), line) != any.end();
}

}  // namespace

bool KernelIptablesManager::changesNothing(std::string_view text) {
  // Only sections of the tables the programmers write, each closed, with
  // nothing but blank and comment lines between: the tool refuses a section
  // left open or an unknown table, and such a text must still be refused.
  bool open = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (!open && isLine(line, {"*filter", "*raw", "*mangle"})) {
      open = true;
    } else if (open && line == "COMMIT") {
      open = false;
    } else {
      return false;
    }
  }
  return !open;
}

namespace {

size_t lineCount(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) +
         (!text.empty() && text.back() != '\n' ? 1 : 0);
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

KernelIptablesManager::Attempt KernelIptablesManager::notRun(const std::string& why,
                                                             const std::string& vrfName) {
  lastExitStatus_ = -1;
  lastError_ = why;
  ZEL_TRACE("Acl", 0, kSource,
            "writeIptablesRules: VRF \"" << Mivo::NetnsPath::printable(vrfName) << "\": " << why);
  return Attempt{Outcome::refused, 0};
}

bool KernelIptablesManager::writeIptablesRules(const std::string& text,
                                               const std::string& vrfName) {
  return run(text, vrfName).outcome == Outcome::applied;
}

std::vector<IptablesManager::Outcome> KernelIptablesManager::writeIptablesRulesBatch(
    const std::vector<std::string>& texts, const std::string& vrfName) {
  std::vector<Outcome> outcomes(texts.size(), Outcome::refused);
  // The texts that change something go to the tool; the others are in force
  // as soon as their namespace and tool are there (run checks those).
  std::vector<size_t> live;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (!changesNothing(texts[i])) live.push_back(i);
  }
  if (live.size() < texts.size()) {
    const Outcome idle = run("", vrfName).outcome;
    if (idle != Outcome::applied) return std::vector<Outcome>(texts.size(), idle);
    outcomes.assign(texts.size(), Outcome::applied);
  }
  size_t first = 0;
  while (first < live.size()) {
    // starts[i]: the line of the joined input at which texts[live[first + i]] begins.
    std::vector<size_t> starts;
    std::string joined;
    size_t line = 1;
    for (size_t i = first; i < live.size(); ++i) {
      const std::string& text = texts[live[i]];
      starts.push_back(line);
      line += lineCount(text);
      if (first + 1 == live.size()) break;
      joined += text;
      if (!text.empty() && text.back() != '\n') joined += '\n';
    }
    // One text needs no joined copy.
    const Attempt attempt = run(first + 1 == live.size() ? texts[live[first]] : joined, vrfName);
    if (attempt.outcome != Outcome::refused || attempt.failedLine == 0 ||
        attempt.failedLine >= line) {
      // A line past the input cannot be placed: any text may have applied.
      const Outcome all = attempt.failedLine >= line ? Outcome::unknown : attempt.outcome;
      for (size_t i = first; i < live.size(); ++i) outcomes[live[i]] = all;
      return outcomes;
    }
    const size_t refused =
        first +
        static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), attempt.failedLine) -
                            starts.begin()) -
        1;
    // Counted among the caller's texts from the one after the last refusal.
    const size_t from = first == 0 ? 0 : live[first - 1] + 1;
    if (texts.size() - from > 1) {
      ZEL_TRACE("Acl", 0, kSource,
                "writeIptablesRules: VRF \"" << Mivo::NetnsPath::printable(vrfName) << "\": text "
                                             << live[refused] - from + 1 << " of "
                                             << texts.size() - from << " refused at its line "
                                             << attempt.failedLine - starts[refused - first] + 1);
    }
    for (size_t i = first; i < refused; ++i) outcomes[live[i]] = Outcome::applied;
    outcomes[live[refused]] = Outcome::refused;
    first = refused + 1;
  }
  return outcomes;
}

KernelIptablesManager::Attempt KernelIptablesManager::run(const std::string& text,
                                                          const std::string& vrfName) {
  const std::string ns = namespaceOf(vrfName);
  ZEL_TRACE("Acl", 8, kSource,
            "writeIptablesRules: VRF " << Mivo::NetnsPath::printable(vrfName) << " namespace "
                                       << Mivo::NetnsPath::printable(ns) << " aclType " << aclType()
                                       << " bytes " << text.size());
  if (!Mivo::NetnsPath::isOwn(ns) && !Mivo::NetnsPath::isPlainName(ns)) {
    return notRun("refused network namespace name \"" + Mivo::NetnsPath::printable(ns) + "\"",
                  vrfName);
  }
  const std::string tool = toolOverride_.empty() ? restoreTool(aclType()) : toolOverride_;
  if (tool.empty()) {
    return notRun(aclType() == kIpv6 ? "ip6tables-legacy-restore is not installed"
                                     : "iptables-legacy-restore is not installed",
                  vrfName);
  }
  if (changesNothing(text)) {
    // The tool would read and replace whole tables to end where they are.
    if (!Mivo::NetnsPath::isOwn(ns)) {
      const Mivo::UniqueFd fd(Mivo::NetnsPath::open(ns));
      if (!fd.valid()) {
        const int savedErrno = errno;
        return notRun("cannot run " + tool + ": cannot open network namespace \"" +
                          Mivo::NetnsPath::printable(ns) + "\": " + std::strerror(savedErrno),
                      vrfName);
      }
    }
    lastExitStatus_ = -1;
    lastError_.clear();
    ZEL_TRACE("Acl", 8, kSource, "writeIptablesRules: nothing to change; the tool is not run");
    return Attempt{Outcome::applied, 0};
  }
  const Mivo::NetnsCommand::Result result = Mivo::NetnsCommand::run({tool, "--noflush"}, text, ns);
  if (!result.ran) {
    return notRun("cannot run " + tool + ": " + result.failure, vrfName);
  }
  ++invocations_;
  lastExitStatus_ = result.exitStatus;
  lastError_ = result.output;
  if (result.timedOut) {
    lastError_ = "killed after " + std::to_string(Mivo::NetnsCommand::kTimeLimit.count()) +
                 " ms without ending" + (result.output.empty() ? "" : ": " + result.output);
    ZEL_TRACE("Acl", 0, kSource,
              "writeIptablesRules: " << tool << " for VRF \"" << Mivo::NetnsPath::printable(vrfName)
                                     << "\" " << firstLine(lastError_));
    return Attempt{Outcome::unknown, 0};
  }
  if (result.exitStatus != 0) {
    ZEL_TRACE("Acl", 0, kSource,
              "writeIptablesRules: " << tool << " failed for VRF \""
                                     << Mivo::NetnsPath::printable(vrfName) << "\" with status "
                                     << result.exitStatus << ": " << firstLine(result.output));
    // A tool that refuses a text names the line; one that does not may have
    // stopped anywhere.
    const size_t line = failedLineOf(result.output);
    return Attempt{line == 0 ? Outcome::unknown : Outcome::refused, line};
  }
  return Attempt{Outcome::applied, 0};
}

}  // namespace AclUtils
