/*
 * Registers the root Config entity with the Zel type registry; its constructor is inline in the
 * header.
 */
#include "acl/Config.h"

#include "zel/TypeRegistry.h"

ZEL_REGISTER_TYPE(Acl::Config);
