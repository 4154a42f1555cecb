#include "game/base/SceneLookups.h"

#include "core/foundation/TString.h"
#include "core/gui/TWindowScript.h"
#include "game/base/GameWindowLookup.h"
#include "game/base/TImageWindow.h"

using VK50::TString;
using VK50::TWindow;

namespace {

TWindow* FindNamedByGlobal(const char* global) {
  VK50::TWindowScript* script = VK50::GetGuiScript();
  if (script == nullptr) return nullptr;
  const TString name = script->GetGlobalString(global);
  return name.HasText() ? FindBelowScreen(name) : nullptr;
}

}  // namespace

TWindow* GetActiveScene() { return FindNamedByGlobal("ActiveGameScene"); }

TWindow* GetActiveEnlarge() { return FindNamedByGlobal("ActiveGameEnlarge"); }

TAniList* GetActiveSceneAniList() {
  // Image windows and hidden-object scenes are the windows with a list of
  // their own.
  TWindowRGBA* scene = TWindowRGBA::Cast(GetActiveScene());
  return scene != nullptr ? scene->GetOwnAniList() : nullptr;
}

TImageWindow* GetMainScene() { return TImageWindow::Cast(FindBelowScreen("MainGameScene")); }

TAniList* GetMainSceneAniList(TWindow* root) {
  if (root == nullptr) return nullptr;
  TImageWindow* main = TImageWindow::Cast(TWindow::FindChild(root, "MainGameScene", -1));
  return main != nullptr ? &main->GetAniList() : nullptr;
}
