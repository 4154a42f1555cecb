#include "core/script/ScriptValueLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "ScriptTestSupport.h"
#include "core/script/LuaScriptAccess.h"
#include "tests/common/SourceFiles.h"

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

// A log line takes a script's value only through the formatters: no Log
// statement in the engine, the game or the tools quotes a value read
// straight off a Lua stack, and one that carries a script's error text (a
// "Lua error" line, Lua's panic, a failed access's or a scope's message, a
// trace) bounds it with MessageForLog or LuaMessageForLog.
TEST(ScriptValueLog, NoLogLineQuotesAScriptValueWhole) {
  const char* const rawValues[] = {"lua_tostring(", "lua_tolstring(", "LuaUtils::ToString(", "ValueText("};
  const char* const errorTexts[] = {"TopText(",   "ErrorText(",        ".Message()", "Lua error",
                                    "Lua Error", "unprotected error", "TRACEPOINT"};
  std::string faults;
  const std::filesystem::path root(HM_SOURCE_ROOT);
  for (const source_files::TSourceFile& file : source_files::Read(root, {"core", "game", "tools"})) {
    const std::string& source = file.text;
    // Each Log( call, to the end of its statement.
    for (std::size_t at = source.find("Log("); at != std::string::npos; at = source.find("Log(", at + 4)) {
      if (at > 0 && (std::isalnum(static_cast<unsigned char>(source[at - 1])) || source[at - 1] == '_')) continue;
      const std::string statement = source.substr(at, source.find(';', at) - at);
      const auto holds = [&statement](const char* text) { return statement.find(text) != std::string::npos; };
      const bool raw = std::any_of(std::begin(rawValues), std::end(rawValues), holds);
      const bool unbounded =
          std::any_of(std::begin(errorTexts), std::end(errorTexts), holds) && !holds("MessageForLog(");
      if (!raw && !unbounded) continue;
      const auto line = std::count(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
      faults += file.name + ":" + std::to_string(line) + "\n";
    }
  }
  EXPECT_EQ(faults, "") << "log a script's value through LuaValueForLog or TextForLog, its error through "
                           "MessageForLog or LuaMessageForLog";
}

TEST(ScriptValueLog, MessagesAreKeptWholeUpToTheCapAndCountWhatIsCut) {
  const std::string traceback(kLoggedMessageBytes, 't');
  EXPECT_EQ(std::string(MessageForLog(TString(traceback.c_str())).Data()), traceback);
  const std::string longer = std::string(kLoggedMessageBytes - 1, 'a') + "\xc3\xa9" + "tail";
  EXPECT_EQ(std::string(MessageForLog(TString(longer.c_str())).Data()),
            std::string(kLoggedMessageBytes - 1, 'a') + "... (6 bytes cut)");
}

class ScriptErrorLogTest : public script_test::ScriptFixture {};

// Every way a script's error text reaches the log, each given a 16 MB
// message: the log grows by at most the cap (and the line's own words) per
// error, the line says how much was cut, and the script's own handlers still
// get the whole message.
TEST_F(ScriptErrorLogTest, EachErrorPathLogsAtMostTheCapOfAHugeMessage) {
  const std::size_t huge = 16u << 20;
  Run("huge = string.rep('x', 16 * 1024 * 1024)");
  // A name where '=' should follow: the parse error quotes it.
  const std::string unparsed = "x " + std::string(huge, 'x');
  const struct {
    const char* path;
    std::function<void()> raise;
    std::size_t lines;
  } cases[] = {
      {"_ALERT", [&] { Run("_ALERT(huge)"); }, 1},
      {"a run's error", [&] { EXPECT_NE(VK50::DoLuaString(mScript, "error(huge, 0)"), 0); }, 1},
      {"a chunk's parse error, with the chunk named by its text",
       [&] {
         Run("function LuaErrorMessage(text) seen = #text end");
         EXPECT_NE(VK50::DoLuaString(mScript, unparsed.data(), static_cast<int>(unparsed.size())), 0);
         EXPECT_GT(mScript->GetGlobalNumber("seen"), static_cast<double>(huge)) << "the hook gets it whole";
         Run("LuaErrorMessage = nil");
       },
       1},
      {"an error inside LuaErrorMessage",
       [&] {
         Run("function LuaErrorMessage(text) error(huge, 0) end");
         EXPECT_NE(VK50::DoLuaString(mScript, "("), 0);
         Run("LuaErrorMessage = nil");
       },
       2},
      {"a coroutine's error",
       [&] {
         EXPECT_EQ(VK50::DoLuaString(mScript, "return function() coroutine.yield() error(huge, 0) end"), 0);
         TakeLog();
         if (mScript->IsDue(0)) mScript->Run();
       },
       1},
      {"a failed access under no scope",
       [&] {
         Run("t = setmetatable({}, {__index = function() error(huge, 0) end})");
         lua_getglobal(L(), "t");
         VK50::LuaProtectedGetField(L(), -1, "k");
         EXPECT_TRUE(lua_isnil(L(), -1));
         lua_settop(L(), 0);
       },
       1},
      {"Lua's panic",
       [&] {
         // The handler is called as Lua would before ending the process.
         const lua_CFunction panic = lua_atpanic(L(), nullptr);
         lua_atpanic(L(), panic);
         ASSERT_NE(panic, nullptr);
         lua_getglobal(L(), "huge");
         panic(L());
         lua_settop(L(), 0);
       },
       1},
  };
  for (const auto& c : cases) {
    TakeLog();
    c.raise();
    const std::vector<std::string> lines = TakeLog();
    EXPECT_EQ(lines.size(), c.lines) << c.path;
    bool cut = false;
    for (const std::string& line : lines) {
      // The cap, the line's own words and at most one short name (a chunk's).
      EXPECT_LE(line.size(), static_cast<std::size_t>(kLoggedMessageBytes + kLoggedTextBytes) + 100) << c.path;
      cut = cut || line.find(" bytes cut)") != std::string::npos;
    }
    EXPECT_TRUE(cut) << c.path;
  }
}

}  // namespace
