/*
 * Checks TVideoDecoder's states (closed, ready, playing, paused and finished), its frame timing
 * and its device-restore refresh task, using fixture movies whose frames encode their own index in
 * every pixel. Each step feeds slightly less than one frame time, so every Update shows the next
 * picture, and ShownFrame reads that index back from the texture. The fixture installs a task list
 * on a test platform that runs it after a device reset. A decoder made during a test therefore
 * gets a refresh task, which rewrites its current frame into the rebuilt texture.
 */
#include "core/sound/TVideoDecoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/common/MovieFixtures.h"
#include "tests/common/RenderTestSupport.h"
#include "core/foundation/TTaskList.h"
#include "core/sound/TFFMpegVideoDecoderData.h"

using namespace VK50;

namespace {

// One frame time of the fixture movies; the play step is 0.999 of it, so that each step stays
// inside one frame.
constexpr float kFrameStep = 1.0f / kFixtureRate;
// A little under one frame time, so that each step shows the next picture.
constexpr float kPlayStep = kFrameStep * 0.999f;

const MovieFixtures& Movies() { return MovieFixtures::Get(); }

// The picture a texture holds: the index every pixel encodes, or -1 when
// the pixels disagree or cannot be read.
int ShownFrame(const std::shared_ptr<TTexture>& texture) {
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  // No texture or a failed lock gives -1, the same as mixed pixels.
  if (texture == nullptr || !texture->Lock(pixels, pitch, 1)) return -1;
  const int index = FrameIndexOfPixel(pixels[0]);
  int shown = index;
  // Rows are scanned while every pixel so far matches; the first mismatch sets -1 and ends both
  // loops. The pitch counts 32-bit pixels, since pixels is indexed with it directly.
  for (int y = 0; y < texture->GetHeight() && shown >= 0; ++y) {
    for (int x = 0; x < texture->GetWidth(); ++x) {
      if (FrameIndexOfPixel(pixels[y * pitch + x]) != index) {
        shown = -1;
        break;
      }
    }
  }
  // Reached on every path after a successful lock, including a mismatch.
  texture->Unlock();
  return shown;
}

// Runs the application's device-restore tasks after the asset restore pass,
// as the application's platform object does, and notes the movie texture's
// picture between the two.
class RestoringPlatform : public VK50::testing::TTestPlatform {
 public:
  void OnDeviceRestored() override {
    TTestPlatform::OnDeviceRestored();
    // Records the picture after the platform has rebuilt its assets but before the tasks run, so a
    // test can tell the rebuilt empty texture from the rewritten one.
    mShownBeforeTasks = ShownFrame(mWatched);
    mTasks.Run(0);
  }

  TTaskList mTasks;
  std::shared_ptr<TTexture> mWatched;
  // Stays -2 only if OnDeviceRestored never ran, which keeps it apart from ShownFrame's -1 for an
  // unreadable texture.
  int mShownBeforeTasks = -2;
};

class Listener : public TVideoDecoder::TListener {
 public:
  void OnMovieStart(TVideoDecoder*) override { ++mStarts; }
  void OnMovieFinish(TVideoDecoder*) override { ++mFinishes; }
  int mStarts = 0;
  int mFinishes = 0;
};

class VideoDecoderTest : public VK50::testing::RenderTest {
 protected:
  void SetUp() override {
    Start();
    SetRenderPlatform(&mRestoring);
    // Installed before any decoder is made, so that decoders built in the tests take their refresh
    // task from this list.
    TVideoDecoder::SetDeviceRestoreTaskList(&mRestoring.mTasks);
  }
  void TearDown() override {
    // Undone before the base teardown, so the list and the watched texture reference do not
    // outlast the render test.
    TVideoDecoder::SetDeviceRestoreTaskList(nullptr);
    mRestoring.mWatched.reset();
    RenderTest::TearDown();
  }

  // Plays the given number of timed steps after the first frame.
  static void Advance(TVideoDecoder& decoder, int steps) {
    // Each step fails the test if Update reports the movie over.
    for (int i = 0; i < steps; ++i) ASSERT_TRUE(decoder.Update(kPlayStep)) << "step " << i;
  }

  // The fed time of the movie being played.
  static float Clock(const TVideoDecoder& decoder) {
    // Reads the fed time from the FFmpeg data object that GetData holds.
    return static_cast<TFFMpegVideoDecoderData*>(decoder.GetData())->GetClock();
  }

  RestoringPlatform mRestoring;
};

TEST_F(VideoDecoderTest, OpenMakesADynamicTextureOfTheMovieAndTheFirstUpdateShowsFrameZero) {
  TVideoDecoder decoder;
  Listener listener;
  decoder.SetListener(&listener);
  ASSERT_TRUE(decoder.Open(Movies().movie322.c_str()));
  EXPECT_EQ(decoder.GetState(), TVideoDecoder::kReady);
  EXPECT_FALSE(decoder.IsFinished());
  ASSERT_NE(decoder.GetTexture(), nullptr);
  EXPECT_EQ(decoder.GetTexture()->GetWidth(), 322);
  EXPECT_EQ(decoder.GetTexture()->GetHeight(), 240);
  EXPECT_TRUE(decoder.GetTexture()->HasAlpha());
  // Ready is not playing: no picture yet.
  EXPECT_TRUE(decoder.Update(1.0f));
  EXPECT_FALSE(decoder.IsStarted());

  decoder.Play(false);
  // The first Update after Play starts the movie, shows frame 0 and calls OnMovieStart once, even
  // with a 5-second step.
  EXPECT_TRUE(decoder.Update(5.0f));
  EXPECT_TRUE(decoder.IsStarted());
  EXPECT_TRUE(decoder.IsFrameReady());
  EXPECT_EQ(listener.mStarts, 1);
  // The first call's time is not played.
  EXPECT_EQ(Clock(decoder), 0.0f);
  EXPECT_EQ(ShownFrame(decoder.GetTexture()), 0);
  // Three steps show frames 1 to 3, and no further start is reported.
  Advance(decoder, 3);
  EXPECT_EQ(ShownFrame(decoder.GetTexture()), 3);
  EXPECT_EQ(listener.mStarts, 1);
}

TEST_F(VideoDecoderTest, FailedOpensLeaveTheDecoderClosedWithTheNameKept) {
  // None of these fixtures opens. Each leaves no data and no texture, only the name; Update then
  // returns false, and Play leaves the decoder closed.
  for (const std::string* movie : {&Movies().audioOnly, &Movies().empty, &Movies().wide}) {
    TVideoDecoder decoder;
    EXPECT_FALSE(decoder.Open(movie->c_str())) << *movie;
    EXPECT_EQ(decoder.GetState(), TVideoDecoder::kClosed);
    EXPECT_EQ(decoder.GetData(), nullptr);
    EXPECT_EQ(decoder.GetTexture(), nullptr);
    EXPECT_EQ(decoder.GetMovieName(), TString(movie->c_str()));
    EXPECT_FALSE(decoder.Update(kPlayStep));
    decoder.Play(false);
    EXPECT_EQ(decoder.GetState(), TVideoDecoder::kClosed);
  }
}

TEST_F(VideoDecoderTest, PlayOnAClosedDecoderDoesNothingAndOnAFinishedOneRestartsFromFrameZero) {
  TVideoDecoder decoder;
  Listener listener;
  decoder.SetListener(&listener);
  decoder.Play(false);
  EXPECT_EQ(decoder.GetState(), TVideoDecoder::kClosed);
  decoder.Pause(true);
  EXPECT_EQ(decoder.GetState(), TVideoDecoder::kClosed);
  // Update on a closed decoder returns false.
  EXPECT_FALSE(decoder.Update(kPlayStep));

  ASSERT_TRUE(decoder.Open(Movies().movie320.c_str()));
  decoder.Play(false);
  ASSERT_TRUE(decoder.Update(kPlayStep));
  // After frame 0, the remaining kFixtureFrames - 1 steps reach the last frame; the next step
  // finds no more, returns false and finishes once.
  Advance(decoder, kFixtureFrames - 1);
  EXPECT_EQ(ShownFrame(decoder.GetTexture()), kFixtureFrames - 1);
  EXPECT_FALSE(decoder.Update(kPlayStep));
  EXPECT_EQ(decoder.GetState(), TVideoDecoder::kFinished);
  EXPECT_TRUE(decoder.IsFinished());
  EXPECT_EQ(listener.mFinishes, 1);
  // Finished is not playing: time goes nowhere and the last frame stays.
  EXPECT_TRUE(decoder.Update(kPlayStep));
  EXPECT_EQ(ShownFrame(decoder.GetTexture()), kFixtureFrames - 1);

  // Play on a finished movie rewinds and shows frame 0 at once, before any Update.
  decoder.Play(false);
  EXPECT_EQ(decoder.GetState(), TVideoDecoder::kPlaying);
  EXPECT_FALSE(decoder.IsFinished());
  EXPECT_EQ(decoder.GetData()->GetFrameIndex(), 0);
  EXPECT_EQ(ShownFrame(decoder.GetTexture()), 0);
  Advance(decoder, 2);
  EXPECT_EQ(ShownFrame(decoder.GetTexture()), 2);
}

TEST_F(VideoDecoderTest, ALoopingMovieNeverFinishesAndPlaysOnFromTheStart) {
  TVideoDecoder decoder;
  Listener listener;
  decoder.SetListener(&listener);
  ASSERT_TRUE(decoder.Open(Movies().bFrames.c_str()));
  decoder.Play(true);
  ASSERT_TRUE(decoder.Update(kPlayStep));
  std::vector<int> shown;
  // Three passes through the movie. shown[i] is the picture after step i + 1, since frame 0 was
  // shown by the Update before the loop.
  for (int i = 0; i < 3 * kFixtureFrames; ++i) {
    ASSERT_TRUE(decoder.Update(kPlayStep)) << "step " << i;
    ASSERT_FALSE(decoder.IsFinished());
    ASSERT_EQ(decoder.GetState(), TVideoDecoder::kPlaying);
    shown.push_back(ShownFrame(decoder.GetTexture()));
  }
  EXPECT_EQ(listener.mFinishes, 0);
  EXPECT_EQ(listener.mStarts, 1);
  // The end rewinds to frame 0, shown in place of the missing next picture.
  EXPECT_EQ(shown[kFixtureFrames - 2], kFixtureFrames - 1);
  // So step kFixtureFrames shows frame 0 and the next step frame 1: the rewind costs no extra
  // step.
  EXPECT_EQ(shown[kFixtureFrames - 1], 0);
  EXPECT_EQ(shown[kFixtureFrames], 1);
}

TEST_F(VideoDecoderTest, OpenWhileAMovieIsOpenClosesItFirst) {
  TVideoDecoder decoder;
  ASSERT_TRUE(decoder.Open(Movies().movie320.c_str()));
  decoder.Play(false);
  Advance(decoder, 6);
  const std::weak_ptr<TTexture> first = decoder.GetTexture();

  // Reopening destroys the first movie's texture, as the expired weak pointer shows, and the new
  // movie starts in ready with no frame yet.
  ASSERT_TRUE(decoder.Open(Movies().movie322.c_str()));
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(decoder.GetState(), TVideoDecoder::kReady);
  EXPECT_FALSE(decoder.IsStarted());
  EXPECT_FALSE(decoder.IsFrameReady());
  EXPECT_EQ(decoder.GetMovieName(), TString(Movies().movie322.c_str()));
  EXPECT_EQ(decoder.GetWidth(), 322);
  EXPECT_EQ(decoder.GetTexture()->GetWidth(), 322);
  decoder.Play(false);
  ASSERT_TRUE(decoder.Update(kPlayStep));
  EXPECT_EQ(ShownFrame(decoder.GetTexture()), 0);

  // A failed open still closes the movie that was open.
  EXPECT_FALSE(decoder.Open(Movies().empty.c_str()));
  EXPECT_EQ(decoder.GetState(), TVideoDecoder::kClosed);
  EXPECT_EQ(decoder.GetTexture(), nullptr);
}

TEST_F(VideoDecoderTest, PauseAndPlayContinueFromTheShownFrameWithNoTimeFedWhilePaused) {
  TVideoDecoder decoder;
  ASSERT_TRUE(decoder.Open(Movies().movie320.c_str()));
  decoder.Play(false);
  ASSERT_TRUE(decoder.Update(kPlayStep));
  Advance(decoder, 10);
  ASSERT_EQ(ShownFrame(decoder.GetTexture()), 10);
  // The fed time at frame 10, compared again after the paused Updates.
  const float clock = Clock(decoder);

  decoder.Pause(true);
  EXPECT_EQ(decoder.GetState(), TVideoDecoder::kPaused);
  // Paused Updates return true but feed no time, so the clock, the frame index and the picture all
  // stay at 10.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(decoder.Update(1.0f));
  EXPECT_EQ(Clock(decoder), clock);
  EXPECT_EQ(decoder.GetData()->GetFrameIndex(), 10);
  EXPECT_EQ(ShownFrame(decoder.GetTexture()), 10);

  // Unpausing goes straight back to playing, and one step shows frame 11.
  decoder.Pause(false);
  EXPECT_EQ(decoder.GetState(), TVideoDecoder::kPlaying);
  Advance(decoder, 1);
  EXPECT_EQ(ShownFrame(decoder.GetTexture()), 11);
}

TEST_F(VideoDecoderTest, ReadyRewindsAndStartsOverWithTheFirstFrame) {
  TVideoDecoder decoder;
  ASSERT_TRUE(decoder.Open(Movies().movie320.c_str()));
  decoder.Play(false);
  ASSERT_TRUE(decoder.Update(kPlayStep));
  Advance(decoder, 7);
  // Setting ready directly rewinds to frame 0 and shows it at once; the decoder counts as not
  // started until Play and an Update.
  decoder.SetState(TVideoDecoder::kReady);
  EXPECT_FALSE(decoder.IsStarted());
  EXPECT_EQ(decoder.GetData()->GetFrameIndex(), 0);
  EXPECT_EQ(ShownFrame(decoder.GetTexture()), 0);
  decoder.Play(false);
  ASSERT_TRUE(decoder.Update(kPlayStep));
  Advance(decoder, 1);
  EXPECT_EQ(ShownFrame(decoder.GetTexture()), 1);
}

TEST_F(VideoDecoderTest, AfterADeviceResetTheRefreshTaskWritesTheCurrentFrameAgain) {
  TVideoDecoder decoder;
  ASSERT_NE(decoder.GetRefreshTask(), nullptr);
  ASSERT_TRUE(decoder.Open(Movies().movie320.c_str()));
  decoder.Play(false);
  ASSERT_TRUE(decoder.Update(kPlayStep));
  Advance(decoder, 12);
  ASSERT_EQ(ShownFrame(decoder.GetTexture()), 12);
  // The platform notes this texture's picture between the asset restore and the tasks.
  mRestoring.mWatched = decoder.GetTexture();

  TDx9View* view = TDx9View::GetInstance();
  // The next BeginDraw finds the simulated loss, after which a reset is pending.
  d3d9test::SimulateDeviceLoss(Device(), 2);
  ASSERT_TRUE(mRenderer->BeginDraw());
  mRenderer->EndDraw();
  ASSERT_TRUE(view->IsResetPending());
  // While the device is lost the picture goes nowhere; the movie goes on.
  EXPECT_TRUE(decoder.Update(kPlayStep));
  // Calls CheckDevice until it stops failing, at most 10 times; the reset, and with it
  // OnDeviceRestored, happens during these calls.
  for (int attempts = 0; attempts < 10 && FAILED(view->CheckDevice()); ++attempts) {
  }
  ASSERT_FALSE(view->IsResetPending());
  // The surface was made again empty (black), then the task wrote frame 13
  // into it.
  EXPECT_EQ(mRestoring.mShownBeforeTasks, 0);
  // The step taken during the loss moved the movie to frame 13, which the task wrote; the next
  // step shows 14.
  EXPECT_EQ(ShownFrame(decoder.GetTexture()), 13);
  EXPECT_TRUE(decoder.IsFrameReady());
  Advance(decoder, 1);
  EXPECT_EQ(ShownFrame(decoder.GetTexture()), 14);
}

TEST_F(VideoDecoderTest, TheRefreshTaskWaitsForAFrameAndLeavesWithItsDecoder) {
  auto decoder = std::make_unique<TVideoDecoder>();
  ASSERT_TRUE(decoder->Open(Movies().movie320.c_str()));
  // Nothing shown yet: the task leaves the empty texture alone.
  mRestoring.mTasks.Run(0);
  EXPECT_FALSE(decoder->IsFrameReady());
  // The task stays listed while its decoder lives, and destroying the decoder removes it.
  EXPECT_FALSE(mRestoring.mTasks.IsEmpty());
  decoder.reset();
  EXPECT_TRUE(mRestoring.mTasks.IsEmpty());

  // The list deleted first: the decoder no longer reaches its task.
  auto survivor = std::make_unique<TVideoDecoder>();
  ASSERT_NE(survivor->GetRefreshTask(), nullptr);
  // Deleting the list's tasks clears the surviving decoder's task pointer.
  mRestoring.mTasks.DeleteAll();
  EXPECT_EQ(survivor->GetRefreshTask(), nullptr);
  survivor.reset();

  // Without an installed list there is no task, and the movie still plays.
  TVideoDecoder::SetDeviceRestoreTaskList(nullptr);
  // With no list installed, a new decoder has no refresh task, yet it still opens and plays.
  TVideoDecoder alone;
  EXPECT_EQ(alone.GetRefreshTask(), nullptr);
  ASSERT_TRUE(alone.Open(Movies().movie320.c_str()));
  alone.Play(false);
  EXPECT_TRUE(alone.Update(kPlayStep));
}

}  // namespace
