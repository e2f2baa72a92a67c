/*
 * Gives the host-order value out as network-order bits through htons, or as decimal text.
 */
#include "packet/NetU16.h"

#include <arpa/inet.h>

#include <ostream>
#include <string>

namespace Mivo {

uint16_t NetU16::valueNbo() const { return htons(value_); }

Zel::String8 NetU16::stringValue() const { return std::to_string(value_); }

std::ostream& operator<<(std::ostream& os, const NetU16& value) { return os << value.value(); }

}  // namespace Mivo
