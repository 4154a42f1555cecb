#include "core/script/ScriptValueLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace VK50;

namespace {

TEST(ScriptValueLog, ValuesAreShownByTypeAndAShortPrefix) {
  lua_State* state = luaL_newstate();
  const std::string huge(16 << 20, 'x');
  lua_pushlstring(state, huge.data(), huge.size());
  lua_pushliteral(state, "short");
  // 63 ASCII bytes, then a two-byte character across the cut.
  const std::string accented = std::string(63, 'a') + "\xc3\xa9" + std::string(10, 'b');
  lua_pushlstring(state, accented.data(), accented.size());
  lua_pushnumber(state, 1.5);
  lua_pushboolean(state, 0);
  lua_newtable(state);
  lua_pushnil(state);
  EXPECT_EQ(std::string(LuaValueForLog(state, 1).Data()), "string \"" + std::string(64, 'x') + "... (16777216 bytes)\"");
  EXPECT_EQ(std::string(LuaValueForLog(state, 2).Data()), "string \"short\"");
  EXPECT_EQ(std::string(LuaValueForLog(state, 3).Data()), "string \"" + std::string(63, 'a') + "... (75 bytes)\"");
  EXPECT_EQ(std::string(LuaValueForLog(state, 4).Data()), "number 1.5");
  EXPECT_EQ(std::string(LuaValueForLog(state, 5).Data()), "boolean false");
  EXPECT_EQ(std::string(LuaValueForLog(state, 6).Data()), "table");
  EXPECT_EQ(std::string(LuaValueForLog(state, 7).Data()), "nil");
  EXPECT_EQ(std::string(TextForLog(TString(huge.c_str())).Data()), std::string(64, 'x') + "... (16777216 bytes)");
  lua_close(state);
}

// A log line takes a script's value only through the formatter: no Log
// statement in the engine or the game quotes a value read straight off a Lua
// stack. (Lua error messages are logged as they stand.)
TEST(ScriptValueLog, NoLogLineQuotesAScriptValueWhole) {
  const char* const rawValues[] = {"lua_tostring(", "lua_tolstring(", "LuaUtils::ToString(", "ValueText("};
  std::string faults;
  const std::filesystem::path root(HM_SOURCE_ROOT);
  for (const char* folder : {"core", "game"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      const std::string extension = entry.path().extension().string();
      if (extension != ".cpp" && extension != ".h") continue;
      std::ifstream file(entry.path());
      std::stringstream text;
      text << file.rdbuf();
      const std::string source = text.str();
      // Each Log( call, to the end of its statement.
      for (std::size_t at = source.find("Log("); at != std::string::npos; at = source.find("Log(", at + 4)) {
        if (at > 0 && (std::isalnum(static_cast<unsigned char>(source[at - 1])) || source[at - 1] == '_')) continue;
        const std::string statement = source.substr(at, source.find(';', at) - at);
        const bool raw = std::any_of(std::begin(rawValues), std::end(rawValues),
                                     [&](const char* call) { return statement.find(call) != std::string::npos; });
        if (!raw) continue;
        const auto line = std::count(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
        faults += entry.path().lexically_relative(root).string() + ":" + std::to_string(line) + "\n";
      }
    }
  }
  EXPECT_EQ(faults, "") << "log a script's value through LuaValueForLog or TextForLog";
}

}  // namespace
