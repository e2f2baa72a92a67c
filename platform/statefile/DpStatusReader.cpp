#include "statefile/DpStatusReader.h"

#include "acl/StatusDp.h"
#include "statefile/AclConfigReader.h"
#include "zel/TextForm.h"

namespace StateFile {

namespace {

const Zel::AttrAccess* scalarAttr(const Acl::StatusDp& entity, const std::string& name) {
  for (const Zel::AttrAccess& a : entity.zelAttrs()) {
    if (a.get && a.set && name == a.name) return &a;
  }
  return nullptr;
}

// The text form of one scalar, checked by storing it into a scratch status.
Zel::String8 scalarText(const JsonReader& value, const Zel::AttrAccess& attr,
                        Acl::StatusDp* scratch) {
  const Zel::String8 current = attr.get(scratch);
  const bool isFlag = current == Zel::valueToStrep(true) || current == Zel::valueToStrep(false);
  const Zel::String8 text = isFlag ? Zel::valueToStrep(value.flag())
                                   : Zel::String8(std::to_string(value.unsignedIn(0, UINT64_MAX)));
  value.guard([&] { attr.set(scratch, text); });
  return text;
}

DesiredState::AclStatus aclStatus(const JsonReader& value) {
  value.expectFields({"version", "ruleStatus", "counterUpdateTime", "countersIncomplete"});
  DesiredState::AclStatus status;
  if (auto v = value.member("version"); v.present()) {
    status.version = Acl::UniqueId(v.unsignedIn(0, UINT64_MAX, "version"));
  }
  if (auto v = value.member("counterUpdateTime"); v.present())
    status.counterUpdateTime = v.number();
  if (auto v = value.member("countersIncomplete"); v.present())
    status.countersIncomplete = v.flag();
  if (auto rules = value.member("ruleStatus"); rules.present()) {
    rules.forEachMember([&](const std::string& id, const JsonReader& rule) {
      rule.expectFields({"packetCount", "lastChangeTime"});
      uint64_t count = 0;
      double time = 0.0;
      if (auto v = rule.member("packetCount"); v.present()) count = v.unsignedIn(0, UINT64_MAX);
      if (auto v = rule.member("lastChangeTime"); v.present()) time = v.number();
      const Acl::UniqueId ruleId(rule.decimalIn(id, 0, UINT64_MAX, "rule id"));
      if (!status.ruleStatus.emplace(ruleId, Acl::RuleStatus(count, time)).second) {
        rule.fail("rule id " + id + " is given twice");
      }
    });
  }
  return status;
}

DesiredState::TypeStatus typeStatus(const JsonReader& value) {
  value.expectFields({"acl", "intf"});
  DesiredState::TypeStatus status;
  if (auto acls = value.member("acl"); acls.present()) {
    acls.forEachMember([&](const std::string& name, const JsonReader& acl) {
      status.acls.emplace(Zel::Name(name), aclStatus(acl));
    });
  }
  if (auto intf = value.member("intf"); intf.present()) {
    intf.forEachMember([&](const std::string& dir, const JsonReader& bindings) {
      status.intf[AclConfigReader::direction(bindings, dir)] = AclConfigReader::bindings(bindings);
    });
  }
  return status;
}

DesiredState::DpStatus dpStatus(const JsonReader& value) {
  value.expectObject();
  DesiredState::DpStatus out;
  Zel::Ptr<Acl::StatusDp> scratch = Zel::make<Acl::StatusDp>("scratch");
  value.forEachMember([&](const std::string& key, const JsonReader& member) {
    if (key == "status") {
      member.forEachMember([&](const std::string& family, const JsonReader& perFamily) {
        out.status[AclConfigReader::family(perFamily, family)] = typeStatus(perFamily);
      });
      return;
    }
    const Zel::AttrAccess* attr = scalarAttr(*scratch, key);
    if (!attr) member.fail("unknown field");
    out.scalars[key] = scalarText(member, *attr, scratch.ptr());
  });
  return out;
}

}  // namespace

void DpStatusReader::read(const JsonReader& value, DesiredState::DpDir* out) {
  if (!value.present()) return;
  out->present = true;
  value.forEachMember([&](const std::string& name, const JsonReader& entry) {
    if (entry.isNull()) {
      out->entries[Zel::Name(name)] = std::nullopt;
    } else {
      out->entries[Zel::Name(name)] = dpStatus(entry);
    }
  });
}

}  // namespace StateFile
