/*
 * Compares given and stored pointers by address, in list order, and stops at the first mismatch:
 * sameInputs answers false, checkSameInputs throws. An empty list passes both.
 */
#include "model/ConstructorInputs.h"

#include "zel/Exception.h"
#include "zel/TextForm.h"

namespace Vantor {

bool sameInputs(std::initializer_list<ConstructorInput> inputs) {
  for (const ConstructorInput& in : inputs) {
    if (in.given != in.stored) return false;
  }
  return true;
}

void checkSameInputs(std::initializer_list<ConstructorInput> inputs) {
  for (const ConstructorInput& in : inputs) {
    if (in.given == in.stored) continue;
    Zel::throwNameInUseException(Zel::nameInUseText(in.name, Zel::valueToStrepOfRawPtr(in.given),
                                                    Zel::valueToStrepOfRawPtr(in.stored)));
  }
}

}  // namespace Vantor
