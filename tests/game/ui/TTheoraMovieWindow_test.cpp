// The game's movie window with a test movie and tone in the whole program:
// "OnBegin" at the first frame and "OnComplete" at the end, the sound
// starting with the first frame in the movie group and fading over
// "soundFadeTime", solo mode silencing effects and music and giving them
// back, no effect of solo mode without "sound", covering pausing movie and
// sound, the keyboard focus, an early close, and a movie that cannot be
// opened.
#include "game/ui/TTheoraMovieWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "FrontEndFixture.h"
#include "tests/common/LogCapture.h"
#include "tests/common/MovieFixtures.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundManager.h"
#include "core/sound/TVideoDecoder.h"
#include "game/base/TSoundContoller.h"

using namespace VK50;

namespace {

// A little under one picture time, so that each update shows the next one.
constexpr float kPlayStep = 0.999f / kFixtureRate;

class MovieWindowTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    WriteTone("audio/voice.ogg", 5);
  }
  void Start() {
    StartGame("CreateNewUser('Ann') SetPropertyInt('soundlevel', 800) SetPropertyInt('musiclevel', 600)");
    TSoundContoller::ApplyUserVolumes();  // the stored levels, as a player change applies them
    TApplication::GetPlatform()->SetFrameDelta(kPlayStep);
  }
  TTheoraMovieWindow* MakeMovie(const std::string& keys, const std::string& file = MovieFixtures::Get().movie320) {
    return Make<TTheoraMovieWindow>("TheoraMovieWindow { name = 'movie', x = 0, y = 0, w = 320, h = 240, moviename = '" +
                                        file + "', OnBegin = \"Record('begin')\", "
                                        "OnComplete = \"Record('complete')\", " + keys + " }",
                                    "movie");
  }
  static float Group(int group) { return TSoundManager::GetInstance()->GetGroupVolume(group); }
  // Updates until the movie ends; false when it does not within its pictures.
  static bool PlayToEnd(TTheoraMovieWindow* movie) {
    for (int i = 0; i < kFixtureFrames + 10; ++i)
      if (!movie->Update()) return true;
    return false;
  }
};

TEST_F(MovieWindowTest, TheSoundStartsWithTheFirstFrameFadesAndSoloModeSilencesTheRest) {
  Start();
  const float effects = Group(0), music = Group(1);
  ASSERT_FLOAT_EQ(effects, 0.8f);
  ASSERT_FLOAT_EQ(music, 0.6f);
  TTheoraMovieWindow* movie = MakeMovie("sound = 'audio/voice.ogg', soundFadeTime = 2, soloSound = true");
  ASSERT_NE(movie, nullptr);
  ASSERT_NE(movie->GetMovieSound(), nullptr);
  EXPECT_EQ(movie->GetMovieSound()->GetGroup(), 2);
  EXPECT_EQ(movie->GetModalWindow()->GetFocusChild(), movie);
  EXPECT_EQ(movie->GetMovieSoundInstance(), nullptr);
  EXPECT_TRUE(TakeJournal().empty());

  ASSERT_TRUE(movie->Update());
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"begin"}));
  const std::shared_ptr<TSoundInstance> voice = movie->GetMovieSoundInstance();
  ASSERT_NE(voice, nullptr);
  EXPECT_FALSE(voice->IsLooping());
  platform_test::AdvanceFakeClock(1000);
  EXPECT_NEAR(voice->GetSource().GetFadeFactor(), 0.5f, 1e-3);  // half of the 2 s fade-in
  EXPECT_EQ(Group(0), 0.0f);
  EXPECT_EQ(Group(1), 0.0f);
  EXPECT_GT(Group(2), 0.0f);

  // Covering pauses movie and sound; uncovering resumes both.
  movie->SetCovered(true);
  EXPECT_TRUE(voice->IsPaused());
  EXPECT_EQ(movie->GetDecoder()->GetState(), TVideoDecoder::kPaused);
  movie->SetCovered(false);
  EXPECT_FALSE(voice->IsPaused());
  EXPECT_EQ(movie->GetDecoder()->GetState(), TVideoDecoder::kPlaying);

  ASSERT_TRUE(PlayToEnd(movie));
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"complete"}));
  EXPECT_EQ(movie->GetModalWindow()->GetFocusChild(), mGame);
  EXPECT_EQ(movie->GetMovieSoundInstance(), nullptr);
  EXPECT_TRUE(voice->IsStopping());
  platform_test::AdvanceFakeClock(1000);
  EXPECT_NEAR(voice->GetSource().GetFadeFactor(), 0.5f, 1e-3);  // half of the 2 s fade-out
  EXPECT_FLOAT_EQ(Group(0), effects);
  EXPECT_FLOAT_EQ(Group(1), music);
}

TEST_F(MovieWindowTest, WithoutASoundSoloModeLeavesTheGameSoundAlone) {
  Start();
  const float effects = Group(0), music = Group(1);
  TTheoraMovieWindow* movie = MakeMovie("soloSound = true");
  ASSERT_NE(movie, nullptr);
  ASSERT_TRUE(movie->Update());
  EXPECT_EQ(movie->GetMovieSoundInstance(), nullptr);
  EXPECT_FLOAT_EQ(Group(0), effects);
  EXPECT_FLOAT_EQ(Group(1), music);
  EXPECT_FALSE(movie->OnChar("a"));
}

TEST_F(MovieWindowTest, WithoutAFadeTheSoundStartsAndStopsAtOnce) {
  Start();
  TTheoraMovieWindow* movie = MakeMovie("sound = 'audio/voice.ogg'");
  ASSERT_NE(movie, nullptr);
  ASSERT_TRUE(movie->Update());
  const std::shared_ptr<TSoundInstance> voice = movie->GetMovieSoundInstance();
  ASSERT_NE(voice, nullptr);
  EXPECT_FLOAT_EQ(voice->GetSource().GetFadeFactor(), 1.0f);
  ASSERT_TRUE(PlayToEnd(movie));
  EXPECT_TRUE(voice->IsDonePlaying());
}

TEST_F(MovieWindowTest, ClosingEarlyFadesTheSoundAndRestoresTheVolumesWithoutOnComplete) {
  Start();
  const float effects = Group(0);
  TTheoraMovieWindow* movie = MakeMovie("sound = 'audio/voice.ogg', soundFadeTime = 1, soloSound = true");
  ASSERT_NE(movie, nullptr);
  ASSERT_TRUE(movie->Update());
  const std::shared_ptr<TSoundInstance> voice = movie->GetMovieSoundInstance();
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(Group(0), 0.0f);
  TakeJournal();
  Destroy(movie);
  EXPECT_TRUE(voice->IsStopping());
  EXPECT_FLOAT_EQ(Group(0), effects);
  EXPECT_TRUE(TakeJournal().empty());
}

// An intro whose movie is missing or damaged ends at the first update: its
// "OnComplete" runs (it closes the intro screen) and the game has the keys
// again, instead of an invisible screen that takes every click.
TEST_F(MovieWindowTest, AMovieThatCannotBeOpenedCompletesAtOnceWithOneLogLine) {
  Start();
  const std::string missing = "movies/missing.mkv";
  for (const std::string& file : {missing, MovieFixtures::Get().empty}) {
    SCOPED_TRACE(file);
    LogCapture log;
    TTheoraMovieWindow* movie = MakeMovie("sound = 'audio/voice.ogg', soloSound = true", file);
    ASSERT_NE(movie, nullptr);
    EXPECT_FALSE(movie->Update());
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"complete"}));
    EXPECT_TRUE(movie->IsFinished());
    EXPECT_EQ(movie->GetModalWindow()->GetFocusChild(), mGame);
    EXPECT_EQ(movie->GetMovieSoundInstance(), nullptr);
    std::vector<std::string> lines = log.Take();
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const std::string& line) { return line.find(file) == std::string::npos; }),
                lines.end());
    EXPECT_EQ(lines, std::vector<std::string>{"ERROR: TVideoWindow: the movie " + file + " cannot be opened"});
    Destroy(movie);
  }
}

}  // namespace
