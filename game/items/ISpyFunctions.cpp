/*
 * Script functions that reach a hidden-object scene window by name and read or set its name texts,
 * redraw its HUD, report its found count or finish it, plus RegisterISpyFunctions, which installs
 * them as Lua globals together with the item cap. All but SetISpyList find the scene below the
 * screen through SceneBelowScreen, while SetISpyList searches below the game. When the name finds
 * no TISpyWindow, setters change nothing and getters return an empty text or 0.
 */
#include "game/items/ISpyFunctions.h"

#include "core/app/StepRecorder.h"
#include "core/script/LuaBinding.h"
#include "core/script/LuaScriptAccess.h"
#include "game/base/GameWindowLookup.h"
#include "game/items/ItemLookups.h"
#include "game/items/ItemPropertyFunctions.h"
#include "game/items/TISpyWindow.h"

using VK50::TString;

namespace {

// Null when nothing of that name is found below the screen or the window found is not a
// hidden-object scene.
TISpyWindow* SceneBelowScreen(const TString& name) { return TISpyWindow::Cast(FindBelowScreen(name)); }

TString NameText(const TString& scene, int which) {
  TISpyWindow* window = SceneBelowScreen(scene);
  return window != nullptr ? window->GetNameText(which) : TString();
}

void SetNameText(const TString& scene, int which, const TString& text) {
  if (TISpyWindow* window = SceneBelowScreen(scene)) window->SetNameText(which, text);
}

}  // namespace

void SetISpyTrigger(TString scene, TString trigger) { SetNameText(scene, TISpyWindow::kTriggerName, trigger); }

// Both texts are written only once the scene is found, so the world item and its text change
// together or not at all.
void SetISpyWorldItem(TString scene, TString worldItem, TString itemText) {
  if (TISpyWindow* window = SceneBelowScreen(scene)) {
    window->SetNameText(TISpyWindow::kWorldItemName, worldItem);
    window->SetNameText(TISpyWindow::kItemTextName, itemText);
  }
}

void SetISpyIcon(TString scene, TString icon) { SetNameText(scene, TISpyWindow::kIconName, icon); }

void SetISpyList(TString scene) {
  // Unlike the other functions this searches below the game, not below the screen.
  if (TISpyWindow* window = TISpyWindow::Cast(FindBelowGame(scene))) window->UpdateHud();
}

TString GetISpyTrigger(TString scene) { return NameText(scene, TISpyWindow::kTriggerName); }
TString GetISpyWorldItem(TString scene) { return NameText(scene, TISpyWindow::kWorldItemName); }
TString GetISpyLocalItem(TString scene) { return NameText(scene, TISpyWindow::kLocalItemName); }
TString GetISpyItemText(TString scene) { return NameText(scene, TISpyWindow::kItemTextName); }

TString GetISpyIcon(TString scene) {
  TISpyWindow* window = SceneBelowScreen(scene);
  if (window == nullptr) return TString();
  if (window->GetNameText(TISpyWindow::kIconName).HasText()) return window->GetNameText(TISpyWindow::kIconName);
  const TString& local = window->GetNameText(TISpyWindow::kLocalItemName);
  // Fallback order: a set icon text wins. Otherwise the local item is looked up with
  // kSceneOrGameRoot and its HUD image, or main image, is returned. With no local item the result
  // is the literal "image". For example, an empty icon and local "it_key" give the HUD image of
  // the window it_key.
  return local.HasText() ? ItemApi::GetItemHudImage(LookUpItem(kSceneOrGameRoot, local)) : TString("image");
}

int GetFoundISpyItemsCount(TString scene) {
  TISpyWindow* window = SceneBelowScreen(scene);
  return window != nullptr ? window->GetFoundCount() : 0;
}

void SkipISpy(TString scene) {
  if (TISpyWindow* window = SceneBelowScreen(scene)) window->Finish();
}

void RegisterISpyFunctions(lua_State* state) {
  VK50::TLuaBinder bind(state);
  bind("SetISpyTrigger", &SetISpyTrigger);
  bind("SetISpyWorldItem", &SetISpyWorldItem);
  bind("SetISpyIcon", &SetISpyIcon);
  bind("SetISpyList", &SetISpyList);
  bind("GetISpyTrigger", &GetISpyTrigger);
  bind("GetISpyWorldItem", &GetISpyWorldItem);
  bind("GetISpyLocalItem", &GetISpyLocalItem);
  bind("GetISpyItemText", &GetISpyItemText);
  bind("GetISpyIcon", &GetISpyIcon);
  bind("GetFoundISpyItemsCount", &GetFoundISpyItemsCount);
  bind("SkipISpy", &SkipISpy);
  // The cap is pushed and then stored raw, so scripts read it as a plain integer global.
  lua_pushinteger(state, TISpyWindow::kMaxItems);
  VK50::LuaRawSetGlobal(state, "MaxISpyItemsCount");
  VK50::RecordStep("RegisterISpyFunctions");
}
