/*
 * Holds one process-wide resolver, created on first use and never destroyed, and sends each device
 * lookup through it. An empty resolver is tested before the call, since calling an empty
 * std::function throws.
 */
#include "aclutils/IntfDeviceName.h"

namespace AclUtils {

namespace {

IntfDeviceNameResolver& resolver() {
  static IntfDeviceNameResolver* r = new IntfDeviceNameResolver();
  return *r;
}

}  // namespace

IntfDeviceNameResolver intfDeviceNameResolverIs(IntfDeviceNameResolver next) {
  IntfDeviceNameResolver old = std::move(resolver());
  resolver() = std::move(next);
  return old;
}

Zel::String8 intfDeviceName(const Zel::String8& intfName) {
  return resolver() ? resolver()(intfName) : Zel::String8();
}

}  // namespace AclUtils
