#include "ip/VrfState.h"

#include <charconv>
#include <ostream>

namespace Ip {

namespace {

constexpr std::string_view kUnnamedPrefix = "VrfState(";

bool parseNumber(std::string_view text, uint32_t* value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size();
}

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
  if (text == "unknown") {
    *state = VrfState::unknown;
    return true;
  }
  if (text == "up") {
    *state = VrfState::up;
    return true;
  }
  if (text == "down") {
    *state = VrfState::down;
    return true;
  }
  if (text.starts_with(kUnnamedPrefix) && text.ends_with(')')) {
    text = text.substr(kUnnamedPrefix.size(), text.size() - kUnnamedPrefix.size() - 1);
  }
  uint32_t value = 0;
  if (!parseNumber(text, &value)) return false;
  *state = static_cast<VrfState>(value);
  return true;
}

}  // namespace Ip

Ip::VrfState Zel::StrepParse<Ip::VrfState>::read(StrepReader& r) {
  // The reader's token stops before ')', so the unnamed form is put back
  // together here.
  std::string text(r.needString());
  if (text.starts_with("VrfState(") && r.peek() == ')') {
    r.advance(1);
    text += ')';
  }
  Ip::VrfState state = Ip::VrfState::unknown;
  if (!Ip::vrfStateFromText(text, &state)) r.fail("not a VRF state");
  return state;
}

#include "zel/TypeRegistry.h"

ZEL_REGISTER_TYPE_NAME("Ip::VrfState");
