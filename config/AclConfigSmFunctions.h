#pragma once
// The configuration machine's operations by name, for the type registry: the
// control-plane binding handlers, the start-up sweep, and the mark pool's
// operations (the queue's and the used-mark map's generated ones with the
// pool build). The library's load-time registration hands each registration
// to `add`.

#include <functional>

#include "zel/TypeRegistry.h"

namespace Vantor {

void registerAclConfigSmFunctions(const std::function<void(Zel::LoadRegistration&&)>& add);

}  // namespace Vantor
