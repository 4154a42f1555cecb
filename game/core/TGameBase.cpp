/*
 * Keeps process-wide game state: a replaceable shared clock slot, a screen-input lock flag, and
 * the most recently constructed TGameBase as the live instance.
 */
#include "game/core/TGameBase.h"

#include <utility>

namespace {

std::shared_ptr<VK50::TClock>& GameClock() {
  // Allocated on first call and never freed, so the slot is never destroyed at exit.
  static auto* clock = new std::shared_ptr<VK50::TClock>;
  return *clock;
}

bool sScreenInputLocked = false;

}  // namespace

std::shared_ptr<VK50::TClock> GetGameClock() { return GameClock(); }
void SetGameClock(std::shared_ptr<VK50::TClock> clock) { GameClock() = std::move(clock); }

bool IsScreenInputLocked() { return sScreenInputLocked; }
void SetScreenInputLocked(bool locked) { sScreenInputLocked = locked; }

TGameBase* TGameBase::sLive = nullptr;

TGameBase::TGameBase() { sLive = this; }

TGameBase::~TGameBase() {
  // A later-constructed instance stays live when an older one is destroyed.
  if (sLive == this) sLive = nullptr;
}
