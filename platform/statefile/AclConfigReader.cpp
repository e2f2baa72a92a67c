/*
 * Turns the JSON of the two ACL paths into plain DesiredState values and raises at the value that
 * does not fit. The public read methods first create the entries for the fixed families and
 * directions, then walk the members and hand each one down: family, then ACL or VRF, then rule or
 * service. Rule bodies, protocols and actions are left to RuleReader. Results go straight into the
 * caller's structure, so a raise midway leaves it partly filled.
 */
#include "statefile/AclConfigReader.h"

#include "statefile/RuleReader.h"

namespace StateFile {

namespace {

// Both read methods seed their result from this list. AclConfigWriter visits only the families it
// finds there, so one dropped here would no longer be cleared when the file omits it.
constexpr Acl::AclType kFamilies[] = {Acl::AclType::ip, Acl::AclType::ipv6, Acl::AclType::mac};

L3::VrfName vrfName(const JsonReader& at, const std::string& key) {
  return at.guard([&] { return L3::VrfName(key); });
}

DesiredState::AclDefinition aclDefinition(const JsonReader& value, Acl::AclType type) {
  value.expectFields({"rules", "dynamic", "counterUpdateRequestTime"});
  DesiredState::AclDefinition acl;
  if (auto v = value.member("dynamic"); v.present()) acl.dynamic = v.flag();
  if (auto v = value.member("counterUpdateRequestTime"); v.present()) {
    acl.counterUpdateRequestTime = v.number();
  }
  // Null and missing differ: null gives an ACL without a current configuration, a missing member
  // gives one whose configuration holds no rules. The flag and the time are read before this, so
  // both early returns keep them.
  const JsonReader rules = value.member("rules");
  if (rules.isNull()) {
    acl.hasCurrCfg = false;
    return acl;
  }
  if (!rules.present()) return acl;
  // One identifier names one rule: a second use would overwrite the first's
  // record under the same identifier.
  std::map<Acl::UniqueId, uint32_t> sequenceOfId;
  rules.forEachMember([&](const std::string& key, const JsonReader& rule) {
    const uint32_t sequence = uint32_t(rule.decimalIn(key, 0, UINT32_MAX, "sequence number"));
    // "010" and "10" are one sequence number.
    if (acl.rules.contains(sequence)) rule.fail("sequence number " + key + " is given twice");
    DesiredState::Rule r = RuleReader::read(rule, type, sequence);
    // emplace leaves an existing entry alone, so on a clash it->second is the sequence that used
    // the id first. With id 7 under sequence 10 and then 20, the error raised at 20 names sequence
    // 10.
    auto [it, added] = sequenceOfId.emplace(r.id, sequence);
    if (!added) {
      rule.fail("rule id " + std::to_string(r.id.value()) + " is also used by sequence " +
                std::to_string(it->second));
    }
    acl.rules.emplace(sequence, std::move(r));
  });
  return acl;
}

// Members the file leaves out keep the defaults of DesiredState::Service: protocol 0, both ports 0
// and the action permit.
DesiredState::Service service(const JsonReader& value) {
  value.expectFields({"protocol", "port", "sport", "aclName", "defaultAction"});
  DesiredState::Service s;
  if (auto v = value.member("protocol"); v.present()) {
    s.protocol = RuleReader::protocol(v);
    // A service is reached by its ports: no other protocol has any.
    if (s.protocol != 0 && s.protocol != 6 && s.protocol != 17) {
      v.fail("a service's protocol is tcp, udp or 0 (both)");
    }
  }
  if (auto v = value.member("port"); v.present()) s.port = uint16_t(v.unsignedIn(0, 65535, "port"));
  if (auto v = value.member("sport"); v.present()) {
    s.sport = uint16_t(v.unsignedIn(0, 65535, "port"));
  }
  if (auto v = value.member("aclName"); v.present()) s.aclName = Zel::Name(v.text());
  if (auto v = value.member("defaultAction"); v.present()) s.defaultAction = RuleReader::action(v);
  return s;
}

void aclFamily(const JsonReader& value, Acl::AclType type, DesiredState::AclFamily* out) {
  value.expectFields({"acls", "cpAcl", "globalCpAcl", "serviceAcl"});
  if (auto acls = value.member("acls"); acls.present()) {
    acls.forEachMember([&](const std::string& name, const JsonReader& acl) {
      out->acls.emplace(Zel::Name(name), aclDefinition(acl, type));
    });
  }
  if (auto cp = value.member("cpAcl"); cp.present()) {
    for (auto& [intf, acl] : AclConfigReader::bindings(cp)) out->cpAcl.emplace(intf, acl);
  }
  if (auto global = value.member("globalCpAcl"); global.present()) {
    global.forEachMember([&](const std::string& vrf, const JsonReader& acl) {
      out->globalCpAcl.emplace(vrfName(acl, vrf), Zel::Name(acl.text()));
    });
  }
  if (auto services = value.member("serviceAcl"); services.present()) {
    services.forEachMember([&](const std::string& vrf, const JsonReader& perVrf) {
      // Indexing creates the VRF's entry even when it lists no services, so the writer keeps that
      // VRF with an empty table and does not delete it.
      DesiredState::VrfServices& vrfServices = out->serviceAcl[vrfName(perVrf, vrf)];
      perVrf.forEachMember([&](const std::string& name, const JsonReader& s) {
        vrfServices.emplace(Zel::Name(name), service(s));
      });
    });
  }
}

Acl::CpAclMode cpAclMode(const JsonReader& value) {
  // A number is cast as it stands, whether or not the enumeration names it; only text has to be a
  // known name.
  if (value.isNumber()) return Acl::CpAclMode(value.unsignedIn(0, UINT32_MAX, "cpAclMode"));
  const std::string text = value.text();
  Acl::CpAclMode mode = Acl::CpAclMode::global;
  if (!Acl::cpAclModeFromText(text, &mode)) {
    value.fail("unknown mode " + JsonReader::quoted(text) + " (global, perVrf or a number)");
  }
  return mode;
}

}  // namespace

Acl::AclType AclConfigReader::family(const JsonReader& at, const std::string& key) {
  if (key == "ip") return Acl::AclType::ip;
  if (key == "ipv6") return Acl::AclType::ipv6;
  if (key == "mac") return Acl::AclType::mac;
  // fail raises, so control never runs off the end without a value.
  at.fail("unknown ACL type (ip, ipv6 or mac)");
}

Acl::AclDirection AclConfigReader::direction(const JsonReader& at, const std::string& key) {
  if (key == "in") return Acl::AclDirection::in;
  if (key == "out") return Acl::AclDirection::out;
  at.fail("unknown direction (in or out)");
}

DesiredState::Bindings AclConfigReader::bindings(const JsonReader& value) {
  DesiredState::Bindings out;
  value.forEachMember([&](const std::string& intf, const JsonReader& acl) {
    out.emplace(Mivo::IntfId(intf), Zel::Name(acl.text()));
  });
  return out;
}

void AclConfigReader::readAclConfig(const JsonReader& value, DesiredState::AclRoot* out) {
  // Indexing alone creates the empty families. It comes before the presence test so that an
  // omitted path yields them too.
  for (Acl::AclType type : kFamilies) out->families[type];
  if (!value.present()) return;
  out->present = true;
  value.forEachMember([&](const std::string& key, const JsonReader& member) {
    if (key == "cpAclMode") {
      out->cpAclMode = cpAclMode(member);
    } else if (key == "service") {
      member.forEachElement([&](const JsonReader& name) { out->services.insert(name.text()); });
    } else if (key == "ip" || key == "ipv6" || key == "mac") {
      const Acl::AclType type = family(member, key);
      aclFamily(member, type, &out->families[type]);
    } else {
      member.fail("unknown field (known: cpAclMode, service, ip, ipv6, mac)");
    }
  });
}

void AclConfigReader::readIntfConfig(const JsonReader& value, DesiredState::IntfRoot* out) {
  for (Acl::AclType type : kFamilies) {
    out->families[type][Acl::AclDirection::in];
    out->families[type][Acl::AclDirection::out];
  }
  if (!value.present()) return;
  out->present = true;
  value.forEachMember([&](const std::string& key, const JsonReader& perFamily) {
    // The class name is needed: the variable being declared already hides the function inside its
    // own initializer.
    DesiredState::FamilyBindings& family = out->families[AclConfigReader::family(perFamily, key)];
    perFamily.forEachMember([&](const std::string& dir, const JsonReader& intfs) {
      // This replaces the empty table made above. A direction the file does not name keeps that
      // empty table, which makes the writer remove its bindings.
      family[direction(intfs, dir)] = bindings(intfs);
    });
  });
}

}  // namespace StateFile
