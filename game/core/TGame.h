// The game controller: the one window of script type "GameWindow" that the
// main script creates. It holds the game's frame task, the game clock and
// timer, the game's random generator and hint animations, and registers the
// game's Lua API in the game script when it initialises (TGameBindings.cpp).
//
// Process-wide state it owns:
// - the game pointer (Get): set by the constructor; the destructor clears it
//   when it still names this game, so readers check it for null;
// - the game clock (GetGameClock): made by each Init, replacing the earlier
//   one; it outlives the window;
// - the screen-input lock: set by the constructor; while set, presses on the
//   game field are consumed without effect.
//
// Rules: main thread only. The window lives in a modal window's tree; its
// frame task sits in the platform's task list while it exists.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <lua.hpp>

#include "core/foundation/TMersenneTwister.h"
#include "core/foundation/TString.h"
#include "core/gui/TInputEvent.h"
#include "core/gui/TWindow.h"
#include "game/core/TGameTimer.h"

namespace VK50 {
class TClock;
class TScript;
class TTexture;
}  // namespace VK50

class TGameThread;
class THintAnimation;

// The script creator of "GameWindow"; its address is TGame's type identity.
VK50::TWindow* GameWindow();

// The game clock made by the last TGame::Init, or null.
std::shared_ptr<VK50::TClock> GetGameClock();

bool IsScreenInputLocked();
void SetScreenInputLocked(bool locked);

// "ce" for the collector's edition, else "se".
VK50::TString GetEditionSuffix(bool collectorsEdition);

class TGame : public VK50::TWindow {
 public:
  // The number globals Init defines in the game script.
  static constexpr int kParentGameScene = 0;
  static constexpr int kActiveGameScene = 1;
  static constexpr int kMainGameScene = 2;
  static constexpr int kGlobal = 3;
  static constexpr int kMaxHintAnimations = 8;

  TGame();
  ~TGame() override;

  // The game controller alive now, or null.
  static TGame* Get() { return sGame; }

  VK50::TString GetClassName() const override { return "TGame"; }
  bool IsA(VK50::TTypeIdentity identity) const override;
  bool IsKindOf(VK50::TTypeIdentity identity) const override { return IsA(identity); }
  // Frame task, game clock, animation task on it, focus child, base Init,
  // the name "GameField", the keys "runCE", "OnClick" and "image", the four
  // constants, then the Lua functions.
  void Init(VK50::TWindowStyle& style) override;
  // Calls "BeginGame", greets the player, restarts the game time and takes
  // the keyboard focus.
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  // The "image" overlay over the whole window.
  void Draw() override;
  // The game window's animation step on the game clock: the frame delta.
  bool Update() override;
  void SetCovered(bool covered) override;
  // Always consumed; under the screen-input lock nothing else happens,
  // otherwise the "OnClick" text runs with "thisItem" naming the window.
  bool OnMouseDown(const VK50::TPoint& point) override;
  bool OnMouseUp(const VK50::TPoint& point) override;
  // Asks for the default cursor.
  bool OnMouseMove(const VK50::TPoint& point) override;
  // Escape is consumed, every other key is not.
  bool OnKeyDown(std::uint8_t key, int modifiers) override;

  // The game's event hook, which sees every host event first: answers false
  // to the close request (type 0), so that closing ends the program, true to
  // everything else, and hands the event on to the window manager.
  static bool OnAppMessage(VK50::TInputEvent& event);
  // Test hook: when set, sees every event and answers in place of the hook's
  // own answer.
  static void SetEventHook(std::function<bool(const VK50::TInputEvent&)> hook);

  // Sets the global in the game script to the text, through the Lua API (no
  // Lua source is built from it); always true.
  bool SetLuaString(const VK50::TString& name, const VK50::TString& value);

  // Uses the item held by the cursor on the item; false while no item is
  // held (the held item has no form yet).
  bool TryUseCapturedItem(VK50::TWindow* item);
  // The Lua function "Common_ItemInUseTable" with the item's name; its
  // boolean answer, false without the function.
  bool CallItemInUseTable(VK50::TWindow* item);

  // "Hint_SetFxCount": count clamped to 1..8 (a negative count reads as very
  // large); animations are appended or deleted from the end.
  void SetHintFxCount(int count);
  int GetHintAnimationCount() const { return static_cast<int>(mHintAnimations.size()); }
  THintAnimation* GetHintAnimation(int index) const;

  float GetFrameDelta() const { return mFrameDelta; }
  bool IsCollectorsEdition() const { return mIsCollectorsEdition; }
  VK50::TString GetEditionSuffix() const { return ::GetEditionSuffix(mIsCollectorsEdition); }
  const VK50::TString& GetOnClickText() const { return mOnClickText; }
  const std::shared_ptr<VK50::TTexture>& GetOverlayImage() const { return mOverlayImage; }
  double GetInventoryHeight() const { return mInventoryHeight; }
  std::int32_t GetCursorId() const { return mCursorId; }
  TGameThread* GetGameThread() const { return mGameThread; }
  VK50::TScript* GetGameScript() const { return mGameScript; }
  VK50::TMersenneTwister& GetRandom() { return mRandom; }
  TGameTimer& GetGameTimer() { return mGameTimer; }
  // 0 idle, 1 saving, 2 loading.
  std::int32_t GetSaveState() const { return mSaveState; }
  void SetSaveState(std::int32_t state) { mSaveState = state; }

  // The game's Lua names, in registration order (TGameBindings.cpp).
  static int GetLuaFunctionCount();
  static const char* GetLuaFunctionName(int index);

 private:
  void RegisterBindings(lua_State* state);

  static TGame* sGame;

  bool mTipIsButton = false;
  float mFrameDelta = 0.0f;
  bool mItemDropEnabled = true;
  bool mInventoryFxActive = false;
  std::int32_t mTipShiftX = 0;
  std::int32_t mTipShiftY = 0;
  VK50::TMersenneTwister mRandom;
  TGameTimer mGameTimer;
  VK50::TString mTipText;
  std::int32_t mTipX = 0;
  std::int32_t mTipY = 0;
  std::int32_t mCursorId = 0;
  std::int32_t mAppliedCursorId = 0;
  bool mResyncTimer = false;
  std::int32_t mSaveState = 0;
  std::shared_ptr<VK50::TTexture> mOverlayImage;
  VK50::TString mOnClickText;
  std::int32_t mClickLockCount = 0;
  bool mClickLockForced = false;
  bool mQuitLocked = false;
  double mInventoryHeight = 0.0;
  TGameThread* mGameThread = nullptr;
  VK50::TScript* mGameScript = nullptr;
  std::vector<std::unique_ptr<THintAnimation>> mHintAnimations;
  bool mIsCollectorsEdition = false;
};
