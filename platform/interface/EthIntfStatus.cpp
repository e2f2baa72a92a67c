/*
 * Hands the interface id to the base status and registers the type.
 */
#include "interface/EthIntfStatus.h"

#include "zel/TypeRegistry.h"

namespace Interface {

EthIntfStatus::EthIntfStatus(const Mivo::IntfId& intfId) : IntfStatus(intfId) {}

}  // namespace Interface

ZEL_REGISTER_TYPE(Interface::EthIntfStatus);
