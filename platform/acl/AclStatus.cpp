/*
 * Registers AclStatus with the Zel type registry; nothing else of the class is defined here.
 */
#include "acl/AclStatus.h"

#include "zel/TypeRegistry.h"

ZEL_REGISTER_TYPE(Acl::AclStatus);
