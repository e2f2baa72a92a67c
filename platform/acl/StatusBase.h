/*
 * Declares the common base of the ACL status entities from a single attribute table.
 * ACL_STATUS_BASE_ATTRS names each attribute once and ZEL_MODEL_CLASS takes that table for
 * StatusBase. Status and StatusDp derive from StatusBase and name it as their base, so a row added
 * here reaches both: Status adds none of its own, StatusDp adds `initialized`. The per-family map
 * gets its entries from initialize(), while the other attributes are plain scalars. Nothing in
 * this header ties one scalar to another, so a reader has to check each one it depends on.
 */
#pragma once
// What every ACL status entity holds: `status`, one AclTypeStatus per
// family, then the data plane's capability attributes, in this declared
// order (flags unless noted; the limits are 0 when unsupported).
//
// initialize() makes the status ready for writers: it creates the per-family
// status of ip, ipv6 and mac where absent and changes nothing else.

#include <cstdint>

#include "acl/AclType.h"
#include "acl/AclTypeStatus.h"
#include "zel/Entity.h"

namespace Acl {

// Each row gives the attribute's kind, its member name, the capitalised form of that name, and its
// types. SCALAR takes one type; ENTITYMAP takes two, the key and the entity, so `status` maps an
// AclType to an AclTypeStatus. The meaning of X comes from whoever expands the table. Not every
// scalar is a bool: the two payload index limits and the two deep inspection skip limits are
// uint16_t, and dpAclTcpFlagSupported is uint32_t, so copying it into a bool would lose its value.
// Each row but the last needs its trailing backslash, or the table ends early.
#define ACL_STATUS_BASE_ATTRS(X)                                                                \
  X(ENTITYMAP, status, Status, Acl::AclType, Acl::AclTypeStatus)                                \
  X(SCALAR, dpAclSupported, DpAclSupported, bool)                                               \
  X(SCALAR, dpAclLoggingSupported, DpAclLoggingSupported, bool)                                 \
  X(SCALAR, dpAclCountersSupported, DpAclCountersSupported, bool)                               \
  X(SCALAR, dpRouterAclSupported, DpRouterAclSupported, bool)                                   \
  X(SCALAR, dpRouterAclLoggingSupported, DpRouterAclLoggingSupported, bool)                     \
  X(SCALAR, dpIp6AclSupported, DpIp6AclSupported, bool)                                         \
  X(SCALAR, dpIp6EgressAclSupported, DpIp6EgressAclSupported, bool)                             \
  X(SCALAR, dpMacAclSupported, DpMacAclSupported, bool)                                         \
  X(SCALAR, dpMacEgressAclSupported, DpMacEgressAclSupported, bool)                             \
  X(SCALAR, dpIpEgressAclSupported, DpIpEgressAclSupported, bool)                               \
  X(SCALAR, dpRouterEgressAclSupported, DpRouterEgressAclSupported, bool)                       \
  X(SCALAR, dpIp6RouterEgressAclSupported, DpIp6RouterEgressAclSupported, bool)                 \
  X(SCALAR, dpSubIntfAclSupported, DpSubIntfAclSupported, bool)                                 \
  X(SCALAR, dpAclIpLenMatchSupported, DpAclIpLenMatchSupported, bool)                           \
  X(SCALAR, allowIpLenFilter, AllowIpLenFilter, bool)                                           \
  X(SCALAR, dscpFilterSupported, DscpFilterSupported, bool)                                     \
  X(SCALAR, ecnFilterSupported, EcnFilterSupported, bool)                                       \
  X(SCALAR, dpAclDscpSupported, DpAclDscpSupported, bool)                                       \
  X(SCALAR, dpAclEcnSupported, DpAclEcnSupported, bool)                                         \
  X(SCALAR, dpAclHopLimitSupported, DpAclHopLimitSupported, bool)                               \
  X(SCALAR, dpAclTcSupported, DpAclTcSupported, bool)                                           \
  X(SCALAR, dpAclVlanSupported, DpAclVlanSupported, bool)                                       \
  X(SCALAR, vlanSupported, VlanSupported, bool)                                                 \
  X(SCALAR, dpAclInnerVlanSupported, DpAclInnerVlanSupported, bool)                             \
  X(SCALAR, dpAclInnerIpSupported, DpAclInnerIpSupported, bool)                                 \
  X(SCALAR, dpAclInnerIp6Supported, DpAclInnerIp6Supported, bool)                               \
  X(SCALAR, dpPermitDuringAclUpdate, DpPermitDuringAclUpdate, bool)                             \
  X(SCALAR, dpAclNvgreSupported, DpAclNvgreSupported, bool)                                     \
  X(SCALAR, dpAclVxlanSupported, DpAclVxlanSupported, bool)                                     \
  X(SCALAR, dpAclGreSupported, DpAclGreSupported, bool)                                         \
  X(SCALAR, dpAclGtpSupported, DpAclGtpSupported, bool)                                         \
  X(SCALAR, dpAclSctpSupported, DpAclSctpSupported, bool)                                       \
  X(SCALAR, dpAclMplsSupported, DpAclMplsSupported, bool)                                       \
  X(SCALAR, dpAclMplsOverGreSupported, DpAclMplsOverGreSupported, bool)                         \
  X(SCALAR, dpAclMplsOverGreV6Supported, DpAclMplsOverGreV6Supported, bool)                     \
  X(SCALAR, dpAclDIParsingSupported, DpAclDIParsingSupported, bool)                             \
  X(SCALAR, dpAclPayloadSupported, DpAclPayloadSupported, bool)                                 \
  X(SCALAR, dpAclUserL4Supported, DpAclUserL4Supported, bool)                                   \
  X(SCALAR, dpAclPayloadMaxL2Index, DpAclPayloadMaxL2Index, uint16_t)                           \
  X(SCALAR, dpAclPayloadMaxL4Index, DpAclPayloadMaxL4Index, uint16_t)                           \
  X(SCALAR, dpAclDeepInspMaxL2Skip, DpAclDeepInspMaxL2Skip, uint16_t)                           \
  X(SCALAR, dpAclDeepInspMaxL4Skip, DpAclDeepInspMaxL4Skip, uint16_t)                           \
  X(SCALAR, dpAclPayloadL2RequiresProto, DpAclPayloadL2RequiresProto, bool)                     \
  X(SCALAR, dpAclPayloadL4HeaderEndReducesOffsets, DpAclPayloadL4HeaderEndReducesOffsets, bool) \
  X(SCALAR, dpIngressRaclSharingSupported, DpIngressRaclSharingSupported, bool)                 \
  X(SCALAR, dpEgressRaclSharingSupported, DpEgressRaclSharingSupported, bool)                   \
  X(SCALAR, dpConfigurableImplicitIcmp6Rules, DpConfigurableImplicitIcmp6Rules, bool)           \
  X(SCALAR, dpAclNonContiguousIpMaskSupported, DpAclNonContiguousIpMaskSupported, bool)         \
  X(SCALAR, dpRouterAclExcludeMlagPeerLink, DpRouterAclExcludeMlagPeerLink, bool)               \
  X(SCALAR, veskSupported, VeskSupported, bool)                                                 \
  X(SCALAR, dpAclTcpFlagSupported, DpAclTcpFlagSupported, uint32_t)

// Derived classes pass their entity name up through the explicit constructor and add attributes
// through a table of their own, so a capability that both Status and StatusDp need belongs in the
// table above and not in either of them.
class StatusBase : public Zel::Entity {
  // The arguments are the class, its base, its qualified name as text and its attribute table.
  // ZEL_REGISTER_TYPE in the .cpp names the same class, so a rename has to touch both places.
  ZEL_MODEL_CLASS(StatusBase, Zel::Entity, "Acl::StatusBase", ACL_STATUS_BASE_ATTRS)
  explicit StatusBase(const Zel::Name& name) : Zel::Entity(name) {}

  // Calls statusIs() for each family with only the key. The families are listed one by one in the
  // loop, so a new AclType value gets no status until it is added there, and writers that do not
  // create a status would find none for it.
  void initialize();
};

}  // namespace Acl
