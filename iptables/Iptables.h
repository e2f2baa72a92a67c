#pragma once
// The packet-filter programmer of one ACL type (ip or ipv6) in one VRF.
//
// It owns the names of the control-plane and egress data-plane ACL chains
// now installed in the VRF's filter table, the start-up INPUT rules of the
// mode, the plug-in rule records and the platform iptables manager through
// which every restore text reaches the kernel; it reads the family's ACL
// configuration, interface bindings, control-plane configuration and status,
// the IP status, the VRF's plug-in filter table and the agent. It writes the
// VRF's record of kernel rule positions (chain statuses and baseLoc) and, in
// the family's control-plane status, what it installed.
//
// Every change to the kernel is one whole restore text built in memory and
// handed through doApplyRules, with the VRF's name, to the manager. The
// texts of one reaction (the start-up, a rebuild, the service ACLs) are
// collected and handed over together when the reaction has built them all,
// so that they reach the kernel one right after the other (in one run of the
// restore tool) with no work of the loop in between: the start-up text, which
// flushes every table, is followed at once by the VRF's first complete rule
// set. The counter poll that precedes a rule set thus reads the kernel as it
// stood before the reaction, under the positions recorded for it.
// Construction writes that first rule set (the start-up text, then the
// first rebuild of the current mode).
//
// The outcome of every text is examined: InstalledChains learns the chains a
// text applied by the kernel declared and deleted, and a failed text leaves
// that knowledge as it was. A flush text names only chains the kernel holds;
// each rebuild ends with a text that removes the chains failed texts left
// behind (written only when there are such). When the kernel's state is no
// longer known (a text whose outcome is unknown, a text of the start-up that
// failed, a default control-plane ACL chain that is missing), the next
// rebuild of either mode starts the VRF afresh: it forgets every chain and
// chain record, writes the start-up text again and builds the first rule set
// as at construction.
//
// A hand-over in which a text did not apply arms the programmer's own retry
// timer (RetryTimer: bounded back-off); when it fires, the mode's whole
// rebuild runs again (afresh when the kernel's state is not known). Only a
// whole rebuild (the start-up, doApplyAcl, doApplyGlobalAcl) whose texts all
// applied stops the retries: a later single text that applies (a service, a
// plug-in rule) does not mend what an earlier failure left. The manager is
// told of both: every whole rebuild that applied (ruleSetApplied), and every
// retry that failed again, with the tries so far (ruleSetRetryFailed).
//
// While a change batch is open (Zel::ChangeBatch: a reload of the whole
// state file), a whole rebuild asked for (doApplyAcl, doApplyGlobalAcl)
// waits for the batch's end and runs once there, however often the batch's
// changes asked for it: the kernel gets the texts of the state the batch
// ends in, once. While it waits, the single texts it would rewrite anyway
// (a service's, the global control-plane ACL's) are not written. The
// start-up and the retry rebuild at once.
//
// A per-VRF rebuild (doApplyAcl) creates a new generation of chains under
// fresh counter-numbered names beside the installed one, fills it and moves
// the INPUT and FORWARD jumps over in one text, and only then flushes and
// deletes the previous generation. The chain families of the two default
// control-plane ACLs stay from one generation to the next once the
// programmer is initialized.
//
// Names from outside (ACL, VRF, service and plug-in names, kernel device
// names) never change what a text does: chain names and log prefixes are
// made safe by ChainNames, device names that are not safe kernel names are
// refused with their binding, and every chain is claimed in InstalledChains
// before a text creates it, so that no text declares a chain twice or uses
// one that does not exist.
//
// Single-threaded; runs on the agent's activity loop.

#include <cstdint>
#include <string>
#include <vector>

#include "acl/AclConfig.h"
#include "acl/AclDirection.h"
#include "acl/AclPluginFilterTableRules.h"
#include "acl/AclTarget.h"
#include "acl/AclType.h"
#include "acl/AclTypeConfig.h"
#include "acl/CpAclTypeConfig.h"
#include "acl/CpAclTypeStatus.h"
#include "acl/IntfTypeConfig.h"
#include "acl/IptablesAclKey.h"
#include "acl/IptablesChainType.h"
#include "acl/IptablesRuleKey.h"
#include "aclutils/IptablesManager.h"
#include "ip/IpStatus.h"
#include "ip/VrfStatusLocal.h"
#include "iptables/CpAclPluginRules.h"
#include "iptables/InstalledChains.h"
#include "iptables/RetryTimer.h"
#include "l3/VrfName.h"
#include "model/IpAclCpStatus.h"
#include "zel/Deferred.h"
#include "zel/Notifier.h"
#include "zel/String8.h"

namespace Vantor {

class AgentServices;

#define VANTOR_IPTABLES_ATTRS(X)                                                        \
  X(SCALAR, loggingOn, LoggingOn, bool)                                                 \
  X(SCALAR, hasLogRule, HasLogRule, bool)                                               \
  X(ORDVALUEMAP, inputInitRule, InputInitRule, uint32_t, Zel::String8)                  \
  X(VALUEMAP, dpAclChain, DpAclChain, Acl::IptablesAclKey, Zel::String8)                \
  X(VALUEMAP, cpAclChain, CpAclChain, Acl::IptablesAclKey, Zel::String8)                \
  X(ENTITYMAP, cpAclPluginChain, CpAclPluginChain, Zel::Name, Vantor::CpAclPluginRules) \
  X(SCALAR, initialized, Initialized, bool)

class Iptables : public Zel::Notifier {
  ZEL_MODEL_CLASS(Iptables, Zel::Notifier, "Vantor::Iptables", VANTOR_IPTABLES_ATTRS)

  // Stores the values and runs the start-up (handleInitialized), which writes
  // the VRF's first rule set. `ipAclCpStatus` and `agent` must not be null.
  Iptables(const Zel::Ptr<Acl::AclTypeConfig>& config,
           const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig,
           const Zel::Ptr<Ip::VrfStatusLocal>& vrfStatusLocal,
           const Zel::Ptr<IpAclCpStatus>& ipAclCpStatus, const Zel::Ptr<Ip::Status>& ipStatus,
           const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig,
           const Zel::Ptr<Acl::CpAclTypeStatus>& cpStatus, bool loggingOn, Acl::AclType aclType,
           const Zel::Ptr<Acl::AclPluginFilterTableRules>& apftRules, AgentServices* agent);
  ~Iptables() override;

  // Constructor values.
  const Zel::Ptr<Acl::AclTypeConfig>& config() const { return config_; }
  const Zel::Ptr<Acl::IntfTypeConfig>& intfConfig() const { return intfConfig_; }
  const Zel::Ptr<Ip::VrfStatusLocal>& vrfStatusLocal() const { return vrfStatusLocal_; }
  const Zel::Ptr<IpAclCpStatus>& ipAclCpStatus() const { return ipAclCpStatus_; }
  const Zel::Ptr<Ip::Status>& ipStatus() const { return ipStatus_; }
  const Zel::Ptr<Acl::CpAclTypeConfig>& cpConfig() const { return cpConfig_; }
  const Zel::Ptr<Acl::CpAclTypeStatus>& cpStatus() const { return cpStatus_; }
  Acl::AclType aclType() const { return aclType_; }
  const Zel::Ptr<Acl::AclPluginFilterTableRules>& apftRules() const { return apftRules_; }
  AgentServices* agent() const { return agent_; }
  // The VRF of the record of kernel rule positions; its key in AclTypeIptables.
  L3::VrfName vrfName() const;
  // The constructor values, vrfName and iptablesManager read by name
  // (IptablesAttrs.cpp).
  static void zelMoreAttrs(Iptables*, std::vector<Zel::AttrAccess>& attrs);

  // The manager of this family: the stored one when it was made for `type`,
  // otherwise a new one (the previous one released).
  Zel::Ptr<AclUtils::IptablesManager> iptablesManagerIs(Acl::AclType type);
  Zel::Ptr<AclUtils::IptablesManager> iptablesManagerDel();
  const Zel::Ptr<AclUtils::IptablesManager>& iptablesManager() const { return iptablesManager_; }

  // The chains this programmer has in its VRF's filter table.
  const InstalledChains& installedChains() const { return installed_; }
  // The retry of the rule set after a text that did not apply.
  const RetryTimer& retryTimer() const { return retry_; }
  // The retry is due: the mode's whole rebuild runs again.
  void handleRetry();

  // ---- start-up, logging switch, writes (Iptables.cpp) ----
  void handleInitialized();
  void handleLogConfigChanged();
  // The mode word changed: when it now selects the other mode than the one
  // the VRF's tables were written in, every chain, chain record, start-up
  // rule and placed plug-in rule of the old mode is forgotten, its status
  // entries (the VRF in each control-plane ACL's status, or the VRF's ACL in
  // force) removed on the active supervisor, and the start-up runs again in
  // the new mode: its text flushes every table, then the first rule set of
  // the new mode follows. Every rebuild entry point does the same when it
  // finds the mode changed.
  void handleCpAclModeChanged();
  void doApplyRules(Zel::String8 rules);
  void doInitialClear();
  Zel::String8 generateAclChainName(const Acl::IptablesAclKey& key, bool concise) const;
  bool isDefaultCpAcl(const Zel::Name& aclName) const;

  // ---- rule compilation (IptablesCompile.cpp) ----
  Zel::String8 doCompileRules(const Zel::Ptr<Acl::AclConfig>& aclCfg, const Zel::String8& intfName,
                              Acl::AclDirection direction, Acl::AclTarget target,
                              const Zel::String8& chain, const Zel::String8& logOptions);

  // ---- per-VRF rebuild and chain generations (IptablesRebuild.cpp) ----
  void doApplyAcl();
  Zel::String8 clearDpAclChainRules();
  Zel::String8 clearCpAclChainRules();
  void initializeAllAclChains();

  // ---- control-plane rule set, per-VRF mode (IptablesCpAcl.cpp) ----
  void doApplyCpAcl();
  Zel::String8 doCompileCpAcl();
  Zel::String8 doAddCpAclChain(const Zel::Name& aclName, uint32_t mark);
  Zel::String8 doAddRuleToInputChain(const Zel::Name& aclName, uint32_t mark);

  // ---- service ACL chains, per-VRF mode (IptablesServiceAcl.cpp) ----
  Zel::String8 doAddServiceAclChains(const Zel::Name& aclName, const Zel::String8& chainName);
  Zel::String8 serviceChainRules(const Zel::String8& chainName);
  Zel::String8 doCompileServiceAcl(const Zel::Name& service, const Zel::String8& chainName);
  void doApplyServiceAcl(const Zel::Name& service);
  void doApplyServiceAclAll();

  // ---- egress data-plane ACL chains (IptablesDpAcl.cpp) ----
  Zel::String8 doCompileDpAcl();

  // ---- plug-in rules (IptablesPlugin.cpp) ----
  void handleAclPluginRule(const Acl::IptablesRuleKey& iptablesRuleKey);
  Zel::String8 doAddCpAclPluginRules(const Zel::String8& chainName);
  // The plain builders, which change nothing: the "-F" line of the plug-in's
  // chain under cpAclChain and one "-I" line per stored rule; the "-N" line
  // and the head jump of the plug-in's chain under every control-plane chain.
  // The programmer's own texts use refillAclPluginChain and hookAclPluginChains,
  // which also claim the names and mend the chains a kept family lacks.
  Zel::String8 doAddCpAclPluginChain(const Zel::Name& pluginName, const Zel::String8& cpAclChain);
  Zel::String8 createAclPluginChain(const Zel::String8& pluginName);
  void doUpdateBaseLoc();
  // Global mode: the plug-in INPUT rules of the table as "-A INPUT" lines of
  // a whole rule set, recorded as placed so that later changes replace them
  // and baseLoc counts them.
  void appendGlobalPluginInputRules(std::string& text);

  // ---- global mode (IptablesGlobal.cpp) ----
  void initializeServiceAcls();
  void doApplyGlobalAcl();
  void doApplyGlobalServiceAclAll();
  void doApplyGlobalServiceAcl(const Zel::Name& service);
  void doApplyGlobalCpAcl();
  Zel::String8 doCompileGlobalCpAcl();
  Zel::String8 doCompileGlobalServiceAcl(const Zel::Name& service);
  Zel::String8 globalServiceChainRules();
  Zel::Ptr<Acl::AclConfig> cpAcl() const;

 private:
  // Collects the texts handed to doApplyRules while alive; the outermost one
  // hands them to the manager when it ends.
  class WriteBatch {
   public:
    explicit WriteBatch(Iptables& programmer) : programmer_(programmer) {
      ++programmer_.batchDepth_;
    }
    ~WriteBatch() {
      if (--programmer_.batchDepth_ == 0) programmer_.writePending();
    }
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

   private:
    Iptables& programmer_;
  };
  void writePending();
  void noteOutcome(const std::string& text, AclUtils::IptablesManager::Outcome outcome);
  // When the kernel's state is not known, forgets every chain and runs the
  // start-up again; true when it did (the rebuild is done). Both modes'
  // rebuilds begin with it.
  bool restartedAfterFault();
  // The same when the mode word selects the other mode (see
  // handleCpAclModeChanged).
  bool restartedForMode();
  void startAfresh();
  bool defaultChainMissing() const;

  // A whole rebuild asked for while a change batch is open waits for its
  // end: true when this one waits (queued now or already).
  bool rebuildWaits();
  // A whole rebuild waits for the batch's end.
  bool rebuildDue() const { return deferredRebuild_ && deferredRebuild_->pending(); }
  void runDeferredRebuild();

  bool perVrfMode() const;
  bool slave() const;
  Acl::IptablesAclKey cpChainKey(const Zel::Name& aclName) const;
  Zel::Ptr<Acl::ServiceAclVrfConfig> serviceVrfConfig() const;
  Zel::Ptr<Acl::AclConfig> aclConfig(const Zel::Name& aclName) const;
  // Per-VRF rebuild steps.
  bool createChainFamily(const Zel::Name& aclName, const Acl::IptablesAclKey& key,
                         std::string& text);
  void appendManagementMarkRules(std::string& text);
  void appendPluginForwardOutputLines(std::string& text) const;
  void recordCpAclVrfs();
  // Writes a service's rule text, then (on the active supervisor) records
  // whether the service's ACL is applied.
  void applyServiceText(std::string text, const Zel::Name& service, bool applied);
  void recordServiceStatus(const Zel::Name& service, bool applied);
  bool appendServiceBlock(const Zel::Name& service, const Zel::String8& chain, std::string& text);
  void appendDpBinding(const Mivo::IntfId& intf, const Zel::Name& aclName, std::string& text);
  void appendDpClosingRules(const Zel::String8& device, const Zel::String8& chain,
                            std::string& text) const;
  bool handleGlobalPluginRule(const Acl::IptablesRuleKey& key, const Acl::IptablesRule* rule,
                              std::string& text);
  // The plug-in chain of (plug-in, C), created (with its jump) in `text` when
  // C's family has none yet; null when refused.
  const Zel::String8* pluginChainFor(const Zel::Name& pluginName, const Zel::String8& chain,
                                     std::string& text);
  // The plug-in's chain and its jump under chain: made here, or by
  // pluginChainFor when chain's family lacks it; false, with a position
  // holder in its place, when the name was refused.
  bool hookPluginChain(const Zel::Name& pluginName, const Zel::String8& chain, std::string& text);
  // The plug-in's chains and jumps under every control-plane chain, for a
  // plug-in first seen; a chain whose family has the plug-in's chain already
  // gets nothing, one refused the name a position holder.
  Zel::String8 hookAclPluginChains(const Zel::String8& pluginName);
  // The refill of the plug-in's chain under cpAclChain, created first when
  // the chain's family lacks it; "" when the name was refused.
  Zel::String8 refillAclPluginChain(const Zel::Name& pluginName, const Zel::String8& cpAclChain);

  Zel::Ptr<Acl::AclTypeConfig> config_;
  Zel::Ptr<Acl::IntfTypeConfig> intfConfig_;
  Zel::Ptr<Ip::VrfStatusLocal> vrfStatusLocal_;
  Zel::Ptr<IpAclCpStatus> ipAclCpStatus_;
  Zel::Ptr<Ip::Status> ipStatus_;
  Zel::Ptr<Acl::CpAclTypeConfig> cpConfig_;
  Zel::Ptr<Acl::CpAclTypeStatus> cpStatus_;
  Acl::AclType aclType_;
  Zel::Ptr<Acl::AclPluginFilterTableRules> apftRules_;
  AgentServices* agent_;
  Zel::Ptr<AclUtils::IptablesManager> iptablesManager_;
  InstalledChains installed_;
  std::vector<std::string> pending_;
  int batchDepth_ = 0;
  bool kernelStateUnknown_ = false;
  // A text did not apply since the last look for the chains such texts
  // leave behind.
  bool leftoversPossible_ = false;
  // The texts pending make up a whole rebuild: when all apply, no retry is due.
  bool rebuildPending_ = false;
  RetryTimer retry_;
  // A retry's hand-overs are being written.
  bool retryRound_ = false;
  Zel::Ptr<Zel::DeferredCall> deferredRebuild_;
  // Set while a rebuild must run now (the start-up, the deferred one).
  bool rebuildNow_ = false;
  // The mode the VRF's tables are written in.
  bool programmedPerVrf_ = true;
};

}  // namespace Vantor
