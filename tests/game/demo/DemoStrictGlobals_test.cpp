// The demo's walk-through (playthrough.txt) played with strict globals: a
// metatable on the GUI script's globals that raises on any name never
// assigned, set before the game's scripts load. The engine's lookups of the
// names a script may leave out read the globals raw and the demo's scripts
// read only what they declare, so the play ends as it does without it: no
// panic, no Lua error, nothing logged as broken.
#include <gtest/gtest.h>

#include <string>

#include "DemoPlay.h"
#include "tests/common/EngineFixture.h"

using namespace demo_play;

namespace {

constexpr const char kStrictGlobals[] =
    "setmetatable(_G, { __index = function(_, k) error('undeclared global ' .. tostring(k), 2) end })\n";

class DemoStrictGlobalsTest : public DemoPlayTest {};

TEST_F(DemoStrictGlobalsTest, TheWalkThroughPlaysToItsEndWithStrictGlobals) {
  const std::string mainLoop = Path("game/assets/scripts/base/mainloop.lua");
  WriteFile(mainLoop, kStrictGlobals + ReadFile(mainLoop));
  TPlayRun run;
  EXPECT_EQ(Play("playthrough.txt", run, nullptr), 0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  const std::string log = ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_FALSE(run.timedOut) << log;
  for (const char* bad : {"PANIC", "undeclared global"})
    EXPECT_EQ(log.find(bad), std::string::npos) << bad << ":\n" << log;
  ExpectCleanLog();
}

}  // namespace
