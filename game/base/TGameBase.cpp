/*
 * Keeps the game state that outlives any one controller: the game clock, the screen-input lock and
 * the pointer to the live controller, plus helpers that reach the held item through that
 * controller.
 */
#include "game/base/TGameBase.h"

#include <utility>

#include "game/base/GameWindowLookup.h"
#include "game/base/TWindowRGBA.h"

namespace {

std::shared_ptr<VK50::TClock>& GameClock() {
  // Allocated and never deleted, so exit-time destructors can still read the clock.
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
  // A newer controller built before this one is destroyed stays live.
  if (sLive == this) sLive = nullptr;
}

TGameItem* GetHeldItem() {
  TGameBase* game = TGameBase::Get();
  return game != nullptr ? game->GetCapturedItem() : nullptr;
}

void SetHeldItem(TGameItem* item) {
  if (TGameBase* game = TGameBase::Get()) game->SetCapturedItem(item);
}

void ResetLockScreenClicks() {
  TWindowRGBA* lock = nullptr;
  if (VK50::TWindow* root = GetRootWindow()) lock = TWindowRGBA::Cast(VK50::TWindow::FindChild(root, "LockScreen", -1));
  if (lock != nullptr) lock->ForgiveMissedClicks();
}
