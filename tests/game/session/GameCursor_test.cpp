// The game's cursors and tips: cursor names and system cursors as tables,
// when "OnSetCursor" runs in each cursor mode, the Windows show count over
// any sequence of "ShowCursor" and "HideCursor", the custom cursor's
// position, and the tip read back in pixels from presented frames.
#include <gmock/gmock.h>

#include <filesystem>
#include <functional>

#include "GameHostFixture.h"
#include "core/app/TMainLoop.h"
#include "core/foundation/TPrefsDB.h"
#include "core/render/ImageFiles.h"
#include "core/sprite/TAnimatedSprite.h"
#include "game/session/GameCursor.h"
#include "game/ui/TCustomCursor.h"
#include "game/base/TSettings.h"
#include "game/base/TWindowRGBA.h"

using namespace VK50;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

TEST(CursorNamesTest, CursorIdFromNameAndLoadSystemCursorAsTables) {
  const std::pair<const char*, int> names[] = {
      {"cursor/cursor", 0},           {"cursor/cursor_in", 1},          {"cursor/cursor_up", 1},
      {"cursor/cursor_down", 1},      {"cursor/hand", 2},               {"cursor/mirror", 3},
      {"cursor/ability_01_cursor", 4}, {"cursor/ability_05_cursor", 4}, {"cursor/cursor_ab1", 5},
      {"cursor/cursor_ab5", 5},        {"cursor/cursor_right", 6},      {"cursor/cursor_left", 6},
      {"cursor/ability_06_cursor", 0}, {"cursor/Hand", 0},              {"cursor/hand ", 0},
      {"", 0},                         {"hand", 0},
  };
  for (const auto& [name, id] : names) EXPECT_EQ(CursorIdFromName(name), id) << name;

  // Nothing loaded yet: an id above 6 holds no handle.
  EXPECT_FALSE(LoadSystemCursor(7));
  const std::pair<int, int> cursors[] = {{0, 32512}, {1, 32645}, {2, 32649}, {3, 32651},
                                         {4, 32648}, {5, 32651}, {6, 32644}};
  for (const auto& [id, resource] : cursors) {
    ASSERT_TRUE(LoadSystemCursor(id)) << id;
    SetCursor(GetLoadedSystemCursor());
    EXPECT_EQ(headless::GetCursorState().resource, resource) << id;
  }
  // Above 6 the last handle stays.
  const HCURSOR last = GetLoadedSystemCursor();
  EXPECT_TRUE(LoadSystemCursor(7));
  EXPECT_EQ(GetLoadedSystemCursor(), last);
}

class GameCursorTest : public GameHostTest {
 protected:
  void StartWithCursorScript(const std::string& more = "") {
    StartGame("function OnSetCursor(id) Record('cursor ' .. id) end " + more);
    TakeJournal();
  }
  // "cursor/arrow": a red 4x4 picture with its one-frame animation "main".
  void WriteArrowCursor() {
    const std::vector<std::uint32_t> pixels(16, 0xffff0000u);
    WriteAsset("cursor/arrow.png", "");
    ASSERT_TRUE(WritePngImage(TString(("::" + Path("game/assets/cursor/arrow.png")).c_str()), pixels.data(), 4, 4, 16));
    WriteAsset("cursor/arrow.xml",
               "<arrow><img name=\"arrow.png\"/><framelist><frame w=\"4\" h=\"4\"/></framelist>"
               "<timeline name=\"main\"><keyframe frame=\"0\" time=\"50\"/></timeline></arrow>");
  }
};

TEST_F(GameCursorTest, InCustomModeOnSetCursorRunsOnlyOnAForcedChangeOfId) {
  StartWithCursorScript();
  ASSERT_TRUE(TSettings::Get()->IsCustomCursor());
  Event(4, 0, 10, 10);  // every event applies the cursor without force
  RunLua("SetCursor(3)");
  Event(1, 0, 10, 10);
  EXPECT_THAT(TakeJournal(), IsEmpty());
  mGame->ApplyCursor(true);
  mGame->ApplyCursor(true);
  EXPECT_THAT(TakeJournal(), ElementsAre("cursor 3"));
  // 0 resets the applied id, so the same id comes again afterwards.
  EXPECT_EQ(LuaText("SetCursor(0)"), "true");
  mGame->ApplyCursor(true);
  RunLua("SetCursor(3)");
  mGame->ApplyCursor(true);
  EXPECT_THAT(TakeJournal(), ElementsAre("cursor 3"));
}

TEST_F(GameCursorTest, InWindowsModeOnSetCursorRunsOnEveryEventAndFrameWithTheCursorShown) {
  StartWithCursorScript();
  RunLua("ToggleCustomCursor() HideCursor()");
  TSettings::Get()->GetCustomCursor()->SetCursorVisible(true);
  ASSERT_FALSE(headless::GetCursorState().shown);
  RunLua("SetCursor(2)");
  Event(8, 65);
  Event(8, 65);
  EXPECT_THAT(TakeJournal(), ElementsAre("cursor 2", "cursor 2"));
  EXPECT_TRUE(headless::GetCursorState().shown);
  EXPECT_FALSE(TSettings::Get()->GetCustomCursor()->IsCursorVisible());
  platform_test::AdvanceFakeClock(20);
  Host().GetMainLoop()->Idle();  // the frame draws the game: forced
  EXPECT_THAT(TakeJournal(), ::testing::Contains("cursor 2"));
}

// The mode is asked on every frame and event; whichever way the player's
// preference changes, the next event already follows it (in Windows mode
// every event runs "OnSetCursor", in custom mode only a forced change does).
TEST_F(GameCursorTest, TheCursorModeFollowsEveryChangeOfThePreference) {
  StartWithCursorScript();
  RunLua("CreateNewUser('Ann') CreateNewUser('Bob') SetCurrentUser(0)");
  TSettings* settings = TSettings::Get();
  RunLua("SetCursor(2)");
  auto windowsMode = [&] {
    Event(8, 65);
    return !TakeJournal().empty();
  };
  ASSERT_FALSE(windowsMode()) << "custom by default";
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"ToggleCustomCursor", [&] { RunLua("ToggleCustomCursor()"); }},
      {"SetPropertyInt on", [&] { RunLua("SetPropertyInt('customcursor', 1)"); }},
      {"the database, off", [&] { settings->GetPrefsDB()->SetInt("customcursor", 0, -2, false); }},
      {"another player (custom)", [&] { RunLua("SetCurrentUser(1)"); }},
      {"back to the first (Windows)", [&] { RunLua("SetCurrentUser(0)"); }},
      {"SetPropertyBool on", [&] { RunLua("SetPropertyBool('customcursor', true)"); }},
  };
  bool expected = false;
  for (const auto& [what, step] : steps) {
    step();
    expected = !expected;
    EXPECT_EQ(windowsMode(), expected) << what;
    EXPECT_EQ(settings->IsCustomCursor(), !expected) << what;
  }
}

TEST_F(GameCursorTest, TheShowCountStaysBalancedOverAnySequenceOfShowAndHide) {
  StartWithCursorScript();
  const char* const steps[] = {"ShowCursor", "HideCursor", "HideCursor", "ShowCursor", "ShowCursor",
                               "HideCursor", "ShowCursor", "HideCursor", "HideCursor", "ShowCursor"};
  for (const char* step : steps) {
    RunLua(std::string(step) + "()");
    const headless::CursorState state = headless::GetCursorState();
    const bool shown = std::string(step) == "ShowCursor";
    EXPECT_EQ(state.shown, shown) << step;
    EXPECT_EQ(state.showCount, shown ? 0 : -1) << step;
  }
}

TEST_F(GameCursorTest, ChangeCursorShowsTheSystemCursorOfTheNameOrTheArrow) {
  StartWithCursorScript();
  // Custom mode without a picture of the name: back to the Windows arrow.
  RunLua("HideCursor() ChangeCursor('cursor/none', 4, 5)");
  EXPECT_EQ(mGame->GetCursorHotX(), 4.0f);
  EXPECT_EQ(mGame->GetCursorHotY(), 5.0f);
  EXPECT_TRUE(headless::GetCursorState().shown);
  EXPECT_EQ(headless::GetCursorState().resource, 32512);
  EXPECT_FALSE(TSettings::Get()->GetCustomCursor()->IsCursorVisible());
  EXPECT_EQ(mGame->GetCachedImageCount(), 1);
  RunLua("ChangeCursor('cursor/none', 0, 0)");
  EXPECT_EQ(mGame->GetCachedImageCount(), 1);  // cached once

  RunLua("ToggleCustomCursor()");
  const std::pair<const char*, int> cases[] = {{"cursor/hand", 32649}, {"cursor/cursor_left", 32644}, {"other", 32512}};
  for (const auto& [name, resource] : cases) {
    RunLua(std::string("ChangeCursor('") + name + "', 0, 0)");
    EXPECT_EQ(headless::GetCursorState().resource, resource) << name;
  }
}

TEST_F(GameCursorTest, InCustomModeAPictureOfTheNameBecomesTheDrawnCursor) {
  WriteArrowCursor();
  StartWithCursorScript();
  RunLua("ShowCursor() ChangeCursor('cursor/arrow', 3, 4)");
  TCustomCursor* cursor = TSettings::Get()->GetCustomCursor();
  EXPECT_FALSE(headless::GetCursorState().shown);
  EXPECT_EQ(headless::GetCursorState().showCount, -1);
  EXPECT_TRUE(cursor->IsCursorVisible());
  ASSERT_NE(mGame->GetCursorSprite(), nullptr);
  EXPECT_EQ(cursor->GetSprite(), mGame->GetCursorSprite());
  EXPECT_NE(mGame->GetCursorSprite()->GetAnimatedTexture(), nullptr);
  EXPECT_EQ(cursor->GetHotX(), 3.0f);
  EXPECT_EQ(cursor->GetHotY(), 4.0f);
  EXPECT_TRUE(mGame->GetCursorSprite()->IsAnimationPlaying(0));
}

TEST_F(GameCursorTest, TheImageCacheKeeps32RecordsAndStillAnswersANewName) {
  StartWithCursorScript();
  for (int i = 0; i < 40; ++i) {
    const TCachedImage image = mGame->GetCachedImage(TString::Printf("cursor/n%d", i));
    EXPECT_EQ(image.name, TString::Printf("cursor/n%d", i));
  }
  EXPECT_EQ(mGame->GetCachedImageCount(), TGame::kMaxCachedImages);
}

TEST_F(GameCursorTest, TheCursorPositionIsTheCustomCursorsAndZeroWithoutOne) {
  StartWithCursorScript();
  TSettings* settings = TSettings::Get();
  TSettings::Set(nullptr);
  EXPECT_EQ(LuaText("GetCursorPos(0) + GetCursorPos(1)"), "0");
  RunLua("p = { x = 7, y = 7 } GetCursorPosPoint(p)");
  EXPECT_EQ(LuaText("p.x + p.y"), "0");
  TSettings::Set(settings);
  settings->GetCustomCursor()->SetCursorPosition(12, 34);
  EXPECT_EQ(LuaText("GetCursorPos(0)"), "12");
  EXPECT_EQ(LuaText("GetCursorPos(1)"), "34");
  RunLua("GetCursorPosPoint(p)");
  EXPECT_EQ(LuaText("p.x .. ',' .. p.y"), "12,34");
}

// Tips, in pixels.

constexpr int kTipW = 200, kTipH = 40;

class GameTipTest : public GameCursorTest {
 protected:
  void SetUp() override {
    GameCursorTest::SetUp();
    LinkDefaultFont();
  }
  // The tip windows: a green plain tip, a blue button tip and its back.
  void StartWithTips(bool withButton) {
    const std::string text = "{ 'fonts/default.ttf', 30, Color(0, 255, 0) }";
    std::string windows = "MakeDialog { Text { name = 'Tip', x = 0, y = 0, w = 200, h = 40, font = " + text + " }";
    if (withButton) {
      windows += ", Text { name = 'TipButton', x = 0, y = 0, w = 200, h = 40, font = " + text + " }";
      windows += ", GameItem { name = 'TipBack', x = 0, y = 0, w = 10, h = 10 }";
    }
    windows += " }";
    StartGame("function OnSetCursor(id) end", "");
    RunLua(windows);
  }
  const headless::Frame& Frames() {
    for (int i = 0; i < 2; ++i) {
      platform_test::AdvanceFakeClock(20);
      Host().GetMainLoop()->Idle();
    }
    return headless::LastFrame();
  }
  // Pixels of the colour class ('r' red, 'g' green) in the rectangle.
  static int Count(const headless::Frame& frame, char colour, int left, int top, int width, int height) {
    int count = 0;
    for (int y = std::max(top, 0); y < std::min(top + height, frame.height); ++y) {
      for (int x = std::max(left, 0); x < std::min(left + width, frame.width); ++x) {
        const std::uint32_t p = frame.pixels[static_cast<std::size_t>(y) * frame.width + x];
        const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        // Anti-aliased edges blend with the black field: only strong ink counts.
        if (colour == 'r' && r > 128 && g < 40 && b < 40) ++count;
        if (colour == 'g' && g > 128 && r < 40 && b < 40) ++count;
      }
    }
    return count;
  }
  static int CountAll(const headless::Frame& frame, char colour) { return Count(frame, colour, 0, 0, frame.width, frame.height); }
};

TEST_F(GameTipTest, APlainTipIsDrawnInItsColourAtItsShiftedPosition) {
  StartWithTips(false);
  RunLua("ChangeCursorTipShift(10.9, 5.2)");
  mGame->SetTip("MMMM", 1, 0, 0, 1);
  mGame->SetTipPosition({300, 200});
  const headless::Frame& frame = Frames();
  ASSERT_EQ(frame.width, 1024);
  const int inside = Count(frame, 'r', 310, 205, kTipW, kTipH);
  EXPECT_GT(inside, 100);
  EXPECT_EQ(CountAll(frame, 'r'), inside);  // nowhere else
  EXPECT_EQ(CountAll(frame, 'g'), 0);

  // A colour of all zeros draws in the Tip window's own green.
  mGame->SetTip("MMMM", 0, 0, 0, 0);
  const headless::Frame& green = Frames();
  EXPECT_GT(Count(green, 'g', 310, 205, kTipW, kTipH), 100);
  EXPECT_EQ(CountAll(green, 'r'), 0);
}

// The tip keeps clear of the drawn cursor, placed at the pointer plus its hot
// spot: a hot spot beyond any screen is held 2^20 pixels out, where that
// placement stays in the 32-bit range, and one that is not a number is
// refused (the cursor keeps the last).
TEST_F(GameTipTest, TheTipStaysInPlaceWithAHotSpotOutOfRangeAndANotANumberHotSpotIsRefused) {
  WriteArrowCursor();
  StartWithTips(false);
  TSettings::Get()->GetCustomCursor()->SetCursorPosition(310, 205);
  struct Case { const char* hot; float held; };
  const Case cases[] = {{"2^31", 1 << 20},   {"-2^31 - 1", -(1 << 20)}, {"1e300", 1 << 20},
                        {"-1/0", -(1 << 20)}, {"3", 3},                  {"0/0", 3}};
  for (const Case& c : cases) {
    RunLua(std::string("ChangeCursor('cursor/arrow', ") + c.hot + ", " + c.hot + ")");
    EXPECT_EQ(mGame->GetCursorHotX(), c.held) << c.hot;
    EXPECT_EQ(mGame->GetCursorHotY(), c.held) << c.hot;
    mGame->SetTip("MMMM", 1, 0, 0, 1);
    mGame->SetTipPosition({300, 200});
    EXPECT_GT(CountAll(Frames(), 'r'), 100) << c.hot;
  }
}

TEST_F(GameTipTest, AButtonTipUsesTipButtonFifteenPixelsLowerAndShowsTipBack) {
  StartWithTips(true);
  mGame->SetTipIsButton(true);
  mGame->SetTip("MMMM", 1, 0, 0, 1);
  mGame->SetTipPosition({300, 200});
  const headless::Frame& frame = Frames();
  const int inside = Count(frame, 'r', 300, 215, kTipW, kTipH);
  EXPECT_GT(inside, 100);
  EXPECT_EQ(CountAll(frame, 'r'), inside);
  TWindow* back = TWindow::FindChild(TWindowManager::Get()->GetScreen(), "TipBack", -1);
  ASSERT_NE(TWindowRGBA::Cast(back), nullptr);
  EXPECT_EQ(TWindowRGBA::Cast(back)->GetAlpha(), 1.0f);
  EXPECT_EQ(back->GetRect().left, 270);
  EXPECT_EQ(back->GetRect().top, 215);

  // A click lock empties the tip and hides the back; it stays gone after.
  RunLua("LockMouseClick()");
  const headless::Frame& locked = Frames();
  EXPECT_EQ(CountAll(locked, 'r'), 0);
  EXPECT_EQ(TWindowRGBA::Cast(back)->GetAlpha(), 0.0f);
  RunLua("UnlockMouseClick()");
  EXPECT_EQ(CountAll(Frames(), 'r'), 0);
  EXPECT_FALSE(mGame->GetTipText().HasText());
}

TEST_F(GameTipTest, APlainTipAfterAButtonTipTakesTheButtonTipAndItsBackAway) {
  StartWithTips(true);
  mGame->SetTipIsButton(true);
  mGame->SetTip("MMMM", 1, 0, 0, 1);
  mGame->SetTipPosition({300, 200});
  EXPECT_GT(CountAll(Frames(), 'r'), 100);
  // The pointer leaves the button for an item with a green tip.
  mGame->SetTipIsButton(false);
  mGame->SetTip("MMMM", 0, 1, 0, 1);
  const headless::Frame& frame = Frames();
  EXPECT_EQ(CountAll(frame, 'r'), 0);
  EXPECT_GT(CountAll(frame, 'g'), 100);
  TWindow* back = TWindow::FindChild(TWindowManager::Get()->GetScreen(), "TipBack", -1);
  ASSERT_NE(TWindowRGBA::Cast(back), nullptr);
  EXPECT_EQ(TWindowRGBA::Cast(back)->GetAlpha(), 0.0f);
}

TEST_F(GameTipTest, AButtonTipWithoutItsWindowsAndATipWithoutTipWindowDrawNothing) {
  StartWithTips(false);
  mGame->SetTipIsButton(true);
  mGame->SetTip("MMMM", 1, 0, 0, 1);
  mGame->SetTipPosition({300, 200});
  EXPECT_EQ(CountAll(Frames(), 'r'), 0);
  StopHost();

  GameHostTest::TearDown();
  GameHostTest::SetUp();
  StartGame("function OnSetCursor(id) end");
  mGame->SetTip("MMMM", 1, 0, 0, 1);
  mGame->SetTipPosition({300, 200});
  EXPECT_EQ(CountAll(Frames(), 'r'), 0);
  EXPECT_TRUE(mGame->GetTipText().HasText());  // nothing to draw it with, nothing changed
}

}  // namespace
