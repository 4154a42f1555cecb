#include "core/gui/GuiLibrary.h"

#include "core/gui/TWindowScript.h"
#include "core/scripts/EmbeddedScripts.h"

namespace VK50 {

void RunGuiLibrary(TWindowScript& script) {
  lua_State* state = script.GetState();
  const int top = lua_gettop(state);
  if (luaL_loadbuffer(state, kGuiLibraryScript.text, kGuiLibraryScript.size, "gScreenInit") == 0) {
    // Whether the GUI coroutine has a C stack of its own: the library then
    // runs commands protected, which may still wait inside.
    lua_pushboolean(state, IsNoJitSet() ? 0 : 1);
    lua_pcall(state, 1, 0, 0);
  }
  lua_settop(state, top);
}

}  // namespace VK50
