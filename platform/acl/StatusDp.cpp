/*
 * Registers the StatusDp model class with the Zel type registry.
 */
#include "acl/StatusDp.h"

#include "zel/TypeRegistry.h"

ZEL_REGISTER_TYPE(Acl::StatusDp);
