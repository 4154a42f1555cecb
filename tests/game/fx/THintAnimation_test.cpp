// The hint's flight in, circling and flight away on a fixed time step.
#include "game/fx/THintAnimation.h"

#include <cmath>

#include "FxTestSupport.h"
#include "core/foundation/TScalar.h"

namespace {

class HintAnimationTest : public FxTest {
 protected:
  // Updates with dt until the hint leaves the state; the seconds it took.
  static float RunWhile(THintAnimation& hint, THintAnimation::State state, float dt) {
    float seconds = 0;
    for (int i = 0; i < 100000 && hint.GetState() == state; ++i) {
      hint.Update(dt);
      seconds += dt;
    }
    return seconds;
  }
  // Distance of the point from the line through a and b.
  static float OffLine(VK50::TVec2 p, VK50::TVec2 a, VK50::TVec2 b) {
    // The magnitude of the cross product, divided by the line's length.
    const float dx = b.x - a.x, dy = b.y - a.y;
    return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / std::sqrt(dx * dx + dy * dy);
  }
};

TEST_F(HintAnimationTest, AFarHintFliesCirclesAndLeavesInAboutThreeSeconds) {
  THintAnimation hint;
  EXPECT_FALSE(hint.IsActive());
  EXPECT_EQ(hint.GetSprite(), nullptr);
  // The hint starts at (100, 100) and aims at (900, 700). Its sprite sits on layer 1 and is
  // active.
  hint.Start(100, 100, 900, 700);
  ASSERT_NE(hint.GetSprite(), nullptr);
  EXPECT_EQ(hint.GetSprite()->GetLayer(), 1);
  EXPECT_TRUE(hint.GetSprite()->IsActive());
  EXPECT_EQ(hint.GetPosition(), VK50::TVec2(100, 100));

  // The wobble: up to 40 (1 - t) pixels off the straight line, large early
  // in the flight and gone at its end.
  float early = 0, late = 0;
  while (hint.GetState() == THintAnimation::kFlyingIn) {
    hint.Update(0.02f);
    if (hint.GetState() != THintAnimation::kFlyingIn) break;
    // The flight lasts 0.75 s, so t runs from 0 to 1.
    const float t = hint.GetTime() / 0.75f;
    const float off = OffLine(hint.GetPosition(), {100, 100}, {900, 700});
    EXPECT_LE(off, 40 * (1 - t) + 0.01f) << hint.GetTime();
    if (t < 0.25f) early = std::max(early, off);
    if (t > 0.75f) late = std::max(late, off);
  }
  // In the first quarter the wobble must exceed 25 pixels; in the last quarter it must stay under
  // 10.
  EXPECT_GT(early, 25);
  EXPECT_LT(late, 10);
  EXPECT_EQ(hint.GetState(), THintAnimation::kCircling);

  // Circling keeps the distance it arrived at.
  const float radius = std::hypot(hint.GetPosition().x - 900, hint.GetPosition().y - 700);
  hint.Update(0.02f);
  EXPECT_NEAR(std::hypot(hint.GetPosition().x - 900, hint.GetPosition().y - 700), radius, 0.01f);
  RunWhile(hint, THintAnimation::kCircling, 0.02f);
  ASSERT_EQ(hint.GetState(), THintAnimation::kFlyingAway);
  const VK50::TVec3 away = hint.GetAwayPoint();
  // The away point lies 690 pixels from the screen centre (512, 384).
  EXPECT_NEAR(std::hypot(away.x - 512, away.y - 384), 690, 0.01f);
  RunWhile(hint, THintAnimation::kFlyingAway, 0.02f);
  EXPECT_EQ(hint.GetState(), THintAnimation::kIdle);
  EXPECT_NEAR(hint.GetPosition().x, away.x, 0.01f) << "no wobble at the end";
  EXPECT_NEAR(hint.GetPosition().y, away.y, 0.01f);
  EXPECT_FALSE(hint.GetSprite()->IsActive());
}

TEST_F(HintAnimationTest, TheWholeHintTakesAboutThreeSecondsAtFiftyUpdatesASecond) {
  THintAnimation hint;
  hint.Start(0, 0, 700, 500);
  float seconds = 0;
  for (auto state : {THintAnimation::kFlyingIn, THintAnimation::kCircling, THintAnimation::kFlyingAway}) {
    seconds += RunWhile(hint, state, 0.02f);
  }
  // Flying in takes 38 updates, 0.76 s, because 0.75 is not a multiple of 0.02. Circling takes 1.5
  // s and flying away 0.75 s.
  EXPECT_NEAR(seconds, 0.76f + 1.5f + 0.75f, 0.03f);
}

TEST_F(HintAnimationTest, AnEarlyArrivalCirclesLonger) {
  THintAnimation hint;
  hint.Start(450, 300, 500, 300);
  hint.Update(0.02f);
  ASSERT_EQ(hint.GetState(), THintAnimation::kCircling) << "already within 80 pixels";
  // The target is 50 pixels away, inside 80, so the first update ends the flight. The time becomes
  // 0.02 - 0.75 = -0.73, and circling lasts about 1.5 + 0.73 s.
  EXPECT_NEAR(hint.GetTime(), 0.02f - 0.75f, 1e-5);
  EXPECT_NEAR(RunWhile(hint, THintAnimation::kCircling, 0.02f), 2.24f, 0.03f);
}

TEST_F(HintAnimationTest, TwoHintsLeaveInDirectionsDrawnInTurnFromTheSharedGenerator) {
  // The copy of the shared generator is taken before either hint draws. Each away angle is the
  // next 32-bit draw over 2^32, times 2 pi, in the order the hints finish circling; the first hint
  // finishes before the second runs.
  VK50::TMersenneTwister reference = THintAnimation::Random();
  THintAnimation first, second;
  first.Start(450, 300, 500, 300);
  second.Start(450, 300, 500, 300);
  for (THintAnimation* hint : {&first, &second}) {
    RunWhile(*hint, THintAnimation::kFlyingIn, 0.02f);
    RunWhile(*hint, THintAnimation::kCircling, 0.02f);
  }
  for (THintAnimation* hint : {&first, &second}) {
    const float angle = static_cast<float>(reference.Next() / 4294967296.0) * 2 * VK50::kPi;
    EXPECT_NEAR(hint->GetAwayPoint().x, 512 + 690 * std::cos(angle), 0.05f);
    EXPECT_NEAR(hint->GetAwayPoint().y, 384 + 690 * std::sin(angle), 0.05f);
  }
  const VK50::TVec3 apart = first.GetAwayPoint() - second.GetAwayPoint();
  EXPECT_GT(std::hypot(apart.x, apart.y), 1.0f);
}

TEST_F(HintAnimationTest, StopPauseAndRestart) {
  THintAnimation hint;
  // Stop and SetPaused before Start make no sprite.
  hint.Stop();
  hint.SetPaused(true);
  EXPECT_EQ(hint.GetSprite(), nullptr);
  hint.Start(0, 0, 300, 300);
  // The paused setting is kept and given to the sprite that Start creates.
  EXPECT_TRUE(hint.GetSprite()->IsPaused()) << "made paused";
  hint.SetPaused(false);
  EXPECT_FALSE(hint.GetSprite()->IsPaused());
  hint.Update(0.3f);
  // Stopping mid-flight sets idle and deactivates the sprite. Later updates do not resume it, and
  // a restart resets time and position.
  hint.Stop();
  EXPECT_EQ(hint.GetState(), THintAnimation::kIdle);
  EXPECT_FALSE(hint.GetSprite()->IsActive());
  hint.Update(0.3f);
  EXPECT_EQ(hint.GetState(), THintAnimation::kIdle);
  hint.Start(10, 20, 300, 300);
  EXPECT_EQ(hint.GetState(), THintAnimation::kFlyingIn);
  EXPECT_EQ(hint.GetTime(), 0);
  EXPECT_EQ(hint.GetPosition(), VK50::TVec2(10, 20));
}

TEST_F(HintAnimationTest, TheSideVectorIsAUnitVectorAcrossTheLine) {
  // From (0, 0) to (3, 4) the direction is (0.6, 0.8), so the unit side vector is (0.8, -0.6) with
  // z = 0. Two equal points give the zero vector.
  const VK50::TVec3 side = THintAnimation::SideVector({0, 0, 1}, {3, 4, 1});
  EXPECT_NEAR(side.x, 0.8f, 1e-6);
  EXPECT_NEAR(side.y, -0.6f, 1e-6);
  EXPECT_EQ(side.z, 0);
  EXPECT_EQ(THintAnimation::SideVector({5, 5, 1}, {5, 5, 1}), VK50::TVec3(0, 0, 0));
}

}  // namespace
