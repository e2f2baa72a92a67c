#include "ip/VrfState.h"

#include <ostream>

namespace Ip {

namespace {

constexpr std::string_view kUnnamedPrefix = "VrfState(";

}  // namespace

std::ostream& operator<<(std::ostream& os, VrfState state) {
  switch (state) {
    case VrfState::unknown:
      return os << "unknown";
    case VrfState::up:
      return os << "up";
    case VrfState::down:
      return os << "down";
  }
  return os << kUnnamedPrefix << static_cast<uint32_t>(state) << ')';
}

bool vrfStateFromText(std::string_view text, VrfState* state) {
  return Zel::enumFromText(text, state);
}

}  // namespace Ip


#include "zel/TypeRegistry.h"

ZEL_REGISTER_TYPE_NAME("Ip::VrfState");
