/*
 * Keeps the books on user chains: live_ holds the claimed names, present_ what the kernel has, and
 * retiring_ the names waiting to be freed. A claim checks both live_ and present_, so a name
 * becomes free again only when it has left the two of them. The functions that build removal text
 * read present_ and never change it; applied alone does, by replaying a text line by line. Call
 * applied before releaseRemoved, which otherwise judges by stale knowledge.
 */
#include "iptables/InstalledChains.h"

#include <algorithm>

#include "iptables/ChainNames.h"

namespace Vantor {

namespace {

bool isBuiltInFilterChain(std::string_view name) {
  return name == "INPUT" || name == "FORWARD" || name == "OUTPUT";
}

// The first word of `rest` (up to a blank or the end).
std::string_view firstWord(std::string_view rest) {
  // Without a blank, find_first_of gives npos and substr takes the whole rest; "FOO - [0:0]" gives
  // "FOO".
  const size_t end = rest.find_first_of(" \t");
  return rest.substr(0, end);
}

}  // namespace

const InstalledChains::ServiceChains* InstalledChains::Family::service(
    const Zel::Name& service) const {
  auto it = serviceIndex_.find(service);
  // The result points into the services_ vector, so adding another service to this family may
  // leave it dangling; don't keep it across serviceIs calls.
  return it == serviceIndex_.end() ? nullptr : &services_[it->second].second;
}

const Zel::String8* InstalledChains::Family::plugin(const Zel::Name& pluginName) const {
  auto it = pluginIndex_.find(pluginName);
  return it == pluginIndex_.end() ? nullptr : &plugins_[it->second].second;
}

bool InstalledChains::claimAll(std::initializer_list<const Zel::String8*> names) {
  // Names of one member must differ among themselves too (a handful: a
  // set of them would cost more than comparing).
  for (auto it = names.begin(); it != names.end(); ++it) {
    // Both tests are needed: a chain left by a failed text may be unclaimed and still be in the
    // kernel.
    if (inUse(**it) || present(**it)) return false;
    for (auto before = names.begin(); before != it; ++before) {
      if (**before == **it) return false;
    }
  }
  // Nothing is inserted until every name has passed, so a refusal leaves live_ untouched and the
  // caller has nothing to undo.
  for (const Zel::String8* name : names) live_.insert(*name);
  return true;
}

bool InstalledChains::familyIs(const Zel::String8& chain) {
  if (families_.count(chain) != 0) return false;
  Family family;
  family.chain_ = chain;
  family.permitLog_ = permitLogChainName(chain);
  family.denyLog_ = denyLogChainName(chain);
  family.dispatch_ = serviceDispatchChainName(chain);
  family.dispatchLog_ = serviceLogEntryChainName(chain);
  // The pointers refer to the local family; claimAll copies the names into live_, so the move
  // below does no harm.
  if (!claimAll({&family.chain_, &family.permitLog_, &family.denyLog_, &family.dispatch_,
                 &family.dispatchLog_})) {
    return false;
  }
  families_.emplace(chain, std::move(family));
  return true;
}

InstalledChains::Family* InstalledChains::family(const Zel::String8& chain) {
  auto it = families_.find(chain);
  return it == families_.end() ? nullptr : &it->second;
}

const InstalledChains::Family* InstalledChains::family(const Zel::String8& chain) const {
  auto it = families_.find(chain);
  return it == families_.end() ? nullptr : &it->second;
}

InstalledChains::Claim InstalledChains::serviceIs(Family& family, const Zel::Name& service,
                                                  const ServiceChains** out) {
  *out = family.service(service);
  if (*out) return Claim::existing;
  ServiceChains chains{serviceChainName(service, family.chain_),
                       servicePermitLogChainName(service, family.chain_),
                       serviceDenyLogChainName(service, family.chain_)};
  // On refusal *out is still null from the failed lookup, and the family is unchanged.
  if (!claimAll({&chains.chain, &chains.permitLog, &chains.denyLog})) return Claim::refused;
  // The index must be taken before the append: with two services present, size() is 2, the slot
  // the new entry is about to fill.
  family.serviceIndex_.emplace(service, family.services_.size());
  family.services_.emplace_back(service, std::move(chains));
  *out = &family.services_.back().second;
  return Claim::created;
}

InstalledChains::Claim InstalledChains::pluginIs(Family& family, const Zel::Name& pluginName,
                                                 const Zel::String8** out) {
  *out = family.plugin(pluginName);
  if (*out) return Claim::existing;
  Zel::String8 chain = pluginChainName(pluginName, family.chain_);
  if (!claimAll({&chain})) return Claim::refused;
  family.pluginIndex_.emplace(pluginName, family.plugins_.size());
  family.plugins_.emplace_back(pluginName, std::move(chain));
  *out = &family.plugins_.back().second;
  return Claim::created;
}

void InstalledChains::appendFlushLines(const Zel::String8& chain, std::string& text) {
  auto it = families_.find(chain);
  if (it == families_.end()) return;
  const Family& family = it->second;
  auto flush = [&](const Zel::String8& name) {
    // Queued even when the kernel lacks the chain, since its claim has to be released either way.
    retiring_.push_back(name);
    // A chain whose creating text failed is not there to be deleted: naming
    // it would make the kernel refuse the whole text.
    if (!present(name)) return;
    text += "-F ";
    text += name;
    text += "\n-X ";
    text += name;
    text += '\n';
  };
  // The kernel refuses to delete a chain that a rule still jumps to. The jumps to C must therefore
  // be gone before these lines run, and flushing C first drops its own jumps to the chains that
  // follow.
  flush(family.chain_);
  flush(family.dispatchLog_);
  flush(family.dispatch_);
  for (const auto& [service, chains] : family.services_) {
    flush(chains.chain);
    flush(chains.permitLog);
    flush(chains.denyLog);
  }
  flush(family.permitLog_);
  flush(family.denyLog_);
  for (const auto& [plugin, pluginChain] : family.plugins_) flush(pluginChain);
  // Erased last because family refers into this entry. The names stay claimed through live_, so
  // familyIs still refuses C until they are released.
  families_.erase(it);
}

bool InstalledChains::claim(const Zel::String8& name) { return claimAll({&name}); }

void InstalledChains::retire(const Zel::String8& name) {
  // An unclaimed name is ignored, so only names in live_ are queued for release.
  if (inUse(name)) retiring_.push_back(name);
}

void InstalledChains::releaseRetired() {
  // Frees the names without asking present_; one the kernel still holds is refused by claimAll all
  // the same.
  for (const std::string& name : retiring_) live_.erase(name);
  retiring_.clear();
}

namespace {

// A filter text that flushes and then deletes the chains; "" for none.
// Chains left by several texts may jump to one another: all are emptied
// before any is deleted.
std::string removalText(const std::vector<std::string>& chains) {
  if (chains.empty()) return std::string();
  std::string text = "*filter\n";
  for (const std::string& name : chains) text += "-F " + name + "\n";
  for (const std::string& name : chains) text += "-X " + name + "\n";
  text += "COMMIT\n";
  return text;
}

}  // namespace

void InstalledChains::releaseRemoved() {
  // The predicate also drops the claim, so a name leaves retiring_ and live_ together.
  std::erase_if(retiring_, [this](const std::string& name) {
    if (present(name)) return false;
    live_.erase(name);
    return true;
  });
}

std::string InstalledChains::retiredRemovalText() const {
  std::vector<std::string> left;
  for (const std::string& name : retiring_) {
    if (present(name)) left.push_back(name);
  }
  return removalText(left);
}

}  // namespace Vantor

namespace Vantor {

void InstalledChains::applied(std::string_view text) {
  bool filter = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    // On a last line without a newline this steps one past the end, which ends the loop.
    start = end + 1;
    if (line.empty()) continue;
    if (line[0] == '*') {
      // Each table header switches the flag, so a chain of the same name in another table, such as
      // nat, is not recorded.
      filter = line == "*filter";
    } else if (!filter) {
      continue;
    } else if (line[0] == ':') {
      const std::string_view name = firstWord(line.substr(1));
      // Built-in chains are declared with ":" as well but cannot be deleted; recorded here, they
      // would end up in a leftover removal text.
      if (!name.empty() && !isBuiltInFilterChain(name)) present_.emplace(name);
    } else if (line.compare(0, 3, "-N ") == 0) {
      present_.emplace(firstWord(line.substr(3)));
    } else if (line == "-X") {
      present_.clear();
    } else if (line.compare(0, 3, "-X ") == 0) {
      // Lines take effect in order: "-N A", "-N B", "-X A" leaves only B. A "-F" line matches no
      // branch, as a flushed chain still exists.
      present_.erase(std::string(firstWord(line.substr(3))));
    }
  }
}

bool InstalledChains::declare(const std::string& name) {
  if (present(name)) return false;
  // The first call for a missing chain returns true, a second before declarationsSettled returns
  // false, so only one text declares it.
  return declared_.insert(name).second;
}

std::string InstalledChains::leftoverRemovalText() const {
  std::vector<std::string> left;
  for (const std::string& name : present_) {
    // Retiring names are still in live_, so this one test leaves them out too.
    if (!inUse(name)) left.push_back(name);
  }
  // The set has no fixed order; sorting makes the text the same for the same chains.
  std::sort(left.begin(), left.end());
  return removalText(left);
}

}  // namespace Vantor
