// The end of a drag over a mini-game dialog: the held item counts only when
// it is drag-only (itOnlyDrag); the drag then ends as the item's own would.
// Main thread only.
#pragma once

class TGameItem;

// The game's held item when it carries itOnlyDrag, else null (also without
// a game).
TGameItem* GetHeldDragItem();
// Runs the item's "OnEndDrag", stops its mouse tracking and clears the
// game's held item.
void EndHeldDrag(TGameItem* item);
