/*
 * Tests the loading screen singleton. It paces its own presents to at most one per 16 ms, takes
 * mouse input only while visible, and is shown and hidden from script. It presents nothing inside
 * another open frame or a render target, and it runs a script file with itself as the current
 * window. The fixture freezes the platform clock at 100000 ms with a start time of 0, and At sets
 * times relative to that base. TearDown deletes the singleton and restores the real clock, so
 * every test starts from a fresh screen created by Get.
 */
#include "core/gui/TLoadingScreen.h"

#include <gtest/gtest.h>

#include "WidgetScriptTestSupport.h"
#include "core/foundation/PlatformTime.h"
#include "core/sprite/TAnimatedSprite.h"
#include "platform/posix/test_clock.h"

namespace {

using namespace VK50;
using sprite_test::kGreen;
using sprite_test::kRed;

// Opaque black as read back from the back buffer: the colour left wherever nothing is drawn over
// the screen.
constexpr std::uint32_t kBlack = 0xff000000u;

// Fills its rectangle with one colour.
class TFillWindow : public TWindow {
 public:
  // A full blue, which the back buffer reads back as 0xff0000ff.
  void Draw() override { TRenderer::GetInstance()->FillRect(GetLocalRect(), TColor(0, 0, 1, 1), nullptr); }
};

class LoadingScreenTest : public gui_test::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    platform_test::SetFakeClock(100000);
    SetPlatformStartTime(0);
    // Get creates the singleton on first use; TearDown deletes it through GetExisting.
    mLoading = TLoadingScreen::Get();
  }
  void TearDown() override {
    delete TLoadingScreen::GetExisting();
    platform_test::UseRealClock();
    WidgetTest::TearDown();
  }
  // Counts the device's presents; each test compares differences, never absolute values.
  int Presents() { return d3d9test::GetPresentCount(Device()); }
  void At(DWORD ms) { platform_test::SetFakeClock(100000 + ms); }

  TLoadingScreen* mLoading = nullptr;
};

TEST_F(LoadingScreenTest, DrawsAFrameOfItsOwnAtMostEverySixteenMilliseconds) {
  EXPECT_EQ(TLoadingScreen::Get(), mLoading);
  EXPECT_EQ(mLoading->GetRect(), TRect(0, 0, 1024, 768));
  EXPECT_EQ(mLoading->GetName(), TString("LoadingScreen"));
  auto* child = new TFillWindow;
  mLoading->AddChild(child, false);
  child->SetPosition(100, 100);
  child->SetSize(10, 10);

  // The screen starts hidden, so Draw presents nothing and a mouse press falls through.
  const int hidden = Presents();
  mLoading->Draw();
  EXPECT_EQ(Presents(), hidden) << "hidden: nothing";
  EXPECT_FALSE(mLoading->OnMouseDown({5, 5}));
  mLoading->SetFlag(kWindowVisible, true);
  EXPECT_TRUE(mLoading->OnMouseDown({5, 5}) && mLoading->OnMouseUp({5, 5}) && mLoading->OnMouseMove({5, 5}));

  const struct {
    DWORD gap;
    int frames;
  } cases[] = {{10, 1}, {15, 1}, {16, 2}};
  DWORD start = 1000;
  for (const auto& c : cases) {
    const int before = Presents();
    At(start);
    mLoading->Draw();
    At(start + c.gap);
    mLoading->Draw();
    EXPECT_EQ(Presents() - before, c.frames) << c.gap << " ms apart";
    start += 1000;
  }
  // The last case has just drawn the 10 x 10 child at (100, 100), so (105, 105) is inside it and
  // (50, 50) is bare screen.
  const d3d9test::Pixels pixels = BackBuffer();
  EXPECT_EQ(pixels.At(105, 105), 0xff0000ffu) << "its children draw on it";
  EXPECT_EQ(pixels.At(50, 50), kBlack) << "over black";
}

TEST_F(LoadingScreenTest, ShowPresentsAtOnceAndNothingDrawsInsideAnotherFrame) {
  At(1000);
  Run("ShowLoadingScreen()");
  EXPECT_TRUE(mLoading->GetFlags() & kWindowVisible);
  int before = Presents();
  At(1005);
  // The second Show comes only 5 ms after the first, yet it still presents once: showing resets
  // the time of the last frame.
  Run("HideLoadingScreen() ShowLoadingScreen()");
  EXPECT_EQ(Presents() - before, 1) << "showing resets the last frame's time";
  Run("HideLoadingScreen()");
  EXPECT_FALSE(mLoading->GetFlags() & kWindowVisible);

  mLoading->SetFlag(kWindowVisible, true);
  At(2000);
  before = Presents();
  // Inside an open BeginDraw/EndDraw, Draw adds no present of its own; the single one counted
  // belongs to the frame that was open.
  ASSERT_TRUE(mRenderer->BeginDraw());
  mLoading->Draw();
  mRenderer->EndDraw();
  EXPECT_EQ(Presents() - before, 1) << "only the frame that was open";
  std::shared_ptr<TTexture> target = TTexture::CreateTexture(16, 16, true, 1);
  ASSERT_TRUE(target);
  At(3000);
  // If the render target cannot be bound, nothing is drawn, and the expectation below holds either
  // way.
  if (mRenderer->BeginRenderTarget(target)) {
    mLoading->Draw();
    mRenderer->EndRenderTarget();
  }
  EXPECT_EQ(Presents() - before, 1) << "nothing while drawing into a texture";
}

TEST_F(LoadingScreenTest, RunScriptRunsTheFileWithTheScreenAsTheCurrentWindow) {
  mScript->SetWindowStack(mScreen);
  std::vector<std::size_t> calls;  // the window stack size at each call
  lua_State* state = mScript->GetState();
  // The closure keeps a pointer to calls as a light userdata upvalue. Each call records the window
  // stack size and returns whether the top of the stack is the loading screen.
  lua_pushlightuserdata(state, &calls);
  lua_pushcclosure(
      state,
      [](lua_State* s) {
        auto* seen = static_cast<std::vector<std::size_t>*>(lua_touserdata(s, lua_upvalueindex(1)));
        TWindowScript* script = TWindowManager::Get()->GetScript();
        seen->push_back(script->GetWindowStack().size());
        lua_pushboolean(s, script->GetWindowStack().back() == TLoadingScreen::GetExisting());
        return 1;
      },
      1);
  lua_setglobal(state, "IsLoadingScreenCurrent");
  AddFile("scripts/loading.lua", "gCurrent = tostring(IsLoadingScreenCurrent())");
  // During the call the stack holds two windows, the screen and the loading screen that RunScript
  // pushed; afterwards it is back to one.
  mLoading->RunScript("scripts/loading.lua");
  EXPECT_EQ(std::string(mScript->GetGlobalString("gCurrent").Data()), "true");
  EXPECT_EQ(mScript->GetWindowStack().size(), 1u) << "the screen is taken off again";
  // calls keeps its single entry from the first run: a missing file never reaches the Lua
  // function.
  mLoading->RunScript("scripts/missing.lua");
  EXPECT_EQ(calls, std::vector<std::size_t>{2}) << "a missing file runs nothing";
}

class LoadingScreenAnimationTest : public LoadingScreenTest {
 protected:
  void SetUp() override {
    LoadingScreenTest::SetUp();
    // Two frames, 4 x 4 red and 8 x 6 green, 50 ms each, looped by the window.
    AddFile("anim/spin.xml", R"(<spin name="spin">
        <img name="spin.png" w="12" h="6"/>
        <framelist>
          <frame x="0" y="0" w="4" h="4"/><frame x="4" y="0" w="8" h="6"/>
        </framelist>
        <timeline name="main" frametime="50"><keyframe frame="1"/><keyframe frame="2"/></timeline>
      </spin>)");
    // The file only has to exist; the pixels come from the image registered under the "?noqueue"
    // name below.
    AddFile("anim/spin.png", "image bytes are not read here");
    // Columns 0 to 3 are red and 4 to 11 green, so frame 1 (x 0..4) is red and frame 2 (x 4..12)
    // green.
    AddImage("anim/spin.png?noqueue", Image(12, 6, [](int x, int) { return x < 4 ? kRed : kGreen; }));
  }
};

TEST_F(LoadingScreenAnimationTest, SizedToItsFramesAndLooping) {
  At(1000);
  auto* animation = Make(new TLoadingScreenAnimation, mLoading, "{ x = 10, y = 20, animation = 'anim/spin' }");
  // The rect runs from (10, 20) to (18, 26), an 8 x 6 area: the larger of the two frames, not the
  // first.
  EXPECT_EQ(animation->GetRect(), TRect(10, 20, 18, 26));
  ASSERT_TRUE(animation->GetSprite());

  mLoading->Show();
  d3d9test::Pixels pixels = BackBuffer();
  // (11, 21) lies inside the 4 x 4 red frame. (16, 24) lies outside it but inside the 8 x 6 area,
  // so it is black now and green on the second frame.
  EXPECT_EQ(pixels.At(11, 21), kRed) << "first frame at the window's origin";
  EXPECT_EQ(pixels.At(16, 24), kBlack);
  // 60 ms after the start, past the 50 ms frame time, so the timeline is on its second keyframe.
  At(1060);
  mLoading->Draw();
  pixels = BackBuffer();
  EXPECT_EQ(pixels.At(16, 24), kGreen) << "second frame";
  // Past the timeline's end the window starts it again.
  At(1500);
  mLoading->Draw();
  EXPECT_TRUE(animation->GetSprite()->IsAnimationPlaying(-1));
  At(1510);
  // Show presents at once even though only 10 ms have passed since the last Draw.
  mLoading->Show();
  EXPECT_EQ(BackBuffer().At(16, 24), kBlack) << "back at the first frame";
}

TEST_F(LoadingScreenAnimationTest, WithoutAnimationTheDescriptionSizesIt) {
  // With no animation key, the description's w and h give the size.
  auto* plain = Make(new TLoadingScreenAnimation, mLoading, "{ x = 5, y = 5, w = 30, h = 40 }");
  EXPECT_EQ(plain->GetRect(), TRect(5, 5, 35, 45));
  EXPECT_FALSE(plain->GetSprite());
  // An animation that cannot be loaded also falls back to w and h, with x and y defaulting to 0.
  auto* missing = Make(new TLoadingScreenAnimation, mLoading, "{ w = 30, h = 40, animation = 'anim/none' }");
  EXPECT_EQ(missing->GetRect(), TRect(0, 0, 30, 40));
  EXPECT_FALSE(missing->GetSprite());
  // The class factory returns a plain TWindow pointer whose class name identifies the animation
  // window.
  std::unique_ptr<TWindow> made(TLoadingScreenAnimation::Create());
  EXPECT_EQ(made->GetClassName(), TString("TLoadingScreenAnimation"));
}

}  // namespace
