#pragma once
// The generated collection mutators of the library's types by name, for the
// type registry: the programmer's chain tables and plug-in records, the
// counter records, the VRF watcher's, the loggers' and the tracker's watcher
// collections, and the plug-in chain watcher's handler. The library's
// load-time registration hands each registration to `add`.

#include <functional>

#include "zel/TypeRegistry.h"

namespace Vantor {

void registerMemberMutators(const std::function<void(Zel::LoadRegistration&&)>& add);
// The agent's own generated members (agent/AgentMutators.cpp).
void registerAgentMutators(const std::function<void(Zel::LoadRegistration&&)>& add);
// The machines' watched inputs and the holders' members (agent/InputMutators.cpp).
void registerInputMutators(const std::function<void(Zel::LoadRegistration&&)>& add);

}  // namespace Vantor
