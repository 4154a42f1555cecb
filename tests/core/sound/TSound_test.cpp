/*
 * Checks how TSound turns names into sounds: case is ignored, options after a question mark pick
 * the group and in-memory use, one file in two groups gives two sounds, missing and broken files
 * fail without playing, and a live instance keeps its sound alive. Each test runs with a
 * one-second stereo tone in a temporary game folder. The manager is declared last, so it is built
 * after the other members and destroyed before them.
 */
#include "core/sound/TSound.h"

#include <gtest/gtest.h>

#include "tests/common/SoundFixtures.h"
#include "tests/common/TempGameFolder.h"
#include "core/render/AssetKinds.h"
#include "core/sound/TOggDataSource.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundManager.h"

using namespace VK50;

namespace {

class Sound : public ::testing::Test {
 protected:
  // Two channels at 22050 Hz for 22050 samples make one second, the length the option cases
  // expect.
  void SetUp() override { mGame.Write("assets/audio/tone.ogg", MakeOggTone(2, 22050, 22050)); }

  TempGameFolder mGame;
  LogCapture mLog;
  SoundAssets mAssets;
  TSoundManager mManager;
};

TEST_F(Sound, NamesInAnyCaseAreOneSound) {
  auto lower = TSound::GetSound("audio/tone.ogg?group=1", false);
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(TSound::GetSound("Audio/TONE.ogg?GROUP=1", false), lower);
  // The stored file name is lowercased and keeps no options.
  EXPECT_EQ(std::string(lower->GetFileName().Data()), "audio/tone.ogg");
}

TEST_F(Sound, OptionsAfterTheQuestionMark) {
  const struct {
    const char* name;
    int group;
    bool inMemory;
  } cases[] = {
      {"audio/tone.ogg", 0, false},
      {"audio/tone.ogg?inmemory?group=2", 2, true},
      {"audio/tone.ogg?group=2,inmemory", 2, true},
      {"audio/tone.ogg?group=2&inmemory", 2, true},
      {"audio/tone?group=12x", 12, false},
  };
  // The cases accept ?, comma and & as separators, and read a number up to its first non-digit, so
  // group=12x gives 12; a name without .ogg still loads.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sound = TSound::GetSound(c.name, true);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetGroup(), c.group);
    EXPECT_EQ(sound->IsInMemory(), c.inMemory);
    EXPECT_EQ(sound->GetLoadState(), TAsset::kLoaded);
    EXPECT_NEAR(sound->GetLength(), 1.0f, 1e-3);
    auto instance = sound->Play(false, 0);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetGroup(), c.group);
  }
}

TEST_F(Sound, OneFileInTwoGroupsIsTwoSounds) {
  auto music = TSound::GetSound("audio/tone.ogg?group=1", false);
  auto effects = TSound::GetSound("audio/tone.ogg?group=0", false);
  ASSERT_TRUE(music && effects);
  EXPECT_NE(music, effects);
  EXPECT_EQ(music->GetGroup(), 1);
  EXPECT_EQ(effects->GetGroup(), 0);
}

TEST_F(Sound, MissingAndBrokenFiles) {
  EXPECT_EQ(TSound::GetSound("audio/missing.ogg", true), nullptr);
  // Neither name yields a sound, and neither call writes to the log.
  EXPECT_EQ(TSound::GetSound("", true), nullptr);
  EXPECT_TRUE(mLog.Take().empty());

  mGame.Write("assets/audio/broken.ogg", "not a sound at all");
  // With false the broken file still yields a sound object; it is found bad only when Play tries
  // it, which logs the name and marks it failed, and later Plays also return nothing.
  auto broken = TSound::GetSound("audio/broken.ogg", false);
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->Play(false, 0), nullptr);
  EXPECT_TRUE(mLog.Contains("TSound Loader: No valid sound file found: audio/broken.ogg"));
  EXPECT_EQ(broken->GetLoadState(), TAsset::kFailed);
  EXPECT_EQ(broken->Play(true, 0), nullptr);
  EXPECT_EQ(broken->GetLength(), 0.0f);
  EXPECT_EQ(mManager.GetPlayingCount(), 0);
}

TEST_F(Sound, TheAssetManagerMakesSoundsOfOggNames) {
  TOggDataSourceBuilder::Register();
  std::shared_ptr<TSound> sound = AssetCast<TSound>(mAssets.Get().LoadAsset("Audio/Tone?group=1", false, false));
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->GetGroup(), 1);
  EXPECT_STREQ(sound->GetTypeName(), "TSound");
  EXPECT_TRUE(sound->IsKindOf(TAsset::TypeIdentity()));
  EXPECT_EQ(TSound::GetSound("audio/tone.ogg?group=1", false), sound);
  ASSERT_NE(sound->Play(false, 0), nullptr);  // waits for the queued load
  EXPECT_EQ(sound->GetLoadState(), TAsset::kLoaded);
  // Clears the ogg and spx kinds so that no builder stays registered for later tests.
  SetAssetKind("ogg", nullptr);
  SetAssetKind("spx", nullptr);
}

TEST_F(Sound, APlayingInstanceKeepsItsSoundAlive) {
  std::weak_ptr<TSound> weak;
  std::shared_ptr<TSoundInstance> instance;
  {
    auto sound = TSound::GetSound("audio/tone.ogg", true);
    weak = sound;
    instance = sound->Play(true, 0);
  }
  // The sound has left scope, but the playing instance still holds it, and GetSound hands back
  // that same object.
  EXPECT_FALSE(weak.expired());
  EXPECT_EQ(TSound::GetSound("audio/tone.ogg", false), weak.lock());
  instance->Stop(0);
  instance.reset();
  // The last reference goes only once the instance is stopped and dropped and the manager has
  // stopped every sound.
  mManager.StopAll();
  EXPECT_TRUE(weak.expired());
}

}  // namespace
