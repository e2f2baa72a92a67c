/*
 * Registers the ServiceAclConfig model class with the Zel type registry.
 */
#include "acl/ServiceAclConfig.h"

#include "zel/TypeRegistry.h"

ZEL_REGISTER_TYPE(Acl::ServiceAclConfig);
