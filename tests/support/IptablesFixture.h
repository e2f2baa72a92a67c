#pragma once
// An agent-like environment for the packet-filter programmer: the agent with
// the root ACL configuration and the interface and IP statuses it offers, the
// family's configuration and control-plane status, the records of kernel rule
// positions and the plug-in filter tables, and the programmer collection.
// Programmers get their iptables managers from the fixture: recording fakes,
// or kernel managers that put each VRF in a namespace of the test's choice.
//
// Header-only, so that the unit tests, the kernel tests and the benchmarks
// share it (the library iptablesfixture).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "acl/AclPluginFilterTableRules.h"
#include "acl/Config.h"
#include "acl/CpAclTypeStatus.h"
#include "acl/IntfTypeConfig.h"
#include "aclutils/IptablesManagerFactory.h"
#include "aclutils/KernelIptablesManager.h"
#include "aclutils/RecordingIptablesManager.h"
#include "agent/Agent.h"
#include "interface/AllIntfStatusDir.h"
#include "interface/EthIntfStatusDir.h"
#include "ip/IpStatus.h"
#include "iptables/AclTypeIptables.h"
#include "iptables/LogHandles.h"
#include "iptables/RestoreTexts.h"
#include "model/IpAclTypeCpStatus.h"

namespace VantorTest {

// A kernel manager that keeps every failed write (text and the tool's
// message), not only the outcome of the last one. The VRF "default" (and the
// empty VRF name) would be the test's own namespace: its texts are refused
// before anything runs.
class CheckingKernelManager : public AclUtils::KernelIptablesManager {
 public:
  using AclUtils::KernelIptablesManager::KernelIptablesManager;
  bool writeIptablesRules(const std::string& text, const std::string& vrfName) override {
    if (ownNamespace(vrfName)) {
      failures.push_back(kOwnNamespace + text);
      return false;
    }
    const bool ok = AclUtils::KernelIptablesManager::writeIptablesRules(text, vrfName);
    if (!ok) failures.push_back(lastError() + "\n--- in the text ---\n" + text);
    return ok;
  }
  std::vector<Outcome> writeIptablesRulesBatch(const std::vector<std::string>& texts,
                                               const std::string& vrfName) override {
    if (ownNamespace(vrfName)) {
      for (const std::string& text : texts) failures.push_back(kOwnNamespace + text);
      return std::vector<Outcome>(texts.size(), Outcome::refused);
    }
    std::vector<Outcome> outcomes =
        AclUtils::KernelIptablesManager::writeIptablesRulesBatch(texts, vrfName);
    for (size_t i = 0; i < outcomes.size(); ++i) {
      if (outcomes[i] != Outcome::applied) {
        failures.push_back(lastError() + "\n--- in the text ---\n" + texts[i]);
      }
    }
    return outcomes;
  }
  std::vector<std::string> failures;

 private:
  static constexpr const char* kOwnNamespace =
      "refused: the VRF \"default\" is the test's own namespace\n--- in the text ---\n";
  static bool ownNamespace(const std::string& vrfName) {
    return vrfName.empty() || vrfName == "default";
  }
};

// Sets the chain-name counter for a scope and puts the previous value back.
class ChainCounterAt {
 public:
  explicit ChainCounterAt(uint32_t value) : saved_(Vantor::genId) { Vantor::genId = value; }
  ~ChainCounterAt() { Vantor::genId = saved_; }
  ChainCounterAt(const ChainCounterAt&) = delete;
  ChainCounterAt& operator=(const ChainCounterAt&) = delete;

 private:
  uint32_t saved_;
};

class IptablesFixture {
 public:
  // Recording managers.
  explicit IptablesFixture(Acl::AclType type = Acl::ip()) : IptablesFixture(type, false) {}
  // Kernel managers: each VRF's texts go to the namespace given by
  // vrfNamespaceIs. The VRF "default" would be the test's own namespace:
  // its texts are refused (and recorded as failures) without running.
  static std::unique_ptr<IptablesFixture> kernel(Acl::AclType type) {
    return std::unique_ptr<IptablesFixture>(new IptablesFixture(type, true));
  }

  ~IptablesFixture() {
    typeIptables->iptablesDelAll();
    AclUtils::iptablesManagerFactoryIs(std::move(savedFactory_));
  }
  IptablesFixture(const IptablesFixture&) = delete;
  IptablesFixture& operator=(const IptablesFixture&) = delete;

  void vrfNamespaceIs(const std::string& vrf, const std::string& ns) { namespaces_[vrf] = ns; }
  // Every kernel manager, made or to be made, runs this program in place of
  // the restore tool ("" for the installed one); failures so far are forgotten.
  void restoreToolIs(const std::string& path) {
    tool_ = path;
    for (const auto& manager : kernel_) {
      manager->restoreToolIs(path);
      manager->failures.clear();
    }
  }
  void perVrfModeIs(bool perVrf) {
    config->cpAclModeIs(perVrf ? Acl::CpAclMode::perVrf : Acl::CpAclMode::global);
  }

  // The VRF's programmer, made on first use.
  Zel::Ptr<Vantor::Iptables> programmer(const std::string& vrf = "default") {
    const L3::VrfName name(vrf);
    if (Zel::Ptr<Vantor::Iptables> existing = typeIptables->iptables(name)) return existing;
    const Zel::Ptr<Vantor::IpAclCpStatus> record = records->ipAclCpStatusIs(name);
    return typeIptables->iptablesIs(typeConfig, intfTypeConfig, nullptr, record, ipStatus, cpConfig,
                                    cpStatus, Vantor::aclIpAccessLogHandle().okToLog(), type,
                                    filterTable(vrf), agent.ptr());
  }
  Zel::Ptr<Acl::AclPluginFilterTableRules> filterTable(const std::string& vrf) {
    Zel::Ptr<Acl::AclPluginFilterTableRules>& table = filterTables_[vrf];
    if (!table) {
      table =
          Zel::make<Acl::AclPluginFilterTableRules>(Acl::FilterTableAclKey(type, L3::VrfName(vrf)));
      table->chainIs(Acl::IptablesChainType::INPUT);
      table->chainIs(Acl::IptablesChainType::FORWARD);
      table->chainIs(Acl::IptablesChainType::OUTPUT);
    }
    return table;
  }
  Zel::Ptr<Vantor::IpAclCpStatus> record(const std::string& vrf = "default") {
    return records->ipAclCpStatus(L3::VrfName(vrf));
  }

  // ---- configuration ----
  // An ACL with the given IPv4 (or IPv6) rules under sequence numbers 10, 20, ...
  // and rule identifiers 1000 + sequence.
  Zel::Ptr<Acl::AclConfig> ipAclIs(const std::string& name,
                                   const std::vector<Acl::IpRuleConfig>& rules) {
    Zel::Ptr<Acl::AclSubConfig> sub = newVersion(name);
    uint32_t seq = 10;
    for (const Acl::IpRuleConfig& rule : rules) {
      sub->ruleBySequenceIs(seq, Acl::UniqueId(1000 + seq));
      sub->ipRuleByIdIs(Acl::UniqueId(1000 + seq), rule);
      seq += 10;
    }
    return typeConfig->acl(Zel::Name(name));
  }
  Zel::Ptr<Acl::AclConfig> ip6AclIs(const std::string& name,
                                    const std::vector<Acl::Ip6RuleConfig>& rules) {
    Zel::Ptr<Acl::AclSubConfig> sub = newVersion(name);
    uint32_t seq = 10;
    for (const Acl::Ip6RuleConfig& rule : rules) {
      sub->ruleBySequenceIs(seq, Acl::UniqueId(1000 + seq));
      sub->ip6RuleByIdIs(Acl::UniqueId(1000 + seq), rule);
      seq += 10;
    }
    return typeConfig->acl(Zel::Name(name));
  }
  // One ACL of `count` rules of this family, permitting one source /32 each.
  Zel::Ptr<Acl::AclConfig> largeAclIs(const std::string& name, uint32_t count);
  void cpAclIs(const std::string& name, uint32_t mark) {
    cpStatus->cpAclStatusIs(Zel::Name(name), mark);
  }
  void serviceIs(const std::string& vrf, const std::string& service, uint8_t protocol,
                 uint16_t port, uint16_t sport, const std::string& aclName,
                 Acl::AclAction defaultAction = Acl::permit()) {
    config->serviceIs(Zel::Name(service), true);
    Zel::Ptr<Acl::ServiceAclConfig> svc =
        cpConfig->serviceAclIs(L3::VrfName(vrf))->serviceIs(Zel::Name(service));
    svc->protocolIs(protocol);
    svc->portIs(port);
    svc->sportIs(sport);
    svc->aclNameIs(Zel::Name(aclName));
    svc->defaultActionIs(defaultAction);
  }
  // An interface with a kernel device, in a VRF (default: "default").
  void intfIs(const std::string& intf, const std::string& device, const std::string& vrf = "") {
    const Mivo::IntfId id(intf);
    allIntfStatusDir->intfStatusIs(id)->deviceNameIs(Zel::String8(device));
    if (vrf.empty()) return;
    Zel::Ptr<L3::Intf::Status> l3 = Zel::make<L3::Intf::Status>(id);
    l3->vrfIs(L3::VrfName(vrf));
    ipStatus->ipIntfStatusIs(id)->l3StatusIs(l3);
  }
  // A management port (listed among the Ethernet statuses) with its device.
  void mgmtPortIs(const std::string& intf, const std::string& device) {
    ethIntfStatusDir->intfStatusIs(Mivo::IntfId(intf));
    intfIs(intf, device);
  }
  // The agent's VRF watcher on the IP status, which lists each VRF's
  // interfaces for the programmers (it brings up no VRF of its own).
  void vrfWatcherIs() {
    agent->vrfStatusLocalSmIs(Zel::Ptr<Ip::AllVrfStatusLocal>(), ipStatus,
                              static_cast<Vantor::AgentVrfObjects*>(agent.ptr()));
  }
  void egressAclIs(const std::string& intf, const std::string& aclName) {
    intfTypeConfig->intfIs(Acl::out())->intfIs(Mivo::IntfId(intf), Zel::Name(aclName));
  }

  // ---- what reached the managers ----
  // The texts of every recording manager made for the VRF's programmers, in order.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& manager : recording_) {
      for (const auto& write : manager->writes()) out.push_back(write.text);
    }
    return out;
  }
  void clearTexts() {
    for (const auto& manager : recording_) manager->clear();
  }
  // What the programmers said of their whole rule sets, manager by manager.
  std::vector<AclUtils::RecordingIptablesManager::RuleSetWord> ruleSetWords() const {
    std::vector<AclUtils::RecordingIptablesManager::RuleSetWord> out;
    for (const auto& manager : recording_) {
      out.insert(out.end(), manager->ruleSetWords().begin(), manager->ruleSetWords().end());
    }
    return out;
  }
  // Every recording manager reports each later text as refused (true) or
  // applied (false).
  void refuseWritesIs(bool refuse) {
    for (const auto& manager : recording_) manager->failAllIs(refuse);
  }
  // Every recording manager, made or to be made, fails each later text
  // (true) with the given outcome, or applies it (false).
  void writesFailIs(bool fail, AclUtils::IptablesManager::Outcome outcome =
                                   AclUtils::IptablesManager::Outcome::refused) {
    failAll_ = fail;
    failureOutcome_ = outcome;
    for (const auto& manager : recording_) {
      manager->failAllIs(fail);
      manager->failureOutcomeIs(outcome);
    }
  }
  const std::vector<Zel::Ptr<CheckingKernelManager>>& kernelManagers() const { return kernel_; }
  // Every kernel text so far loaded.
  bool kernelWritesOk(std::string* why) const {
    for (const auto& manager : kernel_) {
      if (!manager->failures.empty()) {
        *why = manager->failures.front();
        return false;
      }
    }
    return true;
  }

  Acl::AclType type;
  Zel::Ptr<Vantor::Agent> agent;
  Zel::Ptr<Acl::Config> config;
  Zel::Ptr<Acl::AclTypeConfig> typeConfig;
  Zel::Ptr<Acl::CpAclTypeConfig> cpConfig;
  Zel::Ptr<Acl::IntfTypeConfig> intfTypeConfig;
  Zel::Ptr<Acl::CpAclTypeStatus> cpStatus;
  Zel::Ptr<Ip::Status> ipStatus;
  Zel::Ptr<Interface::AllIntfStatusDir> allIntfStatusDir;
  Zel::Ptr<Interface::EthIntfStatusDir> ethIntfStatusDir;
  Zel::Ptr<Vantor::IpAclTypeCpStatus> records;
  Zel::Ptr<Vantor::AclTypeIptables> typeIptables;

 private:
  IptablesFixture(Acl::AclType aclType, bool kernel) : type(aclType) {
    agent = Zel::make<Vantor::Agent>(Zel::Name("agent"));
    config = Zel::make<Acl::Config>(Zel::Name("config"));
    config->cpAclModeIs(Acl::CpAclMode::perVrf);
    typeConfig = config->configIs(type);
    cpConfig = config->cpConfigIs(type);
    intfTypeConfig = Zel::make<Acl::IntfTypeConfig>(type);
    cpStatus = Zel::make<Acl::CpAclTypeStatus>(type);
    ipStatus = Zel::make<Ip::Status>(Zel::Name("ip"));
    allIntfStatusDir = Zel::make<Interface::AllIntfStatusDir>(Zel::Name("all"));
    ethIntfStatusDir = Zel::make<Interface::EthIntfStatusDir>(Zel::Name("eth"));
    agent->configIs(config);
    agent->ipStatusIs(ipStatus);
    agent->allIntfStatusDirIs(allIntfStatusDir);
    agent->ethIntfStatusDirIs(ethIntfStatusDir);
    records = Zel::make<Vantor::IpAclTypeCpStatus>(type);
    typeIptables = Zel::make<Vantor::AclTypeIptables>(type);
    savedFactory_ = AclUtils::iptablesManagerFactoryIs(
        [this, kernel](int aclType) -> Zel::Ptr<AclUtils::IptablesManager> {
          if (!kernel) {
            recording_.push_back(Zel::make<AclUtils::RecordingIptablesManager>(aclType));
            recording_.back()->failAllIs(failAll_);
            recording_.back()->failureOutcomeIs(failureOutcome_);
            return recording_.back();
          }
          kernel_.push_back(
              Zel::make<CheckingKernelManager>(aclType, [this](const std::string& vrf) {
                // An unmapped VRF gets a name the manager refuses, so that a
                // test never writes to the tables of its own namespace.
                auto it = namespaces_.find(vrf);
                return it == namespaces_.end() ? std::string("unmapped/vrf") : it->second;
              }));
          kernel_.back()->restoreToolIs(tool_);
          return kernel_.back();
        });
  }

  Zel::Ptr<Acl::AclSubConfig> newVersion(const std::string& name) {
    Zel::Ptr<Acl::AclConfig> acl = typeConfig->aclIs(Zel::Name(name), type);
    const Acl::UniqueId version(++versions_);
    Zel::Ptr<Acl::AclSubConfig> sub = acl->subConfigIs(version);
    acl->currCfgIs(sub);
    return sub;
  }

  AclUtils::IptablesManagerFactory savedFactory_;
  std::vector<Zel::Ptr<AclUtils::RecordingIptablesManager>> recording_;
  std::vector<Zel::Ptr<CheckingKernelManager>> kernel_;
  std::map<std::string, std::string> namespaces_;
  std::string tool_;
  bool failAll_ = false;
  AclUtils::IptablesManager::Outcome failureOutcome_ = AclUtils::IptablesManager::Outcome::refused;
  std::map<std::string, Zel::Ptr<Acl::AclPluginFilterTableRules>> filterTables_;
  uint64_t versions_ = 0;
};

inline Zel::Ptr<Acl::AclConfig> IptablesFixture::largeAclIs(const std::string& name,
                                                            uint32_t count) {
  Zel::Ptr<Acl::AclSubConfig> sub = newVersion(name);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t seq = 10 * (i + 1);
    const Acl::UniqueId id(1000000 + i);
    sub->ruleBySequenceIs(seq, id);
    if (type == Acl::ip()) {
      Acl::IpFilter filter;
      filter.sourceIs(
          Mivo::IpAddrWithFullMask(Mivo::IpAddr(0x0a000000u + i), Mivo::IpAddr(0xffffffffu)));
      sub->ipRuleByIdIs(id, Acl::IpRuleConfig(i % 2 ? Acl::deny() : Acl::permit(), false, filter));
    } else {
      Acl::Ip6Filter filter;
      filter.sourceIs(Mivo::Ip6AddrWithMask(
          Zel::format("2001:db8::%x:%x/128", (i >> 16) & 0xffff, i & 0xffff)));
      sub->ip6RuleByIdIs(id,
                         Acl::Ip6RuleConfig(i % 2 ? Acl::deny() : Acl::permit(), false, filter));
    }
  }
  return typeConfig->acl(Zel::Name(name));
}

// A permit rule for the packets from `source` (an address or a prefix).
inline Acl::IpRuleConfig permitFrom(const std::string& source) {
  Acl::IpFilter filter;
  filter.sourceIs(Mivo::IpAddrWithFullMask(source.c_str()));
  return Acl::IpRuleConfig(Acl::permit(), false, filter);
}

}  // namespace VantorTest
