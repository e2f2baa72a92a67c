#include "zel/ActivityFacility.h"

#include "zel/ActivityManager.h"

namespace Zel {

Ptr<Clock> ActivityFacility::clock() { return activityManager()->clock(); }

}  // namespace Zel
