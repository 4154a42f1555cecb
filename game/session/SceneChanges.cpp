/*
 * Scene helpers for scripts, plus TGame's ShowWindow, which shows or hides a window by name and
 * picks its handling by class. Dialogs and hidden-object scenes build their children and restore
 * saved state on show, and save state before destroying children on hide. Game items fade instead,
 * and any other window only has its visibility switched. A failed lookup, or a window of another
 * class, makes each helper do nothing.
 */
#include "game/session/SceneChanges.h"

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowScript.h"
#include "game/session/GameHints.h"
#include "game/base/TAniList.h"
#include "game/base/TBaseDialog.h"
#include "game/session/TGame.h"
#include "game/base/TImageWindow.h"
#include "game/session/WindowFunctions.h"
#include "game/items/TGameItem.h"
#include "game/items/TGameItemEx.h"
#include "game/items/TISpyWindow.h"

using VK50::TString;
using VK50::TWindow;

namespace {

TImageWindow* FindGameImageWindow(const TString& name) {
  // An empty name skips the lookup and gives null.
  return name.HasText() ? TImageWindow::Cast(FindBelowGame(name)) : nullptr;
}

bool HasFadingDialog(const TWindow* window) {
  // Walks depth first through every descendant and stops at the first dialog with a fade, so a
  // fading dialog at any depth counts.
  for (VK50::TQvIterator<TWindow*> it(window->GetChildren().Begin()); it.Value() != nullptr; it.Next()) {
    const TWindow* child = *it.Value();
    const TBaseDialog* dialog = TBaseDialog::Cast(const_cast<TWindow*>(child));
    if (dialog != nullptr && dialog->GetFade() != nullptr) return true;
    if (HasFadingDialog(child)) return true;
  }
  return false;
}

}  // namespace

bool TGame::IsSceneFading() const { return HasFadingDialog(this); }

void RestartISpy(TString name) {
  if (TISpyWindow* scene = TISpyWindow::Cast(FindBelowScreen(name))) scene->Replay();
}

void RemoveSceneChildren(TString name) {
  if (TImageWindow* scene = TImageWindow::Cast(FindBelowScreen(name))) scene->UnloadChildren();
}

void RemoveGameSceneChildren(TString name) {
  if (TImageWindow* scene = FindGameImageWindow(name)) scene->UnloadChildren();
}

void LoadGameSceneChildren(TString name) {
  if (TImageWindow* scene = FindGameImageWindow(name)) scene->LoadChildren();
}

void DisableRenderScene(TString name) {
  if (TImageWindow* scene = FindGameImageWindow(name)) scene->SetRenderScene(false);
}

TString GetScenesNames() {
  TImageWindow* main = GetMainScene();
  return main != nullptr ? TImageWindow::GetSceneNames(main) : TString();
}

void TGame::ShowWindow(TString name, bool show) {
  TWindow* window = TWindow::FindChild(this, name, -1);
  if (window == nullptr) return;
  if (!show) {
    // On hide, the modal window's focus child is set back to the game.
    if (VK50::TModalWindow* modal = GetModalWindow()) modal->SetFocusChild(this);
  }
  SetSparkleCountdown(kUpdatedSparkleDelay);
  // Showing clears the tip, and every call except for GameInfo hides the hint effect.
  if (show) SetTip(TString(), 0.0f, 0.0f, 0.0f, 0.0f);
  if (!(window->GetName() == "GameInfo")) HintApi::HideHintFx();

  if (TBaseDialog* dialog = TBaseDialog::Cast(window)) {
    // Only a dialog with children text loads and unloads its children and saved state; a dialog
    // without it is still run through RunOnLoaded and shown or hidden.
    const bool hasChildren = dialog->GetChildrenText().HasText();
    if (show) {
      if (hasChildren) {
        // Children are built before the saved scene is applied to them, and on hide the state is
        // saved before unloading, so the state always has children to read and write.
        dialog->LoadChildren();
        LoadSavedScene(dialog);
        ResetTimer();
      }
      dialog->RunOnLoaded();
      dialog->ShowDialog(true);
    } else {
      dialog->ShowDialog(false);
      if (hasChildren) {
        SaveSceneAndCommon(dialog);
        ResetTimer();
        dialog->UnloadChildren();
      }
    }
    return;
  }
  if (TISpyWindow* scene = TISpyWindow::Cast(window)) {
    if (show) {
      // A hidden-object scene always rebuilds its items on show and destroys them on hide.
      scene->CreateSceneItems();
      LoadSavedScene(scene);
      ResetTimer();
      scene->RunOnLoaded();
      scene->SetShown(true);
    } else {
      SaveSceneAndCommon(scene);
      ResetTimer();
      scene->DestroyItems();
      scene->SetShown(false);
    }
    return;
  }
  // TGameItem is tried first, then TGameItemEx. Either one fades to full or zero opacity over 0.25
  // seconds instead of having its visibility switched.
  TWindowRGBA* item = TGameItem::Cast(window);
  if (item == nullptr) item = TGameItemEx::Cast(window);
  if (item != nullptr) {
    item->FadeTo(show ? 1.0f : 0.0f, 0.25f);
    VK50::Log(VK50::FormatString(
        "[TGame::ShowWindow] Using ShowWindow instead of AppearItem(0.25) is deprecated. Item name: %s", name));
    return;
  }
  // Any other window just has its visible flag set.
  window->SetFlag(VK50::kWindowVisible, show);
}
