/*
 * Formats the framework's error texts, then throws them, returns them to the caller, or prints
 * them and aborts.
 */
#include "zel/Exception.h"

#include <cstdio>
#include <cstdlib>

namespace Zel {

void throwRangeException(const std::string& what) { throw RangeException(what); }

void throwNameInUseException(const std::string& what) { throw NameInUseException(what); }

void throwNullArgument(const char* param, const char* fullAttr) {
  throw RangeException(std::string("null _") + param + " parameter to mutator for " + fullAttr +
                       " not allowed\"");
}

// Only builds the text and throws nothing.
std::string nameInUseText(const std::string& param, const std::string& given,
                          const std::string& current) {
  return "Reinstantiating the pointer interface where constructor parameter attribute _" + param +
         " has a different value of " + given + " than the current value of " + current +
         " not allowed";
}

// With name "e1", param "mtu", given "9000" and current "1500", the text says that _mtu has a
// different value of 9000 than the current value of 1500.
std::string entityNameInUseText(const std::string& name, const std::string& param,
                                const std::string& given, const std::string& current) {
  return "Reinstantiating the entity with name " + name +
         " where constructor parameter attribute _" + param + " has a different value of " + given +
         " than the current value of " + current + " not allowed";
}

void assertFailed(const char* expr, const char* file, int line, const char* function) {
  std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", file, line, function, expr);
  // abort need not flush open streams, so the message is pushed out before the process ends.
  std::fflush(stderr);
  std::abort();
}

}  // namespace Zel
