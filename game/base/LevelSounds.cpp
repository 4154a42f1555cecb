// The level sound tables of the sound controller: the scripts run for a scene
// and the globals they leave in the GUI script's state.
//
//   Musics / ISpyMusics     { { music = "name" }, ... }  audio/music/<name>.ogg
//   Ambients / ISpyAmbients { { sound = "name", period = 0, volume = 1,
//                               phase = 0, group = 1 }, ... }
//   <scene>_SoundsInit      called after both tables were read
//
// A scene whose name contains "ISpy" is a hidden-object scene: it reads the
// "ISpy" tables, and its script folder drops the first four characters.
#include <lua.hpp>

#include "core/foundation/FileSystem.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TWindowManager.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/LuaStack.h"
#include "core/script/TScript.h"
#include "game/base/TSoundContoller.h"

using VK50::TString;

namespace {

constexpr const char* kDefaultSounds = "scripts/base/common/default_sounds.lua";

bool IsHiddenObjectScene(const TString& scene) { return scene.Find("ISpy") >= 0; }

// Calls visit with each entry of the global array that is a table, the entry
// on top of the stack; the stack is left as it was found. The global is read
// raw (a level may leave it out); the tables are the script's: their
// metamethods run as LuaScriptAccess.h says.
template <typename Visit>
void ForEachEntry(lua_State* state, const char* table, Visit visit) {
  const int top = lua_gettop(state);
  VK50::LuaRawGetGlobal(state, table);
  if (lua_istable(state, -1)) {
    const int count = static_cast<int>(lua_objlen(state, -1));
    for (int i = 1; i <= count; ++i) {
      lua_rawgeti(state, -1, i);
      if (lua_istable(state, -1)) visit();
      lua_pop(state, 1);
    }
  }
  lua_settop(state, top);
}

TString FieldText(lua_State* state, const char* key) {
  VK50::LuaProtectedGetField(state, -1, key);
  TString text = lua_isnil(state, -1) ? TString() : VK50::LuaUtils::ToString(state, -1);
  lua_pop(state, 1);
  return text;
}

double FieldNumber(lua_State* state, const char* key, double defaultValue) {
  VK50::LuaProtectedGetField(state, -1, key);
  const double value = lua_isnil(state, -1) ? defaultValue : lua_tonumber(state, -1);
  lua_pop(state, 1);
  return value;
}

}  // namespace

bool TSoundContoller::RunSceneScripts(const TString& scene) {
  VK50::TScript* script = VK50::GetGuiScript();
  if (script == nullptr) return false;
  const TString place = IsHiddenObjectScene(scene) ? scene.Substring(4) : scene;
  const TString level = script->GetGlobalString("LevelName");
  const bool firstLevel = level == TString("level1");
  if (firstLevel && !scene.HasText()) return false;
  script->RunFile(kDefaultSounds);
  const TString levelScript = firstLevel ? TString::Printf("scripts/levels/level1/%s/sounds.lua", place.Data())
                                         : TString::Printf("scripts/levels/%s/sounds.lua", level.Data());
  if (VK50::FileExists(levelScript)) script->RunFile(levelScript);
  return true;
}

void TSoundContoller::ReadMusicTable(const TString& scene) {
  mMusicNames.clear();
  VK50::TScript* script = VK50::GetGuiScript();
  if (script == nullptr) return;
  lua_State* state = script->GetState();
  ForEachEntry(state, IsHiddenObjectScene(scene) ? "ISpyMusics" : "Musics",
               [&] { mMusicNames.push_back(FieldText(state, "music")); });
}

void TSoundContoller::ReadAmbientTable(const TString& scene) {
  VK50::TScript* script = VK50::GetGuiScript();
  if (script == nullptr) return;
  lua_State* state = script->GetState();
  ForEachEntry(state, IsHiddenObjectScene(scene) ? "ISpyAmbients" : "Ambients", [&] {
    const TString sound = FieldText(state, "sound");
    const float period = static_cast<float>(FieldNumber(state, "period", 0));
    const float volume = static_cast<float>(FieldNumber(state, "volume", 1));
    const float phase = static_cast<float>(FieldNumber(state, "phase", 0));
    const int group = VK50::TruncateToInt32(FieldNumber(state, "group", 1));
    AddSceneAmbient(sound, period, volume, phase, group);
  });
}

void TSoundContoller::CallSceneInit(const TString& scene) {
  if (!scene.HasText()) return;
  VK50::TScript* script = VK50::GetGuiScript();
  if (script == nullptr) return;
  lua_State* state = script->GetState();
  const int top = lua_gettop(state);
  const TString name = scene + TString("_SoundsInit");
  VK50::LuaRawGetGlobal(state, name.Data());
  if (lua_isfunction(state, -1)) {
    script->RunFunction(0, 0);
  }
  lua_settop(state, top);
}
