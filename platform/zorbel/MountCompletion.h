#pragma once
// Mount groups complete on the activity loop's next pass.

#include <functional>

#include "zel/Deferred.h"

namespace Zorbel {

inline Zel::Ptr<Zel::PtrInterface> scheduleMountCompletion(std::function<void()> complete) {
  return Zel::Ptr<Zel::PtrInterface>(Zel::deferCall(std::move(complete)));
}

}  // namespace Zorbel
