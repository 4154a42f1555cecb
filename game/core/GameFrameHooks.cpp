/*
 * Holds one process-wide table of frame hooks whose defaults forward to the game's functions.
 * Callers may replace entries, and ResetGameFrameHooks restores every default in place.
 */
#include "game/core/GameFrameHooks.h"

#include "game/core/GameHints.h"
#include "game/core/SceneChanges.h"
#include "game/core/TAniList.h"
#include "game/core/TGame.h"
#include "game/fx/THintAnimation.h"

namespace {

TGameFrameHooks Defaults() {
  TGameFrameHooks hooks;
  // The hook takes (list, delta, pass), but Process takes (list, pass, delta).
  hooks.processList = [](TAniList& list, float delta, int pass) { TAniList::Process(list, pass, delta); };
  hooks.activeSceneAniList = []() -> TAniList* { return GetActiveSceneAniList(); };
  hooks.mainSceneAniList = []() -> TAniList* { return GetMainSceneAniList(TGame::Get()); };
  hooks.findSparkleItem = [](TGame& game, VK50::TWindow* window) { return FindSparkleItemBelow(game, window); };
  hooks.updateHint = [](THintAnimation& hint, float delta) { hint.Update(delta); };
  hooks.updateNamedEmitter = [](float delta) {
    // The game is looked up on each call, so with no game the hook does nothing.
    if (TGame* game = TGame::Get()) game->UpdateNamedEmitter(delta);
  };
  return hooks;
}

}  // namespace

TGameFrameHooks& GetGameFrameHooks() {
  // Never destroyed: a frame may still run while the program's exit starts.
  static TGameFrameHooks* hooks = new TGameFrameHooks(Defaults());
  return *hooks;
}

// Assigns over the same object, so references already taken from GetGameFrameHooks stay valid.
void ResetGameFrameHooks() { GetGameFrameHooks() = Defaults(); }
