// Calls the GUI script's global functions with hostile arguments from inside
// the flow coroutine, as a script would: each input is read byte by byte by a
// Lua driver that picks a function (every global the GUI script has beyond
// Lua's own libraries), then its arguments from a pool of awkward values
// (nil, huge numbers, NaN, long and odd strings, tables, functions,
// coroutines, userdata of other types, names of windows made and destroyed
// meanwhile) or short strings taken from the input, and calls it protected.
// Between passes of the coroutine the manager runs its frame: messages,
// deletions and drawing, where a window kept after its deletion would show.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <lua.hpp>

#include "core/foundation/TClock.h"
#include "core/gui/TMessage.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/render/TRenderer.h"
#include "core/script/TScript.h"
#include "quiet_log.h"

namespace {

struct TInput {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
};

// Lua "_FuzzByte"(): the next input byte, or nil at the end.
int FuzzByte(lua_State* state) {
  auto* input = static_cast<TInput*>(lua_touserdata(state, lua_upvalueindex(1)));
  if (input->at >= input->size) return 0;
  lua_pushinteger(state, input->data[input->at++]);
  return 1;
}

// The names of Lua's own globals, which are not the GUI script's to test
// (and some of which, such as os.exit, end the process).
std::set<std::string> LuaLibraryGlobals() {
  std::set<std::string> names;
  lua_State* plain = luaL_newstate();
  luaL_openlibs(plain);
  lua_pushnil(plain);
  while (lua_next(plain, LUA_GLOBALSINDEX) != 0) {
    if (lua_type(plain, -2) == LUA_TSTRING) names.insert(lua_tostring(plain, -2));
    lua_pop(plain, 1);
  }
  lua_close(plain);
  return names;
}

// Sets "_FuzzNames" to the sorted names of the GUI script's own global
// functions, so that one byte picks the same function in every run.
void SetFunctionNames(lua_State* state) {
  static const std::set<std::string> library = LuaLibraryGlobals();
  std::set<std::string> names;
  lua_pushnil(state);
  while (lua_next(state, LUA_GLOBALSINDEX) != 0) {
    if (lua_type(state, -2) == LUA_TSTRING && lua_isfunction(state, -1)) {
      const std::string name = lua_tostring(state, -2);
      if (library.count(name) == 0 && name.compare(0, 5, "_Fuzz") != 0) names.insert(name);
    }
    lua_pop(state, 1);
  }
  lua_newtable(state);
  int index = 1;
  for (const std::string& name : names) {
    lua_pushstring(state, name.c_str());
    lua_rawseti(state, -2, index++);
  }
  lua_setglobal(state, "_FuzzNames");
}

const char kDriver[] = R"(return function()
  local names = _FuzzNames
  local byte = _FuzzByte
  local long = string.rep("\255", 70000)
  local function pool()
    return {
      nil, true, false, 0, -1, 1, 0 / 0, 1 / 0, -1 / 0, 2 ^ 31, -2 ^ 31, 2 ^ 32, 2 ^ 53, -2 ^ 63, 1e308,
      -1e308, 0.5, -0.0, "", "_screen_", "w1", "w2", "d1", "d2", long, "a\0b", "%s%d%n%p", "..", "::x",
      "@", "&x", "#label", "images/none.png", "fonts/none", "\237\160\128", {}, { 1, 2, 3, 4 },
      { typename = "Window", name = "w1" }, { typename = "Window", name = "w2", { typename = "Window" } },
      { typename = "Button", name = "w2", label = long }, { typename = "Text", name = "w1", x = 0 / 0 },
      { width = 1 / 0, height = -1 / 0 }, print, names, coroutine.create(function() end),
      newproxy(true), _SCRIPT, CreateNamedMessage(1, "m"), CreateCloseMessage(),
    }
  end
  local values = pool()
  local count = 49
  while true do
    local b = byte()
    if b == nil then return end
    local f = _G[names[b % #names + 1]]
    local n = (byte() or 0) % 7
    local args = {}
    for i = 1, n do
      local v = byte() or 0
      if v >= 240 then
        -- A short string from the input.
        local text = {}
        for k = 1, v - 239 do text[k] = string.char(byte() or 0) end
        args[i] = table.concat(text)
      elseif v >= 230 then
        args[i] = (v - 235) * 2 ^ ((byte() or 0) - 128)
      else
        args[i] = values[v % count + 1]
      end
    end
    pcall(f, unpack(args, 1, n))
    -- Fresh messages and windows' names each time: the old ones may be gone.
    if b % 16 == 0 then values = pool() end
  end
end
)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 12)) return 0;
  TInput input{data, size, 0};
  auto* manager = new VK50::TWindowManager;
  auto* screen = new VK50::TScreen;
  screen->SetSize(1024, 768);
  manager->SetScreen(screen);
  auto* script = new VK50::TWindowScript;
  std::shared_ptr<VK50::TClock> clock = VK50::TClock::Create();
  script->SetClock(clock);
  manager->RegisterBindings(script);
  lua_State* state = script->GetState();
  lua_pushlightuserdata(state, &input);
  lua_pushcclosure(state, FuzzByte, 1);
  lua_setglobal(state, "_FuzzByte");
  SetFunctionNames(state);
  VK50::DoLuaString(script, kDriver);
  // The coroutine waits for messages, timers and frames: give it each, until
  // the input is used up or the passes run out.
  for (int pass = 0; pass < 64 && script->IsSuspended() && input.at < input.size; ++pass) {
    clock->SetTime(clock->GetTime() + 1000);
    if (script->GetWaitState() == VK50::TWindowScript::kWaitForMessage) {
      manager->OnScriptMessage(nullptr, new VK50::TMessage(VK50::kGeneric, "fuzz", nullptr));
    } else {
      script->Run();
    }
    manager->Update();
    manager->Render();
    if (manager->GetTopWindow() != nullptr) manager->DrawModalStack();
  }
  delete manager;  // and the script with it
  VK50::TRenderer::DestroyInstance();
  return 0;
}
