// The options dialog in the whole program: a fresh player's defaults, the
// volume levels stored in thousandths and shown clamped, the letterbox box
// by display, live group volumes while a slider moves, one test sound per
// release (restarted by the next, the release still reaching the script),
// no test sounds without "soundcheck", and the globals once the dialog is
// gone.
#include "game/ui/TOptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FrontEndFixture.h"
#include "core/gui/TButton.h"
#include "core/gui/TMessage.h"
#include "core/gui/TSlider.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundManager.h"
#include "game/base/TSoundContoller.h"

using namespace VK50;

namespace {

bool Visible(const TWindow* window) { return (window->GetFlags() & kWindowVisible) != 0; }

// MakeOptions puts its keys at %s, directly before the first child, so each key must end in a
// comma.
const char kDialog[] =
    "OptionsWindow { name = 'options', x = 0, y = 0, w = 500, h = 400, %s"
    "  Button { name = 'fullscreen', x = 0, y = 0, w = 20, h = 20 },"
    "  Button { name = 'customcursor', x = 0, y = 30, w = 20, h = 20 },"
    "  Button { name = 'letterbox', x = 0, y = 60, w = 20, h = 20 },"
    "  Button { name = 'mutebox', x = 0, y = 90, w = 20, h = 20 },"
    "  Slider { name = 'sfxlevelslider', x = 50, y = 0, w = 200, h = 20, hslider = true },"
    "  Slider { name = 'musiclevelslider', x = 50, y = 30, w = 200, h = 20, hslider = true } }";

class OptionsTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    // Both test sounds must exist before a dialog is made, since the default keys name them.
    WriteTone("audio/click.ogg", 2);
    WriteTone("audio/tune.ogg", 2);
  }
  // The host on a screen of the size (full screen at the first start).
  void StartOn(int width, int height, const std::string& before = "") {
    // The screen size is set before StartHost so that the host starts on it; "before" is inserted
    // ahead of the dialog line of the main loop script.
    WriteAsset("scripts/base/mainloop.lua", before + "\nMakeDialog { GameWindow { x = 0, y = 0, w = kMax, h = kMax } }");
    headless::SetScreen(width, height);
    StartHost();
  }
  TOptions* MakeOptions(const std::string& keys = "soundcheck = 'audio/click.ogg', musiccheck = 'audio/tune.ogg',") {
    return Make<TOptions>(TString::Printf(kDialog, keys.c_str()).Data(), "options");
  }
  TButton* Box(const char* name) { return CastToButton(Find(name)); }
  TSlider* SliderOf(const char* name) { return static_cast<TSlider*>(Find(name)); }
  // Gives -1 when the key is absent, so a missing value is not mistaken for a stored 0.
  int Stored(const char* key) { return Settings().GetPropertyIntDefault(key, -1); }
};

TEST_F(OptionsTest, AFreshPlayerSeesTheDefaults) {
  StartGame("CreateNewUser('Ann')");
  ASSERT_NE(MakeOptions(), nullptr);
  EXPECT_FLOAT_EQ(SliderOf("sfxlevelslider")->GetValue(), 0.5f);
  EXPECT_FLOAT_EQ(SliderOf("musiclevelslider")->GetValue(), 0.5f);
  EXPECT_FALSE(Box("mutebox")->IsOn());
  EXPECT_TRUE(Box("customcursor")->IsOn());
  // Defaults for a fresh profile: both levels 0.5, no mute, the custom cursor on, and full screen
  // on the first start.
  EXPECT_TRUE(Box("fullscreen")->IsOn());  // the first start is full screen
}

TEST_F(OptionsTest, LevelsAreStoredInThousandthsAndShownClamped) {
  StartGame("CreateNewUser('Ann')");
  ASSERT_NE(MakeOptions(), nullptr);
  SliderOf("sfxlevelslider")->SetValue(0.4567f, true);
  SliderOf("musiclevelslider")->SetValue(0.7f, true);
  const std::string prefs = UserFolder() + "/prefsdb2.dat";
  const std::string before = ReadFile(prefs);
  RunLua("SaveVolumes()");
  // The backup still holds the file from before SaveVolumes, which holds only if both levels were
  // written in a single commit; a second commit would have backed up the half-written state.
  EXPECT_TRUE(ReadFile(prefs + ".bak") == before) << "both levels in one commit";
  // 0.4567 is truncated to 456 thousandths, not rounded to 457.
  EXPECT_EQ(Stored("soundlevel"), 456);
  EXPECT_EQ(Stored("musiclevel"), 700);  // not 699: a level read back keeps its value

  // 1000 shows as 1.0, 1500 is clamped to 1.0 and -20 to 0.0; setting soundoff to 1 each time
  // turns the mute box on.
  for (const auto& [stored, shown] : {std::pair{1000, 1.0f}, std::pair{1500, 1.0f}, std::pair{-20, 0.0f}}) {
    Settings().SetPropertyInt("soundlevel", stored);
    RunLua("SetPropertyInt('soundoff', 1)");
    RunLua("ApplyUserSettings()");
    EXPECT_FLOAT_EQ(SliderOf("sfxlevelslider")->GetValue(), shown) << stored;
    EXPECT_TRUE(Box("mutebox")->IsOn());
  }
}

TEST_F(OptionsTest, TheLetterboxBoxShowsOnlyOnAWideFullScreen) {
  const struct {
    int width, height;
    bool windowed;
    bool visible;
  } cases[] = {{1024, 768, false, false}, {1280, 720, false, true}, {1280, 720, true, false}};  // windowed is stored: last
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + (c.windowed ? " windowed" : " full screen"));
    StartOn(c.width, c.height);
    if (c.windowed) {
      ASSERT_TRUE(LuaBool("ToggleFullScreen()"));
    }
    ASSERT_NE(MakeOptions(), nullptr);
    EXPECT_EQ(Visible(Box("letterbox")), c.visible);
    // Whether or not the box is visible, its state follows the host's current letterbox mode.
    EXPECT_EQ(Box("letterbox")->IsOn(), Host().GetDisplayMode().letterbox);
    // Each case stops its host, so the next one starts fresh on its own screen size.
    StopHost();
  }
}

TEST_F(OptionsTest, MovingASliderSetsItsGroupVolumeAndPlaysNothing) {
  StartGame("CreateNewUser('Ann')");
  TOptions* options = MakeOptions();
  ASSERT_NE(options, nullptr);
  TSoundContoller* controller = TSoundContoller::Get();
  ASSERT_NE(controller, nullptr);
  TSoundManager* sound = TSoundManager::GetInstance();
  SliderOf("sfxlevelslider")->SetValue(0.25f, false);  // announces message 9
  // The effects slider drives groups 0 and 2. Each volume is the slider value times that group's
  // level and setting factors; with both factors at 1, the volume would be 0.25.
  for (int group : {0, 2}) {
    EXPECT_FLOAT_EQ(sound->GetGroupVolume(group),
                    0.25f * controller->GetLevelFactor(group) * controller->GetSettingFactor(group));
  }
  SliderOf("musiclevelslider")->SetValue(0.75f, false);
  // The music slider sets only group 1, the same way.
  EXPECT_FLOAT_EQ(sound->GetGroupVolume(1), 0.75f * controller->GetLevelFactor(1) * controller->GetSettingFactor(1));
  EXPECT_EQ(options->GetSfxTestInstance(), nullptr);
  // 500 is the fresh player's stored 0.5: moving the slider changes the live volume but stores
  // nothing.
  EXPECT_EQ(Stored("soundlevel"), 500);  // not stored until SaveVolumes
}

TEST_F(OptionsTest, AReleasePlaysTheTestSoundOnceRestartsItAndStillReachesTheScript) {
  StartGame();
  TOptions* options = MakeOptions();
  ASSERT_NE(options, nullptr);
  ASSERT_NE(options->GetSfxTestSound(), nullptr);
  EXPECT_EQ(options->GetSfxTestSound()->GetGroup(), 0);
  ASSERT_NE(options->GetMusicTestSound(), nullptr);
  EXPECT_EQ(options->GetMusicTestSound()->GetGroup(), 1);

  TMessage release(kSliderMouseUp, "sfxlevelslider", nullptr);
  // OnMessage returns false, so the release still goes on to the script after the test sound
  // starts.
  EXPECT_FALSE(options->OnMessage(&release));
  const std::shared_ptr<TSoundInstance> first = options->GetSfxTestInstance();
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->IsLooping());
  // A second release stops the first instance and starts a new one, so only one test sound plays
  // at a time.
  EXPECT_FALSE(options->OnMessage(&release));
  EXPECT_TRUE(first->IsStopping());
  EXPECT_NE(options->GetSfxTestInstance(), first);
  EXPECT_EQ(options->GetMusicTestInstance(), nullptr);

  TMessage music(kSliderMouseUp, "musiclevelslider", nullptr);
  EXPECT_FALSE(options->OnMessage(&music));
  const std::shared_ptr<TSoundInstance> tune = options->GetMusicTestInstance();
  ASSERT_NE(tune, nullptr);
  const std::shared_ptr<TSoundInstance> click = options->GetSfxTestInstance();
  // Destroying the dialog ends both test instances at once; they are done playing, not just
  // fading.
  Destroy(options);
  EXPECT_TRUE(tune->IsDonePlaying());
  EXPECT_TRUE(click->IsDonePlaying());
}

TEST_F(OptionsTest, MusicCheckWithoutSoundCheckGivesNoTestSounds) {
  StartGame();
  // Without "soundcheck", neither test sound is loaded, not even the music one named by
  // "musiccheck".
  TOptions* options = MakeOptions("musiccheck = 'audio/tune.ogg',");
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->GetSfxTestSound(), nullptr);
  EXPECT_EQ(options->GetMusicTestSound(), nullptr);
  TMessage release(kSliderMouseUp, "musiclevelslider", nullptr);
  EXPECT_FALSE(options->OnMessage(&release));
  EXPECT_EQ(options->GetMusicTestInstance(), nullptr);
}

TEST_F(OptionsTest, TheGlobalsActOnTheNewestDialogAndDoNothingOnceItIsGone) {
  StartGame("CreateNewUser('Ann')");
  TOptions* older = MakeOptions();
  ASSERT_NE(older, nullptr);
  // The rename tells the two dialogs apart; since they share child names, each slider below is
  // looked up within its own dialog.
  older->SetName("older");
  TOptions* newer = MakeOptions();
  ASSERT_NE(newer, nullptr);
  static_cast<TSlider*>(TWindow::FindChild(older, "sfxlevelslider", -1))->SetValue(0.1f, true);
  static_cast<TSlider*>(TWindow::FindChild(newer, "sfxlevelslider", -1))->SetValue(0.9f, true);
  RunLua("SaveVolumes()");
  // SaveVolumes takes the newest dialog's 0.9 and ignores the older one's 0.1.
  EXPECT_EQ(Stored("soundlevel"), 900);
  Destroy(newer);
  RunLua("SaveVolumes() ApplyUserSettings()");
  // With the newest dialog gone, SaveVolumes stores nothing new and ApplyUserSettings leaves the
  // older dialog's slider at 0.1.
  EXPECT_EQ(Stored("soundlevel"), 900);
  EXPECT_FLOAT_EQ(static_cast<TSlider*>(TWindow::FindChild(older, "sfxlevelslider", -1))->GetValue(), 0.1f);
}

}  // namespace
