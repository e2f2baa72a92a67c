// The per-VRF rebuild: a new generation of chains is created beside the
// installed one, filled and jumped to, and only then is the previous
// generation flushed and deleted.

#include <utility>
#include <vector>

#include "iptables/Iptables.h"
#include "iptables/IptablesText.h"
#include "iptables/RestoreTexts.h"
#include "model/Trace.h"

namespace {
constexpr const char* kTraceSource = "Iptables";
// A freshly numbered name is tried again this many times when one of its
// family's names is in use already: the cut logging names of chains whose
// counters have ten digits share their first nine (at most ten values in a
// row), and hostile ACL names can also meet.
constexpr int kNamingAttempts = 16;
}  // namespace

namespace Vantor {

void Iptables::doApplyAcl() {
  if (rebuildWaits()) return;
  ACL_TRACE_SIG(8, "doApplyAcl", ", initialized = " << (initialized() ? 1 : 0));
  if (restartedAfterFault()) return;
  rebuildPending_ = true;
  {
    WriteBatch batch(*this);
    const Zel::String8 dpFlush = clearDpAclChainRules();
    const Zel::String8 cpFlush = clearCpAclChainRules();
    initializeAllAclChains();
    doApplyServiceAclAll();
    doApplyCpAcl();
    if (!dpFlush.empty()) doApplyRules(dpFlush);
    if (!cpFlush.empty()) doApplyRules(cpFlush);
    // Chains that texts which failed left behind (a flush refused while the
    // rule set still jumped to them); in a text of their own, so that one
    // still in use cannot keep the previous generation from going. Only a
    // text that did not apply leaves any: without one since the last look,
    // the walk over every chain the kernel holds is spared.
    if (std::exchange(leftoversPossible_, false)) {
      const std::string leftovers = installed_.leftoverRemovalText();
      if (!leftovers.empty()) doApplyRules(Zel::String8(leftovers));
    }
  }
  // The previous generation is gone: its names may be given again (those
  // the kernel still holds stay taken).
  installed_.releaseRetired();
}

Zel::String8 Iptables::clearDpAclChainRules() {
  if (dpAclChainSize() == 0) return Zel::String8();
  std::string text = "*filter\n";
  for (const auto& [key, chain] : dpAclChainMap()) {
    if (installed_.present(chain)) appendText(text, "-F ", chain, "\n-X ", chain, "\n");
    installed_.retire(chain);
  }
  text += "COMMIT\n";
  dpAclChainDelAll();
  return Zel::String8(std::move(text));
}

Zel::String8 Iptables::clearCpAclChainRules() {
  if (cpAclChainSize() == 0) return Zel::String8();
  std::string text = "*filter\n";
  std::vector<Acl::IptablesAclKey> flushed;
  for (const auto& [key, chain] : cpAclChainMap()) {
    // The default control-plane ACLs keep their chains once initialized.
    if (initialized() && isDefaultCpAcl(key.aclName())) continue;
    // The lines name the chains of the family that exist, not those the
    // service and plug-in collections would derive now: a service added or
    // removed since the chain was made must neither fail the text nor leave
    // its chains behind.
    if (installed_.family(chain)) {
      installed_.appendFlushLines(chain, text);
    } else {
      ACL_TRACE_SIG(0, "clearCpAclChainRules",
                    " chain " << chain << " was not made here; left alone");
    }
    flushed.push_back(key);
  }
  for (const Acl::IptablesAclKey& key : flushed) cpAclChainDel(key);
  text += "COMMIT\n";
  return Zel::String8(std::move(text));
}

void Iptables::initializeAllAclChains() {
  ACL_TRACE_SIG(8, "void Vantor::Iptables::initializeAllAclChains()");
  std::string text = "*filter\n";
  if (cpStatus_) {
    for (const auto& [aclName, status] : cpStatus_->cpAclStatusMap()) {
      if (initialized() && isDefaultCpAcl(aclName)) continue;
      const Zel::Ptr<Acl::AclConfig> aclCfg = aclConfig(aclName);
      const Acl::IptablesAclKey key = cpChainKey(aclName);
      if (!aclCfg || !aclCfg->currCfg() || !cpAclChain(key).empty()) continue;
      createChainFamily(aclName, key, text);
    }
  }
  text += "COMMIT\n";
  doApplyRules(Zel::String8(std::move(text)));
}

bool Iptables::createChainFamily(const Zel::Name& aclName, const Acl::IptablesAclKey& key,
                                 std::string& text) {
  Zel::String8 chain;
  for (int attempt = 0; attempt < kNamingAttempts && chain.empty(); ++attempt) {
    Zel::String8 candidate = generateAclChainName(key, true);
    if (installed_.familyIs(candidate)) {
      chain = std::move(candidate);
    } else {
      ACL_TRACE(0, "Chain names of " << candidate << " are in use; naming again");
    }
  }
  if (chain.empty()) {
    ACL_TRACE(0, "No free chain name for CP ACL " << aclName << "; not installed");
    return false;
  }
  cpAclChainIs(key, chain);
  ACL_TRACE(1, "Creating chain " << chain << " for CP ACL " << aclName);
  const InstalledChains::Family& family = *installed_.family(chain);
  appendText(text, "-N ", chain, "\n-N ", family.permitLog(), "\n-N ", family.denyLog(), "\n");
  text += logChainRules(family.permitLog(), family.denyLog(), aclName);
  text += doAddServiceAclChains(aclName, chain);
  return true;
}

}  // namespace Vantor
