/*
 * Passes the name on to the system-wide directory class and registers this derived type
 * separately.
 */
#include "interface/AllIntfStatusLocalDir.h"

#include "zel/TypeRegistry.h"

namespace Interface {

AllIntfStatusLocalDir::AllIntfStatusLocalDir(const Zel::Name& name) : AllIntfStatusDir(name) {}

}  // namespace Interface

ZEL_REGISTER_TYPE(Interface::AllIntfStatusLocalDir);
