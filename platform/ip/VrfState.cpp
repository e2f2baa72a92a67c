#include "ip/VrfState.h"

#include "zel/TypeRegistry.h"

ZEL_REGISTER_TYPE_NAME("Ip::VrfState");
