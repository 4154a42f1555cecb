/*
 * Plays keyframed 2D animations against a clock that the tests set by hand. Textures are
 * FakeTexture objects built from XML with ten frames. Playback reaches them only through the
 * access hooks, which cast the texture pointer back to FakeTexture, and a fresh TScript with a
 * gAnimData table serves as the animation script. Each test plays a timeline, moves the clock,
 * calls Update and checks the frame shown, the keyframe index, the playing and paused state,
 * globals in Lua and the log. Teardown drops the instance before the script and the hooks go.
 */
#include "core/sprite/T2dAnimationInstance.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/common/MetamethodCases.h"
#include "tests/common/SpriteTestSupport.h"
#include "core/script/TScript.h"
#include "core/sprite/AnimationFile.h"

namespace {

using namespace VK50;
using sprite_test::LogCapture;

// Stands in for an animated texture: the playback only passes its pointer
// to the access hooks, which turn it back into this.
struct FakeTexture {
  // Returned to playback through the getFileName hook.
  std::string fileName;
  // Holds the timelines parsed from the XML, which the getTimeline hook looks up by name.
  TAnimatedTextureData data;
};

// Textures by file name for the getTexture hook. Cleared at teardown so no test sees another's
// textures.
std::map<std::string, std::shared_ptr<FakeTexture>> sTextures;
// Static so the captureless lambda given as script source can reach it.
TScript* sScript = nullptr;

std::shared_ptr<TAnimatedTexture> AsTexture(const std::shared_ptr<FakeTexture>& fake) {
  // The aliasing constructor shares ownership of the FakeTexture, so the object stays alive as
  // long as any TAnimatedTexture pointer handed out for it.
  return std::shared_ptr<TAnimatedTexture>(fake, reinterpret_cast<TAnimatedTexture*>(fake.get()));
}
const FakeTexture& AsFake(const TAnimatedTexture& texture) { return reinterpret_cast<const FakeTexture&>(texture); }

TString FileName(const TAnimatedTexture& texture) { return AsFake(texture).fileName.c_str(); }
std::shared_ptr<TKeyFramedAnimation> Timeline(const TAnimatedTexture& texture, const TString& name) {
  return AsFake(texture).data.GetTimeline(name);
}
std::shared_ptr<TAnimatedTexture> Texture(const TString& name) {
  const auto found = sTextures.find(name.Data());
  // An unknown name yields null, which is the path the "nowhere" switch target takes.
  return found != sTextures.end() ? AsTexture(found->second) : nullptr;
}

class Playback : public ::testing::Test {
 protected:
  void SetUp() override {
    sScript = new TScript();
    // gAnimData must exist before any instance is made, since each instance's entry lives there.
    ASSERT_EQ(DoLuaString(sScript, "gAnimData = {}"), 0);
    SetAnimationScriptSource([] { return sScript; });
    TAnimatedTextureAccess access;
    access.getFileName = &FileName;
    access.getTimeline = &Timeline;
    access.getTexture = &Texture;
    SetAnimatedTextureAccess(access);
    mClock = TClock::Create();  // never started: the test sets its time
    // Drops anything logged during setup.
    mLog.Take();
  }
  void TearDown() override {
    // The instance goes first while the script still exists, because destroying it removes its
    // gAnimData entry.
    mInstance.reset();
    sTextures.clear();
    SetAnimationScriptSource(nullptr);
    // Empty hooks, so no later test reaches this fixture's textures.
    SetAnimatedTextureAccess({});
    delete sScript;
    sScript = nullptr;
  }

  // A texture of ten frames whose timelines are the given XML elements.
  std::shared_ptr<FakeTexture> MakeTexture(const std::string& fileName, const std::string& timelines) {
    auto fake = std::make_shared<FakeTexture>();
    fake->fileName = fileName;
    std::string xml = "<a><img/><framelist>";
    // Ten empty frames, so a timeline may name frames 1 to 10.
    for (int i = 0; i < 10; ++i) xml += "<frame/>";
    xml += "</framelist>" + timelines + "</a>";
    // The texture's own pointer is passed in as the owner of the parsed timelines.
    EXPECT_TRUE(ReadAnimationXml(xml.data(), xml.size(), fileName.c_str(), fake->data, AsTexture(fake)));
    sTextures[fileName] = fake;
    return fake;
  }
  // Plays the timeline "main" of a new texture.
  void Play(const std::string& timeline) {
    mTexture = MakeTexture("anim/test", timeline);
    // A timeline element without a name is found as "main".
    mInstance = T2dAnimationInstance::Create(mTexture->data.GetTimeline("main"), mClock);
  }
  // The frame shown after an update at the clock time.
  int FrameAt(std::int32_t ms) {
    mClock->SetTime(ms);
    mInstance->Update();
    // Before the first Update the frame is -1.
    return mInstance->GetCurrentFrame();
  }
  std::string Global(const char* expression) {
    // tostring makes a missing value read back as "nil".
    const std::string text = std::string("_result = tostring(") + expression + ")";
    EXPECT_EQ(DoLuaString(sScript, text.c_str()), 0);
    return sScript->GetGlobalString("_result").Data();
  }

  LogCapture mLog;
  std::shared_ptr<TClock> mClock;
  std::shared_ptr<FakeTexture> mTexture;
  std::shared_ptr<T2dAnimationInstance> mInstance;
};

TEST_F(Playback, FramesFollowTheirTimesUntilTheEnd) {
  Play(R"(<timeline><keyframe frame="1" time="100"/><keyframe frame="2" time="100"/></timeline>)");
  // XML frames count from 1 and GetCurrentFrame from 0, so frame="1" shows as 0.
  EXPECT_EQ(mInstance->GetCurrentFrame(), -1);
  EXPECT_EQ(FrameAt(0), 0);
  EXPECT_EQ(FrameAt(50), 0);
  // At 120 ms the first keyframe's 100 ms have passed.
  EXPECT_EQ(FrameAt(120), 1);
  EXPECT_TRUE(mInstance->IsPlaying());
  // At 250 ms both 100 ms keyframes are done, so playing stops on the last keyframe, index 1.
  EXPECT_EQ(FrameAt(250), 1);
  EXPECT_FALSE(mInstance->IsPlaying());
  EXPECT_EQ(mInstance->GetKeyframeIndex(), 1);
}

TEST_F(Playback, AStallAdvancesAtMost200Ms) {
  Play("");  // the default timeline: ten frames of 50 ms
  EXPECT_EQ(FrameAt(0), 0);
  // A jump from 0 to 1000 ms advances only 200 ms, so at 50 ms per frame the frame is 4. At 1060
  // another 60 ms is added, which puts playback at 260 ms and frame 5.
  EXPECT_EQ(FrameAt(1000), 4);
  EXPECT_EQ(FrameAt(1000), 4);
  EXPECT_EQ(FrameAt(1060), 5);
}

TEST_F(Playback, AKeyframeWithoutDurationHolds) {
  // With neither a time nor a frametime, the first keyframe never ends.
  Play(R"(<timeline><keyframe frame="1"/><keyframe frame="2"/></timeline>)");
  EXPECT_EQ(FrameAt(0), 0);
  EXPECT_EQ(FrameAt(30), 0);
  EXPECT_EQ(FrameAt(5000), 0);
  EXPECT_TRUE(mInstance->IsPlaying());
  EXPECT_EQ(mInstance->GetKeyframeIndex(), 0);
}

TEST_F(Playback, APauseKeyframeFreezesTheTimeUntilResumed) {
  Play(R"(<timeline><keyframe frame="1" time="100"/><keyframe frame="2" time="pause"/>
          <keyframe frame="3" time="100"/><keyframe frame="4" time="100"/></timeline>)");
  EXPECT_EQ(FrameAt(0), 0);
  EXPECT_EQ(FrameAt(150), 1);
  // The pause keyframe is reached at 100 ms and shows frame 2 as index 1. The instance's time
  // stays at the 0.15 s of the update that reached it.
  EXPECT_TRUE(mInstance->IsPaused());
  EXPECT_EQ(FrameAt(500), 1);
  EXPECT_FLOAT_EQ(mInstance->GetTime(), 0.15f);

  mInstance->SetPaused(false);
  // Resuming moves on at once to the next keyframe, frame 3.
  EXPECT_EQ(mInstance->GetCurrentFrame(), 2);
  // The next keyframe's own 100 ms are waited from the resume.
  EXPECT_EQ(FrameAt(590), 2);
  EXPECT_EQ(FrameAt(610), 3);
}

TEST_F(Playback, LuaDelayThenJumpByName) {
  Play(R"(<timeline frametime="100"><keyframe frame="1"/>
          <keyframe lua="thisAnim.delay = 300; thisAnim.jumpto = 'loop'"/>
          <keyframe frame="2"/><keyframe name="loop" frame="4"/><keyframe frame="5"/></timeline>)");
  // frametime gives each untimed keyframe 100 ms. The Lua keyframe reached at 100 ms adds a 300 ms
  // delay that holds frame 0 until 400, then jumps to "loop" (frame 4, shown as 3), and frame 5
  // follows at 500.
  EXPECT_EQ(FrameAt(0), 0);
  EXPECT_EQ(FrameAt(100), 0);
  EXPECT_EQ(FrameAt(250), 0);
  EXPECT_EQ(FrameAt(399), 0);
  EXPECT_EQ(FrameAt(400), 3);
  EXPECT_EQ(FrameAt(500), 4);
  // The steering keys act once.
  EXPECT_EQ(Global("thisAnim.delay"), "nil");
  EXPECT_EQ(Global("thisAnim.jumpto"), "nil");
}

TEST_F(Playback, LuaTextureFrameShowsForTheDefaultTime) {
  Play(R"(<timeline frametime="50"><keyframe frame="1" time="100"/>
          <keyframe lua="thisAnim.textureframe = 4"/><keyframe frame="3" time="100"/></timeline>)");
  EXPECT_EQ(FrameAt(0), 0);
  // The Lua keyframe shows texture frame 4 for the 50 ms frametime, from 100 to 150, and then
  // frame 3 shows as 2.
  EXPECT_EQ(FrameAt(100), 4);
  EXPECT_EQ(FrameAt(149), 4);
  EXPECT_EQ(FrameAt(150), 2);
}

TEST_F(Playback, LuaDefaultTimeAndItsEntry) {
  Play(R"(<timeline frametime="100"><keyframe lua="thisAnim.defaulttime = 20; seen = thisAnim.current.kf"/>
          <keyframe frame="2"/><keyframe frame="3"/></timeline>)");
  // defaulttime 20 replaces the 100 ms frametime, so frame 2 starts at 0 and frame 3 at 20. seen
  // records 0, the index of the Lua keyframe itself.
  EXPECT_EQ(FrameAt(0), 1);
  EXPECT_EQ(FrameAt(20), 2);
  EXPECT_EQ(Global("seen"), "0");
  const std::string entry = std::string("gAnimData['") + mInstance->GetLuaKey().Data() + "']";
  EXPECT_EQ(Global((entry + ".defaultframetime").c_str()), "-2");
  EXPECT_EQ(Global(("type(" + entry + ".stack)").c_str()), "table");
  EXPECT_EQ(Global(("thisAnim == " + entry).c_str()), "true");
  // The full address: "0x" and sixteen hexadecimal digits.
  EXPECT_EQ(mInstance->GetLuaKey().Length(), 18);

  mInstance.reset();
  // Destroying the instance removes its gAnimData entry.
  EXPECT_EQ(Global(entry.c_str()), "nil");
}

// The steering keys are the script's: a metatable on "thisAnim" whose
// "__index" raises, yields or recurses while the playback reads them fails
// only that read (logged), and the timeline goes on.
TEST_F(Playback, AFailingMetamethodOnThisAnimFailsTheReadAndPlayingGoesOn) {
  for (const metamethod_cases::TCase& c : metamethod_cases::kCases) {
    SCOPED_TRACE(c.name);
    // gBad only supplies the failing metatable, which the Lua keyframe then puts on thisAnim.
    ASSERT_EQ(DoLuaString(sScript, ("gBad = " + metamethod_cases::BadTable(c)).c_str()), 0);
    Play(R"x(<timeline><keyframe frame="1" time="100"/>
            <keyframe lua="setmetatable(thisAnim, getmetatable(gBad))"/><keyframe frame="3" time="100"/></timeline>)x");
    EXPECT_EQ(FrameAt(0), 0);
    // The failed read is logged, and the timeline still reaches frame 3 (index 2) at 100 ms.
    EXPECT_EQ(FrameAt(100), 2);
    bool logged = false;
    for (const std::string& line : mLog.Take()) logged = logged || line.find(c.message) != std::string::npos;
    EXPECT_TRUE(logged) << c.message;
    // Reset so the next case starts with a fresh instance and a fresh thisAnim.
    mInstance.reset();
  }
}

TEST_F(Playback, ALuaKeyframeMayDropTheLastReference) {
  // Static because a lambda registered with lua_register cannot capture.
  static std::shared_ptr<T2dAnimationInstance>* held = nullptr;
  held = &mInstance;
  lua_register(sScript->GetState(), "DropInstance", [](lua_State*) {
    held->reset();
    return 0;
  });
  Play(R"x(<timeline><keyframe lua="DropInstance()"/><keyframe frame="2" time="100"/></timeline>)x");
  const std::weak_ptr<T2dAnimationInstance> watch = mInstance;
  const std::string entry = std::string("gAnimData['") + mInstance->GetLuaKey().Data() + "']";
  mClock->SetTime(0);
  mInstance->Update();  // the instance lives until the update is over
  // The weak pointer expires only after Update returns, so the instance outlived the Lua call that
  // dropped it.
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(Global(entry.c_str()), "nil");
}

TEST_F(Playback, NamesReachLuaAsDataNeverAsCode) {
  // A name full of quotes and Lua syntax. The XML below escapes its apostrophes as &apos;.
  const std::string name = "x'}; injected = true; thisAnim.current={ a='";
  auto fake = MakeTexture("anim/q\"uote's", "<timeline name=\"" + std::string("x&apos;}; injected = true; thisAnim.current={ a=&apos;") +
                                                 "\"><keyframe lua=\"label = thisAnim.current.a\"/><keyframe frame=\"1\"/></timeline>");
  mInstance = T2dAnimationInstance::Create(fake->data.GetTimeline(name.c_str()), mClock);
  ASSERT_NE(mInstance->GetTimeline(), nullptr);
  EXPECT_EQ(FrameAt(0), 0);
  // injected stays nil, and thisAnim.current.a reads back as the file name followed by the
  // timeline name in angle brackets, so both reached Lua only as strings.
  EXPECT_EQ(Global("injected"), "nil");
  EXPECT_EQ(Global("label"), "anim/q\"uote's<" + name + ">");
}

TEST_F(Playback, SwitchIntoAnotherTextureHandsItOver) {
  auto doors = MakeTexture("doors", R"(<timeline name="open"><keyframe frame="6" time="100"/></timeline>)");
  // The target is written as file<timeline>, escaped for XML.
  Play(R"(<timeline><keyframe frame="1" time="100"/><keyframe switchtotimeline="doors&lt;open&gt;"/></timeline>)");
  EXPECT_EQ(FrameAt(0), 0);
  EXPECT_EQ(mInstance->TakePendingTexture(), nullptr);
  // At 100 ms the switch takes effect and shows the doors timeline's frame 6 as 5.
  EXPECT_EQ(FrameAt(100), 5);
  EXPECT_EQ(mInstance->GetTimeline(), doors->data.GetTimeline("open"));
  // The new texture is handed over once, and the next take returns null.
  const auto handed = mInstance->TakePendingTexture();
  EXPECT_EQ(handed.get(), reinterpret_cast<TAnimatedTexture*>(doors.get()));
  EXPECT_EQ(mInstance->TakePendingTexture(), nullptr);
}

TEST_F(Playback, SwitchWithinTheTextureAndBadTargets) {
  Play(R"(<timeline><keyframe frame="1" time="100"/><keyframe switchtotimeline="other"/></timeline>
          <timeline name="other"><keyframe frame="9" time="100"/></timeline>)");
  EXPECT_EQ(FrameAt(0), 0);
  EXPECT_EQ(FrameAt(100), 8);
  EXPECT_EQ(mInstance->GetTimeline(), mTexture->data.GetTimeline("other"));
  // A switch within the same texture hands over no texture.
  EXPECT_EQ(mInstance->TakePendingTexture(), nullptr);

  // A failed switch goes on with the next keyframe; a bad jump goes to 0.
  Play(R"(<timeline><keyframe frame="1" time="100"/><keyframe switchtotimeline="nowhere"/>
          <keyframe jumpto="7"/></timeline>)");
  // Drops the log from the first playback.
  mLog.Take();
  EXPECT_EQ(FrameAt(0), 0);
  // The failed switch falls through to the jump, and the illegal keyframe 7 sends playback back to
  // keyframe 0. The two messages are logged in that order.
  EXPECT_EQ(FrameAt(100), 0);
  EXPECT_EQ(mInstance->GetKeyframeIndex(), 0);
  EXPECT_TRUE(mInstance->IsPlaying());
  EXPECT_EQ(mLog.Take(),
            (std::vector<std::string>{
                "Animation switch-to command has invalid target animation nowhere",
                "Animation failure: Timeline main has a jumpto command that references an illegal keyframe 7"}));
}

TEST_F(Playback, AJumpCycleWithoutTimeStopsOnce) {
  Play(R"(<timeline><keyframe frame="3" time="1"/><keyframe name="self" jumpto="self"/></timeline>)");
  // The 1 ms keyframe shows frame 3 as 2, and the keyframe that jumps to itself takes no time.
  EXPECT_EQ(FrameAt(0), 2);
  EXPECT_EQ(FrameAt(10), 2);
  EXPECT_FALSE(mInstance->IsPlaying());
  // After more than 1000 keyframes without time, playing stops and the message is logged only
  // once. The update at 20 ms logs nothing more.
  EXPECT_EQ(mLog.Take(), std::vector<std::string>{
                             "Animation failure: Timeline main runs more than 1000 keyframes without taking time; "
                             "stopped"});
  EXPECT_EQ(FrameAt(20), 2);
  EXPECT_TRUE(mLog.Take().empty());
}

TEST_F(Playback, SetTimeRewindsAndSaysSoOnce) {
  Play(R"(<timeline><keyframe frame="1" time="100"/><keyframe frame="2" time="100"/></timeline>)");
  EXPECT_EQ(FrameAt(0), 0);
  EXPECT_EQ(FrameAt(250), 1);
  EXPECT_FALSE(mInstance->IsPlaying());
  // A nonzero time rewinds to keyframe 0 and restarts playing, with one logged line. Setting time
  // 0 logs nothing.
  mInstance->SetTime(2.5f);
  EXPECT_EQ(mLog.Take(), std::vector<std::string>{
                             "Velvork doesn't support arbitrary time offsets within a keyframed animation; rewinding."});
  EXPECT_FLOAT_EQ(mInstance->GetTime(), 2.5f);
  EXPECT_TRUE(mInstance->IsPlaying());
  EXPECT_EQ(mInstance->GetKeyframeIndex(), 0);
  mInstance->SetTime(0);
  EXPECT_TRUE(mLog.Take().empty());
}

TEST(AnimationInstance, TimeProgressAndPauseAtClockZero) {
  auto clock = TClock::Create();
  auto timeline = std::make_shared<TKeyFramedAnimation>("t", 100);
  timeline->GetKeyframes().PushBack(sprite_test::Key(T2dKeyFrame::kFrame, 300));
  timeline->ComputeLength();
  // A timeline of one 300 ms key, driven by the base instance directly.
  TAnimationInstance instance(timeline, clock);
  // A pause at clock time 0 is a pause.
  instance.SetPaused(true);
  clock->SetTime(200);
  EXPECT_EQ(instance.GetTime(), 0.0f);
  instance.SetPaused(false);
  clock->SetTime(450);
  // Unpaused at clock 200, so at 450 the time is 0.25 s.
  EXPECT_FLOAT_EQ(instance.GetTime(), 0.25f);
  EXPECT_FLOAT_EQ(instance.GetProgress(), 0.25f);
  clock->SetTime(600);
  EXPECT_FLOAT_EQ(instance.GetProgress(), 0.3f);  // at most the length
  instance.SetTime(-3);
  // A negative time reads back as 0.
  EXPECT_EQ(instance.GetTime(), 0.0f);
  clock->SetTime(100);  // the clock went back
  instance.Update();
  // A clock that goes backwards leaves the time at 0.
  EXPECT_EQ(instance.GetTime(), 0.0f);
  instance.Reset();
  // Reset also clears the animation.
  EXPECT_EQ(instance.GetAnimation(), nullptr);
}

}  // namespace
