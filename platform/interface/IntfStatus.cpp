/*
 * Names the entity after the interface id's string form and stores the id.
 */
#include "interface/IntfStatus.h"

#include "zel/TypeRegistry.h"

namespace Interface {

IntfStatus::IntfStatus(const Mivo::IntfId& intfId) : Zel::Entity(Zel::Name(intfId.stringValue())) {
  intfId_ = intfId;
}

}  // namespace Interface

ZEL_REGISTER_TYPE(Interface::IntfStatus);
