/*
 * Turns one ACL rule into one line of restore text, or into the reason why it is refused. ruleText
 * checks direction, chain, target and log options, then joins the chain, the matches from
 * ruleMatchText and either a jump or the caller's log options. The helpers reject a bad value by
 * throwing a range exception, which ruleText catches, so a refusal deep inside a helper leaves no
 * partial text behind. The two name checks return their reason as text instead, so that callers
 * outside can use them too.
 */
#include "aclutils/RuleText.h"

#include "aclutils/RuleMatchText.h"
#include "netns/NetnsPath.h"
#include "zel/Exception.h"

namespace AclUtils {

namespace {

constexpr size_t kMaxChainName = 28;
// Linux gives a device name 16 bytes including the closing zero, which leaves 15.
constexpr size_t kMaxDeviceName = 15;

[[noreturn]] void refuse(const std::string& why) { Zel::throwRangeException(why); }

// Joins the checks that return a reason to those that throw: an empty string means accepted,
// anything else ends the rendering.
void refuseIf(const std::string& error) {
  if (!error.empty()) refuse(error);
}

// Bytes that would end or re-quote a token of a restore line.
bool unsafeByte(unsigned char c) {
  // The first comparison covers the blank, tab, line feed and zero byte alike; bytes from 0x80 up
  // are accepted.
  return c <= 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '\\';
}

bool hasUnsafeByte(std::string_view text) {
  for (unsigned char c : text) {
    if (unsafeByte(c)) return true;
  }
  return false;
}

std::string quoted(std::string_view text) {
  return "\"" + Mivo::NetnsPath::printable(std::string(text)) + "\"";
}

std::string cut(std::string name) {
  // LOG_SERVICE_PERMIT_ takes 19 bytes, so only the first nine bytes of the chain name survive
  // behind it. A chain that is to receive this jump must be created under the same cut name.
  if (name.size() > kMaxChainName) name.resize(kMaxChainName);
  return name;
}

// iptables refuses an output device on the chains that run before routing
// and an input device on those that run after it.
std::string interfaceOption(const std::string& device, Acl::AclDirection direction,
                            const std::string& chain) {
  if (device.empty()) return {};
  refuseIf(deviceNameError(device));
  const bool in = direction == Acl::AclDirection::in;
  if (in && (chain == "OUTPUT" || chain == "POSTROUTING")) {
    refuse("an ingress device cannot be matched in chain " + chain);
  }
  if (!in && (chain == "INPUT" || chain == "PREROUTING")) {
    refuse("an egress device cannot be matched in chain " + chain);
  }
  return (in ? " -i " : " -o ") + device;
}

// The log options end the line; they may hold quoted text (a log prefix) but
// nothing that could end the line early or leave a token open.
void checkLogOptions(const std::string& options) {
  if (options.empty()) return;
  if (options.front() != ' ' || options.back() != '\n') {
    refuse("log options must begin with a blank and end with a line feed");
  }
  bool open = false;
  // The bound leaves out the final line feed, so an earlier one is refused as a byte below 0x20
  // and the text stays a single line.
  for (size_t i = 0; i + 1 < options.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(options[i]);
    if (c < 0x20 || c == 0x7f || c == '\\') {
      refuse("log options hold a control byte or a backslash before their line feed");
    }
    // Counting quotes by toggling is enough because a backslash, which could escape one, has
    // already been refused.
    if (c == '"') open = !open;
  }
  if (open) refuse("log options leave a quote open");
}

std::string jump(const Acl::RuleConfig& rule, Acl::AclTarget target, const std::string& chain,
                 bool logAllowed) {
  // Every action but permit denies.
  const bool permit = rule.action() == Acl::AclAction::permit;
  const bool log = rule.log() && logAllowed;
  switch (target) {
    case Acl::AclTarget::cp:
      // Global mode compiles into INPUT, whose chains carry no suffix.
      if (chain == "INPUT") {
        if (permit) return log ? "LOG_SERVICE_PERMIT" : "SERVICE";
        return log ? "LOG_DENY" : "DROP";
      }
      if (permit) return cut((log ? "LOG_SERVICE_PERMIT_" : "SERVICE_") + chain);
      return log ? cut("LOG_DENY_" + chain) : "DROP";
    case Acl::AclTarget::service:
      if (permit) return log ? cut("LOG_PERMIT_" + chain) : "ACCEPT";
      return log ? cut("LOG_DENY_" + chain) : "DROP";
    case Acl::AclTarget::dp:
      return permit ? "ACCEPT" : "DROP";
  }
  // Reached only when the value is none of the cases above; refuse does not return, so no path
  // ends without a jump name.
  refuse("target " + Acl::stringValue(target) + " is not known");
}

}  // namespace

std::string chainNameError(std::string_view chain) {
  if (chain.empty()) return "the chain name is empty";
  if (chain.size() > kMaxChainName) {
    return "chain name " + quoted(chain) + " is longer than 28 bytes";
  }
  if (hasUnsafeByte(chain)) {
    return "chain name " + quoted(chain) + " holds a blank, a quote, a backslash or a control byte";
  }
  return {};
}

std::string deviceNameError(std::string_view device) {
  if (device.empty()) return "the device name is empty";
  if (device.size() > kMaxDeviceName) {
    return "device name " + quoted(device) + " is longer than 15 bytes";
  }
  if (device == "." || device == "..") {
    return "device name " + quoted(device) + " is not a kernel device name";
  }
  if (hasUnsafeByte(device) || device.find_first_of("/:") != std::string_view::npos) {
    return "device name " + quoted(device) +
           " holds a blank, '/', ':', a quote, a backslash or a control byte";
  }
  // Calling back() relies on the empty name having been turned away at the top.
  if (device.back() == '+') {
    return "device name " + quoted(device) + " ends with '+', which iptables reads as a wildcard";
  }
  return {};
}

RuleTextResult ruleText(const Acl::RuleConfig& rule, const std::string& intfName,
                        Acl::AclDirection direction, bool logAllowed, Acl::AclTarget target,
                        const std::string& chain, const std::string& logOptions) {
  try {
    // interfaceOption takes every direction other than in as out, so an unknown value has to stop
    // here.
    if (direction != Acl::AclDirection::in && direction != Acl::AclDirection::out) {
      refuse("direction " + Acl::stringValue(direction) + " is not known");
    }
    // Must come before jump, which builds target names and compares chains from this string.
    refuseIf(chainNameError(chain));
    // Worked out even when log options will replace it, so an unknown target is refused in both
    // forms.
    const std::string verdict = jump(rule, target, chain, logAllowed);
    checkLogOptions(logOptions);
    // For chain INPUT, target dp, a permit rule and no matches, this and the next step give "-A
    // INPUT -j ACCEPT".
    std::string text =
        "-A " + chain + ruleMatchText(rule, interfaceOption(intfName, direction, chain));
    text += logOptions.empty() ? " -j " + verdict : logOptions;
    return {true, std::move(text), {}};
  } catch (const Zel::RangeException& e) {
    // Only range exceptions become a refusal; any other exception passes on to the caller.
    return {false, {}, e.what()};
  }
}

}  // namespace AclUtils
