/*
 * Registers the Acl::Status model class with the Zel type registry.
 */
#include "acl/Status.h"

#include "zel/TypeRegistry.h"

ZEL_REGISTER_TYPE(Acl::Status);
