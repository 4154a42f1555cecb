// The game's sound controller inside the whole program on the headless
// backend (OpenAL's null device), stepped on the fake clock in 20 ms steps:
// periodic and looped ambients, re-adding, morphs between scenes, the duck,
// the music cap, the sound-type option, killing the sounds, movie muting and
// the player's levels; then the level sound tables and scripts.
#include "game/base/TSoundContoller.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "tests/common/EngineFixture.h"
#include "LuaTestHelpers.h"
#include "tests/common/SoundFixtures.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/Settings.h"
#include "core/foundation/TPrefsDB.h"
#include "core/gui/TWindowManager.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundManager.h"
#include "game/base/TGameThread.h"
#include "game/base/TSettings.h"
#include "platform/posix/test_clock.h"
#include "game/session/GameStartup.h"
#include "tools/DeveloperTools.h"
#include "tests/common/MetamethodCases.h"

using namespace VK50;

namespace {

// Sample rate of the generated tones: kRate * 3 samples make a 3 s sound and kRate / 2 a 0.5 s
// one.
constexpr int kRate = 8000;

class SoundControllerTest : public EngineTest {
 protected:
  SoundControllerTest() : EngineTest(GameHooks()) { RegisterDeveloperTools(); }

  // Every test gets an empty main loop script and four tones: "drip" of 3 s and "wind", "theme"
  // and "other" of 0.5 s each.
  void SetUp() override {
    EngineTest::SetUp();
    WriteAsset("scripts/base/mainloop.lua", "");
    WriteAsset("audio/ambients/drip.ogg", MakeOggTone(1, kRate, kRate * 3));
    WriteAsset("audio/ambients/wind.ogg", MakeOggTone(1, kRate, kRate / 2));
    WriteAsset("audio/music/theme.ogg", MakeOggTone(1, kRate, kRate / 2));
    WriteAsset("audio/music/other.ogg", MakeOggTone(1, kRate, kRate / 2));
  }
  // Start must come before any use of Controller(); the first Animate takes the timer's 0 answer,
  // so Now() counts from the steps after it.
  void Start() {
    StartHost();
    ASSERT_NE(Controller(), nullptr);
    Controller()->Animate();  // the timer's first question answers 0
  }
  void WriteAsset(const std::string& name, const std::string& bytes) { WriteFile(Path("game/assets/" + name), bytes); }
  // The controller is fetched afresh on each call because Audio_KillSounds replaces it.
  static TSoundContoller* Controller() { return TSoundContoller::Get(); }
  lua_State* Lua() { return TWindowManager::Get()->GetScript()->GetState(); }
  void RunLua(const std::string& text) { RunLuaText(Lua(), text); }
  bool LuaBool(const std::string& expression) { return LuaBoolOf(Lua(), expression); }
  // Seconds stepped since the controller's first step.
  double Now() const { return mSteps * 0.02; }
  // One controller step 20 ms later.
  void Step() {
    platform_test::AdvanceFakeClock(20);
    Controller()->Animate();
    ++mSteps;
  }
  // The step count is rounded to the nearest whole step: 1.98 s gives 99 steps and 0.04 s gives 2.
  void StepFor(double seconds) {
    const int steps = static_cast<int>(seconds / 0.02 + 0.5);
    for (int i = 0; i < steps; ++i) Step();
  }
  // at() throws when the controller holds fewer ambients than index + 1.
  const TSoundContoller::TSceneAmbient& Ambient(int index) { return Controller()->GetAmbients().at(index); }
  // Gives the music entry with that name, or null when none is listed.
  const TSoundContoller::TSceneMusic* Music(const char* name) {
    for (const auto& music : Controller()->GetMusics())
      if (music.name == TString(name)) return &music;
    return nullptr;
  }

  LogCapture mLog;
  int mSteps = 0;
};

// The expected interval runs from the period to 1.1 times it; for "drip" the 4 s period is below
// 1.5 times the 3 s sound, so the range becomes 4.5 to 4.95 s.
TEST_F(SoundControllerTest, PeriodicAmbientsRepeatWithinTheirPeriodRaisedToTheSoundLength) {
  const struct {
    const char* name;
    float period;
    double low, high;
  } cases[] = {
      {"drip", 4, 4.5, 4.95},  // 3 s sound: the period is raised to 4.5 s
      {"wind", 10, 10, 11},
  };
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The loop reads the new ambient at index 0, so the second case relies on this call leaving no
    // ambient from the first.
    Controller()->FadeOutSounds(0);
    ASSERT_TRUE(Controller()->AddSceneAmbient(c.name, c.period, 1, 0.1f, 0));
    std::vector<double> starts;
    std::shared_ptr<TSoundInstance> last;
    // At most 2400 steps (48 s) are taken; a new start shows as a changed instance pointer, and
    // the loop stops after four of them.
    for (int i = 0; i < 2400 && starts.size() < 4; ++i) {
      Step();
      if (Ambient(0).instance != last) {
        last = Ambient(0).instance;
        ASSERT_NE(last, nullptr);
        EXPECT_FALSE(last->IsLooping());
        starts.push_back(Now());
      }
    }
    ASSERT_EQ(starts.size(), 4u);
    for (std::size_t i = 1; i < starts.size(); ++i) {
      const double interval = starts[i] - starts[i - 1];
      // A start falls on the first 20 ms step after the interval ran out.
      EXPECT_GE(interval, c.low - 1e-3);
      // The extra 0.02 allows for the start being seen one step after the interval ran out.
      EXPECT_LE(interval, c.high + 0.02 + 1e-3);
    }
  }
}

TEST_F(SoundControllerTest, APhaseDelaysTheFirstStart) {
  Start();
  // The phase of 2 s holds the first start: nothing plays after 99 steps (1.98 s), and by 2.02 s
  // an instance exists.
  ASSERT_TRUE(Controller()->AddSceneAmbient("wind", 8, 1, 2, 1));
  StepFor(1.98);
  EXPECT_EQ(Ambient(0).instance, nullptr);
  StepFor(0.04);
  EXPECT_NE(Ambient(0).instance, nullptr);
}

TEST_F(SoundControllerTest, AddingAnAmbientAgainOnlyChangesItsVolume) {
  Start();
  // Period 0 gives a looped instance, as checked below.
  ASSERT_TRUE(Controller()->AddSceneAmbient("wind", 0, 1, 0, 1));
  Step();
  const std::shared_ptr<TSoundInstance> playing = Ambient(0).instance;
  ASSERT_NE(playing, nullptr);
  EXPECT_TRUE(playing->IsLooping());

  Controller()->MorphSounds(nullptr, 0, 0);  // disables it (and stops it)
  ASSERT_FALSE(Ambient(0).enabled);
  // Re-adding the disabled ambient enables it again with the new volume instead of making a second
  // entry.
  ASSERT_TRUE(Controller()->AddSceneAmbient("wind", 0, 0.5f, 0, 1));
  EXPECT_TRUE(Ambient(0).enabled);
  EXPECT_FLOAT_EQ(Ambient(0).volume, 0.5f);
  ASSERT_EQ(Controller()->GetAmbients().size(), 1u);

  // While it plays, a second add leaves the instance alone.
  Step();
  const std::shared_ptr<TSoundInstance> again = Ambient(0).instance;
  ASSERT_NE(again, nullptr);
  // The playing instance is kept and its source takes the new volume at once, without a fade-out.
  ASSERT_TRUE(Controller()->AddSceneAmbient("wind", 0, 0.25f, 0, 1));
  EXPECT_EQ(Ambient(0).instance, again);
  EXPECT_FLOAT_EQ(again->GetSource().GetVolume(), 0.25f);
  EXPECT_FALSE(again->IsStopping());

  // An ambient whose sound file is missing is refused with false.
  EXPECT_FALSE(Controller()->AddSceneAmbient("missing", 0, 1, 0, 1));
}

TEST_F(SoundControllerTest, AMorphKeepsASharedMusicAndFadesOutAnother) {
  // Both scene scripts list "theme", so a morph between them keeps it; "other" is added by hand
  // and belongs to neither.
  WriteAsset("scripts/base/common/default_sounds.lua", "Ambients = {} Musics = {}");
  WriteAsset("scripts/levels/level1/hall/sounds.lua", "Musics = { { music = 'theme' } }");
  WriteAsset("scripts/levels/level1/cellar/sounds.lua", "Musics = { { music = 'theme' } }");
  Start();
  RunLua("LevelName = 'level1'");
  ASSERT_TRUE(LuaBool("SoundsFadeIn('hall', 0)"));
  Controller()->AddSceneMusic("other", 0);
  ASSERT_NE(Music("theme"), nullptr);
  ASSERT_NE(Music("other"), nullptr);
  const std::shared_ptr<TSoundInstance> theme = Music("theme")->instance;
  const std::shared_ptr<TSoundInstance> other = Music("other")->instance;

  // SoundsMorph('cellar', 1, 2) keeps the shared "theme" instance and morphs it toward volume 1
  // over 2 s, while "other" starts stopping and leaves the list; 2.1 s (105 steps) later the morph
  // has finished.
  RunLua("SoundsMorph('cellar', 1, 2)");
  ASSERT_EQ(Controller()->GetMusics().size(), 1u);
  ASSERT_NE(Music("theme"), nullptr);
  EXPECT_EQ(Music("theme")->instance, theme);
  EXPECT_FALSE(theme->IsStopping());
  EXPECT_TRUE(Music("theme")->morphing);
  EXPECT_FLOAT_EQ(Music("theme")->targetVolume, 1.0f);
  EXPECT_FLOAT_EQ(Music("theme")->duration, 2.0f);
  EXPECT_TRUE(other->IsStopping());

  StepFor(2.1);
  EXPECT_FALSE(Music("theme")->morphing);
  EXPECT_FLOAT_EQ(theme->GetSource().GetVolume(), 1.0f);
}

TEST_F(SoundControllerTest, AMusicAddedAgainSwellsBackToFull) {
  Start();
  Controller()->AddSceneMusic("theme", 0);
  // Adding a present music again starts a morph on the same entry; 0.6 s outlasts its 0.5 s.
  Controller()->AddSceneMusic("theme", 0.5f);  // present: swells to full
  ASSERT_EQ(Controller()->GetMusics().size(), 1u);
  EXPECT_TRUE(Music("theme")->morphing);
  StepFor(0.6);
  EXPECT_FALSE(Music("theme")->morphing);
}

// Duck(0.3, 5) ramps the duck factor down to 0.3 within 0.4 s, holds it until about 5 s and ramps
// back over 0.4 s; the ambient's source follows as 0.5 x 0.3 = 0.15 while ducked.
TEST_F(SoundControllerTest, AVoiceOverDuckRampsDownHoldsAndComesBack) {
  Start();
  ASSERT_TRUE(Controller()->AddSceneAmbient("wind", 0, 0.5f, 0, 1));
  Step();
  Controller()->Duck(0.3f, 5);
  StepFor(0.2);
  EXPECT_GT(Controller()->GetDuck(), 0.3f);
  EXPECT_LT(Controller()->GetDuck(), 1.0f);
  StepFor(0.2);
  EXPECT_NEAR(Controller()->GetDuck(), 0.3f, 1e-4);
  EXPECT_NEAR(Ambient(0).instance->GetSource().GetVolume(), 0.15f, 1e-4);
  StepFor(4.5);  // 4.9 s after the call
  EXPECT_NEAR(Controller()->GetDuck(), 0.3f, 1e-4);
  StepFor(0.3);  // 5.2 s: rising
  EXPECT_GT(Controller()->GetDuck(), 0.3f);
  EXPECT_LT(Controller()->GetDuck(), 1.0f);
  StepFor(0.26);  // 5.46 s: one step to notice the hold ran out, then 0.4 s
  EXPECT_NEAR(Controller()->GetDuck(), 1.0f, 1e-4);
  EXPECT_NEAR(Ambient(0).instance->GetSource().GetVolume(), 0.5f, 1e-4);
}

// kMaxMusics + 1 tones are written, "m0" up to "m48"; only the last add is refused, so the list
// stops at kMaxMusics entries.
TEST_F(SoundControllerTest, NoMoreThan48Musics) {
  const std::string tone = MakeOggTone(1, kRate, kRate / 10);
  for (int i = 0; i <= TSoundContoller::kMaxMusics; ++i) WriteAsset("audio/music/m" + std::to_string(i) + ".ogg", tone);
  Start();
  for (int i = 0; i <= TSoundContoller::kMaxMusics; ++i) Controller()->AddSceneMusic(("m" + std::to_string(i)).c_str(), 0);
  EXPECT_EQ(Controller()->GetMusics().size(), static_cast<std::size_t>(TSoundContoller::kMaxMusics));
  EXPECT_EQ(Music("m48"), nullptr);
}

// "PlaySoundType" 1 and 2 choose group 1, while 0, 3 and nil choose group 0; after the option is
// read, the Lua global is back at 0.
TEST_F(SoundControllerTest, PlaySoundTypePicksTheGroupAndIsReset) {
  Start();
  const struct {
    const char* type;
    const char* option;
  } cases[] = {{"0", "?group=0"}, {"1", "?group=1"}, {"2", "?group=1"}, {"3", "?group=0"}, {"nil", "?group=0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    RunLua(std::string("PlaySoundType = ") + c.type);
    EXPECT_STREQ(GetPlaySoundTypeOption().Data(), c.option);
    EXPECT_TRUE(LuaBool("PlaySoundType == 0"));
  }
}

// Two plays under one name share an owner, so one StopSound ends both and returns true; the second
// finds nothing and returns false, and a file that does not exist plays nothing.
TEST_F(SoundControllerTest, SoundsStartedByNameStopByName) {
  WriteAsset("audio/click.ogg", MakeOggTone(1, kRate, kRate));
  Start();
  const std::shared_ptr<TSoundInstance> first = Controller()->PlaySound("audio/click.ogg?group=0", false, 0);
  ASSERT_NE(first, nullptr);
  const std::shared_ptr<TSoundInstance> second = Controller()->PlaySound("audio/click.ogg?group=0", true, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->GetOwner(), second->GetOwner());
  EXPECT_TRUE(Controller()->StopSound("audio/click.ogg?group=0", 0));
  EXPECT_FALSE(Controller()->StopSound("audio/click.ogg?group=0", 0));
  EXPECT_EQ(Controller()->PlaySound("audio/none.ogg", false, 0), nullptr);
}

// Killing the sounds twice leaves one new controller with no ambients, and the old ambient is
// stopped or done.
TEST_F(SoundControllerTest, KillingTheSoundsTwiceLeavesOneScheduledController) {
  Start();
  TSoundContoller* first = Controller();
  ASSERT_TRUE(Controller()->AddSceneAmbient("wind", 0, 1, 0, 1));
  Step();
  const std::shared_ptr<TSoundInstance> playing = Ambient(0).instance;
  Audio_KillSounds();
  Audio_KillSounds();
  ASSERT_NE(Controller(), nullptr);
  EXPECT_NE(Controller(), first);
  EXPECT_TRUE(Controller()->GetAmbients().empty());
  EXPECT_TRUE(playing->IsDonePlaying() || playing->IsStopping());
  // A pass of the platform's tasks would touch a deleted controller that was
  // left in the list (the sanitizer reports it).
  platform_test::AdvanceFakeClock(40);
  // This pass must not reach the deleted controllers; the RemoveTask pair then shows the current
  // controller is listed exactly once, and it is added back so the list is as it was.
  TApplication::GetPlatform()->GetTaskList().Run(0);
  TTaskList& tasks = TApplication::GetPlatform()->GetTaskList();
  TSoundContoller* current = Controller();
  EXPECT_TRUE(tasks.RemoveTask(current));
  EXPECT_FALSE(tasks.RemoveTask(current));
  tasks.AddTask(current);
}

// Kills the sounds twice from inside a pass of the platform's tasks, as a
// script run by a task does.
class TKillTwice : public TTask {
 public:
  // Run kills the sounds twice while the task list is itself being run.
  bool Run() override {
    Audio_KillSounds();
    Audio_KillSounds();
    return false;
  }
};

// The two more passes, each 40 ms later, end the destroyed controllers; the current one must
// survive them unchanged and stay listed once.
TEST_F(SoundControllerTest, KillingTheSoundsTwiceInsideATaskPassLeavesOneController) {
  Start();
  TTaskList& tasks = TApplication::GetPlatform()->GetTaskList();
  tasks.AddTask(new TKillTwice);
  tasks.Run(0);
  TSoundContoller* current = Controller();
  ASSERT_NE(current, nullptr);
  platform_test::AdvanceFakeClock(40);
  tasks.Run(0);  // the two destroyed controllers end here
  platform_test::AdvanceFakeClock(40);
  tasks.Run(0);
  EXPECT_EQ(Controller(), current);
  EXPECT_TRUE(tasks.RemoveTask(current));
  EXPECT_FALSE(tasks.RemoveTask(current));
  tasks.AddTask(current);
}

TEST_F(SoundControllerTest, AMovieSilencesEffectsAndMusicUntilTheUserVolumesReturn) {
  Start();
  // Levels are kept in thousandths: 800 and 300 become group volumes 0.8 and 0.3 below.
  auto prefs = std::make_unique<TPrefsDB>(GetSetting("encryptionkey", ""), "install");
  prefs->SetInt("soundlevel", 800, -1, false);
  prefs->SetInt("musiclevel", 300, -1, false);
  TSettings::Get()->SetPrefsDB(std::move(prefs));
  TSoundManager* manager = TSoundManager::GetInstance();
  manager->SetGroupVolume(0, 0.6f);
  manager->SetGroupVolume(1, 0.7f);
  manager->SetGroupVolume(2, 0.9f);

  // MuteForMovie silences groups 0 and 1 and leaves group 2 at 0.9; ApplyUserVolumes then restores
  // both levels and sets group 2 from the effect level too.
  TSoundContoller::MuteForMovie();
  EXPECT_FLOAT_EQ(manager->GetGroupVolume(0), 0.0f);
  EXPECT_FLOAT_EQ(manager->GetGroupVolume(1), 0.0f);
  EXPECT_FLOAT_EQ(manager->GetGroupVolume(2), 0.9f);

  TSoundContoller::ApplyUserVolumes();
  EXPECT_FLOAT_EQ(manager->GetGroupVolume(0), 0.8f);
  EXPECT_FLOAT_EQ(manager->GetGroupVolume(1), 0.3f);
  // The effect level also drives movie sound.
  EXPECT_FLOAT_EQ(manager->GetGroupVolume(2), 0.8f);
}

TEST_F(SoundControllerTest, TheMusicFactorSettingScalesTheMusicGroup) {
  // The settings give a music factor of 0.5, so SetGroupVolume(1, 0.8) reaches the manager as 0.8
  // x 0.5 = 0.4.
  WriteFile(Path("game/assets/settings.xml"),
            "<settings><gamenamece>Hollowmere</gamenamece><encryptionkey>abcdefghIJKL</encryptionkey>"
            "<musicVolumeFactor>0.5</musicVolumeFactor></settings>");
  Start();
  EXPECT_FLOAT_EQ(Controller()->GetSettingFactor(1), 0.5f);
  Controller()->SetGroupVolume(1, 0.8f);
  EXPECT_FLOAT_EQ(TSoundManager::GetInstance()->GetGroupVolume(1), 0.4f);
}

TEST_F(SoundControllerTest, TheMasterFadeRunsOverItsSeconds) {
  Start();
  // A fade-out over 2 s reaches 0.5 after 1 s and stays at 0 past its end; a fade-in over 1 s
  // reaches 0.25 after 0.25 s, and later updates stop at 1.
  TSoundContoller::StartMasterFade(false, 2);
  UpdateMasterFade(1);
  EXPECT_FLOAT_EQ(TSoundManager::GetInstance()->GetMasterVolume(), 0.5f);
  UpdateMasterFade(1.5f);
  EXPECT_FLOAT_EQ(TSoundManager::GetInstance()->GetMasterVolume(), 0.0f);
  TSoundContoller::StartMasterFade(true, 1);
  UpdateMasterFade(0.25f);
  EXPECT_FLOAT_EQ(TSoundManager::GetInstance()->GetMasterVolume(), 0.25f);
  UpdateMasterFade(1);
  UpdateMasterFade(1);  // done: no further change
  EXPECT_FLOAT_EQ(TSoundManager::GetInstance()->GetMasterVolume(), 1.0f);
}

// The game frame feeds its own elapsed time to the master fade: 500 ms of a 1 s fade-out leaves
// half volume.
TEST_F(SoundControllerTest, TheGameFrameStepsTheMasterFadeWithItsDelta) {
  Start();
  TGameThread frame(nullptr);
  frame.Animate();  // the timer's first question answers 0
  TSoundContoller::StartMasterFade(false, 1);
  platform_test::AdvanceFakeClock(500);
  frame.Animate();
  EXPECT_FLOAT_EQ(TSoundManager::GetInstance()->GetMasterVolume(), 0.5f);
}

// Level sound tables.

class LevelSoundsTest : public SoundControllerTest {
 protected:
  void SetUp() override {
    SoundControllerTest::SetUp();
    // The default script clears all four tables and counts its runs in gDefaults, which tells the
    // tests whether it ran and how often.
    WriteAsset("scripts/base/common/default_sounds.lua",
               "Ambients = nil Musics = nil ISpyAmbients = nil ISpyMusics = nil gDefaults = (gDefaults or 0) + 1");
  }
  std::vector<std::string> AmbientNames() {
    std::vector<std::string> names;
    for (const auto& ambient : Controller()->GetAmbients()) names.push_back(ambient.name.Data());
    return names;
  }
};

// In level one a scene named "ISpyCellar" reads Cellar's script, takes only its ISpy tables and
// runs ISpyCellar_SoundsInit rather than Cellar_SoundsInit, after the defaults ran once.
TEST_F(LevelSoundsTest, AHiddenObjectSceneInLevelOneReadsItsOwnTablesAndInit) {
  WriteAsset("scripts/levels/level1/Cellar/sounds.lua",
             "ISpyAmbients = { { sound = 'drip', period = 8, phase = 3 } }\n"
             "ISpyMusics = { { music = 'theme' } }\n"
             "Ambients = { { sound = 'wind' } } Musics = { { music = 'other' } }\n"
             "function ISpyCellar_SoundsInit() gInit = true end\n"
             "function Cellar_SoundsInit() gWrongInit = true end");
  Start();
  RunLua("LevelName = 'level1'");
  ASSERT_TRUE(LuaBool("SoundsFadeIn('ISpyCellar', 0)"));
  EXPECT_TRUE(LuaBool("gDefaults == 1"));
  EXPECT_TRUE(LuaBool("gInit == true and gWrongInit == nil"));
  ASSERT_EQ(AmbientNames(), std::vector<std::string>{"drip"});
  ASSERT_EQ(Controller()->GetMusicNames().size(), 1u);
  EXPECT_STREQ(Controller()->GetMusicNames()[0].Data(), "theme");
  ASSERT_NE(Music("theme"), nullptr);

  // Period 8 and phase 3: held in memory, first after 3 s, then every 8 to 8.8 s.
  EXPECT_TRUE(Ambient(0).sound->IsInMemory());
  EXPECT_EQ(Ambient(0).group, 1);
  EXPECT_FLOAT_EQ(Ambient(0).period, 8.0f);
  EXPECT_EQ(Ambient(0).instance, nullptr);
  StepFor(2.98);
  EXPECT_EQ(Ambient(0).instance, nullptr);
  StepFor(0.04);
  const std::shared_ptr<TSoundInstance> first = Ambient(0).instance;
  ASSERT_NE(first, nullptr);
  StepFor(7.96);
  EXPECT_EQ(Ambient(0).instance, first);
  StepFor(0.88);
  EXPECT_NE(Ambient(0).instance, first);
}

// Level two runs one script for any scene; the string entry and the missing sound are skipped, and
// both music names are kept though only one music entry is made.
TEST_F(LevelSoundsTest, AnotherLevelRunsItsLevelScriptForAnyScene) {
  WriteAsset("scripts/levels/level2/sounds.lua",
             "Ambients = { { sound = 'wind' }, { sound = 'drip', group = 0 }, 'not a table', { sound = 'missing' } }\n"
             "Musics = { { music = 'theme' }, { music = 'other' } }");
  Start();
  RunLua("LevelName = 'level2'");
  ASSERT_TRUE(LuaBool("SoundsFadeIn('anywhere', 0.5)"));
  ASSERT_EQ(AmbientNames(), (std::vector<std::string>{"wind", "drip"}));
  EXPECT_EQ(Controller()->GetMusicNames().size(), 2u);
  EXPECT_EQ(Controller()->GetMusics().size(), 1u);

  // Period 0 and no phase: looped at once, read from disk as it plays; no
  // "group" means group 1.
  EXPECT_EQ(Ambient(0).group, 1);
  EXPECT_FALSE(Ambient(0).sound->IsInMemory());
  ASSERT_NE(Ambient(0).instance, nullptr);
  EXPECT_TRUE(Ambient(0).instance->IsLooping());
  ASSERT_NE(Ambient(1).instance, nullptr);
  EXPECT_EQ(Ambient(1).group, 0);

  // "AmbientsFadeOut" silences group 1 and the music; group 0 plays on.
  ASSERT_TRUE(LuaBool("AmbientsFadeOut(0)"));
  EXPECT_EQ(Ambient(0).instance, nullptr);
  EXPECT_FALSE(Ambient(0).enabled);
  EXPECT_NE(Ambient(1).instance, nullptr);
  EXPECT_TRUE(Controller()->GetMusics().empty());

  // A hidden-object scene of that level reads the "ISpy" tables of the same
  // script, which has none.
  ASSERT_TRUE(LuaBool("SoundsFadeOut(0)"));
  ASSERT_TRUE(LuaBool("SoundsFadeIn('ISpyAnywhere', 0)"));
  EXPECT_TRUE(Controller()->GetAmbients().empty());
  EXPECT_TRUE(Controller()->GetMusicNames().empty());
}

// An entry whose metamethod fails while the level's tables are read fails
// only that read: the scene's sounds are all read, and the call ends with
// the error.
TEST_F(LevelSoundsTest, AnEntryWhoseMetamethodFailsEndsTheCallAfterTheOtherEntries) {
  Start();
  RunLua("LevelName = 'level2'");
  // Each case puts a table whose metamethod fails first; the protected call must fail with the
  // case's message, yet "drip" after it must still have been added, and SoundsFadeOut clears the
  // sounds before the next case.
  for (const metamethod_cases::TCase& c : metamethod_cases::kCases) {
    SCOPED_TRACE(c.name);
    WriteAsset("scripts/levels/level2/sounds.lua",
               "Ambients = { " + metamethod_cases::BadTable(c, "sound = 'wind'") + ", { sound = 'drip' } }");
    RunLua("gOk, gErr = pcall(SoundsFadeIn, 'anywhere', 0)");
    EXPECT_FALSE(LuaBool("gOk"));
    EXPECT_TRUE(LuaBool("string.find(tostring(gErr), '" + std::string(c.message) + "', 1, true) ~= nil"))
        << LuaTextOf(Lua(), "tostring(gErr)");
    const std::vector<std::string> names = AmbientNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "drip"), names.end());
    RunLua("SoundsFadeOut(0)");
  }
}

// An empty scene name in level one makes SoundsFadeIn return false without running the defaults.
TEST_F(LevelSoundsTest, LevelOneWithoutASceneLoadsNothing) {
  Start();
  RunLua("LevelName = 'level1'");
  EXPECT_FALSE(LuaBool("SoundsFadeIn('', 0)"));
  EXPECT_TRUE(LuaBool("gDefaults == nil"));
}

}  // namespace
