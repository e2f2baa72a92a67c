/*
 * Compares the wanted ACL configuration with the live entities and applies the difference. Most
 * tables follow one pattern: delete what the wanted map lacks, then create or update what it
 * lists. Rules are the exception, as they are not edited in place: sameRules decides whether the
 * current version still fits, and if not, writeRules has fillRules build a new one and switches to
 * it. An empty wanted table therefore means delete everything, not leave alone.
 */
#include "statefile/AclConfigWriter.h"

#include <algorithm>

#include "statefile/MapSync.h"

namespace StateFile {

namespace {

bool sameRules(const Acl::AclSubConfig& cfg, const DesiredState::AclDefinition& want) {
  // With equal sizes, finding every wanted sequence below also proves that there is no extra one.
  if (cfg.ruleBySequenceSize() != want.rules.size()) return false;
  size_t ip = 0, ip6 = 0, mac = 0;
  for (const auto& [sequence, rule] : want.rules) {
    if (!cfg.ruleBySequenceHas(sequence) || cfg.ruleBySequence(sequence) != rule.id) return false;
    if (auto* r = std::get_if<Acl::IpRuleConfig>(&rule.config)) {
      if (!cfg.ipRuleByIdHas(rule.id) || cfg.ipRuleById(rule.id) != *r) return false;
      ++ip;
    } else if (auto* r6 = std::get_if<Acl::Ip6RuleConfig>(&rule.config)) {
      if (!cfg.ip6RuleByIdHas(rule.id) || cfg.ip6RuleById(rule.id) != *r6) return false;
      ++ip6;
    } else if (auto* rm = std::get_if<Acl::MacRuleConfig>(&rule.config)) {
      if (!cfg.macRuleByIdHas(rule.id) || cfg.macRuleById(rule.id) != *rm) return false;
      ++mac;
    }
  }
  // Catches rule bodies left under ids that no sequence uses: two IP rules and one MAC rule need
  // table sizes of exactly 2, 0 and 1. The count relies on ids being unique among the wanted
  // rules, which AclConfigReader enforces.
  return cfg.ipRuleByIdSize() == ip && cfg.ip6RuleByIdSize() == ip6 && cfg.macRuleByIdSize() == mac;
}

// Only adds, so it has to be given a sub-configuration that is still empty.
void fillRules(Acl::AclSubConfig& cfg, const DesiredState::AclDefinition& want) {
  for (const auto& [sequence, rule] : want.rules) {
    cfg.ruleBySequenceIs(sequence, rule.id);
    if (auto* r = std::get_if<Acl::IpRuleConfig>(&rule.config)) {
      cfg.ipRuleByIdIs(rule.id, *r);
    } else if (auto* r6 = std::get_if<Acl::Ip6RuleConfig>(&rule.config)) {
      cfg.ip6RuleByIdIs(rule.id, *r6);
    } else if (auto* rm = std::get_if<Acl::MacRuleConfig>(&rule.config)) {
      cfg.macRuleByIdIs(rule.id, *rm);
    }
  }
}

void writeRules(Acl::AclConfig& acl, const DesiredState::AclDefinition& want) {
  if (!want.hasCurrCfg) {
    // The current pointer is cleared first so that it does not refer to a version already deleted.
    acl.currCfgIs(nullptr);
    acl.subConfigDelAll();
    return;
  }
  // An ACL without a current version gets one even for an empty rule set. Returning here also
  // leaves any other versions in place.
  if (acl.currCfg() && sameRules(*acl.currCfg(), want)) return;
  // One above the highest existing version: 3 and 5 give 6, none at all gives 1.
  uint64_t next = 1;
  for (const auto& [version, sub] : acl.subConfigMap()) next = std::max(next, version.value() + 1);
  // The new version is complete before it is made current, so the ACL's
  // watchers see one change of currCfg.
  Zel::Ptr<Acl::AclSubConfig> sub = acl.subConfigIs(Acl::UniqueId(next));
  fillRules(*sub, want);
  acl.currCfgIs(sub);
  std::map<Acl::UniqueId, bool> keep{{sub->version(), true}};
  // Runs after the switch, when the versions being deleted are no longer current.
  delAbsent(acl.subConfigMap(), keep, [&](const Acl::UniqueId& v) { acl.subConfigDel(v); });
}

void writeAcls(Acl::AclTypeConfig& family, const DesiredState::AclFamily& want) {
  delAbsent(family.aclMap(), want.acls, [&](const Zel::Name& n) { family.aclDel(n); });
  for (const auto& [name, definition] : want.acls) {
    Zel::Ptr<Acl::AclConfig> acl = family.aclIs(name, family.type());
    writeRules(*acl, definition);
    acl->dynamicIs(definition.dynamic);
    acl->counterUpdateRequestTimeIs(definition.counterUpdateRequestTime);
  }
}

void writeServices(Acl::ServiceAclVrfConfig& perVrf, const DesiredState::VrfServices& want) {
  delAbsent(perVrf.serviceMap(), want, [&](const Zel::Name& n) { perVrf.serviceDel(n); });
  for (const auto& [name, s] : want) {
    Zel::Ptr<Acl::ServiceAclConfig> service = perVrf.serviceIs(name);
    // Every attribute is assigned, so one the file leaves out goes back to its default.
    service->protocolIs(s.protocol);
    service->portIs(s.port);
    service->sportIs(s.sport);
    service->aclNameIs(s.aclName);
    service->defaultActionIs(s.defaultAction);
  }
}

void writeCpConfig(Acl::CpAclTypeConfig& cp, const DesiredState::AclFamily& want) {
  syncValues(
      cp.globalCpAclMap(), want.globalCpAcl,
      [&](const L3::VrfName& vrf, const Zel::Name& acl) { cp.globalCpAclIs(vrf, acl); },
      [&](const L3::VrfName& vrf) { cp.globalCpAclDel(vrf); });
  syncValues(
      cp.cpAclMap(), want.cpAcl,
      [&](const Mivo::IntfId& intf, const Zel::Name& acl) { cp.cpAclIs(intf, acl); },
      [&](const Mivo::IntfId& intf) { cp.cpAclDel(intf); });
  delAbsent(cp.serviceAclMap(), want.serviceAcl,
            [&](const L3::VrfName& vrf) { cp.serviceAclDel(vrf); });
  for (const auto& [vrf, services] : want.serviceAcl) {
    writeServices(*cp.serviceAclIs(vrf), services);
  }
}

}  // namespace

void AclConfigWriter::writeAclConfig(Acl::Config& config, const DesiredState::AclRoot& want) {
  // Only families in the wanted map are visited. The reader supplies all three, so a family the
  // file omits is emptied.
  for (const auto& [type, family] : want.families) writeAcls(*config.configIs(type), family);
  delAbsent(config.serviceMap(), want.services, [&](const Zel::Name& n) { config.serviceDel(n); });
  for (const Zel::Name& name : want.services) config.serviceIs(name, true);
  for (const auto& [type, family] : want.families) writeCpConfig(*config.cpConfigIs(type), family);
  config.cpAclModeIs(want.cpAclMode);
}

void AclConfigWriter::writeIntfConfig(Acl::IntfConfig& config, const DesiredState::IntfRoot& want) {
  for (const auto& [type, directions] : want.families) {
    Zel::Ptr<Acl::IntfTypeConfig> family = config.configIs(type);
    for (const auto& [direction, bindings] : directions) {
      writeBindings(*family->intfIs(direction), bindings);
    }
  }
}

void AclConfigWriter::writeBindings(Acl::AclIntf& table, const DesiredState::Bindings& want) {
  syncValues(
      table.intfMap(), want,
      [&](const Mivo::IntfId& intf, const Zel::Name& acl) { table.intfIs(intf, acl); },
      [&](const Mivo::IntfId& intf) { table.intfDel(intf); });
}

}  // namespace StateFile
