#include "game/minigames/MiniGameDrag.h"

#include "game/core/TGame.h"
#include "game/items/TGameItem.h"

TGameItem* GetHeldDragItem() {
  TGame* game = TGame::Get();
  TGameItem* held = game != nullptr ? game->GetCapturedItem() : nullptr;
  return held != nullptr && held->HasState(itOnlyDrag) ? held : nullptr;
}

void EndHeldDrag(TGameItem* item) {
  item->RunOnEndDrag();
  item->SetMouseTracking(false);
  if (TGame* game = TGame::Get()) game->SetCapturedItem(nullptr);
}
