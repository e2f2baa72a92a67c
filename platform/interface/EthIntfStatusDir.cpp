/*
 * Constructs the directory under the name given and registers its type.
 */
#include "interface/EthIntfStatusDir.h"

#include "zel/TypeRegistry.h"

namespace Interface {

EthIntfStatusDir::EthIntfStatusDir(const Zel::Name& name) : Zel::Entity(name) {}

}  // namespace Interface

ZEL_REGISTER_TYPE(Interface::EthIntfStatusDir);
