/*
 * Names the directory entity through its base class and registers its type with the type registry.
 */
#include "interface/AllIntfStatusDir.h"

#include "zel/TypeRegistry.h"

namespace Interface {

AllIntfStatusDir::AllIntfStatusDir(const Zel::Name& name) : Zel::Entity(name) {}

}  // namespace Interface

ZEL_REGISTER_TYPE(Interface::AllIntfStatusDir);
