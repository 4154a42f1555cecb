/*
 * Finds the game's current scenes by names held in GUI-script globals and wraps scene operations
 * bound to Lua. Each lookup resolves a name below the screen or the game window and casts the
 * result to the scene class. The active scene's lookup is cached by TNamedByGlobal, keyed on the
 * global's text, the screen window and the window-tree revision. TGame::ShowWindow sets the order
 * of a scene change. Showing builds the children, restores saved state and runs the load script
 * before the dialog appears. Hiding removes the dialog first, saves state while the children still
 * exist, then destroys them.
 */
#include "game/core/SceneChanges.h"

#include <cstring>
#include <string>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/gui/TKeptChildLookup.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "game/core/GameHints.h"
#include "game/core/TAniList.h"
#include "game/core/TBaseDialog.h"
#include "game/core/TGame.h"
#include "game/core/TImageWindow.h"
#include "game/core/WindowFunctions.h"
#include "game/items/TGameItem.h"
#include "game/items/TGameItemEx.h"
#include "game/items/TISpyWindow.h"

using VK50::TString;
using VK50::TWindow;

namespace {

TWindow* FindNamedByGlobal(const char* global) {
  VK50::TWindowScript* script = VK50::GetGuiScript();
  if (script == nullptr) return nullptr;
  const TString name = script->GetGlobalString(global);
  // An empty global gives null without any search.
  return name.HasText() ? FindBelowScreen(name) : nullptr;
}

// The window named by a global, asked several times a frame (the game's
// update and its animation task): the answer is kept while the global's
// text, the screen and the window tree stay as they were. Any window made,
// destroyed, renamed, added or removed moves the tree's revision, so the
// kept window is a live one.
class TNamedByGlobal {
 public:
  explicit TNamedByGlobal(const char* global) : mGlobal(global) {}

  // The global is read on every call, because its text can change while the tree stays the same.
  TWindow* Find() {
    VK50::TWindowScript* script = VK50::GetGuiScript();
    if (script == nullptr) return nullptr;
    VK50::TWindowManager* manager = VK50::TWindowManager::Get();
    TWindow* screen = manager != nullptr ? manager->GetScreen() : nullptr;
    // The global's text as TScript::GetGlobalString reads it: a string or a
    // number, up to its first zero byte.
    lua_State* state = script->GetState();
    lua_getglobal(state, mGlobal);
    const int type = lua_type(state, -1);
    // Values other than strings and numbers read as empty text. For these the cached answer is the
    // null that an empty name produces.
    const char* text = type == LUA_TSTRING || type == LUA_TNUMBER ? lua_tostring(state, -1) : "";
    // Reuses the kept window only when all four conditions hold: an earlier answer exists, the
    // screen is the same, the tree revision is unchanged and the text matches.
    const bool same = mValid && screen == mScreen && TWindow::GetTreeRevision() == mRevision &&
                      std::strcmp(text, mName.c_str()) == 0;
    // The text is copied before lua_pop, because it points into a value that is valid only while
    // that value stays on the Lua stack.
    if (!same) mName = text;
    lua_pop(state, 1);
    if (same) return mFound;
    // A fresh lookup goes through FindNamedByGlobal, which reads the global again through the
    // script.
    mFound = FindNamedByGlobal(mGlobal);
    mScreen = screen;
    mRevision = TWindow::GetTreeRevision();
    // Because mValid starts false, the first call always searches.
    mValid = true;
    return mFound;
  }

 private:
  const char* mGlobal;
  bool mValid = false;
  std::string mName;
  TWindow* mScreen = nullptr;
  std::uint64_t mRevision = 0;
  TWindow* mFound = nullptr;
};

TImageWindow* FindGameImageWindow(const TString& name) {
  return name.HasText() ? TImageWindow::Cast(FindBelowGame(name)) : nullptr;
}

}  // namespace

TWindow* GetActiveScene() {
  // A function-local static: one cache for the whole process, built on the first call.
  static TNamedByGlobal sActiveScene("ActiveGameScene");
  return sActiveScene.Find();
}

// Not cached: every call searches again.
TWindow* GetActiveEnlarge() { return FindNamedByGlobal("ActiveGameEnlarge"); }

TAniList* GetActiveSceneAniList() {
  TWindow* scene = GetActiveScene();
  // An image window is tried before a hidden-object window. Any other kind of scene, or none,
  // gives null.
  if (TImageWindow* image = TImageWindow::Cast(scene)) return &image->GetAniList();
  if (TISpyWindow* ispy = TISpyWindow::Cast(scene)) return &ispy->GetAniList();
  return nullptr;
}

TImageWindow* GetMainScene() { return TImageWindow::Cast(FindBelowScreen("MainGameScene")); }

TAniList* GetMainSceneAniList(TWindow* root) {
  // A null root gives null before the kept lookup is touched.
  if (root == nullptr) return nullptr;
  // Asked twice a frame (the game's update and its animation task).
  static VK50::TKeptChildLookup sMain;
  TImageWindow* main = TImageWindow::Cast(sMain.Find(root, "MainGameScene", -1));
  return main != nullptr ? &main->GetAniList() : nullptr;
}

void RestartISpy(TString name) {
  // Unknown names and windows that are not hidden-object scenes are ignored.
  if (TISpyWindow* scene = TISpyWindow::Cast(FindBelowScreen(name))) scene->Replay();
}

void RemoveSceneChildren(TString name) {
  if (TImageWindow* scene = TImageWindow::Cast(FindBelowScreen(name))) scene->UnloadChildren();
}

void RemoveGameSceneChildren(TString name) {
  // These three search below the game window, whereas RestartISpy and RemoveSceneChildren search
  // below the screen.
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
  // The search covers every depth below this game window; an unknown name changes nothing, not
  // even the tip or the sparkle countdown.
  TWindow* window = TWindow::FindChild(this, name, -1);
  if (window == nullptr) return;
  if (!show) {
    // On hide, the modal window's focus is handed to the game window before the window is hidden.
    if (VK50::TModalWindow* modal = GetModalWindow()) modal->SetFocusChild(this);
  }
  SetSparkleCountdown(kUpdatedSparkleDelay);
  if (show) SetTip(TString(), 0.0f, 0.0f, 0.0f, 0.0f);
  // Every window except "GameInfo" hides the hint effect, whether it is shown or hidden.
  if (!(window->GetName() == "GameInfo")) HintApi::HideHintFx();

  if (TBaseDialog* dialog = TBaseDialog::Cast(window)) {
    // A dialog without children text skips loading, saving and the timer reset, but still runs its
    // loaded hook and is shown or hidden.
    const bool hasChildren = dialog->GetChildrenText().HasText();
    if (show) {
      if (hasChildren) {
        dialog->LoadChildren();
        // Saved state is restored only after the children exist, so it has windows to apply to.
        LoadSavedScene(dialog);
        ResetTimer();
      }
      dialog->RunOnLoaded();
      dialog->ShowDialog(true);
    } else {
      dialog->ShowDialog(false);
      if (hasChildren) {
        // State is saved before UnloadChildren, while the children it reads are still present.
        SaveSceneAndCommon(dialog);
        ResetTimer();
        dialog->UnloadChildren();
      }
    }
    return;
  }
  if (TISpyWindow* scene = TISpyWindow::Cast(window)) {
    if (show) {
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
  // Game items and extended game items fade to full or zero alpha over 0.25 seconds instead of
  // toggling the flag, and each such call logs a deprecation message.
  TWindowRGBA* item = TGameItem::Cast(window);
  if (item == nullptr) item = TGameItemEx::Cast(window);
  if (item != nullptr) {
    item->FadeTo(show ? 1.0f : 0.0f, 0.25f);
    VK50::Log(VK50::FormatString(
        "[TGame::ShowWindow] Using ShowWindow instead of AppearItem(0.25) is deprecated. Item name: %s", name));
    return;
  }
  // Any other window only has its visible flag set or cleared.
  window->SetFlag(VK50::kWindowVisible, show);
}
