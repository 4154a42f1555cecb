#include "core/sound/TSoundManager.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/common/ChildTest.h"
#include "tests/common/SoundFixtures.h"
#include "tests/common/TempGameFolder.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "platform/posix/test_clock.h"
#include "tests/common/WaitUntil.h"

using namespace VK50;

namespace {

// Waits until the sound thread made it true (at most the hang bound).
template <typename Condition>
bool SoonTrue(Condition condition) {
  return test_wait::WaitUntil(condition);
}

// A running manager and a ten-second tone in the game folder.
class SoundManager : public ::testing::Test {
 protected:
  void SetUp() override {
    mGame.Write("assets/tone.ogg", MakeOggTone(1, 22050, 220500));
    mManager = std::make_unique<TSoundManager>();
  }
  void TearDown() override {
    mManager.reset();
    platform_test::UseRealClock();
  }

  std::shared_ptr<TSoundInstance> Play(const char* name, bool looping = true) {
    std::shared_ptr<TSound> sound = TSound::GetSound(name, true);
    return sound ? sound->Play(looping, 0) : nullptr;
  }

  TempGameFolder mGame;
  LogCapture mLog;
  SoundAssets mAssets;
  std::unique_ptr<TSoundManager> mManager;
};

TEST_F(SoundManager, GroupVolumesMultiplyTheMasterVolume) {
  auto effects = Play("tone.ogg");
  auto music = Play("tone.ogg?group=1");
  ASSERT_TRUE(effects && music);
  mManager->SetMasterVolume(0.8f);
  mManager->SetGroupVolume(1, 0.5f);
  EXPECT_FLOAT_EQ(mManager->GetMasterVolume(), 0.8f);
  EXPECT_FLOAT_EQ(mManager->GetEffectiveVolume(1), 0.4f);
  EXPECT_FLOAT_EQ(mManager->GetEffectiveVolume(0), 0.8f);
  EXPECT_FLOAT_EQ(music->GetSource().GetGroupGain(), 0.4f);
  EXPECT_FLOAT_EQ(effects->GetSource().GetGroupGain(), 0.8f);
  // A sound started later gets its group's gain at once.
  EXPECT_FLOAT_EQ(Play("tone.ogg?group=1")->GetSource().GetGroupGain(), 0.4f);
}

TEST_F(SoundManager, AGlobalPauseLeavesInstancesPausedOnTheirOwnPaused) {
  auto free = Play("tone.ogg");
  auto held = Play("tone.ogg?group=1");
  held->SetPaused(true, 0);
  mManager->SetPaused(true);
  EXPECT_TRUE(free->IsGloballyPaused());
  EXPECT_EQ(free->GetSource().GetState(), AL_PAUSED);
  mManager->SetPaused(true);  // changes nothing
  EXPECT_TRUE(mManager->IsPaused());

  auto started = Play("tone.ogg");  // starts globally paused
  EXPECT_EQ(started->GetSource().GetState(), AL_PAUSED);

  mManager->SetPaused(false);
  EXPECT_EQ(free->GetSource().GetState(), AL_PLAYING);
  EXPECT_EQ(started->GetSource().GetState(), AL_PLAYING);
  EXPECT_FALSE(held->IsGloballyPaused());
  EXPECT_TRUE(held->IsPaused());
  EXPECT_EQ(held->GetSource().GetState(), AL_PAUSED);
  held->SetPaused(false, 0);
  EXPECT_EQ(held->GetSource().GetState(), AL_PLAYING);
}

TEST_F(SoundManager, SuspendAndResumeOfTheContextPauseAndResumeAllSound) {
  auto instance = Play("tone.ogg");
  TSoundManagerData* data = TSoundManagerData::GetInstance();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(mManager->IsDeviceAvailable());
  data->Suspend();
  EXPECT_TRUE(mManager->IsPaused());
  EXPECT_EQ(instance->GetSource().GetState(), AL_PAUSED);
  data->Resume();
  EXPECT_FALSE(mManager->IsPaused());
  EXPECT_EQ(instance->GetSource().GetState(), AL_PLAYING);
}

TEST_F(SoundManager, AStopWithAFadeLeavesARunningFadeOutAlone) {
  platform_test::SetFakeClock(50000);
  std::shared_ptr<TSound> sound = TSound::GetSound("tone.ogg", true);
  auto instance = sound->Play(true, 0);
  sound->Stop(2.0f);
  EXPECT_TRUE(instance->IsStopping());
  platform_test::SetFakeClock(51000);
  sound->Stop(1.0f);
  instance->Stop(0.5f);
  EXPECT_NEAR(instance->GetSource().GetFadeFactor(), 0.5f, 1e-3);
  EXPECT_TRUE(mManager->IsPlaying(instance));

  sound->Stop(0);
  EXPECT_TRUE(instance->IsDonePlaying());
  EXPECT_FALSE(mManager->IsPlaying(instance));
}

TEST_F(SoundManager, PausingEndsInstancesThatFadeOut) {
  auto byManager = Play("tone.ogg");
  auto byInstance = Play("tone.ogg");
  byManager->Stop(5.0f);
  byInstance->Stop(5.0f);
  byInstance->SetPaused(true, 0);
  EXPECT_TRUE(byInstance->IsDonePlaying());
  mManager->SetPaused(true);
  EXPECT_TRUE(byManager->IsDonePlaying());
  EXPECT_TRUE(SoonTrue([&] { return mManager->GetPlayingCount() == 0; }));
  mManager->SetPaused(false);
  EXPECT_TRUE(byManager->IsDonePlaying());
}

TEST_F(SoundManager, FinishedInstancesLeaveThePlayingSet) {
  // A second long: the count of two must not depend on the main thread
  // reaching the second Play before a short click has played out.
  mGame.Write("assets/click.ogg", MakeOggTone(1, 22050, 22050));
  auto tone = Play("tone.ogg");
  auto click = Play("click.ogg", false);
  EXPECT_EQ(mManager->GetPlayingCount(), 2);
  EXPECT_TRUE(SoonTrue([&] { return click->IsDonePlaying(); }));
  EXPECT_TRUE(SoonTrue([&] { return mManager->GetPlayingCount() == 1; }));
  EXPECT_TRUE(mManager->IsPlaying(tone));
}

// The main thread starts, pauses, stops and drops instances while the sound
// thread services and removes them (the sanitizers watch the lifetimes).
TEST_F(SoundManager, MainThreadAndSoundThreadShareInstances) {
  mGame.Write("assets/click.ogg", MakeOggTone(1, 22050, 300));
  mGame.Write("assets/long.ogg", MakeOggTone(2, 22050, 0x30000));  // streams
  std::vector<std::shared_ptr<TSoundInstance>> held;
  for (int i = 0; i < 200; ++i) {
    auto instance = Play(i % 3 == 0 ? "long.ogg?inmemory" : "click.ogg", i % 5 == 0);
    ASSERT_NE(instance, nullptr);
    if (i % 4 == 0) held.push_back(instance);
    if (i % 7 == 0) instance->Stop(0.05f);
    if (i % 11 == 0) mManager->SetPaused(i % 22 == 0);
    if (i % 13 == 0) mManager->SetGroupVolume(0, (i % 10) / 10.0f);
    if (i % 17 == 0 && !held.empty()) {
      held.front()->SetPaused(true, 0.02f);
      held.erase(held.begin());
    }
    if (i % 10 == 0) Sleep(5);
  }
  mManager->SetPaused(false);
  TSound::GetSound("long.ogg?inmemory", false)->Stop(0);
  EXPECT_TRUE(SoonTrue([&] { return mManager->GetPlayingCount() <= static_cast<int>(200 / 5); }));
}

TEST_F(SoundManager, DeletingTheManagerStopsEverySound) {
  auto one = Play("tone.ogg");
  auto two = Play("tone.ogg?group=1");
  mManager.reset();
  EXPECT_EQ(TSoundManager::GetInstance(), nullptr);
  EXPECT_EQ(TSoundManagerData::GetInstance(), nullptr);
  EXPECT_TRUE(one->IsDonePlaying());
  EXPECT_TRUE(two->IsDonePlaying());
}

// The listener's deferred operations run from DispatchEvents when a source
// ends away from the main thread.
class RecordingListener : public TSoundListener {
 public:
  void OnSoundDone(const std::shared_ptr<TSoundInstance>&) override { ++immediate; }
  void OnSoundDoneDeferred(const std::shared_ptr<TSoundInstance>&) override { ++deferred; }
  void OnSoundDoneDeferredTimed(const std::shared_ptr<TSoundInstance>&) override { ++timed; }
  int immediate = 0;
  int deferred = 0;
  int timed = 0;
};

TEST_F(SoundManager, EndsOnTheSoundThreadAreDispatchedOnTheMainThread) {
  mGame.Write("assets/click.ogg", MakeOggTone(1, 22050, 2205));
  RecordingListener listener;
  auto click = Play("click.ogg", false);
  click->GetSource().SetListener(&listener);
  auto stopped = Play("tone.ogg");
  stopped->GetSource().SetListener(&listener);
  stopped->Stop(0);  // on the main thread: told at once
  EXPECT_EQ(listener.immediate, 1);

  ASSERT_TRUE(SoonTrue([&] { return click->IsDonePlaying(); }));
  // Its due time is the sound's length (0.1 s) on the instance's clock.
  EXPECT_TRUE(SoonTrue([&] {
    mManager->DispatchEvents();
    return listener.timed == 1;
  }));
  EXPECT_EQ(listener.deferred, 0);
  EXPECT_EQ(listener.immediate, 1);
}

TEST(SoundManagerWithoutDevice, LogsAndPlaysSilently) {
  if (!child_test::InChild()) {
    EXPECT_EQ(child_test::RunInChild("SoundManagerWithoutDevice.LogsAndPlaysSilently", {"ALSOFT_DRIVERS=none"}), "");
    return;
  }
  TempGameFolder game;
  game.Write("assets/tone.ogg", MakeOggTone(1, 22050, 22050));
  SoundAssets assets;
  LogCapture log;
  TSoundManager manager;
  EXPECT_TRUE(log.Contains("[TSoundManagerData] Cannot create OpenAL device!"));
  EXPECT_FALSE(manager.IsDeviceAvailable());
  std::shared_ptr<TSound> sound = TSound::GetSound("tone.ogg", true);
  ASSERT_NE(sound, nullptr);
  auto instance = sound->Play(false, 0.5f);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->GetSource().GetSourceId(), 0u);
  manager.SetGroupVolume(0, 0.5f);
  manager.SetPaused(true);
  manager.SetPaused(false);
  // Nothing plays, so a sound that does not loop is over at the next pass
  // and leaves the playing set; a looping one stays until stopped.
  auto looping = sound->Play(true, 0);
  EXPECT_TRUE(SoonTrue([&] { return instance->IsDonePlaying() && manager.GetPlayingCount() == 1; }));
  EXPECT_FALSE(looping->IsDonePlaying());
  looping->Stop(0);
  EXPECT_TRUE(looping->IsDonePlaying());
}

// Without a usable sound device (here: an ALSA configuration that defines
// no device, and OpenAL limited to its ALSA backend), the terminal gets at
// most OpenAL's one line: none of ALSA's own error lines.
TEST(SoundWithoutCard, AlsaPrintsNothingOnTheTerminal) {
  if (!child_test::InChild()) {
    TempGameFolder folder;
    folder.Write("asound.conf", "");
    EXPECT_EQ(child_test::RunInChild("SoundWithoutCard.AlsaPrintsNothingOnTheTerminal",
                             {"ALSOFT_DRIVERS=alsa", "ALSOFT_LOGLEVEL=1", "ALSA_CONFIG_PATH=" + folder.Path("asound.conf")}),
              "");
    return;
  }
  TempGameFolder game;
  LogCapture log;
  const std::vector<std::string> lines = StderrOfASoundManager(game.Path("stderr.txt"));
  for (const std::string& line : lines) EXPECT_EQ(line.rfind("ALSA lib", 0), std::string::npos) << line;
  EXPECT_LE(lines.size(), 1u);
  EXPECT_TRUE(log.Contains("[TSoundManagerData] Cannot create OpenAL device!"));
}

}  // namespace
