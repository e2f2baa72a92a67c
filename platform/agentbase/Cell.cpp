/*
 * Keeps the cell and slot numbers in process-wide variables, builds cell-local paths from them and
 * raises the open-descriptor limit.
 */
#include "agentbase/Cell.h"

#include <sys/resource.h>

namespace {
int gCellId = 1;
int gSlotId = 1;
}  // namespace

namespace Cell {

int cellId() { return gCellId; }
void cellIdIs(int id) { gCellId = id; }

Zel::String8 path(const Zel::String8& p, int cell) {
  // With the cell number at 1, path("a/b", 0) gives "cell/1/a/b" and path("a/b", 2) gives
  // "cell/2/a/b".
  return Zel::format("cell/%d/%s", cell ? cell : gCellId, p.c_str());
}

Zel::String8 cellType() { return "supervisor"; }

}  // namespace Cell

namespace Fru {
int slotId() { return gSlotId; }
void slotIdIs(int slot) { gSlotId = slot; }
}  // namespace Fru

namespace Obel {

bool setFdLimit(unsigned long limit) {
  struct rlimit rl {};
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0) return false;
  if (rl.rlim_cur >= limit) return true;
  if (rl.rlim_max < limit) rl.rlim_max = limit;  // needs privilege; may fail below
  rl.rlim_cur = limit;
  if (setrlimit(RLIMIT_NOFILE, &rl) == 0) return true;
  // Reads the limits again because rl now holds the refused values. With soft 1024, hard 4096 and
  // a limit of 8192, the fallback asks for 4096 and the result is false.
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0) return false;
  rl.rlim_cur = rl.rlim_max;
  setrlimit(RLIMIT_NOFILE, &rl);
  return rl.rlim_cur >= limit;
}

}  // namespace Obel
