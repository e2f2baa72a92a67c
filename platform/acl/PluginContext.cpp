/*
 * Registers the plug-in context type with the type registry.
 */
#include "acl/PluginContext.h"

#include "zel/TypeRegistry.h"

ZEL_REGISTER_TYPE(Acl::PluginContext);
