#include "zel/StateMachine.h"

namespace Zel {

void checkSameInput(const char* name, const void* given, const void* held) {
  if (given == held) return;
  throwNameInUseException(
      nameInUseText(name, valueToStrepOfRawPtr(given), valueToStrepOfRawPtr(held)));
}

}  // namespace Zel
