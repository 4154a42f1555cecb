// The animation functions as scripts call them, with the lists run by hand
// in steps of game time: one table over the functions (lookups, conversions,
// neutral answers), the refuse and replace slot rules, the owner lists and
// "pausable", attached items, moves from numbers no pixel holds, stopping by
// an empty type, the quake's
// delayed commands, delayed commands in the scene lists, actions, and
// commands that replace or remove the one whose update is running.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ItemApiTestSupport.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/TBuffer.h"
#include "game/items/GameAniFunctions.h"
#include "game/base/TAni.h"
#include "game/base/TAniList.h"
#include "game/base/TGameThread.h"

using VK50::TWindow;

namespace {

class AniApiTest : public ItemApiTest {
 protected:
  void SetUp() override {
    ItemApiTest::SetUp();
    Build(mField,
          "Window { name = 'level', w = 1024, h = 768,"
          "  ImageWindow { name = 'scene', show = true, x = 100, y = 50, w = 400, h = 300,"
          "    GameItem { name = 'door', x = 10, y = 20, w = 30, h = 40, attach = { 'knob', 'nothing' } },"
          "    GameItem { name = 'knob', x = 50, y = 20, w = 4, h = 4 },"
          "    Window { name = 'plain', x = 200, y = 0, w = 10, h = 10 },"
          "    Progress { name = 'tint', x = 300, y = 0, w = 10, h = 10 } },"
          "  GameItem { name = 'loose', x = 0, y = 0, w = 4, h = 4 } }");
    mSceneList = &TImageWindow::Cast(Find("scene"))->GetAniList();
    RunLua("gRan = {} function Note(s) table.insert(gRan, s) end");
  }
  void TearDown() override {
    mActive.DeleteAll();
    mMain.DeleteAll();
    ItemApiTest::TearDown();
  }

  // The active and the main scene lists, as the frame hooks hand them out.
  void UseSceneLists(bool active, bool main) {
    GetGameFrameHooks().activeSceneAniList = [this, active] { return active ? &mActive : nullptr; };
    GetGameFrameHooks().mainSceneAniList = [this, main] { return main ? &mMain : nullptr; };
  }
  TAniList& Global() { return mField->GetGameThread()->GetAniList(); }
  // Runs both passes of the list in steps of 20 ms of game time.
  void Run(TAniList& list, int ms, bool paused = false) {
    for (int t = 0; t < ms; t += 20) {
      platform_test::AdvanceFakeClock(20);
      TAniList::Process(list, kNonPausablePass, 0.02f);
      if (!paused) TAniList::Process(list, kPausablePass, 0.02f);
    }
  }
  std::string Ran() {
    const std::string text = LuaTextOf(Lua(), "table.concat(gRan, ' ')");
    RunLua("gRan = {}");
    return text;
  }
  int Count(TAniList& list) {
    int n = 0;
    for (TAni* ani : list.GetAnis()) n += ani != nullptr ? 1 : 0;
    return n;
  }
  // The delayed commands of the list as "delay text" lines.
  std::vector<std::string> Commands(TAniList& list) {
    std::vector<std::string> lines;
    for (TAni* ani : list.GetAnis()) {
      if (auto* command = dynamic_cast<TAniCommand*>(ani)) {
        lines.push_back(VK50::FormatString("%.4f %s", command->GetDuration(), command->GetCommand()).Data());
      }
    }
    return lines;
  }

  TAniList* mSceneList = nullptr;
  TAniList mActive;
  TAniList mMain;
};

TEST_F(AniApiTest, EachFunctionWithItsLookupConversionsAndNeutralAnswers) {
  RunLua("function Spin() return true end gPath = { { x = 0, y = 0, time = 1 }, { x = 5, y = 5, time = 0 } }");
  const TLuaCase rows[] = {
      // Window starters: screen lookup (no prefix), the scene list.
      {"return StartAniMove('door', 10, 0, 1)", "true"},
      {"return StartAniMove('scene:door', 10, 0, 1)", "false"},
      {"return StartAniMove('nothing', 10, 0, 1)", "false"},
      {"return StartAniMove('loose', 10, 0, 1)", "false"},
      {"return StartAniAccMove('door', 10, 0, 1, 0)", "true"},
      {"StartAniMoveTo('door', 0, 0, 1) return IsItemAniTransform('door')", "true"},
      {"StartAniAccMoveTo('loose', 0, 0, 1, 1) return IsItemAniTransform('loose')", "false"},
      {"return StartAniRotate('door', 90, 1)", "true"},
      {"return StartAniRotate('plain', 90, 1)", "true"},
      {"return StartAniAccRotate('nothing', 90, 1)", "false"},
      {"return StartAniZoom('door', 2, 1)", "true"},
      {"return StartAniZoomAcc('door', 2, 1, 1)", "true"},
      {"return StartAniZoomFrom('door', 1, 2, 1)", "true"},
      {"return StartAniZoomFromAcc('loose', 1, 2, 1, 1)", "false"},
      {"return StartAniShake('door', 2, 2, 10)", "true"},
      {"return StartAniShake('nothing', 2, 2, 10)", "false"},
      // Path moves and functions: game lookup (prefix understood).
      {"return StartAniPathMove('scene:door', gPath)", "true"},
      {"return StartAniPathMove('loose', gPath)", "false"},
      {"return StartAniFunction('scene:door', 'Spin')", "true"},
      {"return StartAniFunction('door', 'NoSuchFunction')", "false"},
      {"return StartAniFunction('nothing', 'Spin')", "false"},
      {"return StopAniFunction('door')", "true"},
      {"return StopAniFunction('nothing')", "false"},
      {"return IsItemAniTransform('door')", "false"},
      {"StartAniMove('door', 1, 1, 1) StopAniTransform('door') return IsItemAniTransform('door')", "false"},
      // Item effects.
      {"return StartAniSize('door', 1.5, 1)", "true"},
      {"return StartAniSize('plain', 1.5, 1)", "false"},
      {"return StartAniItemFound('door', 1)", "true"},
      {"return StartAniItemFound('tint', 1)", "false"},
      {"StartAniAlpha('knob', 0.25, 0) return GetItemAlpha('knob')", "0.25"},
      {"StartAniColor('door', 1, { { 1, 0, 0, 1 } }) StartAniColor('plain', 1, {}) return 'ok'", "ok"},
      // The predicate table's owner.
      {"return StartAni({ type = 'move', target = 'door', pos = { x = 1, y = 0 }, time = 1 })", "true"},
      {"return StartAni({ type = 'move', target = 'door', pos = { x = 1, y = 0 }, time = 1, owner = 3.7 })", "true"},
      {"return StartAni({ type = 'move', target = 'door', pos = { x = 1, y = 0 }, time = 1, owner = 4 })", "false"},
      {"return StartAni({ type = 'move', target = 'door', pos = { x = 1, y = 0 }, time = 1, owner = 1 })", "false"},
      {"return StartAni({ type = 'move', target = 'nothing', pos = { x = 1, y = 0 } })", "false"},
      {"return StartAni({ type = 'bogus', target = 'door' })", "false"},
      {"return StartAni({ type = 'move', target = 'door' })", "false"},
      {"return StopAni({ type = 'move', target = 'door' })", "false"},
      {"return RemoveAni({ type = 'bogus', target = 'door' })", "false"},
      {"return IsAniActive({ type = 'move', target = 'door', owner = 2 })", "false"},
      // Lists that are not there.
      {"DelayedCommand(0, 'Note(1)') return RemoveDelayedCommand('Note(1)')", "false"},
      {"SceneDelayedCommand(0, 'Note(1)') return RemoveSceneDelayedCommand('Note(1)')", "false"},
      {"gAct = { { time = 1 } } return StartAction('gAct')", "false"},
      {"return StartAction('NoSuchTable')", "false"},
      {"return StopAction('gAct')", "false"},
      {"return StartAniQuake('door', 10, 20, 1.5)", "true"},
  };
  CheckCases(rows, [this] {
    mSceneList->DeleteAll();
    Global().DeleteAll();
  });
}

// Moves from numbers no pixel holds: NaN is refused with a log line naming
// the function (no move starts); infinities and huge values place the item
// at the ends of the 32-bit range, as does a shake of huge radii; a shake of
// an infinite radius stays put, and a saved move whose delta is not a number
// is refused as damaged.
TEST_F(AniApiTest, MovesFromNumbersNoPixelHoldsAreRefusedOrHeldInRange) {
  TWindow* door = Find("door");
  struct Case {
    const char* chunk;
    const char* refusedBy;
  };
  const Case refused[] = {
      {"return StartAniMove('door', 0/0, 1, 1)", "StartAniMove"},
      {"return StartAniAccMove('door', 1, 0/0, 1, 1)", "StartAniAccMove"},
      {"StartAniMoveTo('door', 0/0, 0, 1) return IsItemAniTransform('door')", "StartAniMoveTo"},
      {"StartAniAccMoveTo('door', 0, 0/0, 1, 1) return IsItemAniTransform('door')", "StartAniAccMoveTo"},
      {"return StartAni({ type = 'move', target = 'door', pos = { x = 0/0, y = 0 }, time = 1 })", "StartAni (move)"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.chunk);
    mSceneList->DeleteAll();
    mLog.Take();
    EXPECT_EQ(Eval(c.chunk), "false");
    EXPECT_TRUE(RefusedNotANumber(c.refusedBy));
    EXPECT_EQ(Count(*mSceneList), 0);
  }
  for (const char* chunk : {"StartAniMoveTo('door', 1/0, -1/0, 0.1)", "StartAniMove('door', 1e30, -1e30, 0.1)",
                            "StartAni({ type = 'move', target = 'door', pos = { x = 1/0, y = -1e300 }, time = 0.1 })"}) {
    SCOPED_TRACE(chunk);
    mSceneList->DeleteAll();
    door->SetPosition(10, 20);
    RunLua(chunk);
    Run(*mSceneList, 200);
    EXPECT_EQ(door->GetRect().left, 2147483647);
    EXPECT_EQ(door->GetRect().top, -2147483647 - 1);
  }
  // A shake of huge radii heads for a point about (-5e29, -5e29) at 1e30
  // pixels a second: the ends of the range within its first step. One of an
  // infinite radius has an endless segment and stands where it started.
  struct Shake {
    const char* chunk;
    std::int32_t left, top;
  };
  const Shake shakes[] = {
      {"StartAniShake('door', 1e30, 1e30, 1e30)", -2147483647 - 1, -2147483647 - 1},
      {"StartAniShake('door', 1e30, -1/0, 1e30)", 10, 20},
  };
  for (const Shake& shake : shakes) {
    SCOPED_TRACE(shake.chunk);
    mSceneList->DeleteAll();
    door->SetPosition(10, 20);
    RunLua(shake.chunk);
    Run(*mSceneList, 100);
    EXPECT_EQ(Count(*mSceneList), 1);
    EXPECT_EQ(door->GetRect().left, shake.left);
    EXPECT_EQ(door->GetRect().top, shake.top);
  }

  // A saved move whose delta is not a number is damaged.
  mSceneList->DeleteAll();
  TAniMove move;
  move.Start(door, 5, 5, 1, false, false);
  VK50::TBuffer saved;
  move.Serialize(saved);
  std::string bytes(reinterpret_cast<const char*>(saved.GetData()), static_cast<std::size_t>(saved.GetSize()));
  const float nan = std::nanf("");
  std::memcpy(bytes.data() + bytes.size() - sizeof nan, &nan, sizeof nan);  // the y delta, written last
  VK50::TBuffer damaged;
  damaged.AppendBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  damaged.SetPosition(0);
  TAniMove loaded;
  EXPECT_FALSE(loaded.Deserialize(damaged));
}

TEST_F(AniApiTest, RefuseKeepsARunningCommandAndReplaceDeletesIt) {
  TWindow* door = Find("door");
  EXPECT_TRUE(LuaBool("StartAniMove('door', 100, 0, 1)"));
  Run(*mSceneList, 500);
  EXPECT_FALSE(LuaBool("StartAniMove('door', 0, 100, 1)"));
  Run(*mSceneList, 600);
  EXPECT_EQ(door->GetRect().left, 110);
  EXPECT_EQ(door->GetRect().top, 20);
  // Finished and gone: a new move takes the slot.
  EXPECT_TRUE(LuaBool("StartAniMove('door', 0, 100, 1)"));
  Run(*mSceneList, 1100);
  EXPECT_EQ(door->GetRect().top, 120);

  // A move to a point replaces a running rotation.
  EXPECT_TRUE(LuaBool("StartAniRotate('door', 90, 10)"));
  Run(*mSceneList, 100);
  RunLua("StartAniMoveTo('door', 0, 0, 0.5)");
  ASSERT_EQ(Count(*mSceneList), 2);  // the door's and the knob's
  EXPECT_STREQ(mSceneList->GetAnis()[0]->GetClassName(), "TAniMove");
  Run(*mSceneList, 600);
  EXPECT_EQ(door->GetRect().left, 0);
  EXPECT_EQ(door->GetRect().top, 0);
  EXPECT_TRUE(mSceneList->IsEmpty());
}

TEST_F(AniApiTest, AttachedItemsFollowTheirItem) {
  TWindow* knob = Find("knob");
  EXPECT_TRUE(LuaBool("StartAniMove('door', 10, 5, 0.2)"));
  Run(*mSceneList, 300);
  EXPECT_EQ(knob->GetRect().left, 60);
  EXPECT_EQ(knob->GetRect().top, 25);
  // To a point: the knob moves by the door's delta.
  RunLua("StartAniAccMoveTo('door', 0, 0, 0.2, 1)");
  Run(*mSceneList, 300);
  EXPECT_EQ(Find("door")->GetRect().left, 0);
  EXPECT_EQ(knob->GetRect().left, 40);
  EXPECT_EQ(knob->GetRect().top, 0);
}

TEST_F(AniApiTest, OwnersChooseTheListAndPausableFalseRunsWhilePaused) {
  UseSceneLists(true, true);
  const char* const move = "StartAni({ type = 'move', target = 'door', pos = { x = 10, y = 0 }, time = 0.2, owner = %d%s })";
  struct Case {
    int owner;
    TAniList* list;
  };
  const Case cases[] = {{0, mSceneList}, {1, &mActive}, {2, &mMain}, {3, &Global()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owner);
    RunLua(VK50::FormatString(move, c.owner, "").Data());
    EXPECT_EQ(Count(*c.list), 1);
    c.list->DeleteAll();
  }
  // Not pausable: it moves in the pass that also runs while paused (to the
  // point (10, 0): "pos" is absolute unless said otherwise).
  TWindow* door = Find("door");
  RunLua(VK50::FormatString(move, 3, ", pausable = false").Data());
  RunLua(VK50::FormatString(move, 2, "").Data());
  Run(Global(), 300, true);
  Run(mMain, 300, true);
  EXPECT_EQ(door->GetRect().top, 0);
  EXPECT_EQ(Count(mMain), 1);
}

TEST_F(AniApiTest, AnEmptyTypeStopsEveryKindOnTheWindow) {
  RunLua("StartAniMove('door', 10, 0, 5) StartAni({ type = 'zoom', target = 'door', zoom = 2, time = 5 })"
         "StartAni({ type = 'zoom', target = 'knob', zoom = 2, time = 5 })");
  EXPECT_TRUE(LuaBool("IsAniActive({ type = '', target = 'door' })"));
  EXPECT_TRUE(LuaBool("StopAni({ type = '', target = 'door' })"));
  EXPECT_FALSE(LuaBool("IsAniActive({ type = '', target = 'door' })"));
  EXPECT_FALSE(LuaBool("IsAniActive({ type = 'zoom', target = 'door' })"));
  EXPECT_TRUE(LuaBool("IsAniActive({ type = 'zoom', target = 'knob' })"));
  // The stopped command still comes first: a new one of the kind does not
  // make the window active until the pass removed the old one.
  RunLua("StartAni({ type = 'zoom', target = 'door', zoom = 3, time = 5 })");
  EXPECT_FALSE(LuaBool("IsAniActive({ type = 'zoom', target = 'door' })"));
  Run(*mSceneList, 20);
  EXPECT_TRUE(LuaBool("IsAniActive({ type = 'zoom', target = 'door' })"));
  // Removing takes them out and deletes them.
  EXPECT_TRUE(LuaBool("RemoveAni({ type = '', target = 'knob' })"));
  EXPECT_EQ(Count(*mSceneList), 1);
}

TEST_F(AniApiTest, TheQuakeQueuesItsCommandsAtItsTimes) {
  UseSceneLists(false, true);
  RunLua("StartAniQuake('door', 10, 20, 1.5)");
  const std::vector<std::string> shown = {
      "0.0000 StartAniZoom(\"door\", 1.005000, 0.100000)",
      "0.1000 StartAniQuakeMove(\"door\", 10.000000, 20.000000, 10.000000, 20.000000, 0.000000, 1.100000)",
      "1.0500 StartAniMoveTo(\"door\", 10.000000, 20.000000, 0.050000)",
      "1.2500 DisappearItem(\"door\", 0.000000)",
  };
  EXPECT_EQ(Commands(mMain), shown);
  mMain.DeleteAll();

  // A hidden item appears first, and everything waits for it.
  Item("door")->SetState(itHidden);
  RunLua("StartAniQuake('door', 10, 20, 1.5)");
  EXPECT_FALSE(Item("door")->HasState(itHidden));
  const std::vector<std::string> hidden = {
      "0.1000 StartAniZoom(\"door\", 1.005000, 0.100000)",
      "0.2000 StartAniQuakeMove(\"door\", 10.000000, 20.000000, 10.000000, 20.000000, 0.000000, 1.100000)",
      "1.0500 StartAniMoveTo(\"door\", 10.000000, 20.000000, 0.050000)",
      "1.3500 DisappearItem(\"door\", 0.100000)",
  };
  EXPECT_EQ(Commands(mMain), hidden);
  mMain.DeleteAll();

  // One step: the item jumps onto the circle and the next step is queued;
  // the last step queues nothing.
  RunLua("StartAniQuakeMove('door', 10, 20, 10, 20, 0.55, 1.1)");
  const VK50::TRect rect = Find("door")->GetRect();
  const int dx = rect.left - 10;
  const int dy = rect.top - 20;
  // On the circle of radius 10, give or take the truncation to pixels.
  EXPECT_GE(dx * dx + dy * dy, 64);
  EXPECT_LE(dx * dx + dy * dy, 144);
  ASSERT_EQ(Commands(mMain).size(), 1u);
  EXPECT_EQ(Commands(mMain)[0], "0.0500 StartAniQuakeMove(\"door\", 10.000000, 20.000000, 10.000000, 20.000000, 0.600000, 1.100000)");
  mMain.DeleteAll();
  RunLua("StartAniQuakeMove('door', 10, 20, 10, 20, 1.08, 1.1)");
  EXPECT_TRUE(mMain.IsEmpty());
}

// A starter whose numbers cannot make an animation is refused at the call
// with one line, and leaves nothing that would refuse them every frame: a
// quake step lost in the rounding of its time, a rate of no use, a shake of
// no number.
TEST_F(AniApiTest, StartersRefuseUnusableNumbersOnceAtTheCall) {
  UseSceneLists(false, true);
  const char* chunks[] = {
      "StartAniQuakeMove('door', 10, 20, 10, -2147483649, 0, 1)",
      "StartAniQuakeMove('door', 10, 20, 10, 50, -2147483649, 1)",
      "StartAniQuakeMove('door', 0/0, 20, 10, 20, 0, 1)",
      "StartAniQuakeMove('door', 10, 20, 1/0, 20, 0, 1)",
      "StartAniQuake('door', 10, -2147483649, 1.5)",
      "StartAniQuake('door', 0/0, 20, 1.5)",
      "StartAniShake('door', 0/0, 1, 1)",
      "StartAniRotate('door', 0/0, 1)",
      "StartAniZoom('door', 0/0, 1)",
  };
  for (const char* chunk : chunks) {
    SCOPED_TRACE(chunk);
    mMain.DeleteAll();
    mSceneList->DeleteAll();
    mLog.Take();
    RunLua(chunk);
    EXPECT_EQ(mLog.Take().size(), 1u);
    EXPECT_TRUE(mMain.IsEmpty());
    EXPECT_EQ(Count(*mSceneList), 0);
  }
}

TEST_F(AniApiTest, TheQuakeQuotesTheItemNameInItsCommands) {
  UseSceneLists(false, true);
  Build(Find("scene"), "GameItem { name = 'it\\'s \"odd\\\\', x = 1, y = 2, w = 4, h = 4 }");
  TGameItem* odd = Item("it's \"odd\\");
  ASSERT_NE(odd, nullptr);
  RunLua("StartAniQuake(\"it's \\\"odd\\\\\", 2, 10, 1.5)");
  ASSERT_EQ(Commands(mMain).size(), 4u);
  EXPECT_EQ(Commands(mMain)[0], "0.0000 StartAniZoom(\"it's \\\"odd\\\\\", 1.005000, 0.100000)");
  // The commands run as Lua and reach the item: its zoom starts.
  Run(mMain, 20);
  EXPECT_TRUE(LuaBool("IsItemAniTransform(\"it's \\\"odd\\\\\")"));
}

TEST_F(AniApiTest, DelayedCommandsInTheMainAndActiveSceneLists) {
  UseSceneLists(true, true);
  RunLua("DelayedCommand(0.09, 'Note(\"main\")') DelayedCommand(0.09, 'Note(\"gone\")')"
         "SceneDelayedCommand(0.05, 'Note(\"active\")') SceneDelayedCommand(0.05, 'Note(\"gone\")')");
  EXPECT_TRUE(LuaBool("RemoveDelayedCommand('Note(\"gone\")')"));
  EXPECT_TRUE(LuaBool("RemoveSceneDelayedCommand('Note(\"gone\")')"));
  EXPECT_FALSE(LuaBool("RemoveSceneDelayedCommand('Note(\"gone\")')"));
  Run(mActive, 40);
  Run(mMain, 80);
  EXPECT_EQ(Ran(), "");
  Run(mActive, 20);
  Run(mMain, 20);
  EXPECT_EQ(Ran(), "active main");
  EXPECT_TRUE(mActive.IsEmpty());
  EXPECT_TRUE(mMain.IsEmpty());
}

TEST_F(AniApiTest, ActionsStartOnceAtATimeAndStartOverAfterTheyEnded) {
  RunLua("gAct = { { time = 0.1, onBegin = function() Note('begin') end, onEnd = function() Note('end') end } }");
  // The active scene list, else the main one.
  UseSceneLists(false, true);
  EXPECT_TRUE(LuaBool("StartAction('gAct')"));
  EXPECT_EQ(Count(mMain), 1);
  UseSceneLists(true, true);
  EXPECT_TRUE(LuaBool("StartAction('gAct')"));
  EXPECT_FALSE(LuaBool("StartAction('gAct')"));
  Run(mActive, 200);
  EXPECT_EQ(Ran(), "begin end");
  EXPECT_TRUE(LuaBool("StartAction('gAct')"));
  Run(mActive, 40);
  EXPECT_EQ(Ran(), "begin");
  // Stop ends it without its remaining steps; stopping again is fine.
  EXPECT_TRUE(LuaBool("StopAction('gAct')"));
  EXPECT_TRUE(LuaBool("StopAction('gAct')"));
  Run(mActive, 200);
  EXPECT_EQ(Ran(), "");
  EXPECT_TRUE(mActive.IsEmpty());

  // The global list.
  EXPECT_TRUE(LuaBool("StartGlobalAction('gAct')"));
  EXPECT_FALSE(LuaBool("StartGlobalAction('gAct')"));
  EXPECT_FALSE(LuaBool("StartGlobalAction('NoSuchTable')"));
  Run(Global(), 200);
  EXPECT_EQ(Ran(), "begin end");
}

TEST_F(AniApiTest, AnItemsOnAnimationRunsAsAFunctionCommandOfItsScene) {
  RunLua("function Swing() Note('swing:' .. thisItem) return true end");
  Build(Find("scene"), "GameItem { name = 'lamp', x = 0, y = 0, w = 4, h = 4, OnAnimation = Swing }");
  ASSERT_EQ(Count(*mSceneList), 1);
  Run(*mSceneList, 20);
  EXPECT_EQ(Ran(), "swing:lamp");
}

TEST_F(AniApiTest, ACommandMayReplaceOrRemoveItselfWhileItRuns) {
  // A function command that moves its own window to a point: the move
  // replaces the running function command, which is deleted after the pass.
  RunLua("function Jump() StartAniMoveTo(thisItem, 0, 0, 0.04) Note('jump') return true end");
  EXPECT_TRUE(LuaBool("StartAniFunction('door', 'Jump')"));
  Run(*mSceneList, 20);
  EXPECT_EQ(Ran(), "jump");
  ASSERT_EQ(Count(*mSceneList), 2);  // the door's move and the knob's
  Run(*mSceneList, 60);
  EXPECT_EQ(Ran(), "");
  EXPECT_EQ(Find("door")->GetRect().left, 0);

  // A function command that takes every command of its window out.
  RunLua("function Leave() StopAniFunction(thisItem) Note('leave') return true end");
  EXPECT_TRUE(LuaBool("StartAniFunction('knob', 'Leave')"));
  Run(*mSceneList, 40);
  EXPECT_EQ(Ran(), "leave");
  EXPECT_TRUE(mSceneList->IsEmpty());

  // A delayed command that removes itself and its twin while it runs.
  UseSceneLists(false, true);
  RunLua("gSelf = 'Note(\"twice\") RemoveDelayedCommand(gSelf)' DelayedCommand(0, gSelf) DelayedCommand(0, gSelf)");
  Run(mMain, 20);
  EXPECT_EQ(Ran(), "twice");
  EXPECT_TRUE(mMain.IsEmpty());
}

}  // namespace
