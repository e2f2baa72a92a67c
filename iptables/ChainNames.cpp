#include "iptables/ChainNames.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "agentbase/Cell.h"
#include "iptables/RestoreTexts.h"
#include "zel/Exception.h"

namespace Vantor {

namespace {

constexpr size_t TAG_BYTES = 8;
// A chain whose logging chains are jump targets of the rule renderer
// ("LOG_PERMIT_" + name, cut to 28 bytes) keeps them whole at this length.
constexpr size_t LOGGED_CHAIN_NAME_BYTES = MAX_CHAIN_NAME_BYTES - 11;
// The longest counter key: ten digits and the byte after them.
constexpr size_t MAX_COUNTER_KEY_BYTES = 11;
// The tag of such a chain's tagged form, short enough to leave room for the
// longest counter key.
constexpr size_t SHORT_TAG_BYTES = 6;

// Built-in chains of raw, mangle and filter; the standard verdicts and every
// target the legacy tools ship (a chain of such a name is either refused or
// captures "-j NAME"); the fixed chains this system declares itself.
constexpr std::string_view RESERVED_CHAIN_NAMES[] = {
    "PREROUTING",
    "INPUT",
    "FORWARD",
    "OUTPUT",
    "POSTROUTING",
    "ACCEPT",
    "DROP",
    "QUEUE",
    "RETURN",
    "ERROR",
    "AUDIT",
    "CHECKSUM",
    "CLASSIFY",
    "CLUSTERIP",
    "CONNMARK",
    "CONNSECMARK",
    "CT",
    "DNAT",
    "DNPT",
    "DSCP",
    "ECN",
    "HL",
    "HMARK",
    "IDLETIMER",
    "LED",
    "LOG",
    "MARK",
    "MASQUERADE",
    "MIRROR",
    "NAT",
    "NETMAP",
    "NFLOG",
    "NFQUEUE",
    "NOTRACK",
    "RATEEST",
    "REDIRECT",
    "REJECT",
    "SAME",
    "SECMARK",
    "SET",
    "SNAT",
    "SNPT",
    "SYNPROXY",
    "TCPMSS",
    "TCPOPTSTRIP",
    "TEE",
    "TOS",
    "TPROXY",
    "TRACE",
    "TTL",
    "ULOG",
    "SERVICE",
    "LOG_SERVICE_PERMIT",
    "LOG_PERMIT",
    "LOG_DENY",
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view cut(std::string_view text, size_t bytes) {
  return text.substr(0, std::min(text.size(), bytes));
}

Zel::String8 cutName(std::string text) {
  if (text.size() > MAX_CHAIN_NAME_BYTES) text.resize(MAX_CHAIN_NAME_BYTES);
  return Zel::String8(std::move(text));
}

// A name from outside as the start of a word: unsafe bytes replaced, and a
// leading '-' or '!' too.
std::string sanitisedWord(std::string_view text) {
  std::string word = sanitisedIptablesText(text);
  if (!word.empty() && (word[0] == '-' || word[0] == '!')) word[0] = '_';
  return word;
}

std::string upperCase(std::string_view text) { return Zel::String8(text).upperCase(); }

// The counter digits of a generated name and the byte after them (at most 11
// bytes; capped so that a tag always fits).
std::string_view counterKey(std::string_view base) {
  size_t digits = 0;
  while (digits < base.size() && isDigit(base[digits])) ++digits;
  return cut(base, std::min(digits + 1, MAX_CHAIN_NAME_BYTES - TAG_BYTES));
}

// Letters only, so that the digits of a counter key after it stay apart.
std::string hashTag(std::string_view head, size_t bytes = TAG_BYTES) {
  const uint32_t hash = Zel::textHash(head);
  std::string tag(bytes, 'a');
  for (size_t i = 0; i < bytes; ++i) {
    tag[i] = static_cast<char>('a' + ((hash >> (28 - 4 * i)) & 0xfu));
  }
  return tag;
}

// The tagged form of a chain whose logging chains must stay whole: at most
// 17 bytes, ending with the counter key of its base after a short tag of the
// head.
Zel::String8 shortTaggedChainName(std::string_view head, std::string_view key) {
  key = cut(key, MAX_COUNTER_KEY_BYTES);
  const size_t room = LOGGED_CHAIN_NAME_BYTES - SHORT_TAG_BYTES - key.size();
  std::string name = sanitisedWord(cut(head, room));
  name += hashTag(head, SHORT_TAG_BYTES);
  name += key;
  return Zel::String8(std::move(name));
}

// `kind` enters the tag only, so that a plug-in and a service whose heads
// read alike still get different tagged names.
Zel::String8 taggedChainName(std::string_view head, std::string_view key, std::string_view kind) {
  const size_t room = MAX_CHAIN_NAME_BYTES - TAG_BYTES - key.size();
  std::string name = sanitisedWord(cut(head, room));
  name += hashTag(std::string(kind) + std::string(head));
  name += key;
  return Zel::String8(std::move(name));
}

// An empty service or plug-in name gives a head of "_" alone, which would read
// alike for both; such names are always tagged.
Zel::String8 derivedName(std::string_view head, std::string_view base, std::string_view kind,
                         bool emptyName = false) {
  // Bases are names this file made; anything else is a caller's fault.
  ZEL_ASSERT(base.empty() || isSafeChainName(base));
  std::string joined(head);
  joined += base;
  const std::string_view key = counterKey(base);
  if (!emptyName && isSafeIptablesWord(joined) && !isReservedChainName(joined)) {
    if (joined.size() <= MAX_CHAIN_NAME_BYTES) return Zel::String8(std::move(joined));
    // The plain cut is unique as long as it keeps the whole counter key.
    if (!base.empty() && head.size() + key.size() <= MAX_CHAIN_NAME_BYTES) {
      return cutName(std::move(joined));
    }
  }
  return taggedChainName(head, key, kind);
}

// Digits, then '_' when `rest` would continue them, then `rest`.
Zel::String8 numberedName(uint32_t number, const std::string& rest) {
  std::string name = std::to_string(number);
  if (!rest.empty() && isDigit(rest[0])) name += '_';
  name += rest;
  return cutName(std::move(name));
}

}  // namespace

bool isSafeIptablesByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x21 && byte <= 0x7e && c != '"' && c != '\'' && c != '\\';
}

bool isSafeIptablesWord(std::string_view word) {
  if (word.empty() || word[0] == '-' || word[0] == '!') return false;
  return std::all_of(word.begin(), word.end(), isSafeIptablesByte);
}

bool isSafeChainName(std::string_view name) {
  return name.size() <= MAX_CHAIN_NAME_BYTES && isSafeIptablesWord(name);
}

bool isSafeDeviceName(std::string_view name) {
  if (name.size() > MAX_DEVICE_NAME_BYTES || !isSafeIptablesWord(name)) return false;
  if (name.back() == '+') return false;
  return name.find_first_of("/:") == std::string_view::npos;
}

bool isReservedChainName(std::string_view name) {
  return std::find(std::begin(RESERVED_CHAIN_NAMES), std::end(RESERVED_CHAIN_NAMES), name) !=
         std::end(RESERVED_CHAIN_NAMES);
}

Zel::String8 sanitisedIptablesText(std::string_view text) {
  Zel::String8 out(text);
  for (char& c : out) {
    if (!isSafeIptablesByte(c)) c = '_';
  }
  return out;
}

uint32_t takeChainNumber() {
  const uint32_t number = genId;
  genId = number + 1u;  // unsigned: wraps to 0 after 2^32 - 1
  return number;
}

Zel::String8 conciseAclChainName(uint32_t number, std::string_view aclName) {
  return numberedName(number, sanitisedIptablesText(aclName));
}

Zel::String8 fullAclChainName(uint32_t number, std::string_view aclTypeText,
                              std::string_view directionText, std::string_view vrfName,
                              std::string_view aclName) {
  std::string rest = sanitisedIptablesText(aclTypeText);
  rest += sanitisedIptablesText(directionText);
  rest += sanitisedIptablesText(vrfName);
  rest += '_';
  rest += sanitisedIptablesText(aclName);
  return numberedName(number, rest);
}

Zel::String8 nextConciseAclChainName(std::string_view aclName) {
  return conciseAclChainName(takeChainNumber(), aclName);
}

Zel::String8 nextFullAclChainName(std::string_view aclTypeText, std::string_view directionText,
                                  std::string_view vrfName, std::string_view aclName) {
  return fullAclChainName(takeChainNumber(), aclTypeText, directionText, vrfName, aclName);
}

// The chains a rule text jumps to are named by the platform's rule renderer
// from the chain the rule stands in: head + that chain, cut to 28 bytes.
// These names must be the very same, or the text names a chain that does
// not exist. The chain is always a name made here (safe), and so is the
// result; two chains whose cut names meet are kept apart by the programmer,
// which claims every name before it creates the chain.
Zel::String8 jumpTargetName(std::string_view head, std::string_view chain) {
  ZEL_ASSERT(isSafeChainName(chain));
  std::string name(head);
  name += chain;
  return cutName(std::move(name));
}

Zel::String8 permitLogChainName(std::string_view chain) {
  return jumpTargetName("LOG_PERMIT_", chain);
}

Zel::String8 denyLogChainName(std::string_view chain) { return jumpTargetName("LOG_DENY_", chain); }

Zel::String8 serviceDispatchChainName(std::string_view chain) {
  return jumpTargetName("SERVICE_", chain);
}

Zel::String8 serviceLogEntryChainName(std::string_view chain) {
  return jumpTargetName("LOG_SERVICE_PERMIT_", chain);
}

// The service chain's logging chains are named by the rule renderer from it
// ("LOG_PERMIT_" + it, cut to 28 bytes): a name is kept only while that cut
// keeps the counter key of C, or every control-plane chain would give its
// service the same logging chains.
Zel::String8 serviceChainName(std::string_view service, std::string_view chain) {
  ZEL_ASSERT(chain.empty() || isSafeChainName(chain));
  const std::string head = upperCase(service) + "_";
  std::string joined = head + std::string(chain);
  if (!service.empty() && isSafeIptablesWord(joined) && !isReservedChainName(joined) &&
      head.size() + counterKey(chain).size() <= LOGGED_CHAIN_NAME_BYTES) {
    return cutName(std::move(joined));
  }
  return shortTaggedChainName(head, counterKey(chain));
}

Zel::String8 servicePermitLogChainName(std::string_view service, std::string_view chain) {
  return permitLogChainName(serviceChainName(service, chain));
}

Zel::String8 serviceDenyLogChainName(std::string_view service, std::string_view chain) {
  return denyLogChainName(serviceChainName(service, chain));
}

Zel::String8 pluginChainName(std::string_view pluginName, std::string_view chain) {
  return derivedName(std::string(pluginName) + "_", chain, "plugin:", pluginName.empty());
}

Zel::String8 globalServiceChainName(std::string_view service) {
  std::string name = upperCase(service);
  // Its logging chains ("LOG_PERMIT_" + SVC) are whole up to 17 bytes.
  if (isSafeIptablesWord(name) && !isReservedChainName(name) &&
      name.size() <= LOGGED_CHAIN_NAME_BYTES) {
    return Zel::String8(std::move(name));
  }
  return shortTaggedChainName(name, "");
}

Zel::String8 globalServicePermitLogChainName(std::string_view service) {
  return jumpTargetName("LOG_PERMIT_", globalServiceChainName(service));
}

Zel::String8 globalServiceDenyLogChainName(std::string_view service) {
  return jumpTargetName("LOG_DENY_", globalServiceChainName(service));
}

Zel::String8 logPrefixName(std::string_view aclName) {
  return sanitisedIptablesText(cut(aclName, LOG_PREFIX_NAME_BYTES));
}

Zel::String8 permitLogPrefix(std::string_view aclName) {
  return "ACL:P:" + logPrefixName(aclName) + ":";
}

Zel::String8 denyLogPrefix(std::string_view aclName) {
  return "ACL:D:" + logPrefixName(aclName) + ":";
}

Zel::String8 dataPlaneLogPrefixName(std::string_view aclName) {
  return sanitisedIptablesText(cut(aclName, DP_LOG_PREFIX_NAME_BYTES));
}

Zel::String8 getChainNameByType(uint32_t chainType) {
  switch (chainType) {
    case 0:
      return "INPUT";
    case 1:
      return "FORWARD";
    case 2:
      return "OUTPUT";
    default:
      return "";
  }
}

bool isDefaultCpAclName(std::string_view aclName) {
  return aclName == "default-eth-port-cp-acl" || aclName == "default-mgmt-port-cp-acl";
}

bool isSafePluginRuleText(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (text.empty()) return false;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

Zel::String8 managementPhyInterfaceName() { return Zel::format("Management%d/1", Fru::slotId()); }

}  // namespace Vantor
