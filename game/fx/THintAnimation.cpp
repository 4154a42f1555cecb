/*
 * Drives the hint's effect sprite through a state machine fed by Update's frame time. Start loads
 * the sprite when needed, places it at the start point and switches its effect on. Update then
 * flies it in, circles the target and flies it to a random point off the screen before switching
 * it off. mTime is the clock of the current state, and leftover time is carried into the next
 * state instead of being reset. Every animation draws its away direction from one static
 * generator.
 */
#include "game/fx/THintAnimation.h"

#include <algorithm>
#include <cmath>

#include "core/foundation/TDrawTransform.h"
#include "core/foundation/TMat.h"
#include "core/foundation/TScalar.h"
#include "game/fx/TFxSprite.h"

using VK50::TVec3;

namespace {

constexpr const char* kHintScript = "fx/HINT/Hint.lua";
constexpr float kTwoPi = 2.0f * VK50::kPi;

}  // namespace

THintAnimation::~THintAnimation() = default;

// A function-local static, seeded on the first call only, so every later call continues one
// sequence.
VK50::TMersenneTwister& THintAnimation::Random() {
  static VK50::TMersenneTwister generator = [] {
    VK50::TMersenneTwister seeded;
    seeded.SeedByArray(kSeedWords, 4);
    return seeded;
  }();
  return generator;
}

TVec3 THintAnimation::SideVector(const TVec3& a, const TVec3& b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  TVec3 side(dy, -dx, 0);
  side.Normalize();
  return side;
}

void THintAnimation::LoadSprite() {
  // Repeated Starts reuse the sprite. Copying mPaused lets a SetPaused made before loading still
  // take effect.
  if (mSprite != nullptr) return;
  mSprite = CreateFxSprite(1, kHintScript, nullptr);
  mSprite->SetPosition(0, 0);
  SetFxActive(mSprite, false);
  mSprite->SetPaused(mPaused);
}

void THintAnimation::Place(const TVec3& position) {
  if (mSprite != nullptr) mSprite->SetPosition(position.x, position.y);
}

VK50::TVec2 THintAnimation::GetPosition() const {
  if (mSprite == nullptr) return {0, 0};
  const VK50::TMat3& m = mSprite->GetTransform().transform;
  return {m[6], m[7]};
}

void THintAnimation::Start(float startX, float startY, float targetX, float targetY) {
  LoadSprite();
  mStart = TVec3(startX, startY, 1);
  mTarget = TVec3(targetX, targetY, 1);
  // The side is taken across start minus target, so the fly-in wobble swings perpendicular to its
  // path.
  mSide = SideVector(mTarget, mStart);
  Place(mStart);
  SetFxActive(mSprite, true);
  mTime = 0;
  mState = kFlyingIn;
}

TVec3 THintAnimation::FlightPoint(const TVec3& from, const TVec3& to, float t) const {
  // The wobble fades with the flight: largest as it starts, gone at its end.
  const float wobble = std::sin(mTime * kWobbleRate) * (1 - t) * kWobblePixels;
  // Example: halfway through a flight (t 0.5) the wobble reaches at most 20 of its 40 px.
  return from + (to - from) * t + mSide * wobble;
}

void THintAnimation::Update(float dt) {
  mTime += dt;
  switch (mState) {
    case kFlyingIn: {
      if (mTime <= kFlightSeconds) {
        const TVec3 position = FlightPoint(mStart, mTarget, mTime / kFlightSeconds);
        Place(position);
        mOffset = position - mTarget;
        // Within 80 px the flight stops early, and the offset just stored becomes the radius of
        // the circle.
        if (mOffset.Length() > kArrivalDistance) return;
      }
      // Arrived (close enough, or the flight's time is up); an early
      // arrival keeps its spare time for circling.
      mState = kCircling;
      mAngle = 0;
      // Example: arriving at 0.6 s leaves mTime at -0.15, so circling lasts 1.65 s.
      mTime -= kFlightSeconds;
      return;
    }
    case kCircling: {
      mAngle += dt * kCircleRate;
      const TVec3 position = mTarget + VK50::TMat3::MakeRotation(mAngle).Transform(mOffset);
      Place(position);
      if (mTime < kCircleSeconds) return;
      mAwayStart = position;
      mState = kFlyingAway;
      mTime -= kCircleSeconds;
      // Next() divided by 2^32 becomes a fraction of a full turn. The away point lies 690 px from
      // the screen's centre in that direction.
      const float angle = static_cast<float>(Random().Next() / 4294967296.0) * kTwoPi;
      const TVec3 direction = TVec3(1, 0, 0);
      mAwayPoint = TVec3(kCentreX, kCentreY, 1) + VK50::TMat3::MakeRotation(angle).Transform(direction) * kAwayRadius;
      mSide = SideVector(mAwayPoint, mAwayStart);
      // Falling through places the first away position in this same frame, using the time left
      // after circling.
      [[fallthrough]];
    }
    case kFlyingAway: {
      const float t = std::clamp(mTime / kFlightSeconds, 0.0f, 1.0f);
      Place(FlightPoint(mAwayStart, mAwayPoint, t));
      if (mTime >= kFlightSeconds) {
        mTime = 0;
        mState = kIdle;
        SetFxActive(mSprite, false);
      }
      return;
    }
    case kIdle:
      return;
  }
}

void THintAnimation::Stop() {
  mState = kIdle;
  SetFxActive(mSprite, false);
}

void THintAnimation::SetPaused(bool paused) {
  mPaused = paused;
  if (mSprite != nullptr) mSprite->SetPaused(paused);
}

void THintAnimation::DrawSprite() {
  if (mSprite != nullptr) mSprite->Draw(VK50::TDrawTransform(), -1);
}
