// The game controller as the game's lower folders see it: the items, effects,
// widgets, mini-games, physics and 3D windows reach the one live controller
// through this base, and the session's TGame (script type "GameWindow")
// implements it. The calls are TGame's own; TGame.h explains each.
//
// The live controller (Get) is set by the constructor and cleared by the
// destructor when it still names this one, so readers check it for null.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/TString.h"
#include "core/gui/TWindow.h"

namespace VK50 {
class TClock;
class TMersenneTwister;
class TScript;
class TSound;
}  // namespace VK50

class TFxSprite;
class TGameItem;
class TGameThread;
class THintAnimation;

// The game clock made by the last TGame::Init, or null; it outlives the
// window.
std::shared_ptr<VK50::TClock> GetGameClock();
void SetGameClock(std::shared_ptr<VK50::TClock> clock);

// The screen-input lock: set by the controller's constructor; while set,
// presses on the game field are consumed without effect.
bool IsScreenInputLocked();
void SetScreenInputLocked(bool locked);

// The held item: the live controller's captured item; null (and nothing
// set) without a live controller.
TGameItem* GetHeldItem();
void SetHeldItem(TGameItem* item);
// Resets the click counter of the window "LockScreen" below the root, when
// there is one.
void ResetLockScreenClicks();

class TGameBase : public VK50::TWindow {
 public:
  // The number globals the game defines in its script.
  static constexpr int kParentGameScene = 0;
  static constexpr int kActiveGameScene = 1;
  static constexpr int kMainGameScene = 2;
  static constexpr int kGlobal = 3;

  TGameBase();
  ~TGameBase() override;

  // The game controller alive now, or null.
  static TGameBase* Get() { return sLive; }

  // The game script, its frame task, random numbers and frame delta.
  virtual VK50::TScript* GetGameScript() const = 0;
  virtual TGameThread* GetGameThread() const = 0;
  virtual VK50::TMersenneTwister& GetRandom() = 0;
  virtual float GetFrameDelta() const = 0;
  virtual void SetFrameDelta(float delta) = 0;
  // "Common_GameProcess" with the delta in the game script.
  virtual void Process(float delta) = 0;
  // 0 idle, 1 saving, 2 loading.
  virtual std::int32_t GetSaveState() const = 0;
  virtual void SetSaveState(std::int32_t state) = 0;
  virtual bool SetLuaString(const VK50::TString& name, const VK50::TString& value) = 0;
  virtual bool NotifyMiniGameDone(const VK50::TString& name) = 0;

  // Music.
  virtual const std::shared_ptr<VK50::TSound>& GetCurrentMusic() const = 0;
  virtual void SetCurrentMusic(std::shared_ptr<VK50::TSound> music) = 0;

  // Locks.
  virtual bool IsItemDropEnabled() const = 0;
  virtual bool IsMouseClickLocked() const = 0;
  virtual std::int32_t GetClickLockCount() const = 0;

  // Cursors and tips.
  virtual void ApplyCursor(bool force) = 0;
  virtual void SetCursorId(std::int32_t id) = 0;
  virtual void SetAppliedCursorId(std::int32_t id) = 0;
  virtual void SetTip(const VK50::TString& text, float r, float g, float b, float a) = 0;
  virtual void SetTipPosition(const VK50::TPoint& point) = 0;
  virtual void SetTipIsButton(bool isButton) = 0;

  // The held item and its use.
  virtual TGameItem* GetCapturedItem() const = 0;
  virtual void SetCapturedItem(TGameItem* item) = 0;
  virtual void ForgetItem(const TGameItem* item) = 0;
  virtual bool TryUseCapturedItem(VK50::TWindow* item) = 0;
  virtual void CallItemWrongUse() = 0;
  virtual bool CallItemUse(const VK50::TString& target) = 0;
  virtual bool CallItemInUseTable(VK50::TWindow* item) = 0;
  virtual void ReturnCapturedItem() = 0;
  virtual bool PutCapturedItemToWindow(TGameItem* item, VK50::TWindow* window) = 0;
  virtual bool CheckItemOverlap(VK50::TWindow* root) = 0;

  // Items flying into the inventory and the effects on them.
  virtual std::vector<TGameItem*>& GetMovingToInventory() = 0;
  virtual bool IsMovingToInventoryBusy() const = 0;
  virtual void SetInventoryFlyItem(TGameItem* item) = 0;
  virtual bool IsInventoryFxActive() const = 0;
  virtual void SetInventoryFxActive(bool on) = 0;
  virtual void UpdateInventoryFx() = 0;
  virtual const std::shared_ptr<TFxSprite>& GetSparkleFx() = 0;

  // The defaults of the frame's replaceable steps (GameFrameHooks.h): the
  // item below the window to sparkle (its request set), one hint animation
  // step and the named effect emitter's step.
  virtual VK50::TWindow* FindSparkleItem(VK50::TWindow* window) = 0;
  virtual void UpdateHint(THintAnimation& hint, float delta) = 0;
  virtual void UpdateNamedEmitter(float seconds) = 0;

  // Stops the first hint animation and switches its effect off.
  virtual void HideHintFx() = 0;

 private:
  static TGameBase* sLive;
};
