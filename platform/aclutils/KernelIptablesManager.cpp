/*
 * Applies iptables-restore texts by running the legacy restore tool inside a VRF's network
 * namespace. Single writes and batches both go through run(), which calls attempt() and reports
 * the result to the observer. attempt() opens the namespace, finds the tool, skips texts that
 * change nothing, runs the tool and has outcomeOf() classify its exit. The batch joins several
 * texts into one input and uses the line number the tool names to work out which text was refused.
 * Where no line is named, table snapshots from before and after decide between refused and
 * unknown.
 */
#include "aclutils/KernelIptablesManager.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "aclutils/TableSnapshot.h"
#include "netns/NetnsCommand.h"
#include "netns/NetnsPath.h"
#include "netns/UniqueFd.h"
#include "zel/Exception.h"
#include "zel/Trace.h"

namespace AclUtils {

namespace {

constexpr const char* kSource = "AclUtils";

// Leading line ends are skipped, so output that begins with a blank line still gives its first
// real message. Text made of line ends alone gives "".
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
  // The first marker is needed because "line " does not match "line: 12", where a colon follows
  // the word. A marker without digits after it is passed over and the search goes on.
  for (const char* marker : {"at line: ", "line "}) {
    for (size_t at = output.find(marker); at != std::string::npos;
         at = output.find(marker, at + 1)) {
      const size_t digits = at + std::char_traits<char>::length(marker);
      size_t end = digits;
      // At most 12 digits are taken, which keeps the value well within 64 bits.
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

// True when applying the text would leave the tables as they are. "*filter\nCOMMIT\n" and "" give
// true; an unclosed "*filter\n", a "*nat" section, or a chain or rule line gives false. Lines must
// match exactly, so a trailing space also gives false, which merely means the tool is run.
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

// An unfinished last line counts too: "a\nb" has 2 lines, "a\n" has 1 and "" has 0. The batch
// relies on this agreeing with the line end it adds between joined texts.
size_t lineCount(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) +
         (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// The text of line `line` (from 1) of `text`.
std::string lineOf(const std::string& text, size_t line) {
  // Skips line - 1 line ends. A line number past the end of the text gives "".
  size_t start = 0;
  for (size_t i = 1; i < line; ++i) {
    start = text.find('\n', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  const size_t end = text.find('\n', start);
  std::string out = text.substr(start, end == std::string::npos ? end : end - start);
  if (!out.empty() && out.back() == '\r') out.pop_back();
  return out;
}

}  // namespace

// The resolver must be callable, as it is used without a check later. The claims table may be
// null, in which case namespaces are not checked against other VRFs.
KernelIptablesManager::KernelIptablesManager(int aclType, NamespaceResolver resolver,
                                             std::shared_ptr<Mivo::NamespaceClaims> claims)
    : IptablesManager(aclType), resolver_(std::move(resolver)), claims_(std::move(claims)) {
  ZEL_ASSERT(resolver_ != nullptr);
}

// Claims are made under this object's address, so they have to be given up before that address can
// belong to another manager.
KernelIptablesManager::~KernelIptablesManager() {
  if (claims_) claims_->release(this);
}

// Returns the first executable match, /usr/sbin before /sbin, or "" when neither folder has the
// tool, which attempt() turns into a refusal.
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

// Returns an open descriptor, or an invalid one with the reason in `why`. Each check keeps a VRF
// from writing tables that belong to another: first by name, then by the identity of the opened
// namespace, then by the claims table. `missing` is set only when the namespace does not exist
// (ENOENT), so the caller can tell that from other failures.
Mivo::UniqueFd KernelIptablesManager::openVrfNamespace(const std::string& vrfName, std::string& why,
                                                       bool& missing) {
  const std::string ns = resolver_(vrfName);
  if (Mivo::NetnsPath::isOwn(ns)) {
    // Only the default VRF lives in the agent's own namespace: a VRF whose
    // namespace cannot be named must not write the default VRF's tables.
    why = ns.empty() ? "no network namespace is known for the VRF"
                     : "the VRF resolves to the agent's own namespace \"" + ns + "\"";
    return Mivo::UniqueFd();
  }
  if (!Mivo::NetnsPath::isPlainName(ns)) {
    why = Mivo::NetnsPath::refusedName(ns);
    return Mivo::UniqueFd();
  }
  Mivo::UniqueFd fd(Mivo::NetnsPath::open(ns));
  const std::optional<Mivo::NamespaceIdentity> id =
      fd.valid() ? Mivo::NetnsPath::identity(fd.get()) : std::nullopt;
  if (!id) {
    // errno is saved before the message is built, since later calls may overwrite it.
    const int savedErrno = errno;
    missing = savedErrno == ENOENT;
    why = Mivo::NetnsPath::cannotOpen(ns, savedErrno);
    return Mivo::UniqueFd();
  }
  // Compares identities and not names, so a namespace that is the agent's own under a different
  // name is caught here although isOwn() let its name through.
  if (Mivo::NetnsPath::identity("") == *id) {
    why = "network namespace \"" + Mivo::NetnsPath::printable(ns) +
          "\" is the agent's own, the default VRF's";
    return Mivo::UniqueFd();
  }
  if (claims_) {
    // A non-empty answer is the VRF that already holds this namespace; it goes into the reason.
    const std::string other = claims_->claim(this, *id, vrfName);
    if (!other.empty()) {
      why = "network namespace \"" + Mivo::NetnsPath::printable(ns) + "\" is that of VRF \"" +
            Mivo::NetnsPath::printable(other) + "\"";
      return Mivo::UniqueFd();
    }
  }
  return fd;
}

// Fills the fields common to all reports. The default VRF may be written with an empty name, which
// observers see as "default".
KernelIptablesManager::Report KernelIptablesManager::reportOf(const std::string& vrfName) const {
  Report r;
  r.vrfName = vrfName.empty() ? "default" : vrfName;
  r.aclType = aclType();
  return r;
}

void KernelIptablesManager::ruleSetApplied(const std::string& vrfName) {
  if (!observer_) return;
  Report r = reportOf(vrfName);
  r.event = Report::Event::ruleSetApplied;
  r.outcome = Outcome::applied;
  observer_(r);
}

void KernelIptablesManager::ruleSetRetryFailed(const std::string& vrfName, unsigned tries) {
  if (!observer_) return;
  Report r = reportOf(vrfName);
  r.event = Report::Event::ruleSetRetryFailed;
  r.tries = tries;
  observer_(r);
}

// Takes the text as well as the attempt so that the refused line can be quoted. When the tool
// named no line, failedText is left unset.
void KernelIptablesManager::report(const std::string& vrfName, const Attempt& attempt,
                                   const std::string& text) const {
  if (!observer_) return;
  Report r = reportOf(vrfName);
  r.outcome = attempt.outcome;
  r.namespaceMissing = attempt.namespaceMissing;
  r.reason = attempt.reason;
  r.failedLine = attempt.failedLine;
  if (attempt.failedLine != 0) r.failedText = lineOf(text, attempt.failedLine);
  observer_(r);
}

// Records an attempt in which the tool never ran. That is refused and not unknown, because nothing
// can have changed. The exit status becomes -1 and the invocation count stays as it was.
KernelIptablesManager::Attempt KernelIptablesManager::notRun(const std::string& why,
                                                             const std::string& vrfName,
                                                             bool missing) {
  lastExitStatus_ = -1;
  lastError_ = why;
  ZEL_TRACE("Acl", 0, kSource,
            "writeIptablesRules: VRF \"" << Mivo::NetnsPath::printable(vrfName) << "\": " << why);
  return Attempt{Outcome::refused, 0, why, missing};
}

// Unknown comes back as false here, just like refused; callers that need the difference use the
// batch.
bool KernelIptablesManager::writeIptablesRules(const std::string& text,
                                               const std::string& vrfName) {
  return run(text, vrfName).outcome == Outcome::applied;
}

// Gives the outcomes that writing the texts one by one would give, with fewer tool runs. Each
// round joins the texts still to be applied and runs the tool once. A refusal at a known line
// settles the texts up to and including the refused one, and the next round starts after it. With
// n texts that change something, the tool runs at most n times.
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
    // The empty text makes run() check only the namespace and the tool. If either is missing, no
    // text of the batch can apply and all get that outcome. The observer is told once for all the
    // idle texts together.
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
      // `line` has already been advanced, so the bound check below also holds for a single text
      // that is not joined.
      if (first + 1 == live.size()) break;
      joined += text;
      // Without this line end, the last line of one text would run into the first line of the next
      // and shift every later start.
      if (!text.empty() && text.back() != '\n') joined += '\n';
    }
    // One text needs no joined copy.
    const Attempt attempt = run(first + 1 == live.size() ? texts[live[first]] : joined, vrfName);
    // Here the outcome cannot be pinned on one text, so all texts of the round share it: the run
    // succeeded, ended unknown, or was refused without a line, as when the tool could not be
    // started.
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
    // Example: of five texts, 0, 2 and 4 are live and text 0 was refused before, so `from` is 1
    // and a refusal of texts[2] is traced as text 2 of 4.
    if (texts.size() - from > 1) {
      ZEL_TRACE("Acl", 0, kSource,
                "writeIptablesRules: VRF \"" << Mivo::NetnsPath::printable(vrfName) << "\": text "
                                             << live[refused] - from + 1 << " of "
                                             << texts.size() - from << " refused at its line "
                                             << attempt.failedLine - starts[refused - first] + 1);
    }
    // The tool commits section by section, so the texts ahead of the refused one are already in
    // force and must not be sent again.
    for (size_t i = first; i < refused; ++i) outcomes[live[i]] = Outcome::applied;
    outcomes[live[refused]] = Outcome::refused;
    // The tool stopped at the refused text, so those after it have not been applied. `first` grows
    // by at least one each round, which ends the loop.
    first = refused + 1;
  }
  return outcomes;
}

// The one place where write attempts are reported, including those in which the tool did not run.
KernelIptablesManager::Attempt KernelIptablesManager::run(const std::string& text,
                                                          const std::string& vrfName) {
  Attempt done = attempt(text, vrfName);
  report(vrfName, done, text);
  return done;
}

// The order of the checks matters: the namespace and the tool are verified before the shortcut for
// texts that change nothing, so even such a text is refused when its VRF has no namespace. The
// default VRF skips the namespace step and leaves `ns` invalid.
KernelIptablesManager::Attempt KernelIptablesManager::attempt(const std::string& text,
                                                              const std::string& vrfName) {
  const bool own = Mivo::NetnsPath::isOwn(vrfName);
  ZEL_TRACE("Acl", 8, kSource,
            "writeIptablesRules: VRF " << Mivo::NetnsPath::printable(vrfName) << " namespace "
                                       << Mivo::NetnsPath::printable(own ? "" : resolver_(vrfName))
                                       << " aclType " << aclType() << " bytes " << text.size());
  Mivo::UniqueFd ns;
  if (!own) {
    std::string why;
    bool missing = false;
    ns = openVrfNamespace(vrfName, why, missing);
    if (!ns.valid()) return notRun(why, vrfName, missing);
  }
  const std::string tool = toolOverride_.empty() ? restoreTool(aclType()) : toolOverride_;
  if (tool.empty()) {
    return notRun(aclType() == kIpv6 ? "ip6tables-legacy-restore is not installed"
                                     : "iptables-legacy-restore is not installed",
                  vrfName);
  }
  if (changesNothing(text)) {
    // The tool would read and replace whole tables to end where they are.
    lastExitStatus_ = -1;
    lastError_.clear();
    ZEL_TRACE("Acl", 8, kSource, "writeIptablesRules: nothing to change; the tool is not run");
    return Attempt{Outcome::applied, 0, ""};
  }
  // What the tables hold before the run tells whether a run that fails
  // without naming a line changed anything.
  const std::string nsName = own ? std::string() : resolver_(vrfName);
  const std::vector<std::string> tables = tablesOfText(text);
  // Empty when no snapshot could be taken; an unknown outcome then stays unknown.
  const std::optional<std::string> before = tableSnapshot(aclType(), ns.get(), nsName, tables);
  Mivo::NetnsCommand::Settings settings;
  settings.stop = stop_.get();
  // --noflush keeps the rules already in the tables; without it the tool would flush each table
  // the text names before filling it.
  const Mivo::NetnsCommand::Result result =
      Mivo::NetnsCommand::runIn(ns.get(), {tool, "--noflush"}, text, settings);
  // Tested ahead of `ran`, since a stop can come before or after the start. Only a tool that did
  // start is counted.
  if (result.stopped) {
    // Killed, or never started, at the process's stop: the tables may hold
    // the text, a part of it, or none.
    if (result.ran) ++invocations_;
    lastExitStatus_ = result.exitStatus;
    lastError_ = result.ran ? "killed at the agent's stop" : result.failure;
    ZEL_TRACE("Acl", 0, kSource,
              "writeIptablesRules: " << tool << " for VRF \"" << Mivo::NetnsPath::printable(vrfName)
                                     << "\" " << lastError_);
    return Attempt{Outcome::unknown, 0, tool + " " + lastError_};
  }
  if (!result.ran) {
    return notRun("cannot run " + tool + ": " + result.failure, vrfName);
  }
  Attempt done = outcomeOf(result, tool, vrfName);
  // Applies to a timeout as well as to a failure without a line. If the second snapshot fails it
  // does not equal `before`, and the outcome stays unknown. failedLine stays 0, so a batch marks
  // its whole round refused without looking for a single culprit.
  if (done.outcome == Outcome::unknown && before &&
      tableSnapshot(aclType(), ns.get(), nsName, tables) == before) {
    ZEL_TRACE("Acl", 0, kSource,
              "writeIptablesRules: VRF \"" << Mivo::NetnsPath::printable(vrfName)
                                           << "\": the tables are as before the run: nothing "
                                              "applied");
    done.outcome = Outcome::refused;
  }
  return done;
}

// Classifies a run that started and was not stopped. The time limit is checked before the exit
// status, because a killed tool may have applied part of the text whatever its status says.
KernelIptablesManager::Attempt KernelIptablesManager::outcomeOf(
    const Mivo::NetnsCommand::Result& result, const std::string& tool, const std::string& vrfName) {
  ++invocations_;
  lastExitStatus_ = result.exitStatus;
  // Keeps the full output, on success too, while the reason in the Attempt carries only its first
  // line.
  lastError_ = result.output;
  if (result.timedOut) {
    lastError_ = "killed after " + std::to_string(Mivo::NetnsCommand::kTimeLimit.count()) +
                 " ms without ending" + (result.output.empty() ? "" : ": " + result.output);
    ZEL_TRACE("Acl", 0, kSource,
              "writeIptablesRules: " << tool << " for VRF \"" << Mivo::NetnsPath::printable(vrfName)
                                     << "\" " << firstLine(lastError_));
    return Attempt{Outcome::unknown, 0, tool + " " + firstLine(lastError_)};
  }
  if (result.exitStatus != 0) {
    ZEL_TRACE("Acl", 0, kSource,
              "writeIptablesRules: " << tool << " failed for VRF \""
                                     << Mivo::NetnsPath::printable(vrfName) << "\" with status "
                                     << result.exitStatus << ": " << firstLine(result.output));
    // A tool that refuses a text names the line; one that does not may have
    // stopped anywhere.
    const size_t line = failedLineOf(result.output);
    return Attempt{line == 0 ? Outcome::unknown : Outcome::refused, line,
                   tool + " failed with status " + std::to_string(result.exitStatus) +
                       (result.output.empty() ? "" : ": " + firstLine(result.output))};
  }
  return Attempt{Outcome::applied, 0, ""};
}

}  // namespace AclUtils
