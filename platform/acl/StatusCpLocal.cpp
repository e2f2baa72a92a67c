/*
 * Registers the StatusCpLocal model class with the Zel type registry.
 */
#include "acl/StatusCpLocal.h"

#include "zel/TypeRegistry.h"

ZEL_REGISTER_TYPE(Acl::StatusCpLocal);
