#include "zel/String8.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace Zel {

uint32_t textHash(std::string_view text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

String8 String8::upperCase() const {
  String8 out(*this);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

String8 vformat(const char* fmt, va_list args) {
  char buf[256];
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(buf, sizeof buf, fmt, copy);
  va_end(copy);
  if (n < 0) return String8();
  if (static_cast<size_t>(n) < sizeof buf) return String8(buf, static_cast<size_t>(n));
  std::vector<char> big(static_cast<size_t>(n) + 1);
  std::vsnprintf(big.data(), big.size(), fmt, args);
  return String8(big.data(), static_cast<size_t>(n));
}

String8 format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  String8 s = vformat(fmt, args);
  va_end(args);
  return s;
}

}  // namespace Zel
