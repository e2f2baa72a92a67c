#pragma once
// The kernel network device of an interface, for code that knows the
// interface only by its name (the NFLOG path, which matches a packet's
// out-device against the interfaces' egress bindings).
//
// The platform answers through a resolver that the process sets once it
// knows its interfaces (the agent, from its interface statuses); without
// one, no interface has a device and the result is "".

#include <functional>

#include "zel/String8.h"

namespace AclUtils {

using IntfDeviceNameResolver = std::function<Zel::String8(const Zel::String8& intfName)>;

// Sets the resolver (an empty one: none); returns the old one.
IntfDeviceNameResolver intfDeviceNameResolverIs(IntfDeviceNameResolver resolver);
// The kernel device name of the named interface; "" when it has none.
Zel::String8 intfDeviceName(const Zel::String8& intfName);

}  // namespace AclUtils
