/*
 * Finds an interface's kernel device name, taking the one its status carries and otherwise
 * building it from a prefix table and a checked port number.
 */
#include "iptables/IntfDeviceName.h"

#include <string_view>

namespace Vantor {

namespace {

struct Prefix {
  std::string_view name;
  std::string_view device;
};

constexpr Prefix kPrefixes[] = {
    {"Ethernet", "et"},
    {"Management", "ma"},
    {"Port-Channel", "po"},
    {"Vlan", "vlan"},
};

// Digits separated by '/' with an optional ".<digits>" at the end.
bool isPortNumber(std::string_view rest) {
  if (rest.empty()) return false;
  bool digitBefore = false;
  bool subintf = false;
  for (char c : rest) {
    if (c >= '0' && c <= '9') {
      digitBefore = true;
    } else if ((c == '/' && !subintf) || (c == '.' && !subintf)) {
      // A separator needs a digit before it, so "/1" and "1//2" fail.
      if (!digitBefore) return false;
      // After the dot neither separator is accepted again: "3.100" passes, "3.1/2" and "3.1.2" do
      // not.
      subintf = c == '.';
      digitBefore = false;
    } else {
      return false;
    }
  }
  // False when the text ends in a separator, as "1/" does.
  return digitBefore;
}

}  // namespace

Zel::String8 fallbackDeviceName(const Mivo::IntfId& intf) {
  const std::string_view name = intf.stringValue();
  for (const Prefix& prefix : kPrefixes) {
    if (name.substr(0, prefix.name.size()) != prefix.name) continue;
    const std::string_view rest = name.substr(prefix.name.size());
    // A matching prefix settles the outcome: "Ethernet" with no number gives "" and no later
    // prefix is tried.
    if (!isPortNumber(rest)) return Zel::String8();
    Zel::String8 device(prefix.device);
    for (char c : rest) device += c == '/' ? '_' : c;
    return device;
  }
  return Zel::String8();
}

Zel::String8 intfDeviceName(const Interface::AllIntfStatusDir* allIntfStatusDir,
                            const Mivo::IntfId& intf) {
  if (allIntfStatusDir) {
    const Zel::Ptr<Interface::IntfStatus> status = allIntfStatusDir->intfStatus(intf);
    // A status with an empty device name counts as none and falls through to the naming rule.
    if (status && !status->deviceName().empty()) return status->deviceName();
  }
  return fallbackDeviceName(intf);
}

}  // namespace Vantor
