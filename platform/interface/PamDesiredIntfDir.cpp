#include "interface/PamDesiredIntfDir.h"

#include "zel/TypeRegistry.h"

namespace Interface {

PamDesiredIntfDir::PamDesiredIntfDir(const Zel::Name& name) : Zel::Entity(name) {}

}  // namespace Interface

ZEL_REGISTER_TYPE(Interface::PamDesiredIntfDir);
