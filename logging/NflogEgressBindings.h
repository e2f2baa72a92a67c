#pragma once
// The egress IPv4 bindings of each kernel device, for the packet messages of
// the NFLOG socket: a message names its out-device, and only the bindings of
// that device's interfaces are matched.
//
// Built from one egress binding table (`Acl::AclIntf`) by naming every bound
// interface's device (AclUtils::intfDeviceName), and built again when the
// table is another, when it has changed since (its change count), or after
// kMaxAge seconds of the activity loop's time (Zel::now()), so that an
// interface given another device is seen within that time, as a device's
// name is (logging/NflogDeviceNames.h). A device's bindings keep the table's
// order.
//
// Single-threaded: used on the activity loop's thread only.

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "acl/AclIntf.h"
#include "mivo/IntfId.h"
#include "zel/Ptr.h"
#include "zel/String8.h"

namespace Vantor {

class NflogEgressBindings {
 public:
  static constexpr double kMaxAge = 1.0;

  struct Binding {
    Mivo::IntfId intf;
    Zel::Name aclName;
    // The device's name as the interface's naming gave it.
    Zel::String8 device;
  };
  using Bindings = std::vector<Binding>;

  // The bindings of `egress` whose interface's device is `device` ("": the
  // interfaces without one).
  const Bindings& of(const Zel::PtrConst<Acl::AclIntf>& egress, std::string_view device);

 private:
  void build(const Zel::PtrConst<Acl::AclIntf>& egress, double now);

  Zel::PtrConst<Acl::AclIntf> table_;
  uint64_t tableChanges_ = 0;
  double builtAt_ = 0;
  std::unordered_map<std::string, Bindings> byDevice_;
};

}  // namespace Vantor
