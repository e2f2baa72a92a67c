#pragma once
// Which frames of an interface the packet logger of a packet-access device
// may log: those that match a rule with the log option in an ACL bound to the
// interface. The lookup and the decoding are the logger's own: MAC and IPv4
// ACLs bound ingress, the IPv6 ACL bound in the device's direction, frames
// decoded by decodeLoggedFrame and matched by the software matcher.
//
// Only the logged rules are tested (logging/LoggedRules.h keeps them), so a
// frame costs as many tests as its ACLs have logged rules, however long the
// ACLs are. A frame whose first matching rule is another one is kept too: the
// logger's own first-match walk then writes no line for it.
//
// loggedFrameFilter gives that test as a packet-access device's frame filter,
// so that off hardware a device holds little more than what a switch's CPU
// queue would (the host installs it; it is registered under
// "Vantor::LoggedFrameFilter"). It reads the configuration afresh for every
// frame, as the logger does, and keeps only the logged rules of each rule
// set, taken again when the rule set changes. Runts and link-local control
// frames, which the logger drops, are not kept, and that without a trace: the
// filter sees every frame of the interface.

#include <string_view>

#include "acl/AclConfig.h"
#include "acl/AclDirection.h"
#include "acl/AclType.h"
#include "acl/Config.h"
#include "acl/IntfConfig.h"
#include "logging/LoggedRules.h"
#include "mivo/IntfId.h"
#include "pamdevice/PamFrameFilter.h"
#include "zel/Ptr.h"

namespace Vantor {

// The ACL of `type` bound to the interface in `direction`, or none (also when
// the bound name names an ACL of another family).
Zel::PtrConst<Acl::AclConfig> boundAcl(const Zel::PtrConst<Acl::Config>& config,
                                       const Zel::PtrConst<Acl::IntfConfig>& intfConfig,
                                       Acl::AclType type, Acl::AclDirection direction,
                                       const Mivo::IntfId& intf);

// Does the frame match a logged rule of an ACL that the logger of a device
// of that direction matches it against?
bool frameHitsLoggedRule(const Zel::PtrConst<Acl::Config>& config,
                         const Zel::PtrConst<Acl::IntfConfig>& intfConfig, const Mivo::IntfId& intf,
                         Mivo::PamDirection direction, std::string_view frame,
                         LoggedRules& loggedRules);

// The test above as a frame filter over these two configurations.
Mivo::PamFrameFilter loggedFrameFilter(Zel::PtrConst<Acl::Config> config,
                                       Zel::PtrConst<Acl::IntfConfig> intfConfig);

// The name the filter's maker is registered under.
struct LoggedFrameFilter {
  static constexpr const char* zelTypeName = "Vantor::LoggedFrameFilter";
};

}  // namespace Vantor
