#pragma once
// Texts: String8 (8-bit text) and Name (key text), printf-style format.

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Zel {

// The framework's 32-bit text hash (FNV-1a).
uint32_t textHash(std::string_view text);

class String8 : public std::string {
 public:
  using std::string::string;
  String8() = default;
  String8(const std::string& s) : std::string(s) {}
  String8(std::string&& s) : std::string(std::move(s)) {}
  String8(std::string_view s) : std::string(s) {}

  String8 upperCase() const;
  uint32_t hash() const { return textHash(*this); }
  const std::string& stdString() const { return *this; }
};

class Name : public String8 {
 public:
  using String8::String8;
  Name() = default;
  Name(const String8& s) : String8(s) {}
};

String8 format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
String8 vformat(const char* fmt, va_list args);

}  // namespace Zel

template <>
struct std::hash<Zel::String8> {
  size_t operator()(const Zel::String8& s) const noexcept { return Zel::textHash(s); }
};
template <>
struct std::hash<Zel::Name> {
  size_t operator()(const Zel::Name& s) const noexcept { return Zel::textHash(s); }
};
