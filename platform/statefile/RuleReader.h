#pragma once
// Reads one ACL rule of a state file: `"<sequence>": { "id": .., "action":
// .., "log": .., <filter fields> }` into the rule record of its family.
//
// The fields are those of docs/state-file.md; a field not given keeps the
// default rule's value (every criterion open), and a field the family does
// not have is refused as unknown. The identifier defaults to the sequence
// number.

#include <cstdint>

#include "acl/AclAction.h"
#include "acl/AclType.h"
#include "statefile/DesiredState.h"
#include "statefile/JsonReader.h"

namespace StateFile {

class RuleReader {
 public:
  static DesiredState::Rule read(const JsonReader& rule, Acl::AclType type, uint32_t sequence);
  // "permit", "deny" or a number (any other value denies).
  static Acl::AclAction action(const JsonReader& value);
  // A protocol number 0-255 or one of the names tcp, udp, icmp, ...
  static uint8_t protocol(const JsonReader& value);
};

}  // namespace StateFile
