// The modify window: its description keys, the red fallback of an image that
// cannot be loaded (read back in pixels after drawing it), and the time its
// Modify receives.
#include "game/base/TModifyWindow.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>

#include "GameWindowFixture.h"
#include "tests/common/RenderTestSupport.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/render/TDraw2d.h"
#include "core/render/TTexture.h"
#include "platform/posix/test_clock.h"

using namespace VK50;

namespace {

// These are written by TRecordingModify::Modify and shared by every test in this file; nothing
// resets them between tests.
float sLastModify = -1;
int sModifyCalls = 0;

class TRecordingModify : public TModifyWindow {
 public:
  void Modify(float elapsed) override {
    sLastModify = elapsed;
    ++sModifyCalls;
  }
};

TWindow* RecordingModify() { return new TRecordingModify; }

// The fake clock is set before Start so that anything timed during startup reads it.
class ModifyWindowTest : public VK50::testing::RenderTest {
 protected:
  void SetUp() override {
    platform_test::SetFakeClock(100000);
    Start();
    mWindows = std::make_unique<TestWindows>();
    mScreen = mWindows->screen;
    mScript = mWindows->script;
    mScript->RegisterWindowType("Modify", &RecordingModify);
  }
  void TearDown() override {
    mWindows.reset();
    RenderTest::TearDown();
    platform_test::UseRealClock();
  }
  // Each call names its window m1, m2 and so on from mCount. A Lua error prints the message left
  // at the top of the stack, and the stack is then cleared. The result is null if the window is
  // missing or not a TModifyWindow.
  TModifyWindow* Make(const std::string& keys) {
    lua_State* state = mScript->GetState();
    const std::string text = "MakeDialog { Modify { name = 'm" + std::to_string(++mCount) + "', " + keys + " } }";
    EXPECT_EQ(luaL_dostring(state, text.c_str()), 0) << lua_tostring(state, -1);
    lua_settop(state, 0);
    return dynamic_cast<TModifyWindow*>(TWindow::FindChild(mScreen, ("m" + std::to_string(mCount)).c_str(), -1));
  }

  LogCapture mLog;
  std::unique_ptr<TestWindows> mWindows;
  TScreen* mScreen = nullptr;
  TWindowScript* mScript = nullptr;
  int mCount = 0;
};

TEST_F(ModifyWindowTest, ADescriptionWithoutSizeGivesA32By32Window) {
  TModifyWindow* window = Make("");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetWidth(), 32);
  EXPECT_EQ(window->GetHeight(), 32);
  EXPECT_TRUE(window->GetSizeFromImage());
  window->LoadImage();  // no image name: nothing
  EXPECT_EQ(window->GetTexture(), nullptr);
  EXPECT_TRUE(window->IsA(TypeIdentityOf(&ModifyWindow)));
  EXPECT_TRUE(window->IsA(TWindowRGBA::TypeIdentity()));
}

// A 40 by 20 window gets a 40 by 20 fallback texture. A second LoadImage keeps the same shared
// texture.
TEST_F(ModifyWindowTest, AnImageThatCannotLoadShowsOpaqueRedOfTheWindowsSize) {
  TModifyWindow* window = Make("image = 'images/missing.png', w = 40, h = 20, sizeFromImage = false");
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->GetSizeFromImage());
  window->LoadImage();
  const std::shared_ptr<TTexture> texture = window->GetTexture();
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetWidth(), 40);
  EXPECT_EQ(texture->GetHeight(), 20);
  EXPECT_EQ(window->GetWidth(), 40);
  EXPECT_EQ(window->GetHeight(), 20);
  window->LoadImage();  // a texture is held: nothing
  EXPECT_EQ(window->GetTexture(), texture);

  const auto pixels = DrawFrame([&] {
    TDraw2d& draw = TDraw2d::GetInstance();
    draw.SetRelative(false);
    draw.DrawImage(TRect(100, 100, 140, 120), texture, TColor(1, 1, 1, 1));
  });
  // Exact: an opaque texture drawn one to one.
  for (const auto& [x, y] : {std::pair{100, 100}, std::pair{139, 119}, std::pair{120, 110}})
    EXPECT_EQ(pixels.At(x, y), 0xffff0000u) << x << "," << y;
  // The drawn rectangle spans 100 to 139 by 100 to 119, so x = 99 and x = 140 stay black; the
  // right edge is exclusive.
  EXPECT_EQ(pixels.At(99, 100), 0xff000000u);
  EXPECT_EQ(pixels.At(140, 110), 0xff000000u);
}

// The own timer's first Update passes 0, and the one 50 ms later passes 0.05. The shared window
// passes 0 because no game is running. The three Update calls produce three Modify calls.
TEST_F(ModifyWindowTest, ModifyReceivesTheOwnTimersTimeOrTheGamesFrameTime) {
  TModifyWindow* own = Make("own_timer = true");
  TModifyWindow* shared = Make("");
  own->Update();  // the timer's first question answers 0
  platform_test::AdvanceFakeClock(50);
  EXPECT_TRUE(own->Update());
  EXPECT_NEAR(sLastModify, 0.05f, 1e-6);
  EXPECT_TRUE(shared->Update());
  EXPECT_EQ(sLastModify, 0.0f);  // no game: no frame time
  EXPECT_EQ(sModifyCalls, 3);
}

}  // namespace
