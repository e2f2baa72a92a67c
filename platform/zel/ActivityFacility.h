#pragma once
// The activity facility: what activities share across the process.

#include "zel/Clock.h"

namespace Zel {

class ActivityFacility {
 public:
  // The clock of the process's activity loop (activityManager()->clock()).
  static Ptr<Clock> clock();
};

}  // namespace Zel
