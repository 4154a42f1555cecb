/*
 * Builds one process-wide hook table whose defaults send each frame step to the animation lists or
 * to whatever controller TGameBase::Get returns at call time, so they follow a controller made or
 * destroyed later. Tests overwrite entries in that one object, and ResetGameFrameHooks assigns a
 * fresh default table over it, so references already taken stay valid.
 */
#include "game/base/GameFrameHooks.h"

#include "game/base/SceneLookups.h"
#include "game/base/TAniList.h"
#include "game/base/TGameBase.h"

namespace {

TGameFrameHooks Defaults() {
  TGameFrameHooks hooks;
  // The hook takes the delta before the pass, while TAniList::Process takes the pass before the
  // delta.
  hooks.processList = [](TAniList& list, float delta, int pass) { TAniList::Process(list, pass, delta); };
  hooks.activeSceneAniList = []() -> TAniList* { return GetActiveSceneAniList(); };
  hooks.mainSceneAniList = []() -> TAniList* { return GetMainSceneAniList(TGameBase::Get()); };
  // The controller's own steps: the frame that calls these is the live
  // controller's.
  hooks.findSparkleItem = [](TGame&, VK50::TWindow* window) -> VK50::TWindow* {
    TGameBase* game = TGameBase::Get();
    return game != nullptr ? game->FindSparkleItem(window) : nullptr;
  };
  // Without a live controller, the hint and emitter steps do nothing.
  hooks.updateHint = [](THintAnimation& hint, float delta) {
    if (TGameBase* game = TGameBase::Get()) game->UpdateHint(hint, delta);
  };
  hooks.updateNamedEmitter = [](float delta) {
    if (TGameBase* game = TGameBase::Get()) game->UpdateNamedEmitter(delta);
  };
  return hooks;
}

}  // namespace

TGameFrameHooks& GetGameFrameHooks() {
  // Never destroyed: a frame may still run while the program's exit starts.
  static TGameFrameHooks* hooks = new TGameFrameHooks(Defaults());
  return *hooks;
}

void ResetGameFrameHooks() { GetGameFrameHooks() = Defaults(); }

void ProcessSceneAniLists(TGameFrameHooks& hooks, float delta, int pass) {
  TAniList* active = hooks.activeSceneAniList();
  if (active != nullptr) hooks.processList(*active, delta, pass);
  TAniList* main = hooks.mainSceneAniList();
  if (main != nullptr && main != active) hooks.processList(*main, delta, pass);
}
