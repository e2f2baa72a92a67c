#include "mivo/NumberText.h"

namespace Mivo {

namespace {

int digitValue(char c, unsigned base) {
  int v = -1;
  if (c >= '0' && c <= '9') {
    v = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    v = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    v = c - 'A' + 10;
  }
  return v >= 0 && static_cast<unsigned>(v) < base ? v : -1;
}

std::optional<uint64_t> parseDigits(std::string_view text, unsigned base, uint64_t max) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    int d = digitValue(c, base);
    if (d < 0) return std::nullopt;
    // Checked before the step so that a long run of digits cannot wrap.
    if (value > (max - static_cast<uint64_t>(d)) / base) return std::nullopt;
    value = value * base + static_cast<uint64_t>(d);
  }
  return value;
}

}  // namespace

bool isDecimalDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::optional<uint64_t> parseDecimal(std::string_view text, uint64_t max) {
  return parseDigits(text, 10, max);
}

std::optional<uint64_t> parseHex(std::string_view text, uint64_t max) {
  return parseDigits(text, 16, max);
}

std::optional<uint64_t> parseDecimalOrHex(std::string_view text, uint64_t max) {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return parseDigits(text.substr(2), 16, max);
  }
  return parseDigits(text, 10, max);
}

}  // namespace Mivo
