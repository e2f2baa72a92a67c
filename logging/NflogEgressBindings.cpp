#include "logging/NflogEgressBindings.h"

#include "aclutils/IntfDeviceName.h"
#include "zel/Time.h"

namespace Vantor {

const NflogEgressBindings::Bindings& NflogEgressBindings::of(
    const Zel::PtrConst<Acl::AclIntf>& egress, std::string_view device) {
  static const Bindings kNone;
  if (!egress) return kNone;
  const double now = Zel::now();
  // Time going back (a clock set by hand) counts as old.
  if (egress != table_ || egress->changeCount() != tableChanges_ || now < builtAt_ ||
      now - builtAt_ >= kMaxAge) {
    build(egress, now);
  }
  // Device names are short: the key is made without an allocation.
  const auto found = byDevice_.find(std::string(device));
  return found == byDevice_.end() ? kNone : found->second;
}

void NflogEgressBindings::build(const Zel::PtrConst<Acl::AclIntf>& egress, double now) {
  byDevice_.clear();
  for (const auto& [intf, aclName] : egress->intfMap()) {
    Zel::String8 device = AclUtils::intfDeviceName(Zel::String8(intf.stringValue()));
    // Interfaces without a device are kept under "", the out-device of a
    // message that names none or an index that names no device.
    byDevice_[std::string{std::string_view(device)}].push_back(
        Binding{intf, aclName, std::move(device)});
  }
  table_ = egress;
  tableChanges_ = egress->changeCount();
  builtAt_ = now;
}

}  // namespace Vantor
