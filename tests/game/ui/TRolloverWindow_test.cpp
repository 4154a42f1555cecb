// The rollover window: the enter and leave texts once per passage with
// "thisItem" set before each, a click falling through without a text, and
// the flashlight spot following the pointer unless locked.
#include "game/ui/TRolloverWindow.h"

#include <gtest/gtest.h>

#include "GameWindowFixture.h"
#include "game/session/TGame.h"
#include "game/fx/TFlashLight.h"

namespace {

// Records presses that reach it.
class TPressRecorder : public VK50::TWindow {
 public:
  // Returning true marks the press as handled by this window, after counting it.
  bool OnMouseDown(const VK50::TPoint&) override {
    ++presses;
    return true;
  }
  int presses = 0;
};

class RolloverTest : public GameWindowTest {
 protected:
  void SetUp() override {
    mGame = new TGame;
    mScreen->AddChild(mGame, false);
    // The parent at (100, 50) with the rollover at (10, 20) inside it puts the rollover's origin
    // at screen (110, 70).
    mParent = Add<TPressRecorder>(mScreen, "parent", 100, 50, 400, 300);
    mRollover = Add<TRolloverWindow>(mParent, "it's here", 10, 20, 50, 50);
    // Both texts append to the global "log" together with thisItem; the empty third text means no
    // click script.
    mRollover->SetTexts("log = (log or '') .. 'enter:' .. thisItem .. ';'",
                        "log = (log or '') .. 'leave:' .. thisItem .. ';'", "");
  }
  // Copies "log" into "result" in Lua and reads that off the stack, popping it to keep the stack
  // balanced; an unset log gives "".
  std::string Log() {
    RunLua("result = log or ''");
    lua_getglobal(Lua(), "result");
    std::string text = lua_tostring(Lua(), -1);
    lua_pop(Lua(), 1);
    return text;
  }

  TGame* mGame = nullptr;
  TPressRecorder* mParent = nullptr;
  TRolloverWindow* mRollover = nullptr;
};

TEST_F(RolloverTest, EnterRunsOncePerPassageAndLeaveOnceWithThisItemSetBeforeEach) {
  // Three moves in one passage over the window add a single enter line.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(mRollover->OnMouseMove({i, i}));
  EXPECT_TRUE(mRollover->IsHovered());
  EXPECT_EQ(Log(), "enter:it's here;");
  // thisItem is changed before the leave, yet the log shows "it's here" again, so the window sets
  // it before each text runs.
  RunLua("thisItem = 'other'");
  EXPECT_FALSE(mRollover->OnMouseLeave());
  EXPECT_FALSE(mRollover->IsHovered());
  mRollover->OnMouseMove({1, 1});
  EXPECT_EQ(Log(), "enter:it's here;leave:it's here;enter:it's here;");
}

TEST_F(RolloverTest, AClickWithoutATextReachesTheParent) {
  // With no click text, OnMouseDown returns false, so the press goes on to the parent.
  EXPECT_FALSE(mRollover->OnMouseDown({1, 1}));
  mRollover->SetTexts("", "", "clicked = true");
  EXPECT_TRUE(mRollover->OnMouseDown({1, 1}));
  EXPECT_TRUE(LuaBool("clicked"));
}

TEST_F(RolloverTest, TheFlashlightSpotFollowsMovesUnlessLocked) {
  TFlashLight* light = Add<TFlashLight>(mScreen, "it_flashlight_spot", 0, 0, 1024, 768);
  mRollover->OnMouseMove({5, 7});
  // The local point (5, 7) plus the origin (110, 70) gives the screen point (115, 77).
  EXPECT_EQ(light->GetSpot(), (VK50::TPoint{115, 77}));  // screen coordinates
  // The true argument locks the spot in place, so the next move leaves it where it is.
  light->MoveTo(light->GetSpot(), true);
  mRollover->OnMouseMove({30, 30});
  EXPECT_EQ(light->GetSpot(), (VK50::TPoint{115, 77}));
  light->MoveTo({0, 0}, false);
  mRollover->OnMouseMove({30, 30});
  // Once unlocked, (30, 30) plus (110, 70) gives (140, 100).
  EXPECT_EQ(light->GetSpot(), (VK50::TPoint{140, 100}));
}

}  // namespace
