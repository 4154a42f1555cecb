/*
 * Finds the game's held drag-only item and ends its drag in a fixed order: the item's end-drag
 * script, then mouse tracking off, then the game's held item cleared.
 */
#include "game/minigames/MiniGameDrag.h"

#include "game/base/TGameBase.h"
#include "game/items/TGameItem.h"

TGameItem* GetHeldDragItem() {
  TGameBase* game = TGameBase::Get();
  TGameItem* held = game != nullptr ? game->GetCapturedItem() : nullptr;
  return held != nullptr && held->HasState(itOnlyDrag) ? held : nullptr;
}

void EndHeldDrag(TGameItem* item) {
  item->RunOnEndDrag();
  item->SetMouseTracking(false);
  if (TGameBase* game = TGameBase::Get()) game->SetCapturedItem(nullptr);
}
