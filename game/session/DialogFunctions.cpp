/*
 * Script helpers that find a scene window by name below the game window and switch its skip and
 * game-info buttons, skip the current step of a named action section, or skip a minigame. Each one
 * does nothing when no window of a fitting type has that name.
 */
#include "game/session/DialogFunctions.h"

#include <memory>

#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game/base/TAni.h"
#include "game/base/TAniList.h"
#include "game/session/TGame.h"
#include "game/base/TImageWindow.h"
#include "game/session/WindowFunctions.h"
#include "game/items/TISpyWindow.h"
#include "game/minigames/TGameJoinPieces.h"
#include "game/minigames/TGameWheels.h"

using VK50::TString;
using VK50::TWindow;

namespace {

TImageWindow* FindScene(const TString& name) { return TImageWindow::Cast(FindBelowGame(name)); }

}  // namespace

void ShowSkipButton(TString scene) {
  if (TImageWindow* window = FindScene(scene)) {
    // Showing and removing both set the held flag; only EnableSkipButton can clear it.
    window->SetSkipHeld(true);
    window->ShowButtons();
  }
}

void RemoveSkipButton(TString scene) {
  if (TImageWindow* window = FindScene(scene)) {
    window->SetSkipHeld(true);
    window->HideButtons();
  }
}

void EnableSkipButton(TString scene, bool enable) {
  if (TImageWindow* window = FindScene(scene)) {
    // The held flag is the opposite of enable.
    window->SetSkipHeld(!enable);
    window->EnableSkipButton(enable);
  }
}

bool IsSkipButtonShown(TString scene) {
  TImageWindow* window = FindScene(scene);
  return window != nullptr && window->IsSkipButtonShown();
}

void ShowGameInfoButton(TString scene) {
  if (TImageWindow* window = FindScene(scene)) window->ShowGameInfoButtons(true);
}

void HideGameInfoButton(TString scene) {
  if (TImageWindow* window = FindScene(scene)) window->ShowGameInfoButtons(false);
}

void EnableGameInfoButton(TString scene, bool enable) {
  if (TImageWindow* window = FindScene(scene)) window->EnableGameInfoButton(enable);
}

TAniList* FindSkippableSceneAniList() {
  // The scene named by the "ActiveGameScene" global, looked up below the screen, wins when it is
  // an image or ISpy window; otherwise the main scene below the game is used.
  if (VK50::TWindowScript* script = VK50::GetGuiScript()) {
    const TString active = script->GetGlobalString("ActiveGameScene");
    TWindow* scene = active.HasText() ? FindBelowScreen(active) : nullptr;
    if (TImageWindow* image = TImageWindow::Cast(scene)) return &image->GetAniList();
    if (TISpyWindow* ispy = TISpyWindow::Cast(scene)) return &ispy->GetAniList();
  }
  if (TImageWindow* main = FindScene("MainGameScene")) return &main->GetAniList();
  return nullptr;
}

bool SkipSection(TString name) {
  VK50::TWindowScript* script = VK50::GetGuiScript();
  if (script == nullptr) return false;
  std::unique_ptr<VK50::TLuaTable> table(script->GetGlobalTable(name.Data()));
  if (table == nullptr) return false;
  TAniList* list = FindSkippableSceneAniList();
  // False only without a script, the global table or an animation list; a missing matching action
  // still answers true.
  if (list == nullptr) return false;
  for (TAni* ani : list->GetAnis()) {
    auto* action = dynamic_cast<TAction*>(ani);
    // Only the first action bound to that table is skipped.
    if (action != nullptr && action->GetTableName() == name) {
      action->SkipCurrentStep();
      break;
    }
  }
  return true;
}

void SkipGame(TString name) {
  TWindow* window = FindBelowGame(name);
  // The first of the three types that matches is skipped.
  if (TGameJoinPieces* pieces = TGameJoinPieces::Cast(window)) {
    pieces->Skip();
  } else if (TGameWheels* wheels = TGameWheels::Cast(window)) {
    wheels->Skip();
  } else if (TImageWindow* scene = TImageWindow::Cast(window)) {
    scene->Skip();
  }
}
