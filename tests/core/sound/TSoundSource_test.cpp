/*
 * Checks TSoundSource against a real OpenAL device and context opened by the fixture, with no
 * sound thread. Each test calls Update itself as one service pass and moves a fake clock, so
 * fades, refills and stops happen at exact times. TTestPcmSource supplies PCM data of a chosen
 * size and records the positions it is read from, which the streaming tests compare with the
 * blocks the source queues. Playback ending is simulated by stopping the OpenAL source directly.
 */
#include "core/sound/TSoundSource.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/common/SoundFixtures.h"
#include "core/sound/TSoundManager.h"
#include "platform/posix/test_clock.h"

using namespace VK50;

namespace {

// An open device and context without the sound thread: the tests drive each
// source's service step themselves, on a fake clock.
class SoundSource : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed open ends the test at once, since every check below queries OpenAL.
    ASSERT_TRUE(mData.Open());
    // The clock counts milliseconds: the fade tests add 500 to it for half a second, and all their
    // times count from this base.
    platform_test::SetFakeClock(100000);
  }
  void TearDown() override { platform_test::UseRealClock(); }

  std::unique_ptr<TSoundSource> Make(const std::shared_ptr<TTestPcmSource>& pcm, bool looping) {
    // Each source gets the fixture's clock, and its fade timings move with the fake clock set
    // through platform_test.
    return std::make_unique<TSoundSource>(looping, mClock, pcm, nullptr);
  }

  static ALint Get(TSoundSource& source, ALenum what) {
    // Starts at zero, which is what is returned if the query writes nothing.
    ALint value = 0;
    alGetSourcei(source.GetSourceId(), what, &value);
    return value;
  }
  static float Gain(TSoundSource& source) {
    // Starts at -1 so a failed query shows up as a gain no test expects.
    float gain = -1;
    alGetSourcef(source.GetSourceId(), AL_GAIN, &gain);
    return gain;
  }
  // OpenAL finishing (or running dry) is simulated by stopping the source
  // behind the source object's back: every queued buffer counts as played.
  static void OpenALStops(TSoundSource& source) { alSourceStop(source.GetSourceId()); }

  TSoundManagerData mData;
  std::shared_ptr<TClock> mClock = TClock::Create();
};

// Sizes at or below 0x100000 fit one buffer that OpenAL loops itself. One byte more makes the
// source stream: it queues 8 blocks whose total, 0x100000, is the read position after setup, and
// AL_LOOPING is off because the wrap test shows the source loops by reading again from 0.
TEST_F(SoundSource, OneMegabyteIsOneLoopingBufferAndMoreStreams) {
  const struct {
    std::int64_t size;
    bool streaming;
    ALint queued;
    int readPosition;
  } cases[] = {
      {0x100000, false, 1, 0},
      {0x100001, true, 8, 0x100000},
      {0x30000, false, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    auto pcm = std::make_shared<TTestPcmSource>(c.size);
    auto source = Make(pcm, true);
    EXPECT_NE(source->GetSourceId(), 0u);
    EXPECT_EQ(source->IsStreaming(), c.streaming);
    EXPECT_EQ(Get(*source, AL_BUFFERS_QUEUED), c.queued);
    EXPECT_EQ(Get(*source, AL_LOOPING), c.streaming ? AL_FALSE : AL_TRUE);
    EXPECT_EQ(source->GetReadPosition(), c.readPosition);
    // No source plays before Play is called, whatever its size.
    EXPECT_EQ(source->GetState(), AL_INITIAL);
  }
}

TEST_F(SoundSource, ALoopingStreamWrapsInsideOneRefill) {
  auto pcm = std::make_shared<TTestPcmSource>(0x110000);
  auto source = Make(pcm, true);
  source->Play(0);
  // Drops the reads made while queueing the first 8 blocks, so only the refill's reads are
  // compared.
  pcm->TakeReadPositions();
  OpenALStops(*source);
  source->Update();
  // All 8 played buffers are refilled in one pass: the part block from 0x100000, a read at the end
  // (0x110000) that wraps to 0, then seven whole blocks of 0x20000 from 0 to 0xC0000, which leaves
  // the read position at 0xE0000.
  const std::vector<int> expected = {0x100000, 0x110000, 0, 0x20000, 0x40000, 0x60000, 0x80000, 0xA0000, 0xC0000};
  EXPECT_EQ(pcm->TakeReadPositions(), expected);
  EXPECT_EQ(source->GetReadPosition(), 0xE0000);
  EXPECT_EQ(Get(*source, AL_BUFFERS_QUEUED), 8);
  // A looping stream never reaches its end, however often it wraps.
  EXPECT_FALSE(source->IsAtEnd());
}

TEST_F(SoundSource, AStreamThatEndsStopsRefillingAndStops) {
  auto pcm = std::make_shared<TTestPcmSource>(0x110000);
  auto source = Make(pcm, false);
  source->Play(0);
  pcm->TakeReadPositions();
  OpenALStops(*source);
  source->Update();
  // Without looping, the read at the end stops the refill: only the part block is queued, and the
  // source still reports playing until OpenAL has played it.
  EXPECT_EQ(pcm->TakeReadPositions(), (std::vector<int>{0x100000, 0x110000}));
  EXPECT_EQ(Get(*source, AL_BUFFERS_QUEUED), 1);  // the last part block
  EXPECT_TRUE(source->IsAtEnd());
  EXPECT_EQ(source->GetState(), AL_PLAYING);
  // This second stop means the last block has played, and only now does Update report the source
  // stopped.
  OpenALStops(*source);
  source->Update();
  EXPECT_TRUE(source->IsStopped());
}

TEST_F(SoundSource, AStreamWhoseDataGivesOutEarlyStillEnds) {
  auto pcm = std::make_shared<TTestPcmSource>(0x200000);
  pcm->SetAvailable(0x110000);  // a damaged stream decodes less than its size
  auto source = Make(pcm, false);
  source->Play(0);
  OpenALStops(*source);
  // The refill gets data only up to the 0x110000 that is available, and the source treats that as
  // its end although the size says 0x200000.
  source->Update();
  EXPECT_TRUE(source->IsAtEnd());
  OpenALStops(*source);
  source->Update();
  EXPECT_TRUE(source->IsStopped());
}

// OpenAL stops while most of the 0x300000 bytes are unread, so this is a run dry and not an end:
// Update refills all 8 buffers and starts the OpenAL source again.
TEST_F(SoundSource, AStreamThatRanDryIsRestarted) {
  auto pcm = std::make_shared<TTestPcmSource>(0x300000);
  auto source = Make(pcm, false);
  source->Play(0);
  OpenALStops(*source);
  ASSERT_EQ(Get(*source, AL_SOURCE_STATE), AL_STOPPED);
  source->Update();
  EXPECT_EQ(Get(*source, AL_SOURCE_STATE), AL_PLAYING);
  EXPECT_EQ(Get(*source, AL_BUFFERS_QUEUED), 8);
  EXPECT_EQ(source->GetState(), AL_PLAYING);
}

TEST_F(SoundSource, AStopFadeLowersTheGainLinearlyAndStopsAfterIt) {
  auto source = Make(std::make_shared<TTestPcmSource>(0x8000), true);
  source->Play(0);
  source->Stop(2.0f);
  // The gain falls from 1 by ms/2000 over the 2-second fade, for example 0.75 at 500 ms and 0.0005
  // at 1999 ms, and the source keeps playing until the full time.
  for (int ms : {0, 500, 1000, 1500, 1999}) {
    SCOPED_TRACE(ms);
    platform_test::SetFakeClock(100000 + ms);
    source->SetGroupGain(1.0f);  // what each service pass does before its step
    source->Update();
    EXPECT_NEAR(Gain(*source), 1.0f - ms / 2000.0f, 1e-3);
    EXPECT_EQ(source->GetState(), AL_PLAYING);
  }
  // At 2000 ms the fade is complete, and Update stops both the source object and the OpenAL
  // source.
  platform_test::SetFakeClock(102000);
  source->Update();
  EXPECT_TRUE(source->IsStopped());
  EXPECT_EQ(Get(*source, AL_SOURCE_STATE), AL_STOPPED);
}

TEST_F(SoundSource, APauseFadeThenAResumeFadeIn) {
  auto source = Make(std::make_shared<TTestPcmSource>(0x8000), true);
  source->Play(0);
  source->SetPaused(true, 0.5f);
  // Halfway through the 0.5 s pause fade the factor is 0.5; the pause itself takes effect only
  // once the fade has run out, at 100500.
  platform_test::SetFakeClock(100250);
  EXPECT_NEAR(source->GetFadeFactor(), 0.5f, 1e-3);
  source->Update();
  EXPECT_EQ(source->GetState(), AL_PLAYING);
  platform_test::SetFakeClock(100500);
  source->Update();
  EXPECT_EQ(source->GetState(), AL_PAUSED);
  EXPECT_EQ(Get(*source, AL_SOURCE_STATE), AL_PAUSED);

  // Resuming with a fade restarts OpenAL at once, at gain 0.
  source->SetPaused(false, 0.5f);
  EXPECT_EQ(Get(*source, AL_SOURCE_STATE), AL_PLAYING);
  EXPECT_NEAR(Gain(*source), 0.0f, 1e-3);
  platform_test::SetFakeClock(100750);
  // Setting the group gain writes the gain again, which now includes a fade factor of 0.5, at 250
  // ms into the 0.5 s fade in.
  source->SetGroupGain(1.0f);
  EXPECT_NEAR(Gain(*source), 0.5f, 1e-3);
  platform_test::SetFakeClock(101000);
  source->Update();
  EXPECT_FLOAT_EQ(source->GetFadeFactor(), 1.0f);
}

TEST_F(SoundSource, ResumingDuringAPauseFadeKeepsPlaying) {
  auto source = Make(std::make_shared<TTestPcmSource>(0x8000), true);
  source->Play(0);
  source->SetPaused(true, 0.5f);
  platform_test::SetFakeClock(100200);
  // A resume without a fade during a pause fade cancels it: long after the fade would have ended,
  // the source still plays at full factor.
  source->SetPaused(false, 0);
  platform_test::SetFakeClock(101000);
  source->Update();
  EXPECT_EQ(source->GetState(), AL_PLAYING);
  EXPECT_EQ(Get(*source, AL_SOURCE_STATE), AL_PLAYING);
  EXPECT_FLOAT_EQ(source->GetFadeFactor(), 1.0f);
}

TEST_F(SoundSource, VolumeAndGroupGainAreClampedAndMultiplied) {
  auto source = Make(std::make_shared<TTestPcmSource>(0x8000), false);
  const struct {
    float set;
    float stored;
  } cases[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}};
  for (const auto& c : cases) {
    source->SetVolume(c.set);
    EXPECT_FLOAT_EQ(source->GetVolume(), c.stored);
    source->SetGroupGain(c.set);
    EXPECT_FLOAT_EQ(source->GetGroupGain(), c.stored);
  }
  source->SetVolume(0.5f);
  source->SetGroupGain(0.4f);
  // The OpenAL gain is volume times group gain: 0.5 × 0.4 = 0.2.
  EXPECT_NEAR(Gain(*source), 0.2f, 1e-6);
}

TEST_F(SoundSource, ASourceThatGotNoIdNeverDeletesAnother) {
  std::vector<ALuint> taken;
  // Takes OpenAL source ids until generation fails or 4096 are held, so that the next source gets
  // none.
  for (int i = 0; i < 4096; ++i) {
    ALuint id = 0;
    alGenSources(1, &id);
    if (alGetError() != AL_NO_ERROR) break;
    taken.push_back(id);
  }
  ASSERT_FALSE(taken.empty());
  {
    auto source = Make(std::make_shared<TTestPcmSource>(0x8000), false);
    // With no id left the source keeps 0, yet Play, Update and its destruction still run; the loop
    // below checks that none of them removed an id this source does not own.
    EXPECT_EQ(source->GetSourceId(), 0u);
    source->Play(0.5f);
    source->Update();
  }
  for (ALuint id : taken) EXPECT_TRUE(alIsSource(id)) << id;
  // Frees the held ids so that later tests can make sources again.
  alDeleteSources(static_cast<ALsizei>(taken.size()), taken.data());
}

}  // namespace
