// The game's sound, music and movie functions in the whole program on the
// headless backend (OpenAL's null device): the one-shot group option shared
// by plays and stops, refused groups, the random sound on the game's seeded
// generator, the voice-over's volume duck, musics and ambients through the
// sound controller, and a movie window driven by name.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GameHostFixture.h"
#include "tests/common/MovieFixtures.h"
#include "tests/common/SoundFixtures.h"
#include "SoundTestSupport.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/TMersenneTwister.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundManager.h"
#include "core/sound/TVideoDecoder.h"
#include "core/video/TVideoWindow.h"
#include "game/base/GameSoundFunctions.h"
#include "game/base/TSoundContoller.h"

using namespace VK50;

namespace {

constexpr int kRate = 8000;

class GameSoundTest : public GameHostTest {
 protected:
  void SetUp() override {
    GameHostTest::SetUp();
    const std::string second = MakeOggTone(1, kRate, kRate);
    for (const char* name : {"audio/click.ogg", "audio/voice.ogg", "audio/r1.ogg", "audio/r2.ogg", "audio/r3.ogg",
                             "audio/music/theme.ogg", "audio/ambients/wind.ogg"}) {
      WriteAsset(name, second);
    }
  }
  static TSoundContoller* Controller() { return TSoundContoller::Get(); }
  // Steps the controller 20 ms at a time for the seconds.
  static void StepFor(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / 0.02 + 0.5); ++i) {
      platform_test::AdvanceFakeClock(20);
      Controller()->Animate();
    }
  }
};

TEST_F(GameSoundTest, PlaySoundTypeIsConsumedByPlaysAndStopsAlike) {
  StartGame();
  // 2 plays the next sound in group 1 and reads 0 afterwards; the call after
  // it plays in group 0.
  RunLua("PlaySoundType = 2 PlaySound('audio/click.ogg', false)");
  EXPECT_TRUE(LuaBool("PlaySoundType == 0"));
  EXPECT_TRUE(SoundStarted("audio/click.ogg?group=1"));
  RunLua("PlaySound('audio/click.ogg', false)");
  EXPECT_TRUE(SoundStarted("audio/click.ogg?group=0"));

  // A stop between the setting and the play takes the setting.
  RunLua("PlaySoundType = 1 StopSound('audio/other.ogg') PlaySoundFaded('audio/click.ogg', true, 0.5)");
  EXPECT_FALSE(SoundStarted("audio/click.ogg?group=1"));
  EXPECT_TRUE(SoundStarted("audio/click.ogg?group=0"));
  RunLua("PlaySoundType = 1 PlaySound('audio/click.ogg', true) PlaySoundType = 1 StopSoundFaded('audio/click.ogg', 0)");
  EXPECT_FALSE(SoundStarted("audio/click.ogg?group=1")) << "stopped by StopSoundFaded";

  // The length: the sound's seconds, in the group asked for; empty or
  // unknown names give 0.
  EXPECT_EQ(LuaText("GetSoundLength('')"), "0");
  RunLua("PlaySoundType = 1");
  EXPECT_EQ(LuaText("GetSoundLength('audio/click.ogg')"), "1");
  EXPECT_EQ(TSound::GetSound("audio/click.ogg?group=1", false)->GetGroup(), 1);
  EXPECT_EQ(LuaText("GetSoundLength('audio/none.ogg')"), "0");
}

TEST_F(GameSoundTest, PlayRandomSoundDrawsFromTheGamesGenerator) {
  StartGame();
  RunLua("PlayRandomSound('audio/r%d.ogg', 1)");
  EXPECT_TRUE(SoundStarted("audio/r1.ogg?group=0"));
  for (int round = 0; round < 5; ++round) {
    TMersenneTwister copy = mGame->GetRandom();
    const int expected = RandomRange(copy, 1, 3);
    SoundApi::PlayRandomSound("audio/r%d.ogg", 3);
    EXPECT_TRUE(SoundStarted(("audio/r" + std::to_string(expected) + ".ogg?group=0").c_str())) << round;
  }
  // An empty format plays nothing and leaves the generator alone; a format
  // asking for text gets the number, never a wrong read.
  const TMersenneTwister before = mGame->GetRandom();
  RunLua("PlayRandomSound('', 3)");
  TMersenneTwister after = mGame->GetRandom();
  TMersenneTwister same = before;
  EXPECT_EQ(after.Next(), same.Next());
  RunLua("PlayRandomSound('audio/r%s.ogg', 1)");
  EXPECT_TRUE(SoundStarted("audio/r1.ogg?group=0"));
}

TEST_F(GameSoundTest, AVoiceOverDucksTheOtherSoundsForItsLengthAndItsStopBringsThemBack) {
  StartGame("VolumeFactorOnVoiceOver = 0.25");
  Controller()->Animate();  // the timer's first answer is 0
  RunLua("PlayVoiceOver('audio/voice.ogg')");
  StepFor(0.6);
  EXPECT_FLOAT_EQ(Controller()->GetDuck(), 0.25f);
  StepFor(1.4);  // one second held, then 0.4 s back
  EXPECT_FLOAT_EQ(Controller()->GetDuck(), 1.0f);

  RunLua("PlayVoiceOver('audio/voice.ogg')");
  StepFor(0.5);
  ASSERT_FLOAT_EQ(Controller()->GetDuck(), 0.25f);
  RunLua("StopVoiceOver('audio/voice.ogg')");
  StepFor(0.5);
  EXPECT_FLOAT_EQ(Controller()->GetDuck(), 1.0f);
  EXPECT_FALSE(SoundStarted("audio/voice.ogg?group=0"));
  // Stopping what does not play changes nothing.
  Controller()->Duck(0.5f, 10);
  StepFor(0.5);
  RunLua("StopVoiceOver('audio/voice.ogg')");
  StepFor(0.5);
  EXPECT_FLOAT_EQ(Controller()->GetDuck(), 0.5f);
}

TEST_F(GameSoundTest, MusicIsTheGamesCurrentMusicAndReleaseResourcesStopsItsInstances) {
  StartGame();
  TSoundManager* manager = TSoundManager::GetInstance();
  ASSERT_NE(manager, nullptr);
  const int before = manager->GetPlayingCount();
  EXPECT_TRUE(LuaBool("PlayMusic('audio/music/theme.ogg') == true"));
  ASSERT_NE(mGame->GetCurrentMusic(), nullptr);
  EXPECT_EQ(mGame->GetCurrentMusic()->GetGroup(), 1);
  EXPECT_EQ(manager->GetPlayingCount(), before + 1);
  RunLua("ReleaseResources()");
  EXPECT_EQ(manager->GetPlayingCount(), before);
  EXPECT_NE(mGame->GetCurrentMusic(), nullptr) << "the handle stays";

  RunLua("PlayMusic('audio/music/theme.ogg')");
  RunLua("StopMusic('audio/music/theme.ogg')");
  EXPECT_EQ(manager->GetPlayingCount(), before);
  EXPECT_EQ(mGame->GetCurrentMusic(), nullptr);
  EXPECT_TRUE(LuaBool("PlayMusic('audio/music/none.ogg') == false"));
  EXPECT_TRUE(LuaBool("PlayMusic('') == false"));
}

TEST_F(GameSoundTest, AmbientsAndSceneMusicGoToTheSoundController) {
  StartGame();
  // Groups outside 0 to 2 are refused and add nothing.
  EXPECT_TRUE(LuaBool("AddSceneAmbientEx('wind', 0, 1, 3, 0) == false"));
  EXPECT_TRUE(LuaBool("AddSceneAmbientEx('wind', 0, 1, -1, 0) == false"));
  EXPECT_TRUE(LuaBool("AddSceneAmbient('', 0, 1) == false"));
  EXPECT_TRUE(Controller()->GetAmbients().empty());

  EXPECT_TRUE(LuaBool("AddSceneAmbient('wind', 0, 0.5) == true"));
  ASSERT_EQ(Controller()->GetAmbients().size(), 1u);
  EXPECT_EQ(Controller()->GetAmbients()[0].group, 1);
  EXPECT_TRUE(LuaBool("PlaySceneAmbient('wind', 0) == true"));
  EXPECT_NE(Controller()->GetAmbients()[0].instance, nullptr);
  RunLua("SetSceneAmbientVolume('wind', 0.75)");
  EXPECT_FLOAT_EQ(Controller()->GetAmbients()[0].volume, 0.75f);
  RunLua("RemoveSceneAmbient('wind', 0)");
  EXPECT_TRUE(Controller()->GetAmbients().empty());
  EXPECT_TRUE(LuaBool("PlaySceneAmbient('', 0) == false"));

  // A periodic ambient is held in memory, in the group asked for.
  EXPECT_TRUE(LuaBool("AddSceneAmbientEx('wind', 4, 1, 2, 0) == true"));
  const std::shared_ptr<TSound> memory = TSound::GetSound("audio/ambients/wind.ogg?inmemory?group=2", false);
  ASSERT_NE(memory, nullptr);
  EXPECT_TRUE(memory->IsInMemory());
  EXPECT_EQ(memory->GetGroup(), 2);

  RunLua("AddSceneMusic('theme') AddSceneMusic('')");
  ASSERT_EQ(Controller()->GetMusics().size(), 1u);
  EXPECT_EQ(Controller()->GetMusics()[0].name, TString("theme"));
}

TEST_F(GameSoundTest, TheVideoFunctionsDriveAMovieWindowFoundBelowTheGame) {
  const std::string movie = MovieFixtures::Get().movie320;
  StartGame("", ", TheoraMovieWindow { name = 'movie', x = 0, y = 0, w = 320, h = 240 }");
  TApplication::GetPlatform()->SetFrameDelta(0.999f / kFixtureRate);
  auto* video = dynamic_cast<TVideoWindow*>(TWindow::FindChild(mGame, "movie", -1));
  ASSERT_NE(video, nullptr);
  lua_pushstring(Lua(), movie.c_str());
  lua_setglobal(Lua(), "gMovie");

  EXPECT_TRUE(LuaBool("Video_IsPlaying('movie') == false"));
  RunLua("Video_Play('movie', gMovie, true)");
  ASSERT_NE(video->GetDecoder(), nullptr);
  EXPECT_TRUE(video->GetLoop());
  EXPECT_TRUE(LuaBool("Video_IsPlaying('movie') == false")) << "no picture shown yet";
  ASSERT_TRUE(video->Update());
  EXPECT_TRUE(LuaBool("Video_IsPlaying('movie') == true"));

  RunLua("Video_Pause('movie', true)");
  EXPECT_EQ(video->GetDecoder()->GetState(), TVideoDecoder::kPaused);
  RunLua("Video_Pause('movie', false)");
  EXPECT_EQ(video->GetDecoder()->GetState(), TVideoDecoder::kPlaying);
  RunLua("Video_SetLoop('movie', false)");
  EXPECT_FALSE(video->GetLoop());
  EXPECT_FALSE(video->GetDecoder()->GetLoop());

  RunLua("Video_Stop('movie')");
  EXPECT_EQ(video->GetDecoder(), nullptr);
  EXPECT_TRUE(LuaBool("Video_IsPlaying('movie') == false"));
  // Names that find no movie window do nothing.
  RunLua("Video_Play('GameField', gMovie, false) Video_Pause('nothing', true) Video_Stop('') Video_SetLoop('x', true)");
  EXPECT_TRUE(LuaBool("Video_IsPlaying('GameField') == false"));
}

}  // namespace
