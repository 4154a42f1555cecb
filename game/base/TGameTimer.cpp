#include "game/base/TGameTimer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <list>

#include "core/foundation/PlatformTime.h"
#include "core/foundation/TClock.h"
#include "core/foundation/TScalar.h"
#include "core/gui/TWindow.h"

namespace {

constexpr double kTwoPi = 2 * VK50::kPiDouble;

bool sGameActive = true;

// Made on first use, so no other file's static initialiser can find it
// unbuilt. It is never destroyed, only emptied at exit: a timer that some
// other exit destructor releases later still finds a list to leave.
std::list<TGameTimer*>& Timers() {
  static std::list<TGameTimer*>* timers = [] {
    auto* list = new std::list<TGameTimer*>;
    std::atexit(&TGameTimer::UnregisterAll);
    return list;
  }();
  return *timers;
}

std::uint32_t Now() { return VK50::GetPlatformTime(); }

}  // namespace

std::int32_t GetAppTime(std::int32_t& out) {
  out = static_cast<std::int32_t>(Now());
  return out;
}

bool IsGameActive() { return sGameActive; }
void SetGameActive(bool active) { sGameActive = active; }

TGameTimer::TGameTimer() { Timers().push_back(this); }

TGameTimer::~TGameTimer() { Unregister(this); }

float TGameTimer::GetDelta() {
  const std::uint32_t now = Now();
  double delta = 0.0;
  if (!mPaused && mStarted && sGameActive) delta = static_cast<double>(now - mLastTime) / 1000.0;
  mLastTime = now;
  mStarted = true;
  return static_cast<float>(delta);
}

void TGameTimer::Restart() {
  mLastTime = Now();
  mStarted = true;
}

void TGameTimer::PauseAll(bool paused) {
  const std::uint32_t now = Now();
  for (TGameTimer* timer : Timers()) {
    timer->mPaused = paused;
    timer->mLastTime = now;
    timer->mStarted = true;
  }
}

void TGameTimer::Unregister(TGameTimer* timer) { Timers().remove(timer); }

void TGameTimer::UnregisterAll() { Timers().clear(); }

int TGameTimer::GetRegisteredCount() { return static_cast<int>(Timers().size()); }

float WrapAnglePositive(float angle) {
  double reduced = angle;
  if (reduced < -kTwoPi) reduced = std::fmod(reduced, kTwoPi);
  float wrapped = static_cast<float>(reduced);
  // Each step rounds to float, as the angle is stored.
  while (wrapped < 0.0f) wrapped = static_cast<float>(static_cast<double>(wrapped) + kTwoPi);
  return wrapped;
}

float NormalizeAngle(float angle) {
  const float wrapped = WrapAnglePositive(angle);
  if (wrapped > VK50::kPiDouble) return static_cast<float>(static_cast<double>(wrapped) - kTwoPi);
  return wrapped;
}

std::shared_ptr<VK50::TClock> GetWindowAnimClock(VK50::TWindow* window) {
  if (window == nullptr) return nullptr;
  VK50::TWindowAnim* anim = window->GetAnim();
  return anim != nullptr ? anim->GetClock() : nullptr;
}
