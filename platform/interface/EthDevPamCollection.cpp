/*
 * Constructs the collection by name alone, adding no devices, and registers its type.
 */
#include "interface/EthDevPamCollection.h"

#include "zel/TypeRegistry.h"

namespace Interface {

EthDevPamCollection::EthDevPamCollection(const Zel::Name& name) : Zel::Entity(name) {}

}  // namespace Interface

ZEL_REGISTER_TYPE(Interface::EthDevPamCollection);
