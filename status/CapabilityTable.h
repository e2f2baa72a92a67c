#pragma once
// The capability attributes the combined status combines over the
// data-plane statuses, in their declaration order, with how each is
// combined and what its handler traces.
//
// X(attr, Attr, handler, rule, assertsInitialized, addressEntry, level, N, F, A)
//   rule: And (true only when every data-plane status has it), Or (true
//     when any has it), Min / MinShown (the smallest limit, 0 as soon as one
//     has 0; MinShown writes the result after record A), Mask (0x3f AND every
//     mask);
//   addressEntry: the entry record is the machine's address and
//     "::<handler>( )" instead of the full signature;
//   N: the record with no data-plane status, F: the record naming the status
//     that decided (its name follows), A: the record after the last status;
//     nullptr where the handler writes none; `level` is theirs.
// dpAclMplsOverGreV6Supported is not combined and is not listed.

// clang-format off
#define VANTOR_CAPABILITIES(X) \
  X(dpAclSupported, DpAclSupported, handleDpAclSupported, And, true, false, 8, nullptr, nullptr, nullptr) \
  X(dpAclLoggingSupported, DpAclLoggingSupported, handleDpAclLoggingSupported, And, false, false, 8, \
    "No data plane status, dpAclLoggingSupported defaults to false", "dpAclLoggingSupported == false in ", \
    "All DP statuses support ACL logging, setting combined status=true") \
  X(dpAclCountersSupported, DpAclCountersSupported, handleDpAclCountersSupported, And, true, false, 8, nullptr, nullptr, nullptr) \
  X(dpRouterAclSupported, DpRouterAclSupported, handleDpRouterAclSupported, And, true, false, 8, nullptr, nullptr, nullptr) \
  X(dpRouterAclLoggingSupported, DpRouterAclLoggingSupported, handleDpRouterAclLoggingSupported, And, false, false, 8, \
    "No data plane status, dpRouterAclLoggingSupported defaults to false", "dpRouterAclLoggingSupported == false in ", \
    "All DP statuses support RACL logging, setting combined status=true") \
  X(dpIp6AclSupported, DpIp6AclSupported, handleDpIp6AclSupported, And, true, false, 8, nullptr, nullptr, nullptr) \
  X(dpIp6EgressAclSupported, DpIp6EgressAclSupported, handleDpIp6EgressAclSupported, And, true, false, 8, nullptr, nullptr, nullptr) \
  X(dpMacAclSupported, DpMacAclSupported, handleDpMacAclSupported, And, true, false, 8, nullptr, nullptr, nullptr) \
  X(dpMacEgressAclSupported, DpMacEgressAclSupported, handleDpMacEgressAclSupported, And, true, false, 8, nullptr, nullptr, nullptr) \
  X(dpIpEgressAclSupported, DpIpEgressAclSupported, handleDpIpEgressAclSupported, And, true, false, 8, nullptr, nullptr, nullptr) \
  X(dpRouterEgressAclSupported, DpRouterEgressAclSupported, handleDpRouterEgressAclSupported, And, true, false, 8, nullptr, nullptr, nullptr) \
  X(dpIp6RouterEgressAclSupported, DpIp6RouterEgressAclSupported, handleDpIp6RouterEgressAclSupported, And, true, false, 8, nullptr, nullptr, nullptr) \
  X(dpSubIntfAclSupported, DpSubIntfAclSupported, handleDpSubIntfAclSupported, And, true, false, 8, nullptr, nullptr, nullptr) \
  X(dpAclIpLenMatchSupported, DpAclIpLenMatchSupported, handleDpAclIpLenMatchSupported, And, true, false, 8, nullptr, nullptr, nullptr) \
  X(allowIpLenFilter, AllowIpLenFilter, handleIpLenFilter, And, true, false, 8, nullptr, nullptr, nullptr) \
  X(dscpFilterSupported, DscpFilterSupported, handleDscpFilterSupported, And, true, false, 8, nullptr, nullptr, nullptr) \
  X(ecnFilterSupported, EcnFilterSupported, handleEcnFilterSupported, And, true, false, 8, nullptr, nullptr, nullptr) \
  X(dpAclDscpSupported, DpAclDscpSupported, handleDpAclDscpSupported, And, true, false, 8, nullptr, nullptr, nullptr) \
  X(dpAclEcnSupported, DpAclEcnSupported, handleDpAclEcnSupported, And, true, false, 8, nullptr, nullptr, nullptr) \
  X(dpAclHopLimitSupported, DpAclHopLimitSupported, handleDpAclHopLimitSupported, And, true, false, 8, nullptr, nullptr, nullptr) \
  X(dpAclTcSupported, DpAclTcSupported, handleDpAclTcSupported, And, true, false, 8, nullptr, nullptr, nullptr) \
  X(dpAclVlanSupported, DpAclVlanSupported, handleDpAclVlanSupported, And, true, false, 8, \
    "No data plane status, dpAclVlanSupportedIs defaults to false", "dpAclVlanSupported == false in ", \
    "All DP statuses support vlan rules in acl, setting combined status=true") \
  X(vlanSupported, VlanSupported, handleVlanSupported, And, true, false, 9, nullptr, "vlanSupported == false in ", nullptr) \
  X(dpAclInnerVlanSupported, DpAclInnerVlanSupported, handleDpAclInnerVlanSupported, And, true, false, 8, \
    "No data plane status, dpAclInnerVlanSupportedIs defaults to false", "dpAclInnerVlanSupported == false in ", \
    "All DP statuses support inner vlan rules in acl, setting combined status=true") \
  X(dpAclInnerIpSupported, DpAclInnerIpSupported, handleDpAclInnerIpSupported, And, true, true, 9, \
    nullptr, "dpAclInnerIpSupported == false in ", nullptr) \
  X(dpAclInnerIp6Supported, DpAclInnerIp6Supported, handleDpAclInnerIp6Supported, And, true, true, 9, \
    nullptr, "dpAclInnerIp6Supported == false in ", nullptr) \
  X(dpPermitDuringAclUpdate, DpPermitDuringAclUpdate, handleDpPermitDuringAclUpdate, And, true, false, 9, \
    "No data plane status, dpPermitDuringAclUpdateIs defaults to false", "dpPermitDuringAclUpdate == false in ", \
    "All DP statuses support dpPermitDuringAclUpdate, setting combined status=true") \
  X(dpAclNvgreSupported, DpAclNvgreSupported, handleDpAclNvgreSupported, And, true, false, 9, \
    "No data plane status, dpAclNvgreSupportedIs defaults to false", "dpAclNvgreSupported == false in ", \
    "All DP statuses support nvgre rules in acl, setting combined status=true") \
  X(dpAclVxlanSupported, DpAclVxlanSupported, handleDpAclVxlanSupported, And, true, false, 9, \
    "No data plane status, dpAclVxlanSupportedIs defaults to false", "dpAclVxlanSupported == false in ", \
    "All DP statuses support vxlan rules in acl, setting combined status=true") \
  X(dpAclGreSupported, DpAclGreSupported, handleDpAclGreSupported, And, true, false, 9, \
    "No data plane status, dpAclGreSupportedIs defaults to false", "dpAclGreSupported == false in ", \
    "All DP statuses support gre rules in acl, setting combined status=true") \
  X(dpAclGtpSupported, DpAclGtpSupported, handleDpAclGtpSupported, And, true, false, 9, \
    "No data plane status, dpAclGtpSupportedIs defaults to false", "dpAclGtpSupported == false in ", \
    "All DP statuses support gtp rules in acl, setting combined status=true") \
  X(dpAclSctpSupported, DpAclSctpSupported, handleDpAclSctpSupported, And, true, false, 9, \
    "No data plane status, dpAclSctpSupportedIs defaults to false", "dpAclSctpSupported == false in ", \
    "All DP statuses support sctp rules in acl, setting combined status=true") \
  X(dpAclMplsSupported, DpAclMplsSupported, handleDpAclMplsSupported, And, true, false, 9, \
    "No data plane status, dpAclMplsSupportedIs defaults to false", "dpAclMplsSupported == false in ", \
    "All DP statuses support mpls rules in acl, setting combined status=true") \
  X(dpAclMplsOverGreSupported, DpAclMplsOverGreSupported, handleDpAclMplsOverGreSupported, And, true, true, 9, \
    nullptr, "dpAclMplsOverGreSupported == false in ", nullptr) \
  X(dpAclDIParsingSupported, DpAclDIParsingSupported, handleDpAclDIParsingSupported, And, true, false, 9, \
    "No data plane status, dpAclDISupportedIs defaults to false", "dpAclDISupported == false in ", \
    "All DP statuses support dpAclDIParsingSupported, setting combined status=true") \
  X(dpAclPayloadSupported, DpAclPayloadSupported, handleDpAclPayloadSupported, And, true, false, 9, \
    "No data plane status, dpAclPayloadSupportedIs defaults to false", "dpAclPayloadSupported == false in ", \
    "All DP statuses support payload rules in acl, setting combined status=true") \
  X(dpAclUserL4Supported, DpAclUserL4Supported, handleDpAclUserL4Supported, And, true, false, 9, \
    "No data plane status, dpAclUserL4SupportedIs defaults to false", "dpAclUserL4Supported == false in ", \
    "All DP statuses support dpAclUserL4Supported, setting combined status=true") \
  X(dpAclPayloadMaxL2Index, DpAclPayloadMaxL2Index, handleDpAclPayloadMaxL2Index, MinShown, true, false, 9, \
    "No data plane status, DpAclPayloadMaxL2Index defaults to 0", "dpAclPayloadMaxL2Index == 0 in ", \
    "All DP statuses support Non-zero payload offset in acl, setting combined index to minimum of those: ") \
  X(dpAclPayloadMaxL4Index, DpAclPayloadMaxL4Index, handleDpAclPayloadMaxL4Index, MinShown, true, false, 9, \
    "No data plane status, DpAclPayloadMaxL4Index defaults to 0", "dpAclPayloadMaxL4Index == 0 in ", \
    "All DP statuses support Non-zero payload offset in acl, setting combined index to minimum of those: ") \
  X(dpAclDeepInspMaxL2Skip, DpAclDeepInspMaxL2Skip, handleDpAclDeepInspMaxL2Skip, Min, true, false, 9, \
    "No data plane status, DpAclDeepInspMaxL2Skip defaults to 0", "dpAclDeepInspMaxL2Skip == 0 in ", \
    "All DP statuses support Non-zero L2 skip offset, setting combined index to minimum of those") \
  X(dpAclDeepInspMaxL4Skip, DpAclDeepInspMaxL4Skip, handleDpAclDeepInspMaxL4Skip, Min, true, false, 9, \
    "No data plane status, DpAclDeepInspMaxL4Skip defaults to 0", "dpAclDeepInspMaxL4Skip == 0 in ", \
    "All DP statuses support Non-zero L4 skip offset, setting combined index to minimum of those") \
  X(dpAclPayloadL2RequiresProto, DpAclPayloadL2RequiresProto, handleDpAclPayloadL2RequiresProto, Or, true, false, 9, \
    "No data plane status, dpAclPayloadL2RequiresProtoIs defaults to false", "dpAclPayloadL2RequiresProto == true in ", \
    "All DP statuses support payload rules in acl, setting combined status=false") \
  X(dpAclPayloadL4HeaderEndReducesOffsets, DpAclPayloadL4HeaderEndReducesOffsets, \
    handleDpAclPayloadL4HeaderEndReducesOffsets, Or, true, false, 9, \
    "No data plane status, dpAclPayloadL4HeaderEndReducesOffsetsIs defaults to false", \
    "dpAclPayloadL4HeaderEndReducesOffsets == true in ", "setting combined status=false") \
  X(dpIngressRaclSharingSupported, DpIngressRaclSharingSupported, handleDpIngressRaclSharingSupported, And, true, false, 9, \
    "No data plane status, handleDpIngressRaclSharingSupportedIs defaults to false", \
    "dpIngressRaclSharingSupported == false in ", \
    "All DP statuses support dpIngressRaclSharingSupported, setting combined status=true") \
  X(dpEgressRaclSharingSupported, DpEgressRaclSharingSupported, handleDpEgressRaclSharingSupported, And, true, false, 9, \
    "No data plane status, handleDpEgressRaclSharingSupportedIs defaults to false", \
    "dpEgressRaclSharingSupported == false in ", \
    "All DP statuses support dpEgressRaclSharingSupported, setting combined status=true") \
  X(dpConfigurableImplicitIcmp6Rules, DpConfigurableImplicitIcmp6Rules, handleDpConfigurableImplicitIcmp6Rules, And, true, false, 9, \
    "No data plane status, dpConfigurableImplicitIcmp6RulesIs defaults to false", \
    "dpConfigurableImplicitIcmp6Rules == false in ", \
    "All DP statuses support neighbor discovery in ipv6 acl, setting combined status=true") \
  X(dpAclNonContiguousIpMaskSupported, DpAclNonContiguousIpMaskSupported, handleDpAclNonContiguousIpMaskSupported, And, true, true, 9, \
    "No data plane status, dpAclNonContiguousIpMaskSupportedIs defaults to false", \
    "dpAclNonContiguousIpMaskSupported == false in ", \
    "All DP statuses support non contiguous ip rules in ip acl, setting combined status=true") \
  X(dpRouterAclExcludeMlagPeerLink, DpRouterAclExcludeMlagPeerLink, handleDpRouterAclExcludeMlagPeerLink, And, true, false, 9, \
    "No data plane status, dpRouterAclExcludeMlagPeerLinkIs defaults to false", \
    "dpRouterAclExcludeMlagPeerLinkIs == false in ", nullptr) \
  X(veskSupported, VeskSupported, handleVeskSupported, Or, false, false, 9, nullptr, nullptr, nullptr) \
  X(dpAclTcpFlagSupported, DpAclTcpFlagSupported, handleDpAclTcpFlagSupported, Mask, false, false, 9, nullptr, nullptr, nullptr)
// clang-format on
