/*
 * Registers the root IntfConfig entity with the Zel type registry; the class itself is complete in
 * the header.
 */
#include "acl/IntfConfig.h"

#include "zel/TypeRegistry.h"

ZEL_REGISTER_TYPE(Acl::IntfConfig);
