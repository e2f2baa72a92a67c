#pragma once
// Comparing the constructor inputs of a created member by identity.
//
// A creator returns an existing member only when every input it was made
// from is the very object given (two empty handles are equal); a keyed
// creator refuses other inputs with the framework's name-in-use exception,
// naming the first input that differs.

#include <initializer_list>

namespace Vantor {

struct ConstructorInput {
  const char* name;    // the parameter name, without the leading "_"
  const void* given;   // the object handed to the creator
  const void* stored;  // the object the member was made from
};

bool sameInputs(std::initializer_list<ConstructorInput> inputs);
// Raises name-in-use at the first input that differs; nothing otherwise.
void checkSameInputs(std::initializer_list<ConstructorInput> inputs);

}  // namespace Vantor
