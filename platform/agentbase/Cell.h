#pragma once
// This supervisor's cell: its number and the cell-local form of a path.
//
// The cell number is 1 unless set (the host sets it from its options);
// cell-local paths are "cell/<n>/<path>". A cell argument of 0 means this
// supervisor's cell.

#include "zel/String8.h"

namespace Cell {

int cellId();
void cellIdIs(int id);
// "cell/<cellId or cell>/<path>".
Zel::String8 path(const Zel::String8& path, int cell = 0);
// The kind of cell this is ("supervisor").
Zel::String8 cellType();

}  // namespace Cell

namespace Fru {

// The slot of this supervisor (1 unless set): the management port is
// "Management<slot>/1".
int slotId();
void slotIdIs(int slot);

}  // namespace Fru

namespace Obel {

// Raises the soft (and, when needed and allowed, hard) open-descriptor limit.
// Returns whether the soft limit is now at least `limit`.
bool setFdLimit(unsigned long limit);

}  // namespace Obel
