// The game controller inside the whole program on the headless backend: its
// Lua registration as one table, its description keys (with the overlay
// image read back in pixels), its handling of presses and keys, the hint
// animation count, a second controller replacing the first, and the Lua
// functions called after the game window is gone.
#include "game/session/TGame.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/common/EngineFixture.h"
#include "tests/common/LogCapture.h"
#include "LuaTestHelpers.h"
#include "core/app/TMainLoop.h"
#include "core/foundation/TClock.h"
#include "core/gui/TWindowManager.h"
#include "core/render/ImageFiles.h"
#include "game/base/TGameThread.h"
#include "platform/posix/test_clock.h"
#include "platform/win32/headless/test_api.h"
#include "game/session/GameStartup.h"
#include "tools/DeveloperTools.h"

using namespace VK50;

namespace {

// These are the names the controller registers in Lua, in the order it registers them; 285
// entries, spelled as registered. The first test checks their order and type, and the
// after-destroy test calls each one once.
const char* const kLuaNames[] = {
    "LockItemDrop", "GetScreenShot", "GetEnlargeToHint", "SetActionAvailable", "SetActionUnavailable",
    "GetActionAvailable", "AddActionAvailable", "AddSwitchScenesTriggerAvailibility",
    "SetSwitchScenesTriggerAvailibility", "GetSwitchScenesTriggerAvailibility", "SetActionApplied", "LoadTables",
    "IsItemCountMax", "EnableWindow", "CalculatePassedTime", "DebugOutPassedTime", "GetItemParentName",
    "GetItemParentNameWithSuffix", "SaveBeforeSwitchingScenes", "SaveCommon", "ClearDelayedCommands",
    "LoadGuideContentsIntoTable", "LoadChapterPageIntoTables", "GetChapterPagesCount", "GetChaptersCount",
    "CopyPFile", "MoveFlashLightTo", "SetItemState", "ResetItemState", "ResetTimer", "UpdateSparklesDelay",
    "SetItemAlpha", "SetItemColor", "GetItemAlpha", "SetItemShift", "SetItemPos", "SetItemScale", "SetItemScaleXY",
    "GetItemScale", "SetItemZoom", "SetItemPosDelta", "SetItemCenter", "SetItemAngle", "GetItemAngle", "GetItemPos",
    "GetItemPosPoint", "GetItemOriginalPos", "GetItemSize", "GetItemSizePoint", "GetItemCenter", "GetItemCenterPoint",
    "GetItemHintPos", "MoveItemOrigin", "SetItemOrigin", "SetItemImage", "SetItemImageFullPath", "SetItemImagePath",
    "GetItemImagePath", "GetItemImageName", "IsItemsOverlap", "UpdateMouseListener", "UpdateMouseChildListener",
    "UpdateMouseListenerPos", "EnableChildWindow", "SetItemAnimation", "SetTextColor", "SetTextLabel", "SetTextScale",
    "SetButtonLabel", "SetButtonEnabled", "SetButtonOn", "SetWindowDepth", "SetForeDepth", "SetWindowParent",
    "SetWindowPosition", "SetWindowRect", "ShowCursor", "HideCursor", "ChangeCursor", "ChangeCursorTipShift",
    "GetWindowParent", "SetCursor", "IsItemState", "IsItemEnabled", "GetWindowCenter", "GetWindowSize", "GetSkyAlpha",
    "GetItemCount", "SetItemCount", "GetItemMaxCount", "SetItemMaxCount", "GetItemCountableName", "GetItemHudImage",
    "GetItemHudImagePath", "GetCapturedItem", "GetISpyHint", "GetCursorPos", "GetCursorPosPoint", "GetItemString",
    "GetItemText", "SerializeVectorTable", "SerializeStringTable", "SerializeNumberTable", "SerializeBoolTable",
    "SerializeNumber", "SerializeString", "SerializeBool", "SerializeWindow", "DeserializeWindow", "SaveGameProgress",
    "LoadGameProgress", "ResetGameProgress", "ResetGameProgressEx", "IsSceneSaved", "LoadVariables",
    "CaptureScreenMouse", "ProcessMovingToInventoryItems", "PutItemToInventory", "ThrowItemToInventory",
    "GetGameProgress", "GetLoadingProgress", "EndDrag", "ShowWindow", "SkipGame", "EnableSkipButton",
    "EnableGameInfoButton", "RemoveSkipButton", "ShowSkipButton", "HideSkipButton", "IsSkipButtonShown",
    "HideGameInfoButton", "ShowGameInfoButton", "OnGameActivate", "Ispy_IsItemInList", "ISpy_GetHintItem",
    "ScrollMapping", "ShowItem", "AppearItem", "DisappearItem", "MorphAlpha", "DoApplyItem", "GetItemUseCount",
    "SetItemUseCount", "ItemExists", "IsItemShown", "IsItemHidden", "DelayedCommand", "RemoveDelayedCommand",
    "SceneDelayedCommand", "RemoveSceneDelayedCommand", "IsMiniGameDone", "StartAction", "StartGlobalAction",
    "StopAction", "StopGlobalAction", "SkipSection", "StartAni", "StopAni", "RemoveAni", "IsAniActive",
    "StopAniTransform", "IsItemAniTransform", "StartAniFunction", "StopAniFunction", "StartAniMove", "StartAniMoveTo",
    "StartAniAccMove", "StartAniAccMoveTo", "StartAniShake", "StartAniRotate", "StartAniAccRotate", "StartAniZoom",
    "StartAniZoomAcc", "StartAniSize", "StartAniItemFound", "StartAniAlpha", "StartAniColor", "StartAniQuake",
    "StartAniQuakeMove", "StartAniPathMove", "ThrowItemTo", "InitISpy", "RestartISpy", "IsISpyContoursInHud",
    "IncreaseFlashLightAmbient", "MorphItemTexture", "PlayVoiceOver", "StopVoiceOver", "PlaySound", "PlaySoundFaded",
    "StopSound", "StopSoundFaded", "GetSoundLength", "PlayMusic", "StopMusic", "PlaySceneAmbient", "AddSceneAmbient",
    "AddSceneAmbientEx", "SetSceneAmbientVolume", "RemoveSceneAmbient", "RemoveSceneChildren", "AddSceneMusic",
    "PlayRandomSound", "Audio_MorphVolume", "Audio_KillSounds", "Audio_IsDeviceAvailable", "SetGamePause",
    "PressButton", "ExecuteItemOnLocate", "ReleaseResources", "PurgeResources", "LockMouseClick",
    "ForceLockMouseClick", "UnlockMouseClick", "ForceUnlockMouseClick", "LockGameQuit", "UnlockGameQuit",
    "IsQuitLocked", "Start3DAnimation", "DumpVars", "SetItemHudFactor", "StartAniQuad", "SetQuadImage",
    "RenderItemToQuad", "SetSkyAnim", "StartItemAnimation", "StartItemAnimationName", "StopItemAnimation",
    "SetItemCurrentFrame", "GetItemCurrentFrame", "StartAniZoomFrom", "StartAniZoomFromAcc",
    "GetItemAnimationImagePath", "ThrowItemToEx", "BeginMoveCenterToEx", "MoveAbilityFx", "IsMouseClickLocked",
    "SetItemSpline", "GetScenesNames", "RunDebugSwitch", "GetSliderValue", "SetSliderValue", "AnimateFxOpaque",
    "SetItemMaxSize", "SetWindowVisible", "SetTextEditClearInit", "ToGlobalItem", "SetItemSkew", "SetItemZoomXY",
    "StartSplineMove", "GetSplineMaxTime", "GetItemSplineState", "GetHudWidth", "GetHudHeight", "SetProgress",
    "DisableRenderScene", "LoadGameSceneChildren", "RemoveGameSceneChildren", "SetItemHFlip", "SetItemVFlip",
    "CellGrid_Reset", "CellGrid_SetCellColorRGB", "CellGrid_SetCellAlpha", "Video_Play", "Video_SetLoop",
    "Video_Stop", "Video_Pause", "Video_IsPlaying", "MoveHintFx", "HideHintFx", "Hint_SetFxCount", "Hint_MoveFx",
    "GameItem3D_SetRotationAxis", "GameItem3D_SetRotationX", "GameItem3D_SetRotationY", "GameItem3D_SetRotationZ",
    "GameItem3D_RotateAxis", "GameItem3D_RotateX", "GameItem3D_RotateY", "GameItem3D_RotateZ",
    "GameItem3D_SetModelPosition", "GameItem3D_GetModelPosition", "GameItem3D_GetScale", "GameItem3D_SetScale",
    "GameItem3D_SetScaleVector",
};

// The single colour of every pixel in the overlay PNG; the overlay test looks for it at the centre
// of the presented frame.
constexpr std::uint32_t kOverlay = 0xff3366ccu;

class GameControllerTest : public EngineTest {
 protected:
  GameControllerTest() : EngineTest(GameHooks()) { RegisterDeveloperTools(); }

  // Starts the host on a main script that makes a game window from the
  // description, over a button that would record the presses reaching it.
  // The description names no window: the GUI library's MakeDialog gives a
  // named description's window that name back after its Init.
  void StartWith(const std::string& description) {
    // The description text is appended right after "h = kMax", so callers must start it with a
    // comma. The button 'under' covers (0,0)-(200,200), beneath the full-size game window.
    WriteFile(Path("game/assets/scripts/base/mainloop.lua"),
              "MakeDialog { Button { name = 'under', x = 0, y = 0, w = 200, h = 200,"
              " command = function() gUnder = true end },"
              " GameWindow { x = 0, y = 0, w = kMax, h = kMax " +
                  description + " } }");
    RecordEvents();
    // A first start is full screen: on a screen of the game's own size the
    // picture is the game's 1024x768.
    headless::SetScreen(1024, 768);
    StartHost();
    // StartHost runs the main script; the assertion stops the test if no controller was made from
    // the description.
    ASSERT_NE(TGame::Get(), nullptr);
  }
  // This is the window manager's script state, where the controller registers its functions and
  // globals.
  lua_State* Lua() { return TWindowManager::Get()->GetScript()->GetState(); }
  std::string LuaText(const std::string& expression) { return LuaTextOf(Lua(), expression); }
  // On a non-zero result the error message Lua left on the stack is printed with the failure.
  void RunLua(const std::string& text) { EXPECT_EQ(luaL_dostring(Lua(), text.c_str()), 0) << lua_tostring(Lua(), -1); }
  void Press(int type, int code, int x, int y) {
    TInputEvent event;
    event.type = type;
    event.code = code;
    event.x = x;
    event.y = y;
    // The event goes in through the application's message entry rather than straight to the
    // controller.
    GameOnAppMessage(event);
  }
  // Frames until the centre of the presented picture has the colour; a
  // real hang, not a slow machine, reaches the bound.
  bool WaitForCentre(std::uint32_t colour) {
    // 3000 passes of 20 ms is 60 seconds of fake time.
    for (int pass = 0; pass < 3000; ++pass) {
      platform_test::AdvanceFakeClock(20);
      // Each pass advances the fake clock by one 20 ms step, then runs one idle pass of the main
      // loop so a frame can be presented.
      Host().GetMainLoop()->Idle();
      const headless::Frame& frame = headless::LastFrame();
      // Index 384 * 1024 + 512 is row 384, column 512: the centre of a 1024x768 frame. Frames of
      // any other width are skipped.
      if (frame.width == 1024 && frame.pixels[384 * 1024 + 512] == colour) return true;
    }
    return false;
  }
};

TEST_F(GameControllerTest, InitRegistersEveryLuaNameInOrderAndTheFourConstants) {
  StartWith("");
  ASSERT_EQ(TGame::GetLuaFunctionCount(), 285);
  // The number of registered names and the length of the table must both be 285 before they are
  // compared name by name.
  ASSERT_EQ(std::size(kLuaNames), 285u);
  for (int i = 0; i < 285; ++i) {
    // The trace gives the 1-based position of a failing name.
    SCOPED_TRACE(i + 1);
    EXPECT_STREQ(TGame::GetLuaFunctionName(i), kLuaNames[i]);
    EXPECT_EQ(LuaText(std::string("type(") + kLuaNames[i] + ")"), "function");
  }
  // The four constants concatenate as kParentGameScene 0, kActiveGameScene 1, kMainGameScene 2 and
  // kGlobal 3.
  EXPECT_EQ(LuaText("kParentGameScene .. kActiveGameScene .. kMainGameScene .. kGlobal"), "0123");
  // Functions still to come answer their neutral values.
  EXPECT_EQ(LuaText("GetSliderValue('x')"), "-1");
  EXPECT_EQ(LuaText("IsItemShown('x')"), "false");
  EXPECT_EQ(LuaText("GetItemText('x')"), "");
  EXPECT_EQ(LuaText("GetItemCount('x')"), "0");
  EXPECT_EQ(LuaText("GameItem3D_GetScale('x').z"), "0");
  // LockItemDrop returns no values at all, so select('#', ...) counts 0.
  EXPECT_EQ(LuaText("select('#', LockItemDrop(true))"), "0");
}

TEST_F(GameControllerTest, TheWindowIsRenamedAndReadsItsEditionClickTextAndOverlayImage) {
  // A 16x16 image in one colour.
  std::vector<std::uint32_t> pixels(16 * 16, kOverlay);
  WriteFile(Path("game/assets/images/over.png"), "");
  // The last argument, 64, equals 16 pixels of 4 bytes each per row.
  ASSERT_TRUE(WritePngImage(TString(("::" + Path("game/assets/images/over.png")).c_str()), pixels.data(), 16, 16, 64));
  // The description sets three keys: runCE, the OnClick text and the overlay image path relative
  // to the assets folder.
  StartWith(", runCE = true, OnClick = 'gClicked = thisItem', image = 'images/over.png'");
  TGame* game = TGame::Get();
  EXPECT_EQ(game->GetName(), TString("GameField"));
  EXPECT_TRUE(game->IsCollectorsEdition());
  // With runCE true the edition suffix is "ce"; without it, as the next test shows, it is "se".
  EXPECT_EQ(game->GetEditionSuffix(), TString("ce"));
  EXPECT_EQ(game->GetOnClickText(), TString("gClicked = thisItem"));
  // The overlay covers the window; the image is one colour, so the stretch
  // filter leaves it exact.
  EXPECT_TRUE(WaitForCentre(kOverlay));
}

TEST_F(GameControllerTest, WithoutDescriptionKeysTheGameIsTheStandardEditionWithNoOverlay) {
  StartWith("");
  EXPECT_FALSE(TGame::Get()->IsCollectorsEdition());
  EXPECT_EQ(TGame::Get()->GetEditionSuffix(), TString("se"));
  EXPECT_EQ(TGame::Get()->GetOverlayImage(), nullptr);
  // With no overlay the centre settles on a different fixed value.
  EXPECT_TRUE(WaitForCentre(0xff000000u));
}

TEST_F(GameControllerTest, PressesAreConsumedAndTheClickTextRunsOnlyWithoutTheScreenInputLock) {
  StartWith(", OnClick = 'gClicked = thisItem'");
  // The controller sets the lock when it starts, so the first press and release below run no click
  // text.
  EXPECT_TRUE(IsScreenInputLocked());  // the controller sets it
  // Event types 1 then 2 at (50,50), a point inside both the game window and the button 'under'.
  Press(1, 0, 50, 50);
  Press(2, 0, 50, 50);
  EXPECT_EQ(LuaText("gClicked"), "nil");
  SetScreenInputLocked(false);
  Press(1, 0, 50, 50);
  Press(2, 0, 50, 50);
  // thisItem holds the window's name when the click text runs, so gClicked reads "GameField".
  EXPECT_EQ(LuaText("gClicked"), "GameField");
  EXPECT_EQ(LuaText("gUnder"), "nil");  // neither press reached the button beneath
  SetScreenInputLocked(false);
}

TEST_F(GameControllerTest, EscapeIsConsumedAndOtherKeysAreNot) {
  StartWith("");
  TGame* game = TGame::Get();
  EXPECT_EQ(TWindowManager::Get()->GetFocus(), game);
  // 27 is the escape key code and the controller consumes it, answering true. The letter, space,
  // enter, 128 and 0 are all passed on, answering false.
  EXPECT_TRUE(game->OnKeyDown(27, 0));
  for (int key : {65, 32, 13, 128, 0}) EXPECT_FALSE(game->OnKeyDown(static_cast<std::uint8_t>(key), 0)) << key;
}

TEST_F(GameControllerTest, HintFxCountIsClampedToOneToEight) {
  StartWith("");
  TGame* game = TGame::Get();
  // A fresh controller starts with one hint animation.
  EXPECT_EQ(game->GetHintAnimationCount(), 1);
  // 0 rises to 1 and 9 falls to 8, while -1 also ends at 8, the upper bound. The quoted '2' is
  // converted by Lua to the number 2.
  const std::pair<const char*, int> cases[] = {{"8", 8}, {"3", 3}, {"0", 1}, {"9", 8}, {"-1", 8}, {"'2'", 2}};
  for (const auto& [argument, count] : cases) {
    RunLua(std::string("Hint_SetFxCount(") + argument + ")");
    EXPECT_EQ(game->GetHintAnimationCount(), count) << argument;
  }
}

TEST_F(GameControllerTest, SetLuaStringSetsTheGlobalAsDataWhateverItHolds) {
  StartWith("");
  // The values hold a quote, a backslash, text that would be Lua statements if pasted into source,
  // and a newline.
  const char* const values[] = {"door", "it's", "back\\slash", "x'; gInjected = true; y='", "line\nbreak"};
  for (const char* value : values) {
    EXPECT_TRUE(TGame::Get()->SetLuaString("thisItem", value));
    EXPECT_EQ(LuaText("thisItem"), value);
  }
  // gInjected stays nil, so each value was stored as data and never run as Lua source.
  EXPECT_EQ(LuaText("gInjected"), "nil");
}

TEST_F(GameControllerTest, ASecondControllerReplacesPointerClockAndConstants) {
  StartWith("");
  TGame* first = TGame::Get();
  const auto firstClock = GetGameClock();
  ASSERT_NE(firstClock, nullptr);
  // kGlobal is overwritten first, so reading 3 again shows the second controller registered the
  // constants afresh.
  RunLua("kGlobal = 99");
  // The second game window is made from Lua while the host is running.
  RunLua("MakeDialog { GameWindow { x = 0, y = 0, w = kMax, h = kMax } }");
  TGame* second = TGame::Get();
  EXPECT_NE(second, first);
  EXPECT_NE(GetGameClock(), firstClock);
  EXPECT_EQ(LuaText("kGlobal"), "3");
  EXPECT_EQ(second->GetName(), TString("GameField"));
  // StopHost destroys the controllers, after which no controller pointer remains.
  StopHost();
  // The destroyed controllers leave no pointer behind.
  EXPECT_EQ(TGame::Get(), nullptr);
}

TEST_F(GameControllerTest, AfterTheGameWindowIsGoneEveryFunctionIsSafeAndMembersLogAndAnswerNeutralValues) {
  StartWith("");
  // The window is destroyed through Lua. The controller is gone only after later frames, so the
  // loop idles until the pointer clears, up to 3000 passes.
  RunLua("DestroyWindow('GameField')");
  for (int pass = 0; pass < 3000 && TGame::Get() != nullptr; ++pass) {
    platform_test::AdvanceFakeClock(20);
    Host().GetMainLoop()->Idle();
  }
  ASSERT_EQ(TGame::Get(), nullptr);
  // Capture starts only after destruction, so the log holds only lines caused by the calls below.
  LogCapture log;
  // A delayed command, a console line or a menu script may call any of them
  // later; none may reach the destroyed controller.
  for (const char* name : kLuaNames) {
    SCOPED_TRACE(name);
    // Every name is called once with ('x', 1, 2); RunLua expects none of them to raise a Lua
    // error.
    RunLua(std::string("gResult = ") + name + "('x', 1, 2)");
  }
  // Each call is "name(arguments)"; "select('#', ...)" counts what a
  // function without a result answers.
  const struct {
    // Each case gives the function, the argument text and how many results select('#', ...) should
    // count.
    const char* name;
    const char* arguments;
    const char* result;
  } kCases[] = {
      {"ResetGameProgress", "", "0"}, {"ResetTimer", "", "0"},          {"SaveGameProgress", "", "0"},
      {"LoadGameProgress", "", "1"},  {"IsSceneSaved", "'x'", "1"},     {"GetCapturedItem", "", "1"},
      {"GetCursorPos", "0", "1"},     {"IsQuitLocked", "", "1"},
  };
  // Values printed by those cases that answer one result.
  const std::map<std::string, std::string> kValues = {
      {"LoadGameProgress", "false"}, {"IsSceneSaved", "false"}, {"GetCapturedItem", ""},
      {"GetCursorPos", "0"},         {"IsQuitLocked", "false"},
  };
  // This drops the lines logged by the loop above, so each case sees only its own.
  log.Take();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string call = std::string(c.name) + "(" + c.arguments + ")";
    EXPECT_EQ(LuaText("select('#', " + call + ")"), c.result);
    if (kValues.count(c.name) != 0) {
      // The value check calls the function a second time, which adds a second log line.
      EXPECT_EQ(LuaText(call), kValues.at(c.name));
    }
    // One line a call.
    const std::string line = std::string(c.name) + ": no game window; the call does nothing";
    // Each call logs one identical line, so the count is 1, plus 1 for cases also checked for a
    // value.
    EXPECT_THAT(log.Take(), ::testing::AllOf(::testing::SizeIs(kValues.count(c.name) + 1), ::testing::Each(line)));
  }
}

TEST_F(GameControllerTest, TheFrameTaskRunsEvery20MsOnApplicationTime) {
  StartWith("");
  TGameThread* thread = TGame::Get()->GetGameThread();
  ASSERT_NE(thread, nullptr);
  // The frame task has a period of 20 ms, no clock of its own and an empty animation list at
  // start.
  EXPECT_EQ(thread->GetPeriod(), 20);
  EXPECT_EQ(thread->GetClock(), nullptr);
  EXPECT_TRUE(thread->GetAniList().IsEmpty());
  const std::int32_t due = thread->GetNextDueTime();
  platform_test::AdvanceFakeClock(20);
  Host().GetMainLoop()->Idle();
  // One 20 ms step of the fake clock and one idle pass move the due time, so the task runs on
  // application time.
  EXPECT_NE(thread->GetNextDueTime(), due);
}

}  // namespace
