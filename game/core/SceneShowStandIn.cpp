/*
 * Shows or hides a named window below the game window in the same order as TGame::ShowWindow. It
 * reads and writes no saved state, changes no focus, hides no hint effect and fades no item.
 * Dialogs and hidden-object scenes build their children before their loaded hook runs, and tear
 * them down after they are hidden. Other windows only have their visible flag changed.
 */
#include "game/core/SceneShowStandIn.h"

#include "core/gui/TWindow.h"
#include "game/core/TBaseDialog.h"
#include "game/core/TGame.h"
#include "game/items/TISpyWindow.h"

void ShowGameWindow(VK50::TString name, bool show) {
  TGame* game = TGame::Get();
  VK50::TWindow* window = game != nullptr ? VK50::TWindow::FindChild(game, name, -1) : nullptr;
  // No game, or an unknown name, does nothing.
  if (window == nullptr) return;
  if (show) game->SetTip(VK50::TString(), 0, 0, 0, 0);
  if (TBaseDialog* dialog = TBaseDialog::Cast(window)) {
    // A dialog without children text is shown or hidden with no build, teardown or timer reset.
    const bool hasChildren = dialog->GetChildrenText().HasText();
    if (show) {
      if (hasChildren) {
        dialog->LoadChildren();
        game->ResetTimer();
      }
      dialog->RunOnLoaded();
      dialog->ShowDialog(true);
    } else {
      dialog->ShowDialog(false);
      if (hasChildren) {
        game->ResetTimer();
        dialog->UnloadChildren();
      }
    }
  } else if (TISpyWindow* scene = TISpyWindow::Cast(window)) {
    if (show) {
      scene->CreateSceneItems();
      game->ResetTimer();
      scene->RunOnLoaded();
      scene->SetShown(true);
    } else {
      game->ResetTimer();
      scene->DestroyItems();
      scene->SetShown(false);
    }
  } else {
    window->SetFlag(VK50::kWindowVisible, show);
  }
}
