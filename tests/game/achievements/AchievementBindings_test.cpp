// The achievements' Lua API as scripts use it: the twelve functions with
// their neutral results, the event filter of "Achievement_SendEvent", the
// constants and the two constructors.
#include "game/achievements/AchievementBindings.h"

#include <gtest/gtest.h>

#include <string>

#include "AchievementFixture.h"
#include "core/text/TStringTable.h"

namespace {

// Adds nothing to AchievementTest, so each test gets a fresh script and manager from its SetUp and
// loses them in its TearDown.
class AchievementBindingsTest : public AchievementTest {};

// Every function for an unknown id, as a Lua expression that must be true.
const char* const kNeutralResults[] = {
    "Achievement_GetTextId('none') == ''",
    "Achievement_GetText('none') == ''",
    "Achievement_GetAlertTextId('none') == ''",
    "Achievement_GetAlertText('none') == ''",
    "Achievement_FormatText('none', '<count>') == ''",
    "Achievement_IsCompleted('none') == false",
    "Achievement_IsInProgress('none') == false",
    "Achievement_GetCount('none') == 0",
    "Achievement_GetMaxCount('none') == 0",
    "Achievement_Increment('none') == nil",
    "Achievement_SetCompleted('none') == nil",
    "Achievement_SendEvent(kGameEventISpyFinished, 'none') == nil",
};

TEST_F(AchievementBindingsTest, UnknownIdsAndAnEmptyManagerGiveNeutralResults) {
  for (const char* check : kNeutralResults) EXPECT_TRUE(LuaBoolOf(Lua(), check)) << "before loading: " << check;
  // The loaded entry has a different id, so 'none' stays unknown and the checks must still pass
  // with a manager that has content.
  ASSERT_TRUE(Load("{id = 'a'}"));
  for (const char* check : kNeutralResults) EXPECT_TRUE(LuaBoolOf(Lua(), check)) << check;
  // Without a manager (after shutdown) the functions still answer.
  TAchievementsManager::Destroy();
  for (const char* check : kNeutralResults) EXPECT_TRUE(LuaBoolOf(Lua(), check)) << "no manager: " << check;
}

TEST_F(AchievementBindingsTest, ScriptsReadAndDriveAnAchievement) {
  VK50::TStringTable strings;
  const char xml[] =
      "<Table><Row><Data>d</Data><Data>Find them</Data></Row>"
      "<Row><Data>p</Data><Data>&lt;count&gt; of &lt;maxCount&gt;</Data></Row>"
      "<Row><Data>ap</Data><Data>One more: &lt;count&gt;</Data></Row></Table>";
  // The size leaves out the array's closing NUL, so the parser sees only the XML text.
  ASSERT_TRUE(strings.ParseBytes(xml, sizeof(xml) - 1, "strings"));
  // The table is a local of this test, which is why TearDown clears the pointer before the next
  // test runs.
  SetAchievementStringTable(&strings);
  // 'a' starts at count 2 of 4, so it is in progress; 'one' has no count fields and serves as the
  // one-step case below.
  ASSERT_TRUE(Load("Achievement{id = 'a', count = 2, maxCount = 4, defaultTextId = 'd', progressTextId = 'p',"
                   " alertProgressTextId = 'ap', onIncrement = Recorder('inc'), onComplete = Recorder('done')},"
                   "{id = 'one', defaultTextId = 'd'}"));
  EXPECT_EQ(LuaNumber("Achievement_GetCount('a')"), 2);
  EXPECT_EQ(LuaNumber("Achievement_GetMaxCount('a')"), 4);
  // With 2 of 4 the progress id 'p' is chosen over the default 'd', and the next lines fill its
  // <count> and <maxCount> placeholders from the same numbers.
  EXPECT_EQ(LuaText("Achievement_GetTextId('a')"), "p");
  EXPECT_EQ(LuaText("Achievement_GetText('a')"), "2 of 4");
  EXPECT_EQ(LuaText("Achievement_GetAlertTextId('a')"), "ap");
  EXPECT_EQ(LuaText("Achievement_GetAlertText('a')"), "One more: 2");
  EXPECT_EQ(LuaText("Achievement_FormatText('a', '<count>/<maxCount>')"), "2/4");
  EXPECT_TRUE(LuaBoolOf(Lua(), "Achievement_IsInProgress('a') and not Achievement_IsCompleted('a')"));
  // 'one' is not in progress, so its text comes from the default id 'd'.
  EXPECT_EQ(LuaText("Achievement_GetText('one')"), "Find them");

  // Raises 2 to 3 and calls onIncrement once, giving the "inc:a" seen below.
  RunLuaText(Lua(), "Achievement_Increment('a')");
  EXPECT_EQ(LuaNumber("Achievement_GetCount('a')"), 3);
  // Only the first SetCompleted calls onComplete: the second one and the later Increment add
  // nothing to the recorded calls, and the count no longer makes 'a' in progress.
  RunLuaText(Lua(), "Achievement_SetCompleted('a') Achievement_SetCompleted('a') Achievement_Increment('a')");
  EXPECT_TRUE(LuaBoolOf(Lua(), "Achievement_IsCompleted('a') and not Achievement_IsInProgress('a')"));
  EXPECT_EQ(Calls(), "inc:a done:a");
  // A one-step achievement is never in progress.
  RunLuaText(Lua(), "Achievement_Increment('one')");
  EXPECT_TRUE(LuaBoolOf(Lua(), "Achievement_IsCompleted('one') and not Achievement_IsInProgress('one')"));
}

// Each case reports how far it moved the count of 'any', so a kind that is refused leaves the
// count unchanged.
TEST_F(AchievementBindingsTest, SendEventPassesKindsBelowElevenOnly) {
  ASSERT_TRUE(Load("{id = 'any', maxCount = 100, events = {MiniGameStarted = 3, ISpyItemFound = 3,"
                   " ISpyHintUsed = 3}},"
                   "{id = 'scene', maxCount = 100, globalLogic = false, events = {ISpyItemFound = 3}}"));
  struct Case {
    const char* call;
    int counts;  // steps of "any"
  };
  const Case cases[] = {
      {"Achievement_SendEvent(kGameEventISpyHintUsed, 'x')", 1},
      {"Achievement_SendEvent(10.9, 'x')", 1},
      {"Achievement_SendEvent()", 1},  // a missing kind is 0
      {"Achievement_SendEvent(11, 'x')", 0},
      {"Achievement_SendEvent(kGameEventAny, 'x')", 0},
      {"Achievement_SendEvent(-1, 'x')", 0},
      {"Achievement_SendEvent(-4294967287, 'x')", 0},  // would wrap to 9
      {"Achievement_SendEvent(4294967305, 'x')", 0},   // would wrap to 9
      {"Achievement_SendEvent(0 / 0, 'x')", 0},
      {"Achievement_SendEvent(1 / 0, 'x')", 0},
      {"Achievement_SendEvent('9', 'x')", 1},
  };
  for (const Case& c : cases) {
    const double before = LuaNumber("Achievement_GetCount('any')");
    RunLuaText(Lua(), c.call);
    EXPECT_EQ(LuaNumber("Achievement_GetCount('any')") - before, c.counts) << c.call;
  }
  // The scene name chooses the per-scene logic, made on first use.
  RunLuaText(Lua(), "Achievement_SendEvent(kGameEventISpyItemFound, 'hall')"
                    " Achievement_SendEvent(kGameEventISpyItemFound, 'hall')"
                    " Achievement_SendEvent(kGameEventISpyItemFound, 'attic')");
  EXPECT_EQ(Get("scene").GetArgumentLogicCount(), 3) << "'x', 'hall' and 'attic'";
  EXPECT_NE(Get("scene").FindArgumentLogic("hall"), nullptr);
  EXPECT_NE(Get("scene").FindArgumentLogic("attic"), nullptr);
  // The total is 1 from '9' with 'x', plus 2 from 'hall', plus 1 from 'attic'; no other case sent
  // kind 9.
  EXPECT_EQ(LuaNumber("Achievement_GetCount('scene')"), 4) << "'9' with 'x' counted once before";
}

TEST_F(AchievementBindingsTest, TheConstantsAndConstructorsAreDefined) {
  // The action values are bit flags: Default is 3, that is Start (1) | Finish (2), and
  // kGameEventAny is 2^32 - 1.
  const std::pair<const char*, double> constants[] = {
      {"kGameEventMiniGameStarted", 0},  {"kGameEventMiniGameEntered", 1}, {"kGameEventMiniGameExited", 2},
      {"kGameEventMiniGameFinished", 3}, {"kGameEventMiniGameSkipped", 4}, {"kGameEventISpyStarted", 5},
      {"kGameEventISpyEntered", 6},      {"kGameEventISpyExited", 7},      {"kGameEventISpyFinished", 8},
      {"kGameEventISpyItemFound", 9},    {"kGameEventISpyHintUsed", 10},   {"kGameEventActionNone", 0},
      {"kGameEventActionStart", 1},      {"kGameEventActionFinish", 2},    {"kGameEventActionFail", 4},
      {"kGameEventActionReset", 8},      {"kGameEventActionPause", 16},    {"kGameEventActionUnpause", 32},
      {"kGameEventActionDefault", 3},    {"kGameEventAny", 4294967295.0},
  };
  for (const auto& [name, value] : constants) EXPECT_EQ(LuaNumber(name), value) << name;
  // Achievement returns the table it is given, not a copy, so an entry written as Achievement{...}
  // is the same table that Load later reads.
  EXPECT_TRUE(LuaBoolOf(Lua(), "(function() local t = {id = 'x'} return Achievement(t) == t end)()"));
  EXPECT_EQ(LuaText("Achievement{}.type"), "Achievement");
  // The constructor sets type to its own name, replacing any type the table already had.
  EXPECT_EQ(LuaText("TimedAchievement{type = 'other'}.type"), "TimedAchievement");
  EXPECT_EQ(mManager->GetScript(), mScript.get()) << "achievement files run in the bound script";
}

}  // namespace
