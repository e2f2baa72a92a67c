#pragma once
// Text forms of values.
//
// valueToStrep writes a value's text form; strepToValue<T> reads one back
// (what valueToStrep writes parses back to an equal value). Texts are quoted
// with single quotes and backslash escapes; booleans are True/False; doubles
// use the shortest form that reads back exactly. Types of the model libraries
// take part through operator<< (writing) and a constructor from text or a
// static `T::fromStrep(std::string_view)` (reading).
//
// Leftover text after a value raises
// "junk at column %lld deserializing %s" (a DeserializeException) with the
// column of the first unread character and the whole text.

#include <charconv>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "zel/Exception.h"
#include "zel/String8.h"

namespace Zel {

class PtrInterface;

String8 quoteText(std::string_view text);
String8 valueToStrep(bool v);
String8 valueToStrep(double v);
String8 valueToStrep(const std::string& v);
String8 valueToStrep(const char* v);
String8 valueToStrepOfRawPtr(const void* p);

template <class T>
String8 valueToStrep(const T& v) {
  if constexpr (std::is_integral_v<T>) {
    return String8(std::to_string(v));
  } else if constexpr (std::is_enum_v<T>) {
    std::ostringstream os;
    os << v;
    return String8(os.str());
  } else if constexpr (std::is_floating_point_v<T>) {
    return valueToStrep(static_cast<double>(v));
  } else if constexpr (std::is_convertible_v<const T&, const std::string&>) {
    return valueToStrep(static_cast<const std::string&>(v));
  } else {
    std::ostringstream os;
    os << v;
    return String8(os.str());
  }
}

// Reading. A Reader walks one text; every parse step records the column of
// what it could not read.
class StrepReader {
 public:
  StrepReader(std::string_view text, const char* typeName) : text_(text), typeName_(typeName) {}
  void skipBlanks();
  bool atEnd() const { return pos_ >= text_.size(); }
  char peek() const { return atEnd() ? '\0' : text_[pos_]; }
  size_t pos() const { return pos_; }
  std::string_view rest() const { return text_.substr(pos_); }
  void advance(size_t n) { pos_ += n; }
  // A quoted text ('...' or "...") or, unquoted, a run up to a separator.
  String8 needString();
  // An unquoted token: up to a blank, ',' or a closing bracket.
  std::string_view token();
  void expect(char c);
  // Raises the junk text when anything but blanks is left.
  void finish();
  [[noreturn]] void fail(const std::string& what) const;
  [[noreturn]] void junk() const;
  const char* typeName() const { return typeName_; }

 private:
  std::string_view text_;
  const char* typeName_;
  size_t pos_ = 0;
};

template <class T>
struct StrepParse;

template <class T>
T readValue(StrepReader& r) {
  return StrepParse<T>::read(r);
}

template <class T>
T strepToValue(std::string_view text, const char* typeName = nullptr) {
  StrepReader r(text, typeName ? typeName : StrepParse<T>::name());
  r.skipBlanks();
  T v = readValue<T>(r);
  r.finish();
  return v;
}

// "[a, b, c]" into a vector.
template <class T>
std::vector<T> sequenceToValue(std::string_view text) {
  StrepReader r(text, "sequence");
  std::vector<T> out;
  r.skipBlanks();
  r.expect('[');
  r.skipBlanks();
  if (r.peek() == ']') {
    r.advance(1);
  } else {
    for (;;) {
      r.skipBlanks();
      out.push_back(readValue<T>(r));
      r.skipBlanks();
      if (r.peek() == ',') {
        r.advance(1);
        continue;
      }
      r.expect(']');
      break;
    }
  }
  r.finish();
  return out;
}

// Re-raises a deserialising failure of one attribute with the attribute named.
[[noreturn]] void rethrowFromDeserializeAttr(const std::string& attrName, const std::exception& e);

long long parseSignedToken(StrepReader& r);
unsigned long long parseUnsignedToken(StrepReader& r);
double parseDoubleToken(StrepReader& r);
bool parseBoolToken(StrepReader& r);

// Enumerations without a name table (zel/Enumeration.h) are read by name
// among their first values.
inline constexpr int kEnumNameSearch = 256;

// An enumeration value from its text: a decimal number, an enumerator's name
// or the unnamed form ("VrfState(7)"), each as the enumeration's operator<<
// writes it. Names are looked up in the enumeration's name table when it has
// one. False when the text is none of these.
template <class E>
bool enumFromText(std::string_view text, E* out) {
  using U = std::underlying_type_t<E>;
  auto written = [](E v) {
    std::ostringstream os;
    os << v;
    return os.str();
  };
  auto number = [](std::string_view t, U* n) {
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), *n);
    return !t.empty() && ec == std::errc() && end == t.data() + t.size();
  };
  U n{};
  if (number(text, &n)) {
    *out = static_cast<E>(n);
    return true;
  }
  const size_t open = text.find('(');
  if (open != std::string_view::npos && text.size() > open + 1 && text.back() == ')' &&
      number(text.substr(open + 1, text.size() - open - 2), &n) &&
      written(static_cast<E>(n)) == text) {
    *out = static_cast<E>(n);
    return true;
  }
  if constexpr (requires(E e) { zelEnumNames(e); }) {
    for (const auto& entry : zelEnumNames(E{})) {
      if (entry.text == text) {
        *out = static_cast<E>(entry.value);
        return true;
      }
    }
  } else {
    for (int i = 0; i < kEnumNameSearch; ++i) {
      if (written(static_cast<E>(i)) == text) {
        *out = static_cast<E>(i);
        return true;
      }
    }
  }
  return false;
}

template <class T>
struct StrepParse {
  static const char* name() {
    if constexpr (std::is_same_v<T, bool>)
      return "bool";
    else if constexpr (std::is_integral_v<T>)
      return std::is_signed_v<T> ? "int" : "unsigned";
    else if constexpr (std::is_floating_point_v<T>)
      return "double";
    else
      return "value";
  }
  static T read(StrepReader& r) {
    if constexpr (std::is_same_v<T, bool>) {
      return parseBoolToken(r);
    } else if constexpr (std::is_integral_v<T>) {
      if constexpr (std::is_signed_v<T>) {
        long long v = parseSignedToken(r);
        if (v < static_cast<long long>(std::numeric_limits<T>::min()) ||
            v > static_cast<long long>(std::numeric_limits<T>::max())) {
          r.fail("value out of range");
        }
        return static_cast<T>(v);
      } else {
        unsigned long long v = parseUnsignedToken(r);
        if (v > static_cast<unsigned long long>(std::numeric_limits<T>::max())) {
          r.fail("value out of range");
        }
        return static_cast<T>(v);
      }
    } else if constexpr (std::is_floating_point_v<T>) {
      return static_cast<T>(parseDoubleToken(r));
    } else if constexpr (std::is_enum_v<T>) {
      // What valueToStrep writes: a name, or the unnamed form, whose ')'
      // ends a token and is put back here; or a number.
      std::string text(r.needString());
      if (text.find('(') != std::string::npos && r.peek() == ')') {
        r.advance(1);
        text += ')';
      }
      T v{};
      if (!enumFromText(text, &v)) r.fail("unknown enumerator '" + text + "'");
      return v;
    } else if constexpr (requires(std::string_view s) { T::fromStrep(s); }) {
      return T::fromStrep(r.needString());
    } else if constexpr (std::is_constructible_v<T, std::string>) {
      return T(std::string(r.needString()));
    } else {
      static_assert(sizeof(T) == 0, "no text form to read this type");
    }
  }
};

}  // namespace Zel
