/*
 * Turns a wanted set of data-plane statuses into calls on the live entities, from the directory
 * down through ACL type, ACL, and rule or interface direction. At each level the keys the wanted
 * map lacks are deleted first, then the rest are created or written in place.
 */
#include "statefile/DpStatusWriter.h"

#include "acl/StatusDp.h"
#include "statefile/AclConfigWriter.h"
#include "statefile/MapSync.h"

namespace StateFile {

namespace {

// Values are compared as text, so attr.set runs just where the text differs. The defaults come
// from one Acl::StatusDp made on the first call and kept; a name in want.scalars that matches no
// attribute is passed over here.
void writeScalars(Acl::StatusDp& status, const DesiredState::DpStatus& want) {
  static const Zel::Ptr<Acl::StatusDp> defaults = Zel::make<Acl::StatusDp>("defaults");
  for (const Zel::AttrAccess& attr : status.zelAttrs()) {
    if (!attr.get || !attr.set) continue;
    auto it = want.scalars.find(attr.name);
    const Zel::String8 text = it != want.scalars.end() ? it->second : attr.get(defaults.ptr());
    if (attr.get(&status) != text) attr.set(&status, text);
  }
}

void writeAclStatus(Acl::AclStatus& status, const DesiredState::AclStatus& want) {
  status.versionIs(want.version);
  syncValues(
      status.ruleStatusMap(), want.ruleStatus,
      [&](const Acl::UniqueId& id, const Acl::RuleStatus& rule) { status.ruleStatusIs(id, rule); },
      [&](const Acl::UniqueId& id) { status.ruleStatusDel(id); });
  status.counterUpdateTimeIs(want.counterUpdateTime);
  status.countersIncompleteIs(want.countersIncomplete);
}

void writeTypeStatus(Acl::AclTypeStatus& status, const DesiredState::TypeStatus& want) {
  delAbsent(status.aclMap(), want.acls, [&](const Zel::Name& name) { status.aclDel(name); });
  for (const auto& [name, acl] : want.acls) writeAclStatus(*status.aclIs(name), acl);
  delAbsent(status.intfMap(), want.intf,
            [&](Acl::AclDirection direction) { status.intfDel(direction); });
  for (const auto& [direction, bindings] : want.intf) {
    AclConfigWriter::writeBindings(*status.intfIs(direction), bindings);
  }
}

void writeStatus(Acl::StatusDp& status, const DesiredState::DpStatus& want) {
  delAbsent(status.statusMap(), want.status, [&](Acl::AclType type) { status.statusDel(type); });
  for (const auto& [type, typeStatus] : want.status)
    writeTypeStatus(*status.statusIs(type), typeStatus);
  // The scalars come after the maps, so code that reacts to one, such as "initialized", finds the
  // ACL statuses of this write already in place.
  writeScalars(status, want);
}

}  // namespace

void DpStatusWriter::write(Zel::Dir& dir, const DesiredState::DpDir& want) {
  delAbsent(dir.entityPtrMap(), want.entries,
            [&](const Zel::Name& name) { dir.entityPtrDel(name); });
  for (const auto& [name, entry] : want.entries) {
    // A null entry keeps its name in the directory without a status, unlike a name the file lacks,
    // which was deleted above.
    if (!entry) {
      dir.entityPtrIs(name, nullptr);
      continue;
    }
    Zel::Ptr<Acl::StatusDp> status = Zel::ptr_cast<Acl::StatusDp>(dir.entityPtr(name));
    if (status) {
      writeStatus(*status, *entry);
      continue;
    }
    status = Zel::make<Acl::StatusDp>(name);
    writeStatus(*status, *entry);
    dir.entityPtrIs(name, status);
  }
}

}  // namespace StateFile
