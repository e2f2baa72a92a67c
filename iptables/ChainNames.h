#pragma once
// Names of the chains the packet-filter programmers create, the texts taken
// from outside that enter restore texts (chain names, -i/-o device arguments,
// quoted log prefixes), and the rules that keep them safe and unique.
//
// Safe bytes. Every name made here consists of printable ASCII (0x21..0x7e)
// other than the double quote, the single quote and the backslash: the
// restore tool splits lines at blanks and line ends, reads quotes and
// backslashes as quoting in rule lines (but not in ":" declarations), so any
// of these could end a word, a quoted prefix or a line early and let a name
// add rules of its own. Bytes above 0x7e are also replaced, so that a name
// never depends on how a tool treats them. An unsafe byte in a name from
// outside becomes '_' wherever it enters a chain name or a log prefix.
//
// Words. A chain name or device argument must also not begin with '-' or '!'
// (read as an option or an inversion). Chain names are at most 28 bytes (the
// limit of the legacy tables); device names at most 15 (the kernel's).
//
// Generated names. Every ACL chain name starts with the decimal digits of a
// fresh value of the process-wide counter `genId`, so a rebuilt ACL never gets
// its previous chain's name. The concise form is the digits followed by the
// ACL name; when the ACL name begins with a digit a '_' is put between them,
// because otherwise counter 1 with "23acl" and counter 12 with "3acl" would
// give one name. The digits and the byte after them (the counter key) thus
// always tell the counter value, and the 28-byte cut never reaches them.
//
// Jump targets. The chains that a rule text of the platform's rule renderer
// jumps to are named by the renderer from the chain the rule stands in:
// "LOG_PERMIT_", "LOG_DENY_", "SERVICE_" or "LOG_SERVICE_PERMIT_" + that
// chain, cut to 28 bytes. The chains of those names are made under exactly
// those names (jumpTargetName), or the text would name chains that do not
// exist: the logging and dispatch chains of a control-plane ACL chain C, and
// the two logging chains of a service chain T ("LOG_PERMIT_" + T, which is
// "LOG_PERMIT_" + SVC + "_" + C whenever T is SVC + "_" + C). Cut names of
// different chains can meet (a control-plane chain whose counter has nine
// digits or more, hostile names); the programmer claims every name before it
// creates a chain and refuses the second owner of a name
// (iptables/InstalledChains.h).
//
// Plug-in chains (plug-in + "_" + C). A safe name of at most 28 bytes is
// kept as it is, and so is its cut to 28 bytes when the cut keeps the base's
// counter key whole: both forms stay distinct across chains and generations.
// Otherwise (a head too long for the key to survive the cut, unsafe bytes in
// the head, or a name that is reserved) the name becomes: the head with
// unsafe bytes replaced, cut to make room, then an 8-letter tag (letters
// 'a'..'p' encoding the 32-bit hash of the head as given) and last the
// counter key. The counter key at the end, after letters only, keeps names of
// different bases apart; the tag keeps different heads of one base apart
// (plug-in chains hash their head under a kind of their own, and empty
// plug-in names are always tagged). Names are pure functions of their
// inputs: a flush text derives the same names the creation text used.
//
// Service chains (SVC + "_" + C). Their logging chains are jump targets, so
// a service chain's name must leave "LOG_PERMIT_" + it unique after the
// renderer's cut: the plain name (cut to 28 bytes) is kept only while its
// first 17 bytes hold SVC + "_" and C's counter key. Otherwise (a service
// name of 16 bytes or more with most counters, unsafe bytes, an empty name)
// the name is at most 17 bytes, so that its logging chains are whole: the
// head with unsafe bytes replaced, cut to make room, a 6-letter tag of the
// head and C's counter key.
//
// Global-mode service chains: SVC is written in full up to 17 bytes, so that
// "LOG_PERMIT_" + SVC and "LOG_DENY_" + SVC are whole too. A longer one
// (whose cut logging chains two services could share, or which the restore
// tool would refuse together with the whole text), or one that names a
// built-in chain, a target or a fixed chain of this system, takes the
// 17-byte tagged form (no counter).
//
// Single-threaded: genId is read and stepped without locking.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zel/String8.h"

namespace Vantor {

inline constexpr size_t MAX_CHAIN_NAME_BYTES = 28;
inline constexpr size_t MAX_DEVICE_NAME_BYTES = 15;
// Bytes of an ACL name in the "ACL:P:" and "ACL:D:" prefixes.
inline constexpr size_t LOG_PREFIX_NAME_BYTES = 22;
// Bytes of an ACL name in the IPv6 data-plane prefix "ACL:d/:".
inline constexpr size_t DP_LOG_PREFIX_NAME_BYTES = 21;

// Safe-byte and word rules (see above).
bool isSafeIptablesByte(char c);
// Non-empty, safe bytes only, not beginning with '-' or '!'.
bool isSafeIptablesWord(std::string_view word);
// A safe word of at most 28 bytes.
bool isSafeChainName(std::string_view name);
// A safe word of at most 15 bytes that the kernel could hold ('/' and ':' it
// refuses) and that is not a wildcard (ending in '+'). Callers refuse a
// binding whose device name fails this.
bool isSafeDeviceName(std::string_view name);
// A plug-in rule text is safe when it is one rule specification: at least
// one byte, no control byte (a line feed in it could add lines, even
// sections, to a restore text), at most one line feed and only at its end.
bool isSafePluginRuleText(std::string_view text);
// Built-in chains, targets and the fixed chains of this system ("SERVICE",
// "LOG_PERMIT", ...): a user chain of such a name would flush a built-in
// chain or capture every jump to that target.
bool isReservedChainName(std::string_view name);
// The text with every unsafe byte replaced by '_'.
Zel::String8 sanitisedIptablesText(std::string_view text);

// Takes the current value of genId and steps it (modulo 2^32).
uint32_t takeChainNumber();

// Digits of `number`, then the ACL name ('_' between when it begins with a
// digit); at most 28 bytes.
Zel::String8 conciseAclChainName(uint32_t number, std::string_view aclName);
// Digits of `number`, the ACL type's and direction's text forms, the VRF
// name, "_" and the ACL name ('_' after the digits when the rest begins with
// a digit); at most 28 bytes.
Zel::String8 fullAclChainName(uint32_t number, std::string_view aclTypeText,
                              std::string_view directionText, std::string_view vrfName,
                              std::string_view aclName);
// The same with the next counter value.
Zel::String8 nextConciseAclChainName(std::string_view aclName);
Zel::String8 nextFullAclChainName(std::string_view aclTypeText, std::string_view directionText,
                                  std::string_view vrfName, std::string_view aclName);

// head + chain cut to 28 bytes: the name the rule renderer jumps to.
// `chain` must be a safe chain name.
Zel::String8 jumpTargetName(std::string_view head, std::string_view chain);

// The chain family of a control-plane ACL chain C (per-VRF mode).
Zel::String8 permitLogChainName(std::string_view chain);        // "LOG_PERMIT_" + C
Zel::String8 denyLogChainName(std::string_view chain);          // "LOG_DENY_" + C
Zel::String8 serviceDispatchChainName(std::string_view chain);  // "SERVICE_" + C
Zel::String8 serviceLogEntryChainName(std::string_view chain);  // "LOG_SERVICE_PERMIT_" + C
// SVC + "_" + C, with SVC the service name in upper case; its logging
// chains are the jump targets of that chain.
Zel::String8 serviceChainName(std::string_view service, std::string_view chain);
Zel::String8 servicePermitLogChainName(std::string_view service, std::string_view chain);
Zel::String8 serviceDenyLogChainName(std::string_view service, std::string_view chain);
// P + "_" + C.
Zel::String8 pluginChainName(std::string_view pluginName, std::string_view chain);

// Global mode: SVC, "LOG_PERMIT_" + SVC, "LOG_DENY_" + SVC.
Zel::String8 globalServiceChainName(std::string_view service);
Zel::String8 globalServicePermitLogChainName(std::string_view service);
Zel::String8 globalServiceDenyLogChainName(std::string_view service);

// The ACL name as it stands in "ACL:P:%s:" and "ACL:D:%s:": its first 22
// bytes, unsafe ones replaced.
Zel::String8 logPrefixName(std::string_view aclName);
Zel::String8 permitLogPrefix(std::string_view aclName);  // "ACL:P:" + name + ":"
Zel::String8 denyLogPrefix(std::string_view aclName);    // "ACL:D:" + name + ":"
// The same for the IPv6 data-plane prefix "ACL:d/:%.21s:".
Zel::String8 dataPlaneLogPrefixName(std::string_view aclName);

// The filter table's built-in chain of a chain type: 0 "INPUT", 1 "FORWARD",
// 2 "OUTPUT", any other value "".
Zel::String8 getChainNameByType(uint32_t chainType);
// "default-eth-port-cp-acl" or "default-mgmt-port-cp-acl", byte for byte.
bool isDefaultCpAclName(std::string_view aclName);
// "Management%d/1" with the supervisor's slot number.
Zel::String8 managementPhyInterfaceName();

}  // namespace Vantor
