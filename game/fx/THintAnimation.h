// The game's hint: an effect sprite running "fx/HINT/Hint.lua" that flies
// with a fading sideways wobble from a start point to the hinted point
// (at most 0.75 s), circles it (1.5 s after it arrived, longer when it
// arrived early), then flies off the screen in a direction drawn from the
// hint generator (0.75 s) and switches its effect off. The game controller
// owns the animations, starts them from its Lua functions, updates them with
// its frame time and the debug overlay draws them.
//
// The hint generator is process-wide, shared by every animation and seeded
// once by array from four fixed words, so the directions repeat from run to
// run. Positions are screen positions. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/TMersenneTwister.h"
#include "core/foundation/TVec.h"

class TFxSprite;

class THintAnimation {
 public:
  enum State : std::int32_t { kIdle = 0, kFlyingIn = 1, kCircling = 2, kFlyingAway = 3 };

  static constexpr float kFlightSeconds = 0.75f;
  static constexpr float kCircleSeconds = 1.5f;
  // Within this distance of the target a flight in ends early.
  static constexpr float kArrivalDistance = 80.0f;
  static constexpr float kWobblePixels = 40.0f;
  static constexpr float kWobbleRate = 20.0f;
  static constexpr float kCircleRate = 10.0f;
  // The screen's centre and a radius that puts the away point outside the
  // 1024 x 768 screen: sqrt(409600) + 50.
  static constexpr float kCentreX = 512.0f;
  static constexpr float kCentreY = 384.0f;
  static constexpr float kAwayRadius = 690.0f;

  THintAnimation() = default;
  virtual ~THintAnimation();
  THintAnimation(const THintAnimation&) = delete;
  THintAnimation& operator=(const THintAnimation&) = delete;

  // Creates the sprite once: layer 1, inactive, at (0, 0), paused as the
  // animation is.
  void LoadSprite();
  // Flies in from the start point to the target, from any state.
  void Start(float startX, float startY, float targetX, float targetY);
  void Update(float dt);
  // Idle, the effect switched off.
  void Stop();
  void SetPaused(bool paused);
  // The sprite in screen coordinates, with its whole tree.
  void DrawSprite();

  // The unit vector across the line from a to b: (dy, -dx, 0) of b - a; a
  // zero vector stays zero.
  static VK50::TVec3 SideVector(const VK50::TVec3& a, const VK50::TVec3& b);

  bool IsActive() const { return mState != kIdle; }
  State GetState() const { return mState; }
  bool IsPaused() const { return mPaused; }
  float GetTime() const { return mTime; }
  const std::shared_ptr<TFxSprite>& GetSprite() const { return mSprite; }
  // Where the sprite stands; (0, 0) without one.
  VK50::TVec2 GetPosition() const;
  const VK50::TVec3& GetAwayPoint() const { return mAwayPoint; }

  // The hint generator, made and seeded on first use.
  static VK50::TMersenneTwister& Random();
  static constexpr std::uint32_t kSeedWords[4] = {0x48a1c3e5u, 0x7b2d9f01u, 0x0c56e8a3u, 0x93f4172bu};

 private:
  void Place(const VK50::TVec3& position);
  // Start, end and side of a flight at the state's time, wobble included.
  VK50::TVec3 FlightPoint(const VK50::TVec3& from, const VK50::TVec3& to, float t) const;

  State mState = kIdle;
  VK50::TVec3 mStart;
  VK50::TVec3 mTarget;
  VK50::TVec3 mSide;
  float mAngle = 0;
  VK50::TVec3 mOffset;
  VK50::TVec3 mAwayPoint;
  VK50::TVec3 mAwayStart;
  float mTime = 0;
  bool mPaused = false;
  std::shared_ptr<TFxSprite> mSprite;
};
