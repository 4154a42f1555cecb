// The spline item: its file reader with hostile documents and unsafe names,
// the evaluation (one point, corner and Bézier points, the turning factors,
// a time past the last point), the frame a time chooses, and the item
// itself from fixture files: its state at chosen times, its render target in
// read-back pixels (also an animation's frames cross-fading along the path),
// its saved record and the redraw after a device reset; and the frames it
// steps itself on the fake clock, with hostile keys and records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GameWindowFixture.h"
#include "tests/common/LogCapture.h"
#include "tests/common/RenderTestSupport.h"
#include "SolidTexture.h"
#include "tests/common/TempGameFolder.h"
#include "core/foundation/TBuffer.h"
#include "core/foundation/TScalar.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/script/TLuaObjectWrapper.h"
#include "core/sprite/TAnimatedSprite.h"
#include "game/items/GameAniFunctions.h"
#include "game/items/ItemLookups.h"
#include "game/items/ItemPropertyFunctions.h"
#include "game/session/TGame.h"
#include "game/items/SplineFile.h"
#include "game/items/SplinePath.h"
#include "game/items/TGameItem.h"
#include "game/items/TGameItemEx.h"
#include "platform/posix/test_clock.h"

using namespace VK50;

namespace {

// A straight path right from (100, 200) to (300, 200) (handles on the line),
// then down to (300, 400); 10 px/s on the first segment.
const char* const kTwoSegments =
    "<Spline><AnchorPoint x='4' y='6'/><MoveType type='TangentDirection'/>"
    "<SplineLenght value='400'/><MaxTime value='30'/><Basepoints>"
    "<P type='Corner' x='100' y='200' vx1='150' vy1='200' vx2='150' vy2='200' Speed='10' Time='0' "
    "AngleFactor='1' NextFrame='2' MorphTime='500'/>"
    "<P type='BezierCorner' x='300' y='200' vx1='250' vy1='200' vx2='300' vy2='250' Speed='20' Time='20' "
    "AngleFactor='1' NextFrame='-1'/>"
    "<P x='300' y='400' vx1='300' vy1='350' Time='25'/>"
    "</Basepoints></Spline>";

TSpline Read(const std::string& xml) {
  TSpline spline;
  EXPECT_TRUE(ReadSplineXml(xml.data(), xml.size(), "test", spline));
  return spline;
}

TEST(SplineFileTest, ReadsEveryValueAndKeepsWhatIsLeftOut) {
  const TSpline spline = Read(kTwoSegments);
  EXPECT_EQ(spline.anchorX, 4);
  EXPECT_EQ(spline.anchorY, 6);
  EXPECT_EQ(spline.moveType, TSpline::kMoveTangentDirection);
  EXPECT_EQ(spline.length, 400);
  EXPECT_EQ(spline.maxTime, 30);
  ASSERT_EQ(spline.points.size(), 3u);
  EXPECT_EQ(spline.points[0].type, 1);
  EXPECT_EQ(spline.points[1].type, 2);
  EXPECT_EQ(spline.points[2].type, 3);  // no type: a Bézier point
  EXPECT_EQ(spline.points[1].vy2, 250);
  EXPECT_EQ(spline.points[1].nextFrame, -1);
  EXPECT_EQ(spline.points[0].morphTime, 500);
  EXPECT_EQ(spline.points[1].speed, 20);

  // Left out: the anchor and times keep their values; the move type falls
  // back to "Default"; the points are replaced.
  TSpline kept = spline;
  const std::string partial = "<Spline><MoveType type='Spin'/><Basepoints><A x='1'/></Basepoints></Spline>";
  ASSERT_TRUE(ReadSplineXml(partial.data(), partial.size(), "test", kept));
  EXPECT_EQ(kept.anchorX, 4);
  EXPECT_EQ(kept.maxTime, 30);
  EXPECT_EQ(kept.moveType, TSpline::kMoveDefault);
  ASSERT_EQ(kept.points.size(), 1u);
  EXPECT_EQ(kept.points[0].x, 1);
}

TEST(SplineFileTest, HostileDocumentsLeaveTheSplineAsItWas) {
  LogCapture log;
  std::string manyPoints = "<Spline><Basepoints>";
  for (std::size_t i = 0; i <= kMaxSplinePoints; ++i) manyPoints += "<P/>";
  manyPoints += "</Basepoints></Spline>";
  const std::string cases[] = {
      "",
      "<Spline>",
      "<NotASpline/>",
      "not xml at all",
      manyPoints,
  };
  for (const std::string& xml : cases) {
    SCOPED_TRACE(xml.substr(0, 30));
    TSpline spline = Read(kTwoSegments);
    EXPECT_FALSE(ReadSplineXml(xml.data(), xml.size(), "test", spline));
    EXPECT_EQ(spline.points.size(), 3u);
  }
  // Huge and odd numbers are clamped or ignored, never undefined.
  const std::string odd = "<Spline><MaxTime value='nan'/><Basepoints><P x='99999999999' y='-4e12' Speed='inf' "
                          "Time='1e300'/></Basepoints></Spline>";
  TSpline spline;
  ASSERT_TRUE(ReadSplineXml(odd.data(), odd.size(), "test", spline));
  EXPECT_EQ(spline.maxTime, 0);
  EXPECT_EQ(spline.points[0].x, kMaxSplineCoordinate);
  EXPECT_EQ(spline.points[0].y, -4);
  EXPECT_EQ(spline.points[0].speed, 0);
  EXPECT_TRUE(std::isfinite(spline.points[0].time));
}

TEST(SplineFileTest, UnsafeNamesAreRefusedBeforeAnyFileIsOpened) {
  LogCapture log;
  TempGameFolder folder;
  folder.Write("assets/splines/walk.xml", kTwoSegments);
  folder.Write("secret.xml", kTwoSegments);
  TSpline spline;
  EXPECT_TRUE(LoadSplineFile("walk.xml", spline));
  EXPECT_EQ(spline.points.size(), 3u);
  for (const char* name : {"../../secret.xml", "/etc/passwd", "\\x.xml", "::secret.xml", "c:x", ""}) {
    SCOPED_TRACE(name);
    TSpline other;
    EXPECT_FALSE(LoadSplineFile(name, other));
    EXPECT_TRUE(other.points.empty());
  }
  bool logged = false;
  for (const std::string& line : log.Take()) logged = logged || line.find("leaves the splines folder") != std::string::npos;
  EXPECT_TRUE(logged);
  EXPECT_FALSE(LoadSplineFile("missing.xml", spline));
}

TEST(SplinePathTest, OnePointCornersBeziersAndTheTimePastTheLastPoint) {
  TSpline one;
  one.anchorX = 3;
  one.anchorY = 5;
  one.points.push_back({});
  one.points[0].x = 40;
  one.points[0].y = 50;
  TSplineState state;
  ASSERT_TRUE(EvaluateSpline(one, 7, state));
  EXPECT_EQ(state.position, TVec2(40, 50));
  EXPECT_EQ(state.offset, TVec2(-3, -5));
  EXPECT_FALSE(EvaluateSpline(TSpline(), 0, state));

  const TSpline spline = Read(kTwoSegments);
  struct Case {
    float t;
    float x, y;
    int segment;
  } cases[] = {
      {0, 100, 200, 0},
      // 10 px/s along a straight first segment; the walk steps 0.1 px.
      {5, 150, 200, 0},
      {20, 300, 200, 0},
      // The second segment turns down through its Bézier handles.
      {30, 300, 400, 2},
      // Past the last point's time, below MaxTime: no segment holds it.
      {27, 100, 200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    ASSERT_TRUE(EvaluateSpline(spline, c.t, state));
    EXPECT_NEAR(state.position.x, c.x, 0.2f);
    EXPECT_NEAR(state.position.y, c.y, 0.2f);
    EXPECT_EQ(state.segment, c.segment);
  }
  ASSERT_TRUE(EvaluateSpline(spline, 22, state));
  EXPECT_EQ(state.segment, 1);
  EXPECT_GT(state.position.y, 200);
  EXPECT_LT(state.position.y, 400);
}

TEST(SplinePathTest, TheTangentDirectionWithAngleFactorsZeroAndOne) {
  TSpline spline = Read(kTwoSegments);
  TSplineState state;
  // Along the first segment the path goes right: angle 0 either way.
  ASSERT_TRUE(EvaluateSpline(spline, 5, state));
  EXPECT_NEAR(state.angle, 0, 1e-5);
  // At the end the path points down: a quarter turn with factor 1.
  ASSERT_TRUE(EvaluateSpline(spline, 30, state));
  EXPECT_NEAR(state.angle, kPi / 2, 1e-4);
  for (TSplinePoint& point : spline.points) point.angleFactor = 0;
  ASSERT_TRUE(EvaluateSpline(spline, 30, state));
  EXPECT_NEAR(state.angle, 0, 1e-6);
  // "Default" never turns.
  spline = Read(kTwoSegments);
  spline.moveType = TSpline::kMoveDefault;
  ASSERT_TRUE(EvaluateSpline(spline, 30, state));
  EXPECT_EQ(state.angle, 0);
  // The factor blends from the previous point's over AngleMorphTime.
  spline = Read(kTwoSegments);
  spline.points[0].angleFactor = 0;
  spline.points[1].angleMorphTime = 2000;
  const float full = SplinePathAngle(Read(kTwoSegments), 1, 0.5f, 25);
  EXPECT_NEAR(SplinePathAngle(spline, 1, 0.5f, 21), full * 0.5f, 1e-4);
}

TEST(SplinePathTest, TheWalkTableGivesTheSteppedParameter) {
  TSpline spline = Read(kTwoSegments);
  spline.points[0].speed = 9.7f;
  spline.points[1].acceleration = 3;
  // In any order, resumed from the table or walked from the start: the very
  // same place.
  for (const float t : {19.5f, 3.3f, 12.1f, 0.7f, 19.9f, 5.0f, 21.0f, 24.9f, 20.5f}) {
    SCOPED_TRACE(t);
    TSplineState cached;
    ASSERT_TRUE(EvaluateSpline(spline, t, cached));
    TSpline fresh = spline;
    fresh.walks.clear();
    TSplineState stepped;
    ASSERT_TRUE(EvaluateSpline(fresh, t, stepped));
    EXPECT_EQ(cached.position, stepped.position);
  }
  EXPECT_FALSE(spline.walks[0].u.empty());
  // Moved control points make the table start again.
  spline.points[1].vx1 = 200;
  TSplineState moved;
  ASSERT_TRUE(EvaluateSpline(spline, 10, moved));
  TSpline fresh = spline;
  fresh.walks.clear();
  TSplineState stepped;
  ASSERT_TRUE(EvaluateSpline(fresh, 10, stepped));
  EXPECT_EQ(moved.position, stepped.position);
}

TEST(SplinePathTest, TheFrameATimeChooses) {
  const TSpline spline = Read(kTwoSegments);
  struct Case {
    float t;
    int frame, previous;
    float progress;
  } cases[] = {{5, 2, -1, 5}, {22, 2, 2, 2}, {27, 0, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    TSplineState state;
    EvaluateSpline(spline, c.t, state);
    const TSplineFrame frame = ChooseSplineFrame(spline, c.t, state.segment);
    EXPECT_EQ(frame.frame, c.frame);
    EXPECT_EQ(frame.previous, c.previous);
    EXPECT_FLOAT_EQ(frame.progress, c.progress);
  }
  EXPECT_FLOAT_EQ(ChooseSplineFrame(spline, 5, 0).morphTime, 0.5f);
}

class SplineItemTest : public VK50::testing::RenderTest {
 protected:
  void SetUp() override {
    Start();
    mFolder = std::make_unique<TempGameFolder>();
    mFolder->Write("assets/splines/walk.xml", kTwoSegments);
    mWindows = std::make_unique<TestWindows>();
    mWindows->script->RegisterWindowType("GameItemEx", &GameItemEx);
    mImage = RegisterSolidTexture(*mAssets, "img/white", 8, 8, 0xffffffffu);
  }
  void TearDown() override {
    mWindows.reset();
    mFolder.reset();
    mImage.reset();
    RenderTest::TearDown();
  }
  TGameItemEx* Make(const std::string& keys, const char* name = "walker") {
    lua_State* state = mWindows->script->GetState();
    const std::string text = std::string("MakeDialog { GameItemEx { name = '") + name + "', " + keys + " } }";
    EXPECT_EQ(luaL_dostring(state, text.c_str()), 0) << lua_tostring(state, -1);
    return TGameItemEx::Cast(TWindow::FindChild(mWindows->screen, name, -1));
  }
  // The render target's pixels read back, row by row.
  std::vector<std::uint32_t> TargetPixels(TGameItemEx* item) {
    const std::shared_ptr<TTexture>& target = item->GetRenderTarget();
    std::vector<std::uint32_t> out;
    std::uint32_t* pixels = nullptr;
    int pitch = 0;
    if (!target->Lock(pixels, pitch, 1)) return out;
    for (int y = 0; y < target->GetHeight(); ++y)
      for (int x = 0; x < target->GetWidth(); ++x) out.push_back(pixels[y * pitch + x]);
    target->Unlock();
    return out;
  }
  std::unique_ptr<TempGameFolder> mFolder;
  std::unique_ptr<TestWindows> mWindows;
  std::shared_ptr<TTexture> mImage;
};

TEST_F(SplineItemTest, TheStateAtChosenTimesAndTheMoveToMaxTime) {
  TGameItemEx* item = Make("image = 'img/white', spline = 'walk.xml'");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetRect().right, 1024);
  ASSERT_TRUE(item->HasSpline());
  EXPECT_EQ(item->GetMaxTime(), 30);
  // Placed at the start, the anchor taken off.
  EXPECT_EQ(item->GetPosition(), TVec2(100, 200));
  EXPECT_EQ(item->GetTargetTransform().transform[6], 96);
  EXPECT_EQ(item->GetTargetTransform().transform[7], 194);
  TSplineState state;
  ASSERT_TRUE(item->GetSplineState(5, state));
  EXPECT_NEAR(state.position.x, 150, 0.2f);
  EXPECT_EQ(item->GetPosition(), TVec2(100, 200));  // asking moves nothing

  item->StartSplineMove();
  item->SetSplineTime(31);
  item->Update();
  EXPECT_FALSE(item->IsSplinePlaying());
  EXPECT_EQ(item->GetSplineTime(), 30);
  EXPECT_EQ(item->GetPosition(), TVec2(300, 400));
  EXPECT_NEAR(item->GetTangentAngle(), kPi / 2, 1e-4);

  // Without a spline there is no state.
  item->SetSpline("");
  EXPECT_FALSE(item->GetSplineState(5, state));
  EXPECT_EQ(item->GetMaxTime(), 0);
}

TEST_F(SplineItemTest, TheItemFunctionsReachTheSplineItem) {
  TGameItemEx* item = Make("image = 'img/white'");
  ASSERT_NE(item, nullptr);
  TItemRef ref;
  ref.window = item;
  lua_State* state = mWindows->script->GetState();
  lua_newtable(state);
  VK50::TLuaTable table(state);
  EXPECT_EQ(ItemApi::GetSplineMaxTime(ref), 0);
  EXPECT_FALSE(ItemApi::GetItemSplineState(ref, 5, &table));
  EXPECT_EQ(table.GetNumber("x", -1), -1);  // untouched
  ItemApi::SetItemSpline(ref, "walk.xml");
  EXPECT_EQ(ItemApi::GetSplineMaxTime(ref), 30);
  ASSERT_TRUE(ItemApi::GetItemSplineState(ref, 5, &table));
  EXPECT_NEAR(table.GetNumber("x", -1), 150, 0.2);
  EXPECT_EQ(table.GetNumber("angle", -1), 0);
  ItemApi::StartSplineMove(ref);
  EXPECT_TRUE(item->IsSplinePlaying());
  // Another class: neutral answers.
  ref.window = mWindows->screen;
  EXPECT_EQ(ItemApi::GetSplineMaxTime(ref), 0);
  EXPECT_FALSE(ItemApi::GetItemSplineState(ref, 5, &table));
}

TEST_F(SplineItemTest, TheRenderTargetInPixelsAndItsRedrawAfterADeviceReset) {
  TGameItemEx* item = Make("image = 'img/white', spline = 'walk.xml'");
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->GetRenderTarget(), nullptr);
  // The square of the picture's diagonal: 8 * sqrt(2), truncated.
  EXPECT_EQ(item->GetRenderTarget()->GetWidth(), 11);
  // The 8x8 white picture centred on the 11x11 target (5.5 - 4 = 1.5, so
  // pixels 1 to 8); the rest transparent.
  auto target = TargetPixels(item);
  EXPECT_EQ(target[5 * 11 + 5], 0xffffffffu);
  EXPECT_EQ(target[1 * 11 + 1], 0xffffffffu);
  EXPECT_EQ(target[8 * 11 + 8], 0xffffffffu);
  EXPECT_EQ(target[0], 0u);
  EXPECT_EQ(target[9 * 11 + 9], 0u);

  // Turned a quarter along the path the square picture still fills the
  // middle and leaves the corners.
  item->SetSplineTime(30);
  item->UpdateSplinePosition();
  target = TargetPixels(item);
  EXPECT_EQ(target[5 * 11 + 5], 0xffffffffu);
  EXPECT_EQ(target[0], 0u);

  // A device reset loses the target; its task draws it again.
  TRenderer::GetInstance()->FillRect(TRect(0, 0, 11, 11), TColor(0, 0, 0, 0), item->GetRenderTarget());
  EXPECT_EQ(TargetPixels(item)[5 * 11 + 5], 0u);
  const int before = item->GetRenderCount();
  EXPECT_TRUE(item->GetRestoreTask().Run());
  EXPECT_EQ(item->GetRenderCount(), before + 1);
  EXPECT_EQ(TargetPixels(item)[5 * 11 + 5], 0xffffffffu);

  // Not playing, the plain sprite is drawn, centred on its position.
  const auto pixels = DrawFrame([&] { item->DrawTree(); });
  EXPECT_EQ(pixels.At(300, 400), 0xffffffffu);
  EXPECT_EQ(pixels.At(296, 396), 0xffffffffu);
  EXPECT_EQ(pixels.At(305, 400), 0xff000000u);
}

TEST_F(SplineItemTest, TheRecordRoundTrip) {
  TGameItemEx* item = Make("image = 'img/white', spline = 'walk.xml', state = 257, hFlip = true");
  item->StartSplineMove();
  item->SetSplineTime(22);
  item->UpdateSplinePosition();
  item->SetAngle(0.25f);
  TBuffer buffer;
  item->Serialize(buffer);

  TGameItemEx* copy = Make("image = 'img/white'", "copy");
  buffer.SetPosition(0);
  ASSERT_TRUE(copy->Deserialize(buffer));
  EXPECT_EQ(copy->GetState(), 257u);
  EXPECT_STREQ(copy->GetSplineName().Data(), "walk.xml");
  EXPECT_TRUE(copy->HasSpline());
  EXPECT_TRUE(copy->IsSplinePlaying());
  EXPECT_EQ(copy->GetSplineTime(), 22);
  EXPECT_EQ(copy->GetAngle(), 0.25f);
  EXPECT_EQ(copy->GetPosition(), item->GetPosition());
  EXPECT_EQ(copy->GetDrawTransform().flags & 1, 1);

  // A record cut short changes nothing.
  TBuffer cut;
  cut.AppendBytes(buffer.GetData(), 40);
  cut.SetPosition(0);
  TGameItemEx* other = Make("image = 'img/white'", "other");
  EXPECT_FALSE(other->Deserialize(cut));
  EXPECT_FALSE(other->HasSpline());
  EXPECT_EQ(other->GetState(), 0u);
}

}  // namespace

namespace {

// Frame 0 from the first point, frame 1 from the second (at 10 s) with a
// one-second cross-fade; no turning.
const char* const kFrameSpline =
    "<Spline><MaxTime value='20'/><Basepoints>"
    "<P type='Corner' x='100' y='100' vx1='100' vy1='100' vx2='100' vy2='100' Time='0' NextFrame='0' "
    "MorphTime='1000'/>"
    "<P type='Corner' x='200' y='100' vx1='200' vy1='100' vx2='200' vy2='100' Time='10' NextFrame='1' "
    "MorphTime='1000'/>"
    "<P type='Corner' x='300' y='100' Time='20'/>"
    "</Basepoints></Spline>";

bool NearColour(std::uint32_t actual, std::uint32_t expected, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((actual >> shift) & 0xff);
    const int e = static_cast<int>((expected >> shift) & 0xff);
    if (std::abs(a - e) > tolerance) return false;
  }
  return true;
}

TEST_F(SplineItemTest, AnAnimationsFramesFollowTheSplineAndCrossFade) {
  mFolder->Write("assets/splines/frames.xml", kFrameSpline);
  mFolder->Write("assets/anim/walk.xml",
                 "<walk><img name='walk.png' w='8' h='4'/><framelist><frame x='0' y='0' w='4' h='4'/>"
                 "<frame x='4' y='0' w='4' h='4'/></framelist>"
                 "<timeline name='main' frametime='50'><keyframe frame='0'/></timeline></walk>");
  mFolder->Write("assets/anim/walk.png", "image bytes are not read here");
  // Frame 0 red, frame 1 green.
  std::shared_ptr<TTexture> strip = RegisterSolidTexture(*mAssets, "anim/walk.png?noqueue", 8, 4, 0xffff0000u);
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  ASSERT_TRUE(strip->Lock(pixels, pitch, 2));
  for (int y = 0; y < 4; ++y)
    for (int x = 4; x < 8; ++x) pixels[y * pitch + x] = 0xff00ff00u;
  strip->Unlock();
  TGameItemEx* item = Make("image = 'anim/walk', spline = 'frames.xml'");
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->GetAnimatedSprite(), nullptr);
  ASSERT_NE(item->GetRenderTarget(), nullptr);
  const int width = item->GetRenderTarget()->GetWidth();
  EXPECT_EQ(width, 5);  // the 4 x 4 frame's diagonal
  // Tolerance 2: each weighted channel is truncated on its own.
  struct Case {
    float t;
    std::uint32_t expected;
  } cases[] = {{5, 0xffff0000u}, {10.5f, 0xff7f7f00u}, {10.75f, 0xff3fbf00u}, {15, 0xff00ff00u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    item->SetSplineTime(c.t);
    item->UpdateSplinePosition();
    const std::uint32_t centre = TargetPixels(item)[2 * width + 2];
    EXPECT_TRUE(NearColour(centre, c.expected, 2)) << std::hex << centre;
  }
}

}  // namespace

namespace {

constexpr std::uint32_t kRed = 0xffff0000u, kGreen = 0xff00ff00u, kBlue = 0xff0000ffu;

// Frame stepping on the fake clock: a game gives the frame time, and every
// step advances the clock by 20 ms, updates the game, then the item.
class SplineFramesTest : public SplineItemTest {
 protected:
  void SetUp() override {
    platform_test::SetFakeClock(100000);
    SplineItemTest::SetUp();
    mGame = std::make_unique<TGame>();
    mGame->Update();
    // Three 4 x 4 frames, red, green and blue, 50 ms each on "main".
    MakeStrip("walk", "<timeline name='main' frametime='50'><keyframe frame='0'/></timeline>");
    // The same frames without a "main" timeline to take a frame time from.
    MakeStrip("nomain", "<timeline name='idle' frametime='50'><keyframe frame='0'/></timeline>");
  }
  void TearDown() override {
    mWindows.reset();
    mGame.reset();
    SplineItemTest::TearDown();
    platform_test::UseRealClock();
  }
  void MakeStrip(const std::string& name, const std::string& timelines) {
    mFolder->Write("assets/anim/" + name + ".xml",
                   "<a><img name='" + name + ".png' w='12' h='4'/><framelist><frame x='0' y='0' w='4' h='4'/>"
                   "<frame x='4' y='0' w='4' h='4'/><frame x='8' y='0' w='4' h='4'/></framelist>" +
                       timelines + "</a>");
    mFolder->Write("assets/anim/" + name + ".png", "image bytes are not read here");
    const std::string texture = "anim/" + name + ".png?noqueue";
    mStrips.push_back(RegisterSolidTexture(*mAssets, texture.c_str(), 12, 4, kRed));
    std::uint32_t* pixels = nullptr;
    int pitch = 0;
    ASSERT_TRUE(mStrips.back()->Lock(pixels, pitch, 2));
    for (int y = 0; y < 4; ++y)
      for (int x = 4; x < 12; ++x) pixels[y * pitch + x] = x < 8 ? kGreen : kBlue;
    mStrips.back()->Unlock();
  }
  void Step(TGameItemEx* item) {
    platform_test::AdvanceFakeClock(20);
    mGame->Update();
    item->Update();
  }
  std::uint32_t TargetCentre(TGameItemEx* item) {
    const int width = item->GetRenderTarget()->GetWidth();
    return TargetPixels(item)[static_cast<std::size_t>(2 * width + 2)];
  }
  std::unique_ptr<TGame> mGame;
  std::vector<std::shared_ptr<TTexture>> mStrips;
};

TEST_F(SplineFramesTest, FramesStepEveryFrameTimeAndCrossFadeOverTheMorphTime) {
  TGameItemEx* item = Make("image = 'anim/walk', morphTime = 40, start = true, x = 100, y = 100");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->IsFrameMorph());
  EXPECT_TRUE(item->IsFrameStepping());
  EXPECT_EQ(item->GetFrameTime(), 50);  // the "main" timeline's
  // Without a spline the frames still go through the item's own target.
  ASSERT_NE(item->GetRenderTarget(), nullptr);
  EXPECT_TRUE(NearColour(TargetCentre(item), kRed, 0));

  // Each 50 ms the frame moves on (wrapping after the last) and the frame
  // before fades out over 40 ms; tolerance 2 as each weighted channel is
  // truncated on its own.
  struct Case {
    int frame, previous;
    std::uint32_t elapsed, centre;
  } cases[] = {
      {0, -1, 20, kRed},        {0, -1, 40, kRed},         {1, 0, 0, kRed},
      {1, 0, 20, 0xff7f7f00u},  {1, 0, 40, kGreen},        {2, 1, 0, kGreen},
      {2, 1, 20, 0xff007f7fu},  {2, 1, 40, kBlue},         {0, 2, 0, kBlue},
      {0, 2, 20, 0xff7f007fu},
  };
  int step = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(++step);
    Step(item);
    EXPECT_EQ(item->GetFrame(), c.frame);
    EXPECT_EQ(item->GetPreviousFrame(), c.previous);
    EXPECT_EQ(item->GetFrameElapsed(), c.elapsed);
    const std::uint32_t centre = TargetCentre(item);
    EXPECT_TRUE(NearColour(centre, c.centre, 2)) << std::hex << centre;
  }
  // The frame draws the target, centred on the item's position, not the
  // sprite's own frame (red).
  const auto pixels = DrawFrame([&] { item->DrawTree(); });
  EXPECT_TRUE(NearColour(pixels.At(99, 99), 0xff7f007fu, 2)) << std::hex << pixels.At(99, 99);
  EXPECT_EQ(pixels.At(104, 104), 0xff000000u);

  // Stopped, the frame holds; started again, the fade starts afresh.
  item->StopFrames();
  for (int i = 0; i < 5; ++i) Step(item);
  EXPECT_EQ(item->GetFrame(), 0);
  item->StartAnimation("main");
  EXPECT_EQ(item->GetPreviousFrame(), -1);
  EXPECT_EQ(item->GetFrameElapsed(), 0u);
  for (int i = 0; i < 3; ++i) Step(item);
  EXPECT_EQ(item->GetFrame(), 1);
  EXPECT_EQ(item->GetPreviousFrame(), 0);

  // A device reset loses the target; its task draws the stepped frame again.
  TRenderer::GetInstance()->FillRect(TRect(0, 0, 5, 5), TColor(0, 0, 0, 0), item->GetRenderTarget());
  EXPECT_TRUE(item->GetRestoreTask().Run());
  EXPECT_TRUE(NearColour(TargetCentre(item), kRed, 0));
}

// A settled frame is drawn on the target once, not again every update; a
// new frame and its cross-fade are.
TEST_F(SplineFramesTest, ASettledFrameIsNotDrawnAgainEveryUpdate) {
  TGameItemEx* item = Make("image = 'anim/walk', morphTime = 20, frameTime = 100, start = true");
  ASSERT_NE(item, nullptr);
  Step(item);
  const int drawn = item->GetRenderCount();
  for (int i = 0; i < 3; ++i) Step(item);  // 40 to 80 ms: frame 0 as it was
  EXPECT_EQ(item->GetRenderCount(), drawn);
  Step(item);  // 100 ms: frame 1 starts fading in
  EXPECT_EQ(item->GetFrame(), 1);
  EXPECT_EQ(item->GetRenderCount(), drawn + 1);
  Step(item);  // faded in: drawn once more, then left
  Step(item);
  EXPECT_EQ(item->GetRenderCount(), drawn + 2);
  EXPECT_TRUE(NearColour(TargetCentre(item), kGreen, 0));
}

TEST_F(SplineFramesTest, TheFrameFunctionsReachTheSplineItem) {
  TItemRef ref;
  ref.window = Make("image = 'anim/walk', morphTime = 40");
  TGameItemEx* item = TGameItemEx::Cast(ref.window);
  ItemApi::SetItemCurrentFrame(ref, 2);
  EXPECT_EQ(ItemApi::GetItemCurrentFrame(ref), 2);
  ItemApi::StartItemAnimation(ref);
  EXPECT_TRUE(item->IsFrameStepping());
  ItemApi::StopItemAnimation(ref);
  EXPECT_FALSE(item->IsFrameStepping());
  // Another animation: its frame time, the new cross-fade, a target still.
  ItemApi::SetItemAnimation(ref, "anim/nomain", 20, true);
  EXPECT_STREQ(item->GetAnimatedSprite()->GetAnimatedTexture()->GetFileName().Data(), "anim/nomain");
  EXPECT_EQ(item->GetMorphTime(), 20);
  EXPECT_EQ(item->GetFrameTime(), -1);
  EXPECT_NE(item->GetRenderTarget(), nullptr);

  // Without frame morphing the sprite plays and stops the timeline itself.
  ref.window = Make("image = 'anim/walk'", "plays");
  TGameItemEx* plays = TGameItemEx::Cast(ref.window);
  EXPECT_EQ(plays->GetRenderTarget(), nullptr);
  ItemApi::StartItemAnimation(ref);
  EXPECT_FALSE(plays->IsFrameStepping());
  ASSERT_NE(plays->GetAnimatedSprite()->GetAnimationInstance(), nullptr);
  ItemApi::StopItemAnimation(ref);
  EXPECT_EQ(plays->GetAnimatedSprite()->GetAnimationInstance(), nullptr);

  ref.window = mWindows->screen;
  EXPECT_EQ(ItemApi::GetItemCurrentFrame(ref), -1);
}

TEST_F(SplineFramesTest, AColourMorphShowsTheItemAndBlendsItsColour) {
  TItemRef ref;
  ref.window = Make("image = 'img/white', state = 4");
  TGameItemEx* item = TGameItemEx::Cast(ref.window);
  lua_State* state = mWindows->script->GetState();
  ASSERT_EQ(luaL_dostring(state, "return { { 1, 0, 0, 1 }, { 0, 0, 1, 0 } }"), 0);
  TLuaTable colours(state);
  AniApi::StartAniColor(ref, 0.1f, &colours);
  EXPECT_FALSE(item->HasState(itHidden));
  Step(item);
  EXPECT_NEAR(item->GetColor().r, 0.8f, 1e-5);
  EXPECT_NEAR(item->GetColor().b, 0.2f, 1e-5);
  EXPECT_NEAR(item->GetColor().a, 0.8f, 1e-5);
  // Five steps of 20 ms fall a rounding short of 0.1 s: one more ends it.
  for (int i = 0; i < 5; ++i) Step(item);
  EXPECT_FALSE(item->IsColorMorphing());
  EXPECT_EQ(item->GetColor().b, 1);
  EXPECT_EQ(item->GetColor().a, 0);

  // A time that is not positive lands on the end colour at the first step;
  // an endless one stays at the start.
  const TColor from(1, 0, 0, 1), to(0, 0, 1, 1);
  for (const float seconds : {0.0f, -1.0f, std::nanf(""), HUGE_VALF}) {
    SCOPED_TRACE(seconds);
    item->StartColorMorph(seconds, from, to);
    Step(item);
    EXPECT_EQ(item->GetColor().b, std::isinf(seconds) ? 0 : 1);
    EXPECT_EQ(item->IsColorMorphing(), std::isinf(seconds));
  }
}

TEST_F(SplineFramesTest, TheSteppingAndTheSpritesAnimationOutliveARecord) {
  TGameItemEx* item = Make("image = 'anim/walk', morphTime = 40, start = true, x = 100, y = 100");
  for (int i = 0; i < 4; ++i) Step(item);
  ASSERT_EQ(item->GetFrame(), 1);
  TBuffer buffer;
  item->Serialize(buffer);

  // Made with another picture and no stepping: the record brings the
  // animation back by its name, mid cross-fade.
  TGameItemEx* copy = Make("image = 'img/white'", "copy");
  buffer.SetPosition(0);
  ASSERT_TRUE(copy->Deserialize(buffer));
  ASSERT_NE(copy->GetAnimatedSprite(), nullptr);
  EXPECT_EQ(copy->GetAnimatedSprite()->GetAnimatedTexture(), item->GetAnimatedSprite()->GetAnimatedTexture());
  EXPECT_TRUE(copy->IsFrameMorph());
  EXPECT_TRUE(copy->IsFrameStepping());
  EXPECT_EQ(copy->GetMorphTime(), 40);
  EXPECT_EQ(copy->GetFrameTime(), 50);
  EXPECT_EQ(copy->GetFrame(), 1);
  EXPECT_EQ(copy->GetPreviousFrame(), 0);
  EXPECT_EQ(copy->GetFrameElapsed(), 20u);
  ASSERT_NE(copy->GetRenderTarget(), nullptr);
  EXPECT_TRUE(NearColour(TargetCentre(copy), 0xff7f7f00u, 2)) << std::hex << TargetCentre(copy);
  Step(copy);
  Step(copy);
  EXPECT_EQ(copy->GetFrame(), 2);
  EXPECT_TRUE(NearColour(TargetCentre(copy), kGreen, 0));

  // Without stepping the sprite's own timeline plays on after a load; a
  // stopped one stays stopped.
  TGameItemEx* playing = Make("image = 'anim/walk', start = true", "playing");
  ASSERT_NE(playing->GetAnimatedSprite()->GetAnimationInstance(), nullptr);
  TBuffer played;
  playing->Serialize(played);
  TGameItemEx* still = Make("image = 'anim/walk'", "still");
  played.SetPosition(0);
  ASSERT_TRUE(still->Deserialize(played));
  const auto instance = still->GetAnimatedSprite()->GetAnimationInstance();
  ASSERT_NE(instance, nullptr);
  EXPECT_TRUE(instance->IsPlaying());
  EXPECT_STREQ(instance->GetTimeline()->GetName().Data(), "main");
  playing->StopFrames();
  played.SetPosition(0);
  playing->Serialize(played);
  played.SetPosition(0);
  ASSERT_TRUE(still->Deserialize(played));
  EXPECT_EQ(still->GetAnimatedSprite()->GetAnimationInstance(), nullptr);
}

// The frame fields and the sprite's animation at the end of a record.
struct FrameTail {
  bool morph = true, stepping = true;
  std::int32_t morphTime = 40, previous = 0, frameTime = 50;
  std::uint32_t elapsed = 10;
  const char* animation = "";
  const char* timeline = "";
  std::int32_t frame = 1, keyframe = -1, timelineFrame = -1;
  bool done = true;
};

TEST_F(SplineFramesTest, HostileFrameFieldsInARecord) {
  LogCapture log;
  // A plain picture's record ends in the frame fields and two empty names.
  TGameItemEx* plain = Make("image = 'img/white'", "plain");
  TBuffer saved;
  plain->Serialize(saved);
  constexpr int kTail = 1 + 1 + 4 * 4 + 4 + 4 + 3 * 4 + 1;
  const auto record = [&](const FrameTail& t) {
    auto buffer = std::make_unique<TBuffer>();
    buffer->AppendBytes(saved.GetData(), saved.GetSize() - kTail);
    buffer->AppendByte(t.morph ? 1 : 0);
    buffer->AppendByte(t.stepping ? 1 : 0);
    for (const std::int32_t v : {t.morphTime, t.previous, t.frameTime, static_cast<std::int32_t>(t.elapsed)})
      buffer->AppendInt32(v);
    buffer->AppendString(t.animation);
    buffer->AppendString(t.timeline);
    for (const std::int32_t v : {t.frame, t.keyframe, t.timelineFrame}) buffer->AppendInt32(v);
    buffer->AppendByte(t.done ? 1 : 0);
    buffer->SetPosition(0);
    return buffer;
  };
  struct Case {
    const char* what;
    FrameTail tail;
    std::int32_t morphTime, previous;
    int frame;
    const char* animation;
  } cases[] = {
      {"as written", {}, 40, 0, 1, "anim/walk"},
      {"frames it does not have", {.previous = 99, .frame = 99}, 40, -1, 0, "anim/walk"},
      {"a negative cross-fade", {.morphTime = -5, .previous = -7, .frame = -2}, 0, -1, 0, "anim/walk"},
      {"a name out of the assets", {.animation = "../anim/nomain"}, 40, 0, 1, "anim/walk"},
      {"a raw path", {.animation = "::anim/nomain"}, 40, 0, 1, "anim/walk"},
      {"a missing animation", {.animation = "anim/missing"}, 40, 0, 1, "anim/walk"},
      {"another animation", {.animation = "anim/nomain"}, 40, 0, 1, "anim/nomain"},
      {"an unknown timeline", {.timeline = "nowhere", .timelineFrame = 5, .done = false}, 40, 0, 1, "anim/walk"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TGameItemEx* item = Make("image = 'anim/walk', morphTime = 40", ("target" + std::to_string(++n)).c_str());
    ASSERT_TRUE(item->Deserialize(*record(c.tail)));
    EXPECT_EQ(item->GetMorphTime(), c.morphTime);
    EXPECT_EQ(item->GetPreviousFrame(), c.previous);
    EXPECT_EQ(item->GetFrame(), c.frame);
    EXPECT_STREQ(item->GetAnimatedSprite()->GetAnimatedTexture()->GetFileName().Data(), c.animation);
    // Stepping on from there stays within the frames.
    Step(item);
    Step(item);
    Step(item);
    EXPECT_GE(item->GetFrame(), 0);
    EXPECT_LT(item->GetFrame(), 3);
  }

  // Cut short inside the frame fields: refused whole.
  TGameItemEx* item = Make("image = 'anim/walk', morphTime = 40", "refused");
  const std::unique_ptr<TBuffer> full = record({.morphTime = 99});
  TBuffer cut;
  cut.AppendBytes(full->GetData(), full->GetSize() - 5);
  cut.SetPosition(0);
  EXPECT_FALSE(item->Deserialize(cut));
  EXPECT_EQ(item->GetMorphTime(), 40);
  EXPECT_EQ(item->GetSplineTime(), 0);
  EXPECT_FALSE(item->IsFrameStepping());
  // A live time that is not a number is written held in its range (as 0),
  // so that the record reads back.
  plain->SetSplineTime(std::nanf(""));
  TBuffer held;
  plain->Serialize(held);
  held.SetPosition(0);
  TGameItemEx* back = Make("image = 'anim/walk', morphTime = 40", "held");
  ASSERT_TRUE(back->Deserialize(held));
  EXPECT_EQ(back->GetSplineTime(), 0);
}

TEST_F(SplineFramesTest, HostileKeysAndFrameTimesNeitherStallNorRace) {
  LogCapture log;
  mFolder->Write("assets/anim/empty.xml", "<a><img name='walk.png' w='12' h='4'/><framelist/></a>");
  const int kHolds = 0;
  struct Case {
    const char* keys;
    std::int32_t morphTime;
    bool frameMorph;
    std::int32_t frameTime;
    int frameAfter80ms;
  } cases[] = {
      // A negative or non-number cross-fade is none: the timeline plays.
      {"image = 'anim/walk', morphTime = -5", 0, false, 50, kHolds},
      {"image = 'anim/walk', morphTime = 0/0", 0, false, 50, kHolds},
      {"image = 'anim/walk', morphTime = 1/0", 2147483647, true, 50, 1},
      // A negative frame time takes "main"'s; 0 steps every update.
      {"image = 'anim/walk', morphTime = 40, frameTime = -7", 40, true, 50, 1},
      {"image = 'anim/walk', morphTime = 40, frameTime = 0", 40, true, 0, 1},
      {"image = 'anim/walk', morphTime = 40, frameTime = 1/0", 40, true, 2147483647, kHolds},
      // No "main" to take a frame time from, or no frames: the frame holds.
      {"image = 'anim/nomain', morphTime = 40", 40, true, -1, kHolds},
      {"image = 'anim/empty', morphTime = 40", 40, true, -1, kHolds},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    TGameItemEx* item = Make(std::string(c.keys) + ", start = true", ("hostile" + std::to_string(++n)).c_str());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetMorphTime(), c.morphTime);
    EXPECT_EQ(item->IsFrameMorph(), c.frameMorph);
    EXPECT_EQ(item->GetFrameTime(), c.frameTime);
    for (int i = 0; i < 4; ++i) Step(item);
    if (c.frameMorph) {
      EXPECT_EQ(item->GetFrame(), c.frameAfter80ms);
    }
  }

  // Broken frame deltas add no time.
  TGameItemEx* item = Make("image = 'anim/walk', morphTime = 40, start = true", "deltas");
  for (const float delta : {std::nanf(""), -1.0f, HUGE_VALF, -HUGE_VALF}) {
    mGame->SetFrameDelta(delta);
    item->Update();
    EXPECT_EQ(item->GetFrameElapsed(), 0u) << delta;
    EXPECT_EQ(item->GetFrame(), 0);
  }
}

}  // namespace
