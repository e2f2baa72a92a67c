#pragma once
// The fixed iptables-restore texts that every packet-filter programmer of both
// families builds its rule sets from, and the load-time definitions the
// library exports beside them.
//
// A restore text is a whole input of iptables-restore (ip6tables-restore for
// IPv6): every line ends with a line feed, and every text a programmer writes
// begins with a table line and ends with "COMMIT". The prologues end inside an
// open filter section; the epilogues continue it and close it. The blocks are
// constants: nobody changes them, and every programmer reads them without
// locking.
//
// Some blocks are known under two names (the "rules" names are the ones the
// control-plane rule-set builders use); both names denote the same bytes.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "zel/String8.h"

namespace Vantor {

// Exported text constant; read by no code of the library.
extern const Zel::String8 ACCEPT_LOCAL_MARK;

// The chain-name counter: zero when the library loads, never reset, stepped
// by one (modulo 2^32) for every generated chain name, shared by both
// families, every VRF and the data-plane chains (see ChainNames.h).
extern uint32_t genId;

enum class RestoreFamily { ipv4, ipv6 };
// Per-VRF mode: the mode word is not 0; global mode: it is 0.
enum class ControlPlaneMode { perVrf, global };

// The start-up text flushes and deletes everything in raw, mangle and filter.
inline constexpr std::string_view FLUSH_ALL_TABLES =
    "*raw\n-F\n-X\nCOMMIT\n"
    "*mangle\n-F\n-X\nCOMMIT\n"
    "*filter\n-F\n-X\nCOMMIT\n";

// Ends inside the open filter section.
inline constexpr std::string_view IPV4_PROLOGUE =
    "*raw\n"
    "-F PREROUTING\n"
    "-A PREROUTING -m mark --mark 0x3475/0x0000ffff -j NOTRACK\n"
    "-A PREROUTING -d 224.0.0.0/4 -j NOTRACK\n"
    "-A PREROUTING -p udp --dport 3784 -j NOTRACK\n"
    "-A PREROUTING -p udp --dport 3785 -j NOTRACK\n"
    "-A OUTPUT -p ospf -j NOTRACK\n"
    "COMMIT\n"
    "*filter\n"
    "-F INPUT\n"
    "-F FORWARD\n"
    "-F OUTPUT\n"
    ":INPUT DROP\n"
    ":FORWARD DROP\n"
    ":OUTPUT DROP\n";

// Ends inside the open filter section; neither flushes OUTPUT nor sets the
// FORWARD and OUTPUT policies.
inline constexpr std::string_view IPV6_PROLOGUE =
    "*raw\n"
    "-F PREROUTING\n"
    "-A PREROUTING -p udp --dport 3784 -j NOTRACK\n"
    "-A PREROUTING -p udp --dport 3785 -j NOTRACK\n"
    "COMMIT\n"
    "*filter\n"
    "-F INPUT\n"
    "-F FORWARD\n"
    ":INPUT DROP\n";

inline constexpr std::string_view IPV4_EPILOGUE_PER_VRF =
    "-A FORWARD -o ma+ -j DROP\n"
    "-A FORWARD ! -s 127.0.0.0/255.0.0.0 ! -d 127.0.0.0/255.0.0.0 -j ACCEPT\n"
    "-A OUTPUT -o lo -j ACCEPT\n"
    "-A OUTPUT -o internal+ -j ACCEPT\n"
    "-A OUTPUT ! -s 127.0.0.0/8 ! -d 127.0.0.0/8 -j ACCEPT\n"
    "-I INPUT -i lo -j ACCEPT\n"
    "-I INPUT -i internal+ -j ACCEPT\n"
    "-A INPUT -m mark --mark 0x1030000/0xffff0000 -j ACCEPT\n"
    "COMMIT\n";

inline constexpr std::string_view IPV4_EPILOGUE_GLOBAL =
    "-A INPUT -p udp --dport 33434:33636 -j REJECT\n"
    "-A FORWARD -o ma+ -j DROP\n"
    "-A FORWARD ! -s 127.0.0.0/255.0.0.0 ! -d 127.0.0.0/255.0.0.0 -j ACCEPT\n"
    "-A OUTPUT -o lo -j ACCEPT\n"
    "-A OUTPUT -o internal+ -j ACCEPT\n"
    "-A OUTPUT ! -s 127.0.0.0/8 ! -d 127.0.0.0/8 -j ACCEPT\n"
    "COMMIT\n";

inline constexpr std::string_view IPV6_EPILOGUE_PER_VRF =
    "-A FORWARD -o ma+ -j DROP\n"
    "-A FORWARD -j ACCEPT\n"
    "-I INPUT -i lo -j ACCEPT\n"
    "-I INPUT -i internal+ -j ACCEPT\n"
    "COMMIT\n";

inline constexpr std::string_view IPV6_EPILOGUE_GLOBAL =
    "-A INPUT -p udp --dport 33434:33636 -j REJECT\n"
    "-A FORWARD -o ma+ -j DROP\n"
    "-A FORWARD -j ACCEPT\n"
    "COMMIT\n";

// Kept once per family; the two copies are identical.
inline constexpr std::string_view LOG_CHAIN_DECLS = ":LOG_PERMIT -\n:LOG_DENY -\n";
inline constexpr std::string_view SERVICE_CHAIN_DECL = ":SERVICE -\n-A SERVICE -j ACCEPT\n";
// Follows "-A " and a chain name directly; kept once per family.
inline constexpr std::string_view UDP_REJECT_SUFFIX = " -p udp --dport 33434:33636 -j REJECT\n";
// No line feed: the name the control-plane compile leaves out of its
// management-port MARK rules.
inline constexpr std::string_view MANAGEMENT0_NAME = "Management0";

// The same blocks under the names of the rule-set builders.
inline constexpr std::string_view IPV4_RULES_PROLOGUE = IPV4_PROLOGUE;
inline constexpr std::string_view IPV6_RULES_PROLOGUE = IPV6_PROLOGUE;
inline constexpr std::string_view IPV4_RULES_EPILOGUE = IPV4_EPILOGUE_PER_VRF;
inline constexpr std::string_view IPV6_RULES_EPILOGUE = IPV6_EPILOGUE_PER_VRF;
inline constexpr std::string_view IPV4_GLOBAL_RULES_EPILOGUE = IPV4_EPILOGUE_GLOBAL;
inline constexpr std::string_view IPV6_GLOBAL_RULES_EPILOGUE = IPV6_EPILOGUE_GLOBAL;
inline constexpr std::string_view IPV4_LOG_CHAINS = LOG_CHAIN_DECLS;
inline constexpr std::string_view IPV6_LOG_CHAINS = LOG_CHAIN_DECLS;
inline constexpr std::string_view SERVICE_CHAIN_BLOCK = SERVICE_CHAIN_DECL;
inline constexpr std::string_view IPV4_UDP_REJECT_RULE = UDP_REJECT_SUFFIX;
inline constexpr std::string_view IPV6_UDP_REJECT_RULE = UDP_REJECT_SUFFIX;

// The IPv6 start-up text's line between the prologue and the epilogue.
inline constexpr std::string_view IPV6_OUTPUT_ACCEPT_LINE = "-A OUTPUT -j ACCEPT\n";

// Start-up INPUT rules, entry i stored under the key 10 * (i + 1); none has a
// line feed. Per-VRF mode: rule specifications (each beginning with a blank)
// that follow "-I " and a control-plane ACL chain's name.
inline constexpr std::array<std::string_view, 4> IPV4_INIT_RULE_SUFFIXES = {
    " -s 127.0.0.0/8 -j DROP",
    " -d 127.0.0.0/8 -j DROP",
    " -p tcp -m multiport --dports 3601,9979,9998,9999 -j DROP",
    " -p udp --sport 3503 -j ACCEPT",
};
inline constexpr std::array<std::string_view, 4> IPV6_INIT_RULE_SUFFIXES = {
    " -s ::1/128 -j DROP",
    " -d ::1/128 -j DROP",
    " -p tcp -m multiport --dports 3601,9979,9998,9999 -j DROP",
    " -p udp --sport 3503 -j ACCEPT",
};
// Global mode: whole INPUT lines.
inline constexpr std::array<std::string_view, 7> IPV4_INIT_RULES = {
    "-A INPUT -i lo -j ACCEPT",
    "-A INPUT -i internal+ -j ACCEPT",
    "-A INPUT -i fabric+ -j ACCEPT",
    "-A INPUT -s 127.0.0.0/8 -j DROP",
    "-A INPUT -d 127.0.0.0/8 -j DROP",
    "-A INPUT -p tcp -m multiport --dports 3601,9979,9998,9999 -j DROP",
    "-A INPUT -p udp --sport 3503 -j ACCEPT",
};
inline constexpr std::array<std::string_view, 7> IPV6_INIT_RULES = {
    "-A INPUT -i lo -j ACCEPT",
    "-A INPUT -i internal+ -j ACCEPT",
    "-A INPUT -i fabric+ -j ACCEPT",
    "-A INPUT -s ::1/128 -j DROP",
    "-A INPUT -d ::1/128 -j DROP",
    "-A INPUT -p tcp -m multiport --dports 3601,9979,9998,9999 -j DROP",
    "-A INPUT -p udp --sport 3503 -j ACCEPT",
};

// Logging rules of a permit and a deny logging chain. Filled with the permit
// chain, the ACL name (first 22 bytes), the permit chain, the deny chain, the
// ACL name (first 22 bytes) and the deny chain.
inline constexpr const char* LOG_CHAIN_RULES_FORMAT =
    "-A %s -j LOG --log-prefix \"ACL:P:%s:\" --log-level 6 -m limit --limit 2/second --limit-burst "
    "10\n"
    "-A %s -j ACCEPT\n"
    "-A %s -j LOG --log-prefix \"ACL:D:%s:\" --log-level 6 -m limit --limit 2/second --limit-burst "
    "10\n"
    "-A %s -j DROP\n";
// Per-VRF mode: the logging entry of a dispatch chain. Filled with the
// logging chain (twice), the control-plane ACL name (first 22 bytes), the
// logging chain and the dispatch chain.
inline constexpr const char* SERVICE_LOG_ENTRY_FORMAT =
    "-N %s\n"
    "-A %s -j LOG --log-prefix \"ACL:P:%s:\" --log-level 6 -m limit --limit 2/second --limit-burst "
    "10\n"
    "-A %s -j %s\n";
// Global mode: the logging entry of SERVICE. Filled with the control-plane
// ACL name (first 22 bytes).
inline constexpr const char* GLOBAL_SERVICE_LOG_ENTRY_FORMAT =
    ":LOG_SERVICE_PERMIT -\n"
    "-A LOG_SERVICE_PERMIT -j LOG --log-prefix \"ACL:P:%s:\" --log-level 6 -m limit --limit "
    "2/second --limit-burst 10\n"
    "-A LOG_SERVICE_PERMIT -j SERVICE\n";
// Log options of egress data-plane rules: IPv4 hands packets to NFLOG group
// 2; IPv6 logs with a prefix filled with the ACL name (first 21 bytes).
inline constexpr std::string_view IPV4_DP_LOG_OPTIONS =
    " -j NFLOG --nflog-group 2 -m limit --limit 1/second --limit-burst 2\n";
inline constexpr const char* IPV6_DP_LOG_OPTIONS_FORMAT =
    " -j LOG --log-prefix \"ACL:d/:%.21s:\" --log-level 6 -m limit --limit 1/second --limit-burst "
    "2\n";

// The prologues of the rule-set texts (the control-plane applies of both
// modes). Every rule set is applied again on top of the last one, so each
// chain it appends to must be flushed in the section that appends to it, or
// its rules pile up: the IPv4 raw section also flushes raw OUTPUT (the OSPF
// NOTRACK rule), the IPv6 filter section also flushes OUTPUT (the plug-in
// OUTPUT rules) and gives it back the ACCEPT rule of the start-up text. The
// start-up text keeps IPV4_PROLOGUE and IPV6_PROLOGUE: it has flushed every
// table before.
inline constexpr std::string_view IPV4_RULE_SET_PROLOGUE =
    "*raw\n"
    "-F PREROUTING\n"
    "-F OUTPUT\n"
    "-A PREROUTING -m mark --mark 0x3475/0x0000ffff -j NOTRACK\n"
    "-A PREROUTING -d 224.0.0.0/4 -j NOTRACK\n"
    "-A PREROUTING -p udp --dport 3784 -j NOTRACK\n"
    "-A PREROUTING -p udp --dport 3785 -j NOTRACK\n"
    "-A OUTPUT -p ospf -j NOTRACK\n"
    "COMMIT\n"
    "*filter\n"
    "-F INPUT\n"
    "-F FORWARD\n"
    "-F OUTPUT\n"
    ":INPUT DROP\n"
    ":FORWARD DROP\n"
    ":OUTPUT DROP\n";
inline constexpr std::string_view IPV6_RULE_SET_PROLOGUE =
    "*raw\n"
    "-F PREROUTING\n"
    "-A PREROUTING -p udp --dport 3784 -j NOTRACK\n"
    "-A PREROUTING -p udp --dport 3785 -j NOTRACK\n"
    "COMMIT\n"
    "*filter\n"
    "-F INPUT\n"
    "-F FORWARD\n"
    ":INPUT DROP\n"
    "-F OUTPUT\n"
    "-A OUTPUT -j ACCEPT\n";

// Per family and mode.
std::string_view rulesPrologue(RestoreFamily family);
// IPV4_RULE_SET_PROLOGUE or IPV6_RULE_SET_PROLOGUE.
std::string_view ruleSetPrologue(RestoreFamily family);
std::string_view rulesEpilogue(RestoreFamily family, ControlPlaneMode mode);
// The start-up INPUT rules: four suffixes in per-VRF mode, seven whole lines
// in global mode.
std::span<const std::string_view> initRules(RestoreFamily family, ControlPlaneMode mode);

// The start-up text that resets a VRF's tables: FLUSH_ALL_TABLES, the
// family's prologue, for IPv6 IPV6_OUTPUT_ACCEPT_LINE, and the epilogue of
// the family and mode.
Zel::String8 initialClearText(RestoreFamily family, ControlPlaneMode mode);

// The formats above, filled. Chain names must be safe chain names (made by
// ChainNames.h); ACL names may be anything: they enter the quoted prefixes
// cut and with unsafe bytes replaced (see logPrefixName).
Zel::String8 logChainRules(std::string_view permitChain, std::string_view denyChain,
                           std::string_view aclName);
Zel::String8 serviceLogEntryRules(std::string_view logChain, std::string_view aclName,
                                  std::string_view dispatchChain);
Zel::String8 globalServiceLogEntryRules(std::string_view aclName);
Zel::String8 dataPlaneLogOptions(RestoreFamily family, std::string_view aclName);

}  // namespace Vantor
