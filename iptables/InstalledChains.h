#pragma once
// The user chains one packet-filter programmer has in its VRF's filter
// table, and for each control-plane ACL chain the family of chains that
// exists beside it.
//
// Why: several names reach a restore text from outside (service names in
// upper case, plug-in names) and are joined to generated chain names. Two
// services that differ only in letter case, a service named like a fixed
// chain of the family ("LOG_PERMIT"), or a plug-in named like a service
// would otherwise make a text declare one chain twice or fill one chain with
// two owners' rules, and the kernel refuses the whole text. Every name is
// therefore claimed here before a text creates it: a name already in use in
// the table is refused, and its would-be owner gets no chain.
//
// The family also records which service and plug-in chains really exist, so
// that later texts use a chain only after declaring it (a service added to
// the configuration after the chain was created, a plug-in first seen while
// other chains were built) and the flush-and-delete text names exactly the
// chains that exist (also those of a service removed since).
//
// A chain whose flush-and-delete text has been written is retiring: its
// names stay claimed until the text has been applied (releaseRetired), since
// the previous generation is still installed while the new one is created.
//
// Apart from the claims it knows which user chains the kernel really holds:
// the chains declared and deleted by every text the kernel applied (applied).
// A text that failed leaves that knowledge as it was, so that a chain whose
// creation failed is never named by a later flush text, and a chain whose
// deletion failed stays known until a later text removes it. A name the
// kernel still holds is never claimed afresh.
//
// Global mode's service chains are not claimed: a text declares one when
// the kernel does not hold it and no text handed over with it declares it
// (declare); the texts' outcomes then decide, as for every chain, whether
// the kernel holds it (declarationsSettled after the outcomes are noted).

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zel/String8.h"

namespace Vantor {

class InstalledChains {
 public:
  // The three chains of one service under one control-plane ACL chain.
  struct ServiceChains {
    Zel::String8 chain;      // SVC + "_" + C
    Zel::String8 permitLog;  // "LOG_PERMIT_" + SVC + "_" + C
    Zel::String8 denyLog;    // "LOG_DENY_" + SVC + "_" + C
  };

  // The chains of one control-plane ACL chain C that exist in the kernel.
  class Family {
   public:
    const Zel::String8& chain() const { return chain_; }
    const Zel::String8& permitLog() const { return permitLog_; }
    const Zel::String8& denyLog() const { return denyLog_; }
    const Zel::String8& dispatch() const { return dispatch_; }
    const Zel::String8& dispatchLog() const { return dispatchLog_; }
    // The service's chains, or null when it has none under C.
    const ServiceChains* service(const Zel::Name& service) const;
    // The plug-in's chain, or null when it has none under C.
    const Zel::String8* plugin(const Zel::Name& pluginName) const;

   private:
    friend class InstalledChains;
    Zel::String8 chain_, permitLog_, denyLog_, dispatch_, dispatchLog_;
    std::vector<std::pair<Zel::Name, ServiceChains>> services_;  // in creation order
    std::unordered_map<std::string, size_t> serviceIndex_;
    std::vector<std::pair<Zel::Name, Zel::String8>> plugins_;  // in creation order
    std::unordered_map<std::string, size_t> pluginIndex_;
  };

  enum class Claim {
    existing,  // the member already has its chains: use them
    created,   // the names are claimed now: the caller's text must create them
    refused,   // a name is in use by another chain: the member gets none
  };

  // Claims C and its four fixed chains (logging, dispatch, dispatch logging)
  // as a new family; false, with nothing claimed, when any is in use.
  bool familyIs(const Zel::String8& chain);
  Family* family(const Zel::String8& chain);
  const Family* family(const Zel::String8& chain) const;

  Claim serviceIs(Family& family, const Zel::Name& service, const ServiceChains** out);
  Claim pluginIs(Family& family, const Zel::Name& pluginName, const Zel::String8** out);

  // Appends "-F X" and "-X X" for every chain of the family (C; the dispatch
  // logging and dispatch chains; each service's three chains; the two logging
  // chains; each plug-in chain) that the kernel holds, then retires the family.
  void appendFlushLines(const Zel::String8& chain, std::string& text);

  // A single chain without a family (egress data-plane chains).
  bool claim(const Zel::String8& name);
  void retire(const Zel::String8& name);

  // The flush-and-delete texts have been applied: the retiring names are free.
  void releaseRetired();
  // Frees the retiring names the kernel no longer holds; those it still
  // holds (their removal did not apply) stay retiring, and taken.
  void releaseRemoved();
  // A filter text that flushes and then deletes every retiring chain the
  // kernel still holds; "" when there is none.
  std::string retiredRemovalText() const;

  bool inUse(const std::string& name) const { return live_.count(name) != 0; }
  size_t liveCount() const { return live_.size(); }
  size_t familyCount() const { return families_.size(); }

  // ---- what the kernel holds ----
  // The kernel applied `text`: the chains its filter section declares ("-N X",
  // ":X -") are there, those it deletes ("-X X"; a bare "-X" every one) are not.
  void applied(std::string_view text);
  bool present(const std::string& name) const { return present_.count(name) != 0; }
  size_t presentCount() const { return present_.size(); }
  // A chain a text about to be handed over declares: true when the kernel
  // does not hold it and no text handed over with this one declares it (the
  // caller's text must declare it), false when it is there or will be.
  bool declare(const std::string& name);
  // The outcomes of the texts handed over have been noted (applied): only
  // what the kernel holds now counts.
  void declarationsSettled() { declared_.clear(); }
  // A filter text that flushes and then deletes every chain the kernel holds
  // that is neither claimed nor retiring (left by texts that failed); "" when
  // there is none.
  std::string leftoverRemovalText() const;

 private:
  bool claimAll(std::initializer_list<const Zel::String8*> names);

  std::unordered_set<std::string> live_;
  std::unordered_set<std::string> present_;
  std::unordered_set<std::string> declared_;  // by texts not yet handed over
  std::vector<std::string> retiring_;
  std::unordered_map<std::string, Family> families_;
};

}  // namespace Vantor
