#include "game/base/SceneLookups.h"

#include <cstdint>
#include <cstring>
#include <string>

#include <lua.hpp>

#include "core/foundation/TString.h"
#include "core/gui/TKeptChildLookup.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/script/LuaScriptAccess.h"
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

// The window named by a global, asked several times a frame (the game's
// update and its animation task): the answer is kept while the global's
// text, the screen and the window tree stay as they were. Any window made,
// destroyed, renamed, added or removed moves the tree's revision, so the
// kept window is a live one.
class TNamedByGlobal {
 public:
  explicit TNamedByGlobal(const char* global) : mGlobal(global) {}

  TWindow* Find() {
    VK50::TWindowScript* script = VK50::GetGuiScript();
    if (script == nullptr) return nullptr;
    VK50::TWindowManager* manager = VK50::TWindowManager::Get();
    TWindow* screen = manager != nullptr ? manager->GetScreen() : nullptr;
    // The global's text as TScript::GetGlobalString reads it: a string or a
    // number, up to its first zero byte.
    lua_State* state = script->GetState();
    VK50::LuaRawGetGlobal(state, mGlobal);
    const int type = lua_type(state, -1);
    const char* text = type == LUA_TSTRING || type == LUA_TNUMBER ? lua_tostring(state, -1) : "";
    const bool same = mValid && screen == mScreen && TWindow::GetTreeRevision() == mRevision &&
                      std::strcmp(text, mName.c_str()) == 0;
    if (!same) mName = text;
    lua_pop(state, 1);
    if (same) return mFound;
    mFound = FindNamedByGlobal(mGlobal);
    mScreen = screen;
    mRevision = TWindow::GetTreeRevision();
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

}  // namespace

TWindow* GetActiveScene() {
  static TNamedByGlobal sActiveScene("ActiveGameScene");
  return sActiveScene.Find();
}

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
  // Asked twice a frame (the game's update and its animation task).
  static VK50::TKeptChildLookup sMain;
  TImageWindow* main = TImageWindow::Cast(sMain.Find(root, "MainGameScene", -1));
  return main != nullptr ? &main->GetAniList() : nullptr;
}
