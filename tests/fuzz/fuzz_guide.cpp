// Feeds arbitrary bytes to the strategy guide's readers as "guide.xml": the
// counts, the whole-guide table, and the contents and page texts for the
// first chapters and pages. Every generated text must compile and run in a
// bare Lua state (no libraries) without an error: texts from the file are
// quoted and positions are plain numbers, so nothing in the file can change
// what the text does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <lua.hpp>

#include "game/session/StrategyGuide.h"
#include "quiet_log.h"

namespace {

void RunOrStop(const VK50::TString& text) {
  lua_State* state = luaL_newstate();
  if (state == nullptr) return;
  const std::size_t length = static_cast<std::size_t>(text.ByteLength());
  if (luaL_loadbuffer(state, text.Data(), length, "guide") != 0 || lua_pcall(state, 0, 0, 0) != 0) std::abort();
  lua_close(state);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size > (1 << 16)) return 0;
  const char* data = reinterpret_cast<const char*>(bytes);
  CountGuideChapters(data, size);
  CountGuidePages(data, size, 0);

  lua_State* state = luaL_newstate();
  if (state != nullptr) {
    lua_newtable(state);
    FillGuideTable(state, -1, data, size);
    lua_close(state);
  }

  VK50::TString lua;
  VK50::TString title;
  if (BuildGuideContents(data, size, "gContents", lua, title)) RunOrStop(lua);
  for (int chapter = 0; chapter < 2; ++chapter) {
    for (int page = 0; page < 2; ++page) {
      if (BuildGuidePage(data, size, "gText", "gImages", chapter, page, lua, title)) RunOrStop(lua);
    }
  }
  return 0;
}
