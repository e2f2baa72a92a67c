#pragma once
// Framework exceptions and the assertion macro.
//
// Invariants are assertions that abort with their expression text; value
// checks raise RangeException; creating a keyed member again with other
// inputs raises NameInUseException.

#include <stdexcept>
#include <string>

namespace Zel {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& what) : std::runtime_error(what) {}
};

// A value outside what an attribute or operation accepts.
class RangeException : public Exception {
 public:
  explicit RangeException(const std::string& what) : Exception(what) {}
};

// A keyed member requested again with inputs that differ from the stored ones.
class NameInUseException : public Exception {
 public:
  explicit NameInUseException(const std::string& what) : Exception(what) {}
};

// A text form that does not parse.
class DeserializeException : public RangeException {
 public:
  explicit DeserializeException(const std::string& what) : RangeException(what) {}
};

[[noreturn]] void throwRangeException(const std::string& what);
[[noreturn]] void throwNameInUseException(const std::string& what);

// "null _<param> parameter to mutator for <Full::attr> not allowed\""
[[noreturn]] void throwNullArgument(const char* param, const char* fullAttr);

// The name-in-use text of a keyed state machine or pointer interface.
std::string nameInUseText(const std::string& param, const std::string& given,
                          const std::string& current);
// The name-in-use text of an entity member.
std::string entityNameInUseText(const std::string& name, const std::string& param,
                                const std::string& given, const std::string& current);

[[noreturn]] void assertFailed(const char* expr, const char* file, int line, const char* function);

}  // namespace Zel

#define ZEL_ASSERT(expr) \
  ((expr) ? (void)0 : ::Zel::assertFailed(#expr, __FILE__, __LINE__, __PRETTY_FUNCTION__))
