#include "redundancy/RedundancyStatus.h"

// The class is all generated glue; this file gives the library a home.
namespace Redundancy {}
