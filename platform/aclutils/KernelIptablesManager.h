#pragma once
// The iptables manager that programs the kernel.
//
// Each text is applied by one run of the family's legacy restore tool
// (iptables-legacy-restore or ip6tables-legacy-restore from /usr/sbin or
// /sbin, by absolute path) with --noflush, the text on its standard input,
// inside the VRF's network namespace, without a shell. Which namespace a VRF
// lives in is asked of the injected resolver; the VRF "default" (and the
// empty VRF name) is the process's own namespace, and only it: another VRF
// whose name resolves to "" (a VRF the resolver does not know, one no longer
// there) or "default" has its text refused, never applied here. A resolved
// name that is not one plain path component is refused before anything runs.
// Namespaces are told apart by their identity (device and inode), checked
// at every text on the namespace file the tool then enters: another VRF's
// namespace that is the process's own is refused, and so, with a shared
// claims table, is a namespace another VRF already writes under another
// name. The claim goes with the manager.
// Every run has the time limit of
// Mivo::NetnsCommand: a tool that outlives it is killed, and its text fails.
// A run that fails without naming a line leaves the outcome unknown unless
// the tables it could have changed read as they did before it (see
// TableSnapshot): then nothing applied, and the text counts as refused.
// Once the process is asked to stop (the stop request, when one is set), a
// running tool is killed at once and no further tool starts: those texts'
// outcome is unknown.
// A failure is traced at level 0 with the first line of the tool's message
// and never retried; the outcome of the last run stays readable, and every
// run (or refusal before one) is told to the outcome observer when one is
// set.
//
// A batch of texts is joined into one input of one run (the tool commits each
// table section in turn), so that the texts of one reaction reach the kernel
// within one process rather than one process each. When the tool refuses a
// line, the texts before the one holding it are in force, that one is
// refused, and the texts after it, which never ran, are run again the same
// way. A run that fails without naming a line (killed, or a tool that says
// nothing) leaves the outcome of every text of it unknown.
//
// A text that changes nothing (see changesNothing) runs no tool: it is
// applied once the namespace and the tool are there, and refused as any text
// would be when they are not. In a batch such texts are left out of the
// tool's input; a batch of nothing else runs no tool either.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "aclutils/IptablesManager.h"
#include "netns/NamespaceClaims.h"
#include "netns/NetnsCommand.h"
#include "netns/StopRequest.h"
#include "netns/UniqueFd.h"

namespace AclUtils {

class KernelIptablesManager : public IptablesManager {
 public:
  // Gives the network namespace name of a VRF.
  using NamespaceResolver = std::function<std::string(const std::string& vrfName)>;

  // What became of one run of the tool, or of a text refused before one;
  // or the caller's word on its whole rule set (see ruleSetApplied).
  struct Report {
    enum class Event {
      run,                 // a run, or a text refused before one
      ruleSetApplied,      // outcome applied
      ruleSetRetryFailed,  // outcome refused; `tries` set
    };
    Event event = Event::run;
    std::string vrfName;  // "default" for the process's own namespace
    int aclType = kIpv4;
    Outcome outcome = Outcome::refused;
    // The VRF's namespace does not exist (yet): nothing ran.
    bool namespaceMissing = false;
    // The tries of the rule set so far (ruleSetRetryFailed).
    unsigned tries = 0;
    // Why it did not apply (empty when it did).
    std::string reason;
    // The line of the input the tool refused (from 1; 0 when it named none)
    // and that line's text.
    size_t failedLine = 0;
    std::string failedText;
  };
  using OutcomeObserver = std::function<void(const Report&)>;

  // `claims`, when given, is shared by the managers of every VRF.
  KernelIptablesManager(int aclType, NamespaceResolver resolver,
                        std::shared_ptr<Mivo::NamespaceClaims> claims = nullptr);
  ~KernelIptablesManager() override;

  void outcomeObserverIs(OutcomeObserver observer) { observer_ = std::move(observer); }
  // The process's stop request (none: runs end only by themselves or their time limit).
  void stopRequestIs(std::shared_ptr<const Mivo::StopRequest> stop) { stop_ = std::move(stop); }

  bool writeIptablesRules(const std::string& text, const std::string& vrfName) override;
  std::vector<Outcome> writeIptablesRulesBatch(const std::vector<std::string>& texts,
                                               const std::string& vrfName) override;
  // Told to the outcome observer.
  void ruleSetApplied(const std::string& vrfName) override;
  void ruleSetRetryFailed(const std::string& vrfName, unsigned tries) override;

  // The program run in place of the family's restore tool (an absolute path;
  // "" for the installed tool): lets tests stand a failing or hanging tool in.
  void restoreToolIs(const std::string& path) { toolOverride_ = path; }

  // The tool's exit code at the last call; 128 + signal when a signal ended
  // it; -1 when the last call ran nothing.
  int lastExitStatus() const { return lastExitStatus_; }
  // What the tool wrote at the last call, or why nothing ran.
  const std::string& lastError() const { return lastError_; }
  // How many times the tool has been started.
  uint64_t invocations() const { return invocations_; }

  // A text that leaves the tables as they are: only filter, raw and mangle
  // sections without a line between the table line and its COMMIT (blank
  // and comment lines aside); the empty text too.
  static bool changesNothing(std::string_view text);

  // The absolute path of the family's restore tool, or "" when none is installed.
  static std::string restoreTool(int aclType);

 private:
  struct Attempt {
    Outcome outcome = Outcome::refused;
    size_t failedLine = 0;  // the line the tool refused (from 1); 0 when it named none
    std::string reason;     // why it did not apply (empty when it did)
    bool namespaceMissing = false;
  };
  // Applies one text and tells the observer what became of it.
  Attempt run(const std::string& text, const std::string& vrfName);
  // The same, telling no one.
  Attempt attempt(const std::string& text, const std::string& vrfName);
  // What became of a run of the tool, from its exit alone.
  Attempt outcomeOf(const Mivo::NetnsCommand::Result& result, const std::string& tool,
                    const std::string& vrfName);
  // The namespace file of a VRF other than "default", opened and checked
  // (see above); invalid, with `why` set, when the VRF's text is refused.
  // `missing` is set when the namespace file does not exist.
  Mivo::UniqueFd openVrfNamespace(const std::string& vrfName, std::string& why, bool& missing);
  Attempt notRun(const std::string& why, const std::string& vrfName, bool missing = false);
  Report reportOf(const std::string& vrfName) const;
  void report(const std::string& vrfName, const Attempt& attempt, const std::string& text) const;

  NamespaceResolver resolver_;
  std::shared_ptr<Mivo::NamespaceClaims> claims_;
  OutcomeObserver observer_;
  std::shared_ptr<const Mivo::StopRequest> stop_;
  std::string toolOverride_;
  int lastExitStatus_ = -1;
  std::string lastError_;
  uint64_t invocations_ = 0;
};

}  // namespace AclUtils
