// The game's frame on the fake clock: the frame task's and the controller
// update's steps in order (seen through recording frame hooks), pause and
// activation, the master fade, the sparkle countdown, the inventory and
// opaque effects; the event hook's steps; the locks and the actions map.
#include <gmock/gmock.h>

#include <memory>

#include "GameHostFixture.h"
#include "core/foundation/Settings.h"
#include "core/foundation/TClock.h"
#include "core/gui/TMessage.h"
#include "core/gui/TLuaConsole.h"
#include "core/gui/TModalWindow.h"
#include "core/sound/TSoundManager.h"
#include "game/base/TAniList.h"
#include "game/base/TGameThread.h"
#include "game/items/TGameItem.h"

using namespace VK50;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Fixture whose frame hooks write each call into the journal; its two own animation lists exist
// only so their addresses can tell the scene lists apart from the game thread's own list.
class GameFrameTest : public GameHostTest {
 protected:
  // Frame hooks that note each call: "<list> <pass>", "sparkle <window>",
  // "hint", "emitter".
  void RecordFrameHooks() {
    // The hooks are replaced in place, so every later frame step or update of this game reports
    // through Note and shows up in TakeJournal in call order.
    TGameFrameHooks& hooks = GetGameFrameHooks();
    hooks.processList = [this](TAniList& list, float delta, int pass) {
      // Any list that is neither fixture list is reported as "global"; for example "global 1 20ms"
      // is the game thread's list run with pass 1 on a 20 ms delta.
      const char* name = &list == &mActiveScene ? "active" : &list == &mMainScene ? "main" : "global";
      Note(std::string(name) + " " + std::to_string(pass) + " " + Seconds(delta));
    };
    // These two hooks hand out the fixture's lists, which is what makes the address comparison
    // above match.
    hooks.activeSceneAniList = [this] { return &mActiveScene; };
    hooks.mainSceneAniList = [this] { return &mMainScene; };
    hooks.findSparkleItem = [this](TGame&, TWindow* window) {
      Note("sparkle " + std::string(window->GetName().Data()));
      // The answer is null until a test sets it, so by default the sparkle search finds no item.
      return mSparkleAnswer;
    };
    hooks.updateHint = [](THintAnimation&, float delta) { Note("hint " + Seconds(delta)); };
    hooks.updateNamedEmitter = [](float delta) { Note("emitter " + Seconds(delta)); };
  }
  // Rounds seconds to whole milliseconds: 0.02f times 1000 can come out a hair under 20, and
  // adding 0.5 before truncating still gives "20ms".
  static std::string Seconds(float delta) { return std::to_string(static_cast<int>(delta * 1000.0f + 0.5f)) + "ms"; }

  // One frame task step after the milliseconds.
  void FrameAfter(int ms) {
    // The step measures the time since the previous step, so the clock is moved first and a
    // FrameAfter(0) only sets the starting point.
    platform_test::AdvanceFakeClock(ms);
    mGame->GetGameThread()->Animate();
  }

  TAniList mActiveScene;
  TAniList mMainScene;
  TWindow* mSparkleAnswer = nullptr;
};

// The Lua side rounds dt the same way as Seconds, so the process entries compare with the hook
// entries as plain text.
constexpr const char* kRecordProcess = "function Common_GameProcess(dt) Record('process ' .. math.floor(dt * 1000 + 0.5) .. 'ms') end";

TEST_F(GameFrameTest, TheFrameTaskRunsTheNonPausablePassesThenThePausableOnesAndTheGameProcess) {
  StartGame(kRecordProcess);
  RecordFrameHooks();
  // The first step only starts the timing; whatever it recorded is thrown away next.
  FrameAfter(0);
  TakeJournal();
  FrameAfter(20);
  // The non-pausable pass 1 runs on the global, active and main lists in that order, then the
  // global list's pausable pass 0, and the game process comes last.
  EXPECT_THAT(TakeJournal(), ElementsAre("global 1 20ms", "active 1 20ms", "main 1 20ms", "global 0 20ms", "process 20ms"));
  // The last delta is kept in seconds: 20 ms reads back as 0.02.
  EXPECT_FLOAT_EQ(mGame->GetGameThread()->GetLastDelta(), 0.02f);

  // A paused game clock stops the pausable passes and the game process.
  RunLua("SetGamePause(true)");
  ASSERT_TRUE(GetGameClock()->IsPaused());
  FrameAfter(20);
  EXPECT_THAT(TakeJournal(), ElementsAre("global 1 20ms", "active 1 20ms", "main 1 20ms"));
  RunLua("SetGamePause(false)");
  EXPECT_FALSE(GetGameClock()->IsPaused());
  FrameAfter(40);
  EXPECT_THAT(TakeJournal(), ElementsAre("global 1 40ms", "active 1 40ms", "main 1 40ms", "global 0 40ms", "process 40ms"));

  // An inactive game only zeroes the frame delta.
  Event(12, 0);
  // A nonzero delta is planted so the inactive step can be seen to zero it.
  mGame->SetFrameDelta(1.0f);
  FrameAfter(20);
  // While inactive, neither the pass hooks nor the game process run.
  EXPECT_THAT(TakeJournal(), IsEmpty());
  EXPECT_EQ(mGame->GetFrameDelta(), 0.0f);
}

// In the main scene itself the active scene's list is the main scene's: it
// runs once a pass, in the frame task and in the update alike.
TEST_F(GameFrameTest, TheMainSceneAsTheActiveSceneRunsItsListOnceAPass) {
  StartGame(kRecordProcess);
  RecordFrameHooks();
  // The active scene hook now returns the main list, so any second run of that list would show up
  // as a repeated "main" entry.
  GetGameFrameHooks().activeSceneAniList = [this] { return &mMainScene; };
  FrameAfter(0);
  mGame->Update();
  TakeJournal();
  FrameAfter(20);
  EXPECT_THAT(TakeJournal(), ElementsAre("global 1 20ms", "main 1 20ms", "global 0 20ms", "process 20ms"));
  mGame->Update();
  // The update runs the main list's pass 0 once, then the hint and the emitter, all on the same 20
  // ms delta.
  EXPECT_THAT(TakeJournal(), ElementsAre("main 0 20ms", "hint 20ms", "emitter 20ms"));
}

TEST_F(GameFrameTest, TheFrameTaskRunsTheGlobalAnimationListsCommands) {
  StartGame("done = 0");
  FrameAfter(0);
  // The command waits 0.05 s: 20 ms is short of it, and after 40 more ms (60 ms in all) it has run
  // once.
  TAniList::AddCommand(&mGame->GetGameThread()->GetAniList(), 0.05f, "done = done + 1");
  FrameAfter(20);
  EXPECT_EQ(LuaText("done"), "0");
  FrameAfter(40);
  EXPECT_EQ(LuaText("done"), "1");
  // A paused game clock holds the pausable command.
  TAniList::AddCommand(&mGame->GetGameThread()->GetAniList(), 0.05f, "done = done + 1");
  RunLua("SetGamePause(true)");
  // A hundred paused milliseconds do not bring the pausable command any closer to running.
  FrameAfter(100);
  EXPECT_EQ(LuaText("done"), "1");
  RunLua("SetGamePause(false)");
  // Once the clock runs again, 100 ms is past the 0.05 s wait, so the command runs.
  FrameAfter(100);
  EXPECT_EQ(LuaText("done"), "2");
}

TEST_F(GameFrameTest, TheMasterFadeOfAudioMorphVolumeAdvancesOnlyWhileTheGameRuns) {
  StartGame();
  FrameAfter(0);
  TSoundManager* sound = TSoundManager::GetInstance();
  ASSERT_NE(sound, nullptr);
  // The 500 running milliseconds give 0.5; the 200 paused ones add nothing, so another 250 running
  // ms bring it to 0.25.
  RunLua("Audio_MorphVolume(0, 1)");
  FrameAfter(500);
  EXPECT_FLOAT_EQ(sound->GetMasterVolume(), 0.5f);
  RunLua("SetGamePause(true)");
  FrameAfter(200);
  EXPECT_FLOAT_EQ(sound->GetMasterVolume(), 0.5f);
  RunLua("SetGamePause(false)");
  FrameAfter(250);
  EXPECT_FLOAT_EQ(sound->GetMasterVolume(), 0.25f);
  RunLua("Audio_MorphVolume(1, 0.5)");
  FrameAfter(250);
  EXPECT_NEAR(sound->GetMasterVolume(), 0.5f, 1e-5f);
}

TEST_F(GameFrameTest, TheUpdateSearchesSparklesThenRunsScenesEffectsHintsAndEmitterInOrder) {
  StartGame("MakeDialog { Button { name = 'cellar', x = 0, y = 0, w = 10, h = 10 } }");
  RecordFrameHooks();
  // The fx count of 2 produces the two "hint" entries per update, and the scene name is the window
  // searched for a sparkle item.
  RunLua("Hint_SetFxCount(2) ActiveGameScene = 'cellar'");
  TWindow* found = TWindow::FindChild(TWindowManager::Get()->GetScreen(), "cellar", -1);
  ASSERT_NE(found, nullptr);
  mSparkleAnswer = found;
  mGame->Update();
  // The first update has no earlier time to measure from, so its delta is zero and the countdown
  // keeps its first value.
  EXPECT_EQ(TGame::GetSparkleCountdown(), TGame::kFirstSparkleDelay);  // the first delta is 0
  TakeJournal();

  // A countdown of 0.01 s is used up by the 20 ms delta, so this update searches and then restarts
  // the countdown.
  TGame::SetSparkleCountdown(0.01f);
  platform_test::AdvanceFakeClock(20);
  mGame->Update();
  EXPECT_THAT(TakeJournal(), ElementsAre("sparkle cellar", "active 0 20ms", "main 0 20ms", "hint 20ms", "hint 20ms",
                                         "emitter 20ms"));
  EXPECT_EQ(mGame->GetSparkleItem(), found);
  EXPECT_EQ(TGame::GetSparkleCountdown(), TGame::kSparkleSearchDelay);
  // Choosing a sparkle item also marks the window layout as changed.
  EXPECT_TRUE(TWindowManager::Get()->IsLayoutChanged());

  // An enlarge window is searched before the scene.
  RunLua("ActiveGameEnlarge = 'GameField'");
  // A countdown already at zero makes the search run on this update even without a clock advance.
  TGame::SetSparkleCountdown(0.0f);
  mGame->Update();
  EXPECT_EQ(TakeJournal().front(), "sparkle GameField");

  RunLua("UpdateSparklesDelay()");
  EXPECT_EQ(TGame::GetSparkleCountdown(), TGame::kUpdatedSparkleDelay);
}

TEST_F(GameFrameTest, WithNoEnlargeAndNoSceneTheSparkleCountdownRestartsAndNothingIsChosen) {
  StartGame();
  RecordFrameHooks();
  // No window has this name, so the search has nothing to look in.
  RunLua("ActiveGameScene = 'missing'");
  TGame::SetSparkleCountdown(0.0f);
  mGame->Update();
  EXPECT_EQ(TGame::GetSparkleCountdown(), TGame::kSparkleSearchDelay);
  EXPECT_EQ(mGame->GetSparkleItem(), nullptr);
  // No clock advance happened before this update, so every entry shows 0 ms.
  EXPECT_THAT(TakeJournal(), ElementsAre("active 0 0ms", "main 0 0ms", "hint 0ms", "emitter 0ms"));
}

TEST_F(GameFrameTest, APausedGameClockLeavesAZeroFrameDeltaAfterTheUpdate) {
  StartGame();
  mGame->Update();
  RunLua("SetGamePause(true)");
  platform_test::AdvanceFakeClock(100);
  mGame->Update();
  // While the game clock is paused, the update leaves the frame delta at zero even though 100 ms
  // passed.
  EXPECT_EQ(mGame->GetFrameDelta(), 0.0f);
  // "ResetTimer": the next update starts the time afresh, so a long wait
  // never reaches the game as one delta.
  RunLua("SetGamePause(false)");
  platform_test::AdvanceFakeClock(5000);
  // ResetTimer is called after 5000 ms; the frame delta is still zero right after it.
  RunLua("ResetTimer()");
  EXPECT_EQ(mGame->GetFrameDelta(), 0.0f);
  platform_test::AdvanceFakeClock(5000);
  mGame->Update();
  // The next update after another 5000 ms still gives zero, and only the 20 ms after that update
  // reaches the game as 0.02.
  EXPECT_EQ(mGame->GetFrameDelta(), 0.0f);
  platform_test::AdvanceFakeClock(20);
  mGame->Update();
  EXPECT_FLOAT_EQ(mGame->GetFrameDelta(), 0.02f);
}

TEST_F(GameFrameTest, TheInventoryEffectFollowsTheFlyingItemAndParksWhenItsMoveEnds) {
  StartGame();
  auto parent = std::make_unique<TWindow>();
  parent->SetPosition(100, 50);
  auto* item = new TGameItem;
  item->SetPosition(10, 20);
  item->SetSize(31, 41);
  parent->AddChild(item, false);
  // Only while the item is moving does the effect follow it; the update reads the position through
  // the parent's offset.
  item->SetMoving(true);
  mGame->SetInventoryFlyItem(item);
  mGame->Update();
  // Halves truncated: 100 + 10 + 15, 50 + 20 + 20.
  EXPECT_EQ(mGame->GetInventoryFx().GetX(), 125.0f);
  EXPECT_EQ(mGame->GetInventoryFx().GetY(), 90.0f);
  // Following the item leaves the effect at its normal scale.
  EXPECT_EQ(mGame->GetInventoryFx().GetScale(), 1.0f);
  EXPECT_EQ(mGame->GetInventoryFx().GetLastScript(), TString("gActive = true;"));
  EXPECT_TRUE(mGame->IsInventoryFxActive());

  item->SetMoving(false);
  mGame->Update();
  // When the move ends, the effect is parked at -1000, -1000 and its script turns it off.
  EXPECT_EQ(mGame->GetInventoryFx().GetX(), -1000.0f);
  EXPECT_EQ(mGame->GetInventoryFx().GetY(), -1000.0f);
  EXPECT_EQ(mGame->GetInventoryFx().GetLastScript(), TString("gActive = false;"));
  EXPECT_FALSE(mGame->IsInventoryFxActive());
  // The fly item is dropped once the move ends, so later updates have nothing to follow.
  EXPECT_EQ(mGame->GetInventoryFlyItem(), nullptr);
}

TEST_F(GameFrameTest, TheOpaqueEffectDrawsOnlyAllowedPixelsInsideTheWindowAndEndsWithoutOne) {
  StartGame();
  auto* window = new TWindow;
  window->SetPosition(200, 100);
  window->SetSize(4, 3);
  TWindowManager::Get()->GetScreen()->AddChild(window, false);

  // One allowed pixel, at (2, 1): every step lands there until the time is up.
  std::vector<std::uint8_t> mask(4 * 3, 0);
  // The mask is row by row at the given width: index 1 * 4 + 2 is column 2 of row 1, which lands
  // at 200 + 2, 100 + 1 on screen.
  mask[1 * 4 + 2] = 255;
  mGame->StartOpaqueFx(window, mask, 4, 1.0f);
  // Each step adds 0.4 s: 0.4 and 0.8 stay under the 1.0 s given at the start, and the third
  // step's 1.2 ends the effect.
  mGame->SetFrameDelta(0.4f);
  for (int step = 0; step < 2; ++step) {
    mGame->StepOpaqueFx();
    EXPECT_EQ(mGame->GetOpaqueFx().GetX(), 202.0f);
    EXPECT_EQ(mGame->GetOpaqueFx().GetY(), 101.0f);
    EXPECT_TRUE(mGame->IsOpaqueFxRunning());
  }
  mGame->StepOpaqueFx();
  EXPECT_FALSE(mGame->IsOpaqueFxRunning());
  EXPECT_EQ(mGame->GetOpaqueFx().GetLastScript(), TString("gActive = false;"));

  // No allowed pixel inside the window (one lies beyond it in a wider mask):
  // the effect ends at once instead of searching for ever.
  struct {
    const char* what;
    std::vector<std::uint8_t> mask;
    int width;
  } const empty[] = {
      {"all zero", std::vector<std::uint8_t>(12, 0), 4},
      {"allowed beyond the window", {0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0}, 6},
      {"no mask", {}, 0},
  };
  for (const auto& c : empty) {
    SCOPED_TRACE(c.what);
    // The long 5 s time makes sure the effect ends because no pixel can be found, not because time
    // ran out; in the six-wide mask, index 5 is column 5, beyond the four columns of the window.
    mGame->StartOpaqueFx(window, c.mask, c.width, 5.0f);
    mGame->StepOpaqueFx();
    EXPECT_FALSE(mGame->IsOpaqueFxRunning());
    EXPECT_EQ(mGame->GetOpaqueFx().GetLastScript(), TString("gActive = false;"));
  }
}

// The event hook.

class GameHookTest : public GameHostTest {
 protected:
  // A message queued before the event: the window manager's input handling
  // delivers it, so its arrival shows the event reached the manager.
  bool ReachesTheWindowManager(int type, int code = 0) {
    // The handler is added only once per test, so repeated probes all go to the same handler.
    if (!mHandlerAdded) {
      TWindowManager::Get()->AddMessageHandler([this](TMessage* message) {
        if (message->GetName() == TString("probe")) mProbeDelivered = true;
        return false;
      });
      mHandlerAdded = true;
    }
    mProbeDelivered = false;
    // The probe is queued before the event; it is only delivered if the event gets as far as the
    // manager's input handling.
    TWindowManager::Get()->PostMessage(new TMessage(kGeneric, "probe", nullptr));
    Event(type, code);
    const bool reached = mProbeDelivered;
    // Without this, a probe held back by a consumed event would be delivered during the next
    // call's event and make that call's answer wrong.
    TWindowManager::Get()->DispatchMessages();  // a probe left behind goes now
    return reached;
  }
  bool mHandlerAdded = false;
  bool mProbeDelivered = false;
};

TEST_F(GameHookTest, CloseDisplayAndUnsupportedModeEventsRunTheirScriptsAndEveryEventReachesTheManager) {
  WriteAsset("scripts/base/quitverify.lua", "Record('quitverify')");
  StartGame(
      "function OnFullScreenToggle() Record('fullscreen toggle') end "
      "function OnUnsupportedDisplayMode() Record('unsupported') end "
      "function OnSetCursor(id) end");
  TakeJournal();
  // Type 0 runs the quit-verify script, type 13 the fullscreen toggle function and type 18 the
  // unsupported mode function.
  const std::pair<int, const char*> events[] = {{0, "quitverify"}, {13, "fullscreen toggle"}, {18, "unsupported"}};
  for (const auto& [type, note] : events) {
    SCOPED_TRACE(type);
    EXPECT_TRUE(ReachesTheWindowManager(type));
    EXPECT_THAT(TakeJournal(), ElementsAre(note));
  }
  for (int type : {1, 2, 3, 4, 5, 7, 8, 9, 12}) EXPECT_TRUE(ReachesTheWindowManager(type, 1)) << type;
  // The close request leaves the program running.
  EXPECT_NE(TMainWindow::GetInstance(), nullptr);
  EXPECT_TRUE(IsWindow(Host().GetWindow()));
}

TEST_F(GameHookTest, WithoutTheOptionalFunctionsTheDisplayEventsStillReachTheManager) {
  StartGame();
  EXPECT_TRUE(ReachesTheWindowManager(18));
  EXPECT_TRUE(ReachesTheWindowManager(0));  // no quit-verify script: logged by the script, nothing more
}

TEST_F(GameHookTest, TheLuaConsoleConsumesItsKeyBeforeTheManagerAndActivation) {
  StartGame();
  // Cheat mode without a cheat code, for a console made afresh.
  SetSetting("cheatmode", "1");
  TLuaConsole::Destroy();
  TLuaConsoleWindow::Open();
  constexpr int kF4 = -97;
  EXPECT_FALSE(ReachesTheWindowManager(7, kF4));  // opens the console
  // While the console is shown it takes the move event too.
  EXPECT_FALSE(ReachesTheWindowManager(4));       // a move over the shown console
  EXPECT_TRUE(ReachesTheWindowManager(12, 0));    // activation is not the console's
  // Activation code 0 still reaches the game even while the console is open, and it makes the game
  // inactive.
  EXPECT_FALSE(IsGameActive());
  EXPECT_FALSE(ReachesTheWindowManager(7, kF4));  // closes it
  Event(12, 1);
  EXPECT_TRUE(IsGameActive());
}

TEST_F(GameHookTest, ActivationCodesPauseAndResumeTheGameAndCallCommonPauseGame) {
  StartGame("function Common_PauseGame(paused) Record('pause ' .. tostring(paused)) end");
  TakeJournal();
  // A timer made before the activation event is paused and resumed along with the game.
  TGameTimer timer;
  mGame->SetFrameDelta(0.5f);

  Event(12, 0);
  EXPECT_THAT(TakeJournal(), ElementsAre("pause true"));
  EXPECT_TRUE(GetGameClock()->IsPaused());
  EXPECT_FALSE(IsGameActive());
  EXPECT_TRUE(timer.IsPaused());
  EXPECT_EQ(mGame->GetFrameDelta(), 0.0f);
  // Reading the delta once sets a fresh start, so the 100 paused ms that follow still give zero.
  timer.GetDelta();
  platform_test::AdvanceFakeClock(100);
  EXPECT_EQ(timer.GetDelta(), 0.0f);

  // "SetGamePause" with false while inactive leaves the clock paused.
  RunLua("SetGamePause(false)");
  EXPECT_TRUE(GetGameClock()->IsPaused());

  // Any other code only resumes the timers.
  Event(12, 2);
  EXPECT_THAT(TakeJournal(), IsEmpty());
  EXPECT_FALSE(timer.IsPaused());
  EXPECT_TRUE(GetGameClock()->IsPaused());
  EXPECT_FALSE(IsGameActive());

  Event(12, 1);
  EXPECT_THAT(TakeJournal(), ElementsAre("pause false"));
  EXPECT_FALSE(GetGameClock()->IsPaused());
  EXPECT_TRUE(IsGameActive());
}

TEST_F(GameHookTest, AFinishedMiniGameIsReportedToTheScript) {
  StartGame("function MiniGameDone(name) Record('done ' .. name) end");
  TakeJournal();
  EXPECT_TRUE(mGame->NotifyMiniGameDone("pieces"));
  EXPECT_THAT(TakeJournal(), ElementsAre("done pieces"));
}

TEST_F(GameHookTest, ActivationWithoutCommonPauseGameStillPauses) {
  StartGame();
  Event(12, 0);
  EXPECT_TRUE(GetGameClock()->IsPaused());
  Event(12, 1);
  EXPECT_FALSE(GetGameClock()->IsPaused());
}

// Locks and the actions map.

TEST_F(GameFrameTest, ClickLocksNestNeverGoBelowZeroAndStandStillUnderAForcedLock) {
  StartGame();
  struct {
    const char* lua;
    int count;
  } const steps[] = {
      {"UnlockMouseClick()", 0}, {"LockMouseClick()", 1}, {"LockMouseClick()", 2}, {"LockMouseClick()", 3},
      {"UnlockMouseClick()", 2}, {"UnlockMouseClick()", 1}, {"UnlockMouseClick()", 0}, {"UnlockMouseClick()", 0},
      {"LockMouseClick()", 1},
  };
  for (const auto& step : steps) {
    RunLua(step.lua);
    // The steps show that an unlock at zero keeps the count at zero, and that locks nest up to 3
    // and unwind one at a time.
    EXPECT_EQ(mGame->GetClickLockCount(), step.count) << step.lua;
    EXPECT_EQ(LuaBool("IsMouseClickLocked()"), step.count != 0) << step.lua;
  }
  mGame->SetClickLockForced(true);
  // Under a forced lock the count of 1 does not move for a lock or for two unlocks.
  RunLua("LockMouseClick() UnlockMouseClick() UnlockMouseClick()");
  EXPECT_EQ(mGame->GetClickLockCount(), 1);
}

TEST_F(GameFrameTest, QuitItemDropAndScreenInputLocksFollowTheirFunctions) {
  StartGame();
  EXPECT_FALSE(LuaBool("IsQuitLocked()"));
  RunLua("LockGameQuit()");
  EXPECT_TRUE(LuaBool("IsQuitLocked()"));
  RunLua("UnlockGameQuit()");
  EXPECT_FALSE(LuaBool("IsQuitLocked()"));
  EXPECT_TRUE(mGame->IsItemDropEnabled());
  RunLua("LockItemDrop(true)");
  EXPECT_FALSE(mGame->IsItemDropEnabled());
  // A nil argument counts as unlocking, so item drops are enabled again.
  RunLua("LockItemDrop(nil)");
  EXPECT_TRUE(mGame->IsItemDropEnabled());
  RunLua("CaptureScreenMouse(false)");
  EXPECT_FALSE(IsScreenInputLocked());
  // Any true value, here the number 1, turns on the screen input lock.
  RunLua("CaptureScreenMouse(1)");
  EXPECT_TRUE(IsScreenInputLocked());
  EXPECT_EQ(LuaText("CalculatePassedTime()"), "0");
}

TEST_F(GameFrameTest, TheActionsMapChangesOnlyNamesThatWereAdded) {
  StartGame();
  struct {
    const char* lua;
    const char* name;
    bool available;
  } const steps[] = {
      {"SetActionAvailable('gate')", "gate", false},  {"AddActionAvailable('gate', false)", "gate", false},
      {"SetActionAvailable('gate')", "gate", true},   {"SetActionUnavailable('gate')", "gate", false},
      {"AddActionAvailable('well', 1)", "well", true}, {"SetActionAvailable('Gate')", "Gate", false},
      {"AddActionAvailable('well', nil)", "well", false},
  };
  for (const auto& step : steps) {
    RunLua(step.lua);
    // An action name has to be added first: setting 'gate' before AddActionAvailable has no
    // effect, 'Gate' is a different name from 'gate', and adding with 1 or nil gives true or
    // false.
    EXPECT_EQ(LuaBool(std::string("GetActionAvailable('") + step.name + "')"), step.available) << step.lua;
  }
  // A name that was never added reads as unavailable.
  EXPECT_FALSE(LuaBool("GetActionAvailable('never')"));
}

}  // namespace
