#pragma once
// The combined-status machine's operations by name, for the type registry:
// the handlers (the fifty capability handlers, handleDIMaxOffsets, the
// presence, binding and counter handlers, handleStatus, handleInitialized)
// and the notification switches. The library's load-time registration hands
// each registration to `add`.

#include <functional>

#include "zel/TypeRegistry.h"

namespace Vantor {

void registerAclStatusAllSmFunctions(const std::function<void(Zel::LoadRegistration&&)>& add);

}  // namespace Vantor
