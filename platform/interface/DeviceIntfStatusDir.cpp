/*
 * Constructs the directory with nothing beyond its name and registers its type.
 */
#include "interface/DeviceIntfStatusDir.h"

#include "zel/TypeRegistry.h"

namespace Interface {

DeviceIntfStatusDir::DeviceIntfStatusDir(const Zel::Name& name) : Zel::Entity(name) {}

}  // namespace Interface

ZEL_REGISTER_TYPE(Interface::DeviceIntfStatusDir);
