/*
 * Reads the datapath's ACL status entries. The scalar fields are not listed here but come from the
 * attribute table of Acl::StatusDp: dpStatus makes a scratch entity, scalarAttr finds the
 * attribute for a key, and scalarText stores the value into the scratch to see whether the model
 * takes it. Only the checked text goes into the result. The nested status per family is read by
 * typeStatus and aclStatus with fixed field names.
 */
#include "statefile/DpStatusReader.h"

#include "acl/StatusDp.h"
#include "statefile/AclConfigReader.h"
#include "zel/Exception.h"
#include "zel/TextForm.h"

namespace StateFile {

namespace {

// Null when no attribute has that name or when it lacks a getter or setter; the caller reports
// both as an unknown field.
const Zel::AttrAccess* scalarAttr(const Acl::StatusDp& entity, const std::string& name) {
  for (const Zel::AttrAccess& a : entity.zelAttrs()) {
    if (a.get && a.set && name == a.name) return &a;
  }
  return nullptr;
}

// A successful try leaves its value in the scratch entity. Only the model's own exception counts
// as a refusal; others pass through.
bool accepts(const Zel::AttrAccess& attr, Acl::StatusDp* scratch, const Zel::String8& text) {
  try {
    attr.set(scratch, text);
    return true;
  } catch (const Zel::Exception&) {
    return false;
  }
}

// The largest value a numeric attribute holds: its type's, found by what
// it accepts (the attributes are unsigned integers of 8 to 64 bits).
uint64_t largestAccepted(const Zel::AttrAccess& attr, Acl::StatusDp* scratch) {
  const Zel::String8 saved = attr.get(scratch);
  uint64_t largest = 0;
  // The limits rise, so the first refusal ends the search. For a 16-bit attribute 255 and 65535
  // are stored, 4294967295 is refused, and the result is 65535.
  for (uint64_t high :
       {uint64_t(UINT8_MAX), uint64_t(UINT16_MAX), uint64_t(UINT32_MAX), uint64_t(UINT64_MAX)}) {
    if (!accepts(attr, scratch, Zel::String8(std::to_string(high)))) break;
    largest = high;
  }
  attr.set(scratch, saved);
  return largest;
}

// The text form of one scalar, checked by storing it into a scratch status.
Zel::String8 scalarText(const JsonReader& value, const Zel::AttrAccess& attr,
                        Acl::StatusDp* scratch) {
  const Zel::String8 current = attr.get(scratch);
  // The attribute's kind is judged by its current text: if that is the form of true or false the
  // file must give a flag, otherwise an unsigned number.
  const bool isFlag = current == Zel::valueToStrep(true) || current == Zel::valueToStrep(false);
  if (isFlag) {
    const Zel::String8 text = Zel::valueToStrep(value.flag());
    value.guard([&] { attr.set(scratch, text); });
    return text;
  }
  // The full 64-bit range passes here and the attribute narrows it below: 300 for an 8-bit
  // attribute is read, then refused by the store and reported as out of range 0-255.
  const uint64_t number = value.unsignedIn(0, UINT64_MAX, attr.name);
  const Zel::String8 text(std::to_string(number));
  // The model's own refusal names the column of the number's text, not the
  // range the value must be in.
  if (!accepts(attr, scratch, text)) {
    value.fail(std::string(attr.name) + " " + std::string(text) + " is out of range 0-" +
               std::to_string(largestAccepted(attr, scratch)));
  }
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
      // Different keys can name one id, as "07" and "7" do. emplace would silently keep the first,
      // so the second is refused.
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
      // Unlike in the interface configuration, a direction the file does not name gets no entry.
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
    // Handled ahead of the attribute lookup because it holds one object per family, not a scalar.
    // The return ends only this member's turn.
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
    // A null entry stays as a name without a status. An empty object differs: it gives a status
    // whose scalars all keep their defaults.
    if (entry.isNull()) {
      out->entries[Zel::Name(name)] = std::nullopt;
    } else {
      out->entries[Zel::Name(name)] = dpStatus(entry);
    }
  });
}

}  // namespace StateFile
