/*
 * Registers AclPluginRules with the Zel type registry; its constructor and attribute list are in
 * the header.
 */
#include "acl/AclPluginRules.h"

#include "zel/TypeRegistry.h"

ZEL_REGISTER_TYPE(Acl::AclPluginRules);
