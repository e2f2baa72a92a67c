/*
 * Picks and fills the iptables-restore blocks by family and control-plane mode. The selectors
 * return views of constant texts, while the builders return new strings. A rule-set text has to be
 * put together as prologue, rules, epilogue, because the prologue leaves the filter section open
 * and the epilogue ends it with COMMIT.
 */
#include "iptables/RestoreTexts.h"

#include "iptables/ChainNames.h"
#include "zel/Exception.h"

namespace Vantor {

// genId is constant-initialised, so it is 0 before any code of the library
// or its host runs. ACCEPT_LOCAL_MARK is made in the load-time sequence
// (agent/LibraryLoad.cpp).
uint32_t genId = 0;

std::string_view rulesPrologue(RestoreFamily family) {
  return family == RestoreFamily::ipv4 ? IPV4_PROLOGUE : IPV6_PROLOGUE;
}

std::string_view ruleSetPrologue(RestoreFamily family) {
  return family == RestoreFamily::ipv4 ? IPV4_RULE_SET_PROLOGUE : IPV6_RULE_SET_PROLOGUE;
}

std::string_view rulesEpilogue(RestoreFamily family, ControlPlaneMode mode) {
  if (family == RestoreFamily::ipv4) {
    return mode == ControlPlaneMode::perVrf ? IPV4_EPILOGUE_PER_VRF : IPV4_EPILOGUE_GLOBAL;
  }
  return mode == ControlPlaneMode::perVrf ? IPV6_EPILOGUE_PER_VRF : IPV6_EPILOGUE_GLOBAL;
}

std::span<const std::string_view> initRules(RestoreFamily family, ControlPlaneMode mode) {
  const bool ipv4 = family == RestoreFamily::ipv4;
  // The mode decides how an entry is used: a per-VRF entry is only a suffix and needs "-I " and a
  // chain name in front, a global entry is a whole line. Both still lack the line feed, which the
  // caller adds. The span points at static constants, so it never dangles.
  if (mode == ControlPlaneMode::perVrf) {
    return ipv4 ? std::span<const std::string_view>(IPV4_INIT_RULE_SUFFIXES)
                : std::span<const std::string_view>(IPV6_INIT_RULE_SUFFIXES);
  }
  return ipv4 ? std::span<const std::string_view>(IPV4_INIT_RULES)
              : std::span<const std::string_view>(IPV6_INIT_RULES);
}

Zel::String8 initialClearText(RestoreFamily family, ControlPlaneMode mode) {
  Zel::String8 text(FLUSH_ALL_TABLES);
  text += rulesPrologue(family);
  // IPv6 leaves OUTPUT open; IPv4 keeps its policy DROP and three ACCEPT rules.
  if (family == RestoreFamily::ipv6) text += IPV6_OUTPUT_ACCEPT_LINE;
  text += rulesEpilogue(family, mode);
  return text;
}

Zel::String8 logChainRules(std::string_view permitChain, std::string_view denyChain,
                           std::string_view aclName) {
  ZEL_ASSERT(isSafeChainName(permitChain) && isSafeChainName(denyChain));
  // The format reads C strings, but a string_view need not end in a null byte, hence the copies.
  // With a name of 22 bytes the prefix is 6 + 22 + 1 = 29 characters, the most that the LOG target
  // takes.
  const Zel::String8 permit(permitChain);
  const Zel::String8 deny(denyChain);
  const Zel::String8 name = logPrefixName(aclName);
  return Zel::format(LOG_CHAIN_RULES_FORMAT, permit.c_str(), name.c_str(), permit.c_str(),
                     deny.c_str(), name.c_str(), deny.c_str());
}

Zel::String8 serviceLogEntryRules(std::string_view logChain, std::string_view aclName,
                                  std::string_view dispatchChain) {
  ZEL_ASSERT(isSafeChainName(logChain) && isSafeChainName(dispatchChain));
  const Zel::String8 log(logChain);
  const Zel::String8 dispatch(dispatchChain);
  const Zel::String8 name = logPrefixName(aclName);
  // The text creates the logging chain with -N, which fails if the chain exists, so logChain must
  // be a fresh name.
  return Zel::format(SERVICE_LOG_ENTRY_FORMAT, log.c_str(), log.c_str(), name.c_str(), log.c_str(),
                     dispatch.c_str());
}

Zel::String8 globalServiceLogEntryRules(std::string_view aclName) {
  return Zel::format(GLOBAL_SERVICE_LOG_ENTRY_FORMAT, logPrefixName(aclName).c_str());
}

Zel::String8 dataPlaneLogOptions(RestoreFamily family, std::string_view aclName) {
  if (family == RestoreFamily::ipv4) return Zel::String8(IPV4_DP_LOG_OPTIONS);
  // The prefix is one byte longer here, so the name gets 21 bytes: 7 + 21 + 1 = 29.
  return Zel::format(IPV6_DP_LOG_OPTIONS_FORMAT, dataPlaneLogPrefixName(aclName).c_str());
}

}  // namespace Vantor
