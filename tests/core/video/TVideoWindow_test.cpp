/*
 * Plays fixture movies in TVideoWindow and checks the pictures it draws, the hooks it calls, and
 * how it drives the decoder and sound. The fixture replaces the window's frame-time and redraw
 * hooks with lambdas on two file-level statics. Each Update therefore sees a chosen elapsed time,
 * and redraws can be counted. Every fixture frame is filled with a colour that FrameIndexOfPixel
 * maps back to its index. Drawing the window alone into a black back buffer and reading one pixel
 * thus shows which frame, if any, is shown there.
 */
#include "core/video/TVideoWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/LogCapture.h"
#include "tests/common/MovieFixtures.h"
#include "tests/common/RenderTestSupport.h"
#include "tests/common/SoundFixtures.h"
#include "tests/common/TempGameFolder.h"
#include "core/gui/TWindowStyle.h"
#include "core/script/TLuaObjectWrapper.h"
#include "core/script/TScript.h"
#include "core/sound/TSoundManager.h"

using namespace VK50;

namespace {

// Seconds per fixture frame.
constexpr float kFrameStep = 1.0f / kFixtureRate;
// A little under one frame time, so that each update shows the next picture.
constexpr float kPlayStep = kFrameStep * 0.999f;

// The elapsed time the frame-time hook reports to every Update; tests change it to jump ahead,
// stall or end the movie.
float sFrameSeconds = 0;
// Incremented by the redraw hook, so tests can count redraws.
int sRedraws = 0;

const MovieFixtures& Movies() { return MovieFixtures::Get(); }

// Counts the hooks a game movie window fills in.
class HookedVideoWindow : public TVideoWindow {
 public:
  void OnBegin() override { mCalls.push_back("begin"); }
  void OnComplete() override { mCalls.push_back("complete"); }
  void OnPause(bool paused) override { mCalls.push_back(paused ? "pause" : "resume"); }
  std::vector<std::string> mCalls;
};

class VideoWindowTest : public VK50::testing::RenderTest {
 protected:
  void SetUp() override {
    Start();
    sFrameSeconds = kPlayStep;
    sRedraws = 0;
    // Installed for every test, so playback depends only on sFrameSeconds and not on real time.
    TVideoWindow::SetFrameHooks([] { return sFrameSeconds; }, [] { ++sRedraws; });
  }
  void TearDown() override {
    // Cleared before the renderer is torn down, so no later window calls into this file's statics.
    TVideoWindow::SetFrameHooks(nullptr, nullptr);
    RenderTest::TearDown();
  }

  // Initialises the window from a Lua description table.
  void InitFrom(TVideoWindow& window, const std::string& description) {
    lua_State* state = mScript.GetState();
    // Runs the description as a Lua assignment to the global desc; on failure the Lua error
    // message is printed.
    ASSERT_EQ(luaL_dostring(state, ("desc = " + description).c_str()), 0) << lua_tostring(state, -1);
    std::unique_ptr<TLuaTable> table(mScript.GetGlobalTable("desc"));
    ASSERT_NE(table, nullptr);
    TWindowStyle style(table.get());
    window.Init(style);
  }

  // Draws the window alone into a cleared frame and reads the back buffer.
  d3d9test::Pixels DrawFrame(TVideoWindow& window) {
    EXPECT_TRUE(mRenderer->BeginDraw());
    // Cleared to opaque black, so any pixel the movie does not cover reads as -1.
    Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    window.Draw();
    mRenderer->EndDraw();
    return BackBuffer();
  }

  TScript mScript;
};

// The frame index a back-buffer pixel shows; -1 for black outside the movie
// (frame 0 is black too, so the tests draw later frames).
int FrameAt(const d3d9test::Pixels& pixels, int x, int y) {
  const std::uint32_t pixel = pixels.At(x, y);
  // Alpha is masked off; a pure black colour means no picture.
  return (pixel & 0xFFFFFF) == 0 ? -1 : FrameIndexOfPixel(pixel);
}

struct PlacementCase {
  const char* label;
  int width, height;
  bool fill;
  // The movie's rectangle on the screen.
  int left, top, right, bottom;
};

TEST_F(VideoWindowTest, TheMovieIsCentredCutAtTheTopLeftOrStretched) {
  // For the 320 by 240 movie, (400 - 320) / 2 = 40 and (300 - 240) / 2 = 30 centre it in the
  // larger window. In the 600 by 200 window it is centred across at (600 - 320) / 2 = 140, but
  // starts at the top because 240 is taller than 200.
  const PlacementCase cases[] = {
      {"larger window: centred", 400, 300, false, 40, 30, 360, 270},
      {"smaller window: from the top-left corner, overhanging", 200, 100, false, 0, 0, 320, 240},
      {"wider, lower window: centred across, from the top", 600, 200, false, 140, 0, 460, 240},
      {"fill: the whole window", 500, 100, true, 0, 0, 500, 100},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.label);
    TVideoWindow window;
    window.SetSize(c.width, c.height);
    ASSERT_TRUE(window.StartMovie(Movies().movie320.c_str(), c.fill));
    // The first update shows frame 0, and each later one, just under a frame time long, shows the
    // next, so 21 updates show frame 20.
    for (int i = 0; i < 21; ++i) ASSERT_TRUE(window.Update());
    const d3d9test::Pixels pixels = DrawFrame(window);
    EXPECT_EQ(FrameAt(pixels, c.left, c.top), 20);
    EXPECT_EQ(FrameAt(pixels, c.right - 1, c.bottom - 1), 20);
    EXPECT_EQ(FrameAt(pixels, (c.left + c.right) / 2, (c.top + c.bottom) / 2), 20);
    // A pixel just outside the left or top edge is checked only when that edge is not on the
    // buffer's border.
    if (c.left > 0) {
      EXPECT_EQ(FrameAt(pixels, c.left - 1, c.top), -1);
    }
    if (c.top > 0) {
      EXPECT_EQ(FrameAt(pixels, c.left, c.top - 1), -1);
    }
    // right and bottom are exclusive: the pixel at each lies outside the movie.
    EXPECT_EQ(FrameAt(pixels, c.right, c.top), -1);
    EXPECT_EQ(FrameAt(pixels, c.left, c.bottom), -1);
  }
}

TEST_F(VideoWindowTest, TheFrameShownFollowsTheFrameTime) {
  HookedVideoWindow window;
  window.SetSize(320, 240);
  ASSERT_TRUE(window.StartMovie(Movies().movie320.c_str(), false));
  // The first update shows frame 0 and feeds no time.
  ASSERT_TRUE(window.Update());
  EXPECT_TRUE(window.IsPlaying());
  EXPECT_EQ(window.mCalls, std::vector<std::string>{"begin"});
  // Ten play steps at once jump straight to frame 10.
  sFrameSeconds = 10 * kPlayStep;
  ASSERT_TRUE(window.Update());
  EXPECT_EQ(FrameAt(DrawFrame(window), 5, 5), 10);
  sFrameSeconds = kFrameStep / 4;
  ASSERT_TRUE(window.Update());
  EXPECT_EQ(FrameAt(DrawFrame(window), 5, 5), 11);
  ASSERT_TRUE(window.Update());
  EXPECT_EQ(FrameAt(DrawFrame(window), 5, 5), 11);
  // Four updates so far and four redraws: each update here redraws once.
  EXPECT_EQ(sRedraws, 4);

  // To the end: the decoder goes, the window draws nothing and completes once.
  sFrameSeconds = 100.0f;
  EXPECT_FALSE(window.Update());
  EXPECT_TRUE(window.IsFinished());
  EXPECT_FALSE(window.IsPlaying());
  EXPECT_EQ(window.GetDecoder(), nullptr);
  EXPECT_EQ(window.GetTexture(), nullptr);
  EXPECT_EQ(window.mCalls, (std::vector<std::string>{"begin", "complete"}));
  // Later updates stay false and do not call OnComplete again.
  EXPECT_FALSE(window.Update());
  EXPECT_EQ(FrameAt(DrawFrame(window), 5, 5), -1);
}

TEST_F(VideoWindowTest, StyleKeysChooseTheMovieItsSizeAndWhetherItStarts) {
  {
    TVideoWindow window;
    // A size of 160000 turns fill on; 159999, 80000 or no size leave it off, as the loop below
    // shows.
    InitFrom(window, "{ moviename = '" + Movies().movie320 + "', size = 160000, loop = true }");
    EXPECT_TRUE(window.GetFill());
    EXPECT_TRUE(window.GetLoop());
    ASSERT_NE(window.GetDecoder(), nullptr);
    EXPECT_TRUE(window.GetDecoder()->GetLoop());
    EXPECT_EQ(window.GetDecoder()->GetState(), TVideoDecoder::kPlaying);
  }
  for (const char* size : {"80000", "159999", "nil"}) {
    SCOPED_TRACE(size);
    TVideoWindow window;
    InitFrom(window, "{ moviename = '" + Movies().movie320 + "', size = " + size + " }");
    EXPECT_FALSE(window.GetFill());
    EXPECT_NE(window.GetDecoder(), nullptr);
  }
  {
    TVideoWindow window;
    InitFrom(window, "{ moviename = '" + Movies().movie322 + "', start = false }");
    // start = false keeps the name but opens no decoder, so Update has nothing to play.
    EXPECT_EQ(window.GetDecoder(), nullptr);
    EXPECT_FALSE(window.Update());
    EXPECT_EQ(window.GetMovieName(), TString(Movies().movie322.c_str()));
    // An empty name plays the window's own movie.
    ASSERT_TRUE(window.StartMovie("", false));
    // 322 is the width of movie322, so the stored name was used.
    EXPECT_EQ(window.GetDecoder()->GetWidth(), 322);
    // While a movie plays another is refused and nothing changes.
    EXPECT_FALSE(window.StartMovie(Movies().movie320.c_str(), true));
    EXPECT_EQ(window.GetDecoder()->GetWidth(), 322);
    EXPECT_FALSE(window.GetFill());
    EXPECT_EQ(window.GetMovieName(), TString(Movies().movie322.c_str()));
  }
  {
    TVideoWindow window;
    InitFrom(window, "{ start = true }");
    // With no moviename there is nothing for an empty name to fall back to, and the empty fixture
    // cannot be opened either.
    EXPECT_EQ(window.GetDecoder(), nullptr);
    EXPECT_FALSE(window.StartMovie("", false));
    EXPECT_FALSE(window.StartMovie(Movies().empty.c_str(), false));
    EXPECT_EQ(window.GetDecoder(), nullptr);
  }
}

// A movie that cannot be opened (missing, empty, no pictures) is logged once
// and ends at the next update as a finished movie does, so that a screen
// waiting for its end is not left open; started from the style or by call.
TEST_F(VideoWindowTest, AMovieThatCannotBeOpenedIsLoggedAndEndsAtTheNextUpdate) {
  const std::string missing = "::" + Movies().folder + "/missing.mkv";
  for (const std::string& movie : {missing, Movies().empty, Movies().audioOnly}) {
    for (const bool fromStyle : {true, false}) {
      SCOPED_TRACE(movie + (fromStyle ? " from the style" : " by call"));
      LogCapture log;
      HookedVideoWindow window;
      if (fromStyle) {
        InitFrom(window, "{ moviename = '" + movie + "' }");
      } else {
        EXPECT_FALSE(window.StartMovie(movie.c_str(), false));
      }
      EXPECT_EQ(window.GetDecoder(), nullptr);
      // A failed open never calls OnBegin.
      EXPECT_TRUE(window.mCalls.empty());
      // The window lies in no modal window here, which the timer logs too.
      std::vector<std::string> lines = log.Take();
      // Keeps only the lines that name the movie.
      lines.erase(std::remove_if(lines.begin(), lines.end(),
                                 [&](const std::string& line) { return line.find(movie) == std::string::npos; }),
                  lines.end());
      EXPECT_EQ(lines, std::vector<std::string>{"ERROR: TVideoWindow: the movie " + movie + " cannot be opened"});
      // The first update after the failure ends the window as finished and calls OnComplete once;
      // the next update adds nothing.
      EXPECT_FALSE(window.Update());
      EXPECT_TRUE(window.IsFinished());
      EXPECT_FALSE(window.IsPlaying());
      EXPECT_EQ(window.mCalls, std::vector<std::string>{"complete"});
      EXPECT_FALSE(window.Update());
      EXPECT_EQ(window.mCalls, std::vector<std::string>{"complete"});
    }
  }
}

TEST_F(VideoWindowTest, CoveringPausesTheMovieAndAnIdleWindowOnlyHearsOfIt) {
  HookedVideoWindow idle;
  // Without a movie, covering and uncovering only call the hooks.
  idle.SetCovered(true);
  idle.SetCovered(false);
  EXPECT_EQ(idle.mCalls, (std::vector<std::string>{"pause", "resume"}));

  HookedVideoWindow window;
  window.SetSize(320, 240);
  ASSERT_TRUE(window.StartMovie(Movies().movie320.c_str(), false));
  // Six updates show frame 5.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(window.Update());
  window.SetCovered(true);
  EXPECT_EQ(window.GetDecoder()->GetState(), TVideoDecoder::kPaused);
  sFrameSeconds = 1.0f;
  // While covered, even a whole second per update leaves the picture at frame 5.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(window.Update());
  EXPECT_EQ(FrameAt(DrawFrame(window), 5, 5), 5);
  window.SetCovered(false);
  sFrameSeconds = kPlayStep;
  // Once uncovered, one play step shows the next frame, 6, not a frame seconds ahead.
  ASSERT_TRUE(window.Update());
  EXPECT_EQ(FrameAt(DrawFrame(window), 5, 5), 6);
  EXPECT_EQ(window.mCalls, (std::vector<std::string>{"begin", "pause", "resume"}));

  // After the movie has ended the window is idle again.
  window.StopMovie();
  EXPECT_EQ(window.GetDecoder(), nullptr);
  window.SetCovered(true);
  // Covering the stopped window still calls OnPause.
  EXPECT_EQ(window.mCalls.back(), "pause");
}

TEST_F(VideoWindowTest, ALoopingWindowKeepsPlayingAndSetLoopReachesTheDecoder) {
  HookedVideoWindow window;
  window.SetSize(320, 240);
  window.SetLoop(true);
  ASSERT_TRUE(window.StartMovie(Movies().movie320.c_str(), false));
  // While looping, twice the fixture's frame count of updates all return true, and OnComplete is
  // never called.
  for (int i = 0; i < 2 * kFixtureFrames; ++i) ASSERT_TRUE(window.Update()) << i;
  EXPECT_FALSE(window.IsFinished());
  EXPECT_EQ(window.mCalls, std::vector<std::string>{"begin"});
  window.SetLoop(false);
  EXPECT_FALSE(window.GetDecoder()->GetLoop());
  int updates = 0;
  while (window.Update()) ASSERT_LT(++updates, 2 * kFixtureFrames);
  EXPECT_TRUE(window.IsFinished());
}

// A window with a "soundname": a one-second tone in a game folder, played by
// a sound manager on OpenAL's null output.
class VideoWindowSoundTest : public VideoWindowTest {
 protected:
  void SetUp() override {
    VideoWindowTest::SetUp();
    // The tone is written into the temporary game folder, where the soundname audio/tone.ogg finds
    // it.
    mGame.Write("assets/audio/tone.ogg", MakeOggTone(1, 22050, 22050));
    mSounds = std::make_unique<TSoundManager>();
  }
  void TearDown() override {
    // The sound manager is released before the base teardown runs.
    mSounds.reset();
    VideoWindowTest::TearDown();
  }

  // A window of the movie's size with the tone, started by its description.
  void Describe(HookedVideoWindow& window, bool loop) {
    window.SetSize(320, 240);
    InitFrom(window, "{ moviename = '" + Movies().movie320 + "', soundname = 'audio/tone.ogg', loop = " +
                         (loop ? "true" : "false") + " }");
    ASSERT_NE(window.GetSound(), nullptr);
    ASSERT_NE(window.GetDecoder(), nullptr);
  }

  TempGameFolder mGame;
  std::unique_ptr<TSoundManager> mSounds;
};

TEST_F(VideoWindowSoundTest, TheSoundStartsOnceAtTheFirstFrameWithTheLoopFlagAndStopsAtTheEnd) {
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "looping" : "once");
    HookedVideoWindow window;
    Describe(window, loop);
    // No sound instance exists until the first update.
    EXPECT_EQ(window.GetSoundInstance(), nullptr);
    ASSERT_TRUE(window.Update());
    const std::shared_ptr<TSoundInstance> instance = window.GetSoundInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->IsLooping(), loop);
    for (int i = 0; i < kFixtureFrames + 5; ++i) {
      if (!window.Update()) break;
      // Each later update keeps the same instance.
      ASSERT_EQ(window.GetSoundInstance(), instance) << "the sound is started once";
    }
    if (loop) {
      EXPECT_FALSE(window.IsFinished());
      EXPECT_EQ(window.GetSoundInstance(), instance);
      // A looping movie never ends by itself, so it is stopped here.
      window.StopMovie();
    } else {
      EXPECT_TRUE(window.IsFinished());
    }
    EXPECT_EQ(window.GetSoundInstance(), nullptr);
    // In both cases the window lets go of the sound, and the instance is left stopping.
    EXPECT_TRUE(instance->IsStopping());
    EXPECT_EQ(window.mCalls.front(), "begin");
  }
}

TEST_F(VideoWindowSoundTest, CoveringPausesAndResumesMovieAndSound) {
  HookedVideoWindow window;
  Describe(window, false);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(window.Update());
  const std::shared_ptr<TSoundInstance> instance = window.GetSoundInstance();
  ASSERT_NE(instance, nullptr);
  window.SetCovered(true);
  // Covering pauses both the sound instance and the decoder; uncovering resumes both.
  EXPECT_TRUE(instance->IsPaused());
  EXPECT_EQ(window.GetDecoder()->GetState(), TVideoDecoder::kPaused);
  window.SetCovered(false);
  EXPECT_FALSE(instance->IsPaused());
  EXPECT_EQ(window.GetDecoder()->GetState(), TVideoDecoder::kPlaying);
  EXPECT_EQ(window.mCalls, (std::vector<std::string>{"begin", "pause", "resume"}));

  // Ended: covering touches neither the gone decoder nor the stopped sound.
  sFrameSeconds = 100.0f;
  EXPECT_FALSE(window.Update());
  window.SetCovered(true);
  EXPECT_FALSE(instance->IsPaused());
  // Only the hook still hears of it.
  EXPECT_EQ(window.mCalls.back(), "pause");
}

}  // namespace
