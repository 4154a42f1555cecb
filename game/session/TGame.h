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
//   game field are consumed without effect;
// - the sparkle countdown: seconds of game time left until the next sparkle
//   search, 30 for the whole process until a search or "UpdateSparklesDelay".
//
// The frame: the frame task (TGameThread) runs the global animation list on
// application time; Update runs on the game clock, so it stands still while
// the game is paused. Both reach the scenes' animation lists, the sparkle
// search, the hint animations and the named emitter through the frame hooks
// (GameFrameHooks.h). Cursors and tips live in GameCursor.cpp.
//
// Rules: main thread only. The window lives in a modal window's tree; its
// frame task sits in the platform's task list while it exists.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "core/foundation/TMersenneTwister.h"
#include "core/foundation/TString.h"
#include "core/gui/TInputEvent.h"
#include "core/gui/TWindow.h"
#include "game/base/LuaVariables.h"
#include "game/session/GameHints.h"
#include "game/base/SaveNames.h"
#include "game/base/TGameBase.h"
#include "game/fx/TGameFx.h"
#include "game/base/TGameTimer.h"

namespace VK50 {
class TBuffer;
class TAnimatedSprite;
class TAnimatedTexture;
class TClock;
class TSound;
class TScript;
class TTexture;
}  // namespace VK50

class TGameInventory;
class TGameItem;
class TGameThread;
class THintAnimation;

// One record of the game's image cache: a name and its animated texture.
struct TCachedImage {
  VK50::TString name;
  std::shared_ptr<VK50::TAnimatedTexture> texture;
};

// The script creator of "GameWindow"; its address is TGame's type identity.
VK50::TWindow* GameWindow();

// The window named inner below the window named outer below root (each the
// nearest of its name at any depth), or null when either is missing.
VK50::TWindow* FindNestedWindow(VK50::TWindow* root, const VK50::TString& outer, const VK50::TString& inner);

class TGame : public TGameBase {
 public:
  // The number globals Init defines in the game script: TGameBase's
  // kParentGameScene, kActiveGameScene, kMainGameScene and kGlobal.
  static constexpr int kMaxHintAnimations = 8;
  static constexpr int kMaxCachedImages = 32;
  // Seconds: the first sparkle search, the wait after a search and after
  // "UpdateSparklesDelay".
  static constexpr float kFirstSparkleDelay = 30.0f;
  static constexpr float kSparkleSearchDelay = 10.0f;
  static constexpr float kUpdatedSparkleDelay = 15.0f;

  TGame();
  ~TGame() override;

  // The game controller alive now, or null.
  static TGame* Get() { return sGame; }

  VK50_WINDOW_KIND("TGame")
  // Frame task, game clock, animation task on it, focus child, base Init,
  // the name "GameField", the keys "runCE", "OnClick" and "image", the four
  // constants, then the Lua functions.
  void Init(VK50::TWindowStyle& style) override;
  // Calls "BeginGame", greets the player, restarts the game time and takes
  // the keyboard focus.
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  // The "image" overlay over the whole window, then the cursor (forced) and
  // the tip.
  void Draw() override;
  // The game window's animation step on the game clock: the frame delta,
  // the sparkle search, the scenes' pausable animations, the effects, the
  // changed flag and the jump-to-menu query.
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

  // The game's event hook, which sees every host event first: the cursor,
  // the close request (the window manager's waiting messages, then
  // "scripts/base/quitverify.lua"; the program goes on), the display events,
  // the Lua console's filter (a consumed event goes no further), activation
  // and its pause; then the window manager gets the event. Answers true, so
  // the host never closes on its own.
  static bool OnAppMessage(VK50::TInputEvent& event);
  // A stop signal, before the program ends without asking: the script's
  // "OnStopRequest" does what the quit question's Yes does (saves the game
  // in progress). False when the profile's latest commit failed: the
  // progress is not kept.
  static bool OnStopRequest();
  // Test hook: when set, sees every event first and answers in place of the
  // hook's own answer (the hook's steps still run).
  static void SetEventHook(std::function<bool(const VK50::TInputEvent&)> hook);

  // "Common_GameProcess" with the delta in the game script.
  void Process(float delta) override;
  // "MiniGameDone" with the name; true.
  bool NotifyMiniGameDone(const VK50::TString& name) override;

  // The actions map: Set changes only names already added; Add inserts or
  // overwrites; Get is false for names never added.
  void SetActionAvailability(const VK50::TString& name, bool available);
  void AddActionAvailable(VK50::TString name, bool available);
  bool GetActionAvailable(VK50::TString name);
  // "SetActionAvailable" and "SetActionUnavailable".
  void SetActionAvailable(VK50::TString name) { SetActionAvailability(name, true); }
  void SetActionUnavailable(VK50::TString name) { SetActionAvailability(name, false); }

  // Pause and time.
  void SetGamePause(bool pause);
  // Restarts the game timer's time base.
  void OnGameActivate();
  void ResetTimer() override;
  void UpdateSparklesDelay();
  static float GetSparkleCountdown();
  static void SetSparkleCountdown(float seconds);
  // Starts the master sound fade: in when fadeIn is not 0, else out.
  void MorphVolume(float fadeIn, float seconds);
  void RunDebugSwitch();

  // Locks.
  void LockItemDrop(bool locked) { mItemDropEnabled = !locked; }
  bool IsItemDropEnabled() const override { return mItemDropEnabled; }
  // Under a forced lock the count stays as it is; unlocking never takes it
  // below 0.
  void LockMouseClick();
  void UnlockMouseClick();
  bool IsMouseClickLocked() const override { return mClickLockCount != 0; }
  std::int32_t GetClickLockCount() const override { return mClickLockCount; }
  bool IsClickLockForced() const { return mClickLockForced; }
  void SetClickLockForced(bool forced) { mClickLockForced = forced; }
  void LockGameQuit() { mQuitLocked = true; }
  void UnlockGameQuit() { mQuitLocked = false; }
  bool IsQuitLocked() const { return mQuitLocked; }

  // Effects run by Update. The inventory effect follows the item flying to
  // the inventory while its move runs; the opaque effect puts its sprite on
  // a random allowed pixel of the mask inside the window every step until
  // its time is up.
  void UpdateInventoryFx() override;
  void StepOpaqueFx();
  TGameFx& GetInventoryFx() { return mInventoryFx; }
  TGameItem* GetInventoryFlyItem() const { return mInventoryFlyItem; }
  void SetInventoryFlyItem(TGameItem* item) override { mInventoryFlyItem = item; }
  bool IsInventoryFxActive() const override { return mInventoryFxActive; }
  // The mask holds one byte per pixel, maskWidth to a row; a byte that is
  // not 0 allows the pixel.
  void StartOpaqueFx(VK50::TWindow* window, std::vector<std::uint8_t> mask, int maskWidth, float seconds);
  bool IsOpaqueFxRunning() const { return mOpaqueFxWindow != nullptr; }
  TGameFx& GetOpaqueFx() { return mOpaqueFx; }
  VK50::TWindow* GetSparkleItem() const { return mSparkleItem; }
  void SetSparkleItem(VK50::TWindow* item) { mSparkleItem = item; }
  // The shared sparkle effect ("fx/sparkle.lua"), made on first use; the
  // item drawing places it on the item the search chose (GameHints.cpp).
  const std::shared_ptr<TFxSprite>& GetSparkleFx() override;
  // The inventory effect ("fx/inventory.lua"), made once, parked off the
  // screen and switched off.
  void CreateInventoryFx();
  // The opaque effect's sprite ("fx/sparkling_op.lua"), made once.
  void CreateOpaqueFx();
  // One step of the named emitter's flight (GameHints.cpp).
  void UpdateNamedEmitter(float seconds) override;
  // FindSparkleItemBelow; THintAnimation::Update; HintApi::HideHintFx.
  VK50::TWindow* FindSparkleItem(VK50::TWindow* window) override;
  void UpdateHint(THintAnimation& hint, float delta) override;
  void HideHintFx() override;
  TNamedEmitter& GetNamedEmitter() { return mNamedEmitter; }

  // Cursors (GameCursor.cpp). ApplyCursor hands the cursor id to
  // "OnSetCursor": in custom-cursor mode only when forced and the id
  // changed, in Windows-cursor mode every time.
  void ApplyCursor(bool force) override;
  bool SetCursor(int id);
  void SetCursorId(std::int32_t id) override { mCursorId = id; }
  std::int32_t GetAppliedCursorId() const { return mAppliedCursorId; }
  void SetAppliedCursorId(std::int32_t id) override { mAppliedCursorId = id; }
  void ShowSystemCursor();
  void HideSystemCursor();
  void ChangeCursor(VK50::TString name, float hotX, float hotY);
  void ChangeCursorTipShift(float x, float y);
  float GetCursorPos(float axis);
  float GetCursorHotX() const { return mCursorHotX; }
  float GetCursorHotY() const { return mCursorHotY; }
  const std::shared_ptr<VK50::TAnimatedSprite>& GetCursorSprite() const { return mCursorSprite; }
  // The cache record of the name, loading the texture on a miss; with every
  // record in use a new name's texture comes back in a record that is not
  // kept.
  TCachedImage GetCachedImage(const VK50::TString& name);
  int GetCachedImageCount() const { return static_cast<int>(mImageCache.size()); }

  // Tips (GameCursor.cpp). A colour of all zeros draws in the "Tip"
  // window's own colour; an empty text removes the tip.
  void SetTip(const VK50::TString& text, float r, float g, float b, float a) override;
  void SetTipPosition(const VK50::TPoint& point) override;
  void SetTipIsButton(bool isButton) override { mTipIsButton = isButton; }
  const VK50::TString& GetTipText() const { return mTipText; }
  void DrawTip();

  // The "OnClick" text in the game script with "thisItem" naming this
  // window (set as a global, not pasted into Lua); false without a text.
  bool RunOnClick();
  // The name of the save shared by every profile slot: "savecommon_" and
  // the edition suffix.
  VK50::TString GetSaveCommonName() const { return VK50::TString("savecommon_") + GetEditionSuffix(); }

  // Sets the global in the game script to the text, through the Lua API (no
  // Lua source is built from it); always true.
  bool SetLuaString(const VK50::TString& name, const VK50::TString& value) override;

  // The Lua function "Common_ItemInUseTable" with the item's name; its
  // boolean answer, false without the function.
  bool CallItemInUseTable(VK50::TWindow* item) override;

  // The held item and its use (HeldItem.cpp). The held item is the game
  // item on the cursor ("capturedItem" in Lua), or null; an item that is
  // deleted is forgotten (ForgetItem).
  TGameItem* GetCapturedItem() const override { return mCapturedItem; }
  void SetCapturedItem(TGameItem* item) override { mCapturedItem = item; }
  void ForgetItem(const TGameItem* item) override;
  // The use of the held item on the target: false with nothing held or a
  // target on its way out; the target's "OnUse" text when set (true), else
  // "ItemUse".
  bool TryUseCapturedItem(VK50::TWindow* item) override;
  // "ItemWrongUse" ().
  void CallItemWrongUse() override;
  // "ItemUse" (target, held item), after resetting the lock screen's clicks;
  // false at once with nothing held.
  bool CallItemUse(const VK50::TString& target) override;
  // Gives the held item back: a drag-only item is dropped where it is,
  // any other is sent by the script's "GoInventory". Nothing under
  // "LockItemDrop".
  void ReturnCapturedItem() override;
  // Hands the item to a drop-target window ("PutItemToWindow" decides
  // whether the window keeps it); false when it is the window's already.
  bool PutCapturedItemToWindow(TGameItem* item, VK50::TWindow* window) override;
  // Drops the held item on the trigger items it overlaps below the root (the
  // whole game window for null); true when one accepted the use.
  bool CheckItemOverlap(VK50::TWindow* root) override;
  // The right button returns the held item.
  bool OnMouseButton(const VK50::TPoint& point, int button) override;
  void SetInventoryFxActive(bool on) override { mInventoryFxActive = on; }
  // Items flying into the inventory, in order; a busy list is being landed
  // and is not changed by the items meanwhile.
  std::vector<TGameItem*>& GetMovingToInventory() override { return mMovingToInventory; }
  bool IsMovingToInventoryBusy() const override { return mMovingToInventoryBusy; }
  // The actions map from "UseTable" and "DisabledUsesTable"; without both
  // as tables it stays empty.
  void LoadTables();
  // The action "<scene>:<Item>" of the Lua global "Item" becomes
  // unavailable; nothing when the item, its scene or the action is missing.
  void SetActionApplied();
  VK50::TString GetCapturedItemName() const;
  void EndDrag();
  void DoApplyItem(VK50::TString name);
  void ThrowItemTo(VK50::TString name, float x, float y, float time);
  void ThrowItemToEx(VK50::TString name, float x, float y, float time, float angle, float w, float h);
  bool ThrowItemToInventory(VK50::TString name);
  bool PutItemToInventory(VK50::TString name);
  void ProcessMovingToInventoryItems();
  void ExecuteItemOnLocate(VK50::TString scene, VK50::TString item);
  // The trigger item to hint for a close-up view of the active scene, or "".
  VK50::TString GetEnlargeToHint();

  // "Hint_SetFxCount": count clamped to 1..8 (a negative count reads as very
  // large); animations are appended or deleted from the end.
  void SetHintFxCount(int count);
  int GetHintAnimationCount() const { return static_cast<int>(mHintAnimations.size()); }
  THintAnimation* GetHintAnimation(int index) const;

  // The sound of the music "PlayMusic" or "StopMusic" named last, or null.
  const std::shared_ptr<VK50::TSound>& GetCurrentMusic() const override { return mCurrentMusic; }
  void SetCurrentMusic(std::shared_ptr<VK50::TSound> music) override { mCurrentMusic = std::move(music); }

  float GetFrameDelta() const override { return mFrameDelta; }
  void SetFrameDelta(float delta) override { mFrameDelta = delta; }
  bool IsCollectorsEdition() const { return mIsCollectorsEdition; }
  VK50::TString GetEditionSuffix() const { return ::GetEditionSuffix(mIsCollectorsEdition); }
  const VK50::TString& GetOnClickText() const { return mOnClickText; }
  const std::shared_ptr<VK50::TTexture>& GetOverlayImage() const { return mOverlayImage; }
  double GetInventoryHeight() const { return mInventoryHeight; }
  std::int32_t GetCursorId() const { return mCursorId; }
  TGameThread* GetGameThread() const override { return mGameThread; }
  VK50::TScript* GetGameScript() const override { return mGameScript; }
  VK50::TMersenneTwister& GetRandom() override { return mRandom; }
  TGameTimer& GetGameTimer() { return mGameTimer; }
  // 0 idle, 1 saving, 2 loading.
  std::int32_t GetSaveState() const override { return mSaveState; }
  void SetSaveState(std::int32_t state) override { mSaveState = state; }

  // Progress save and load (GameProgress.cpp, layout in GameProgress.h).
  // "SaveGameProgress": "Common_PreSerialize" when the script has it, the
  // active scene, then the common blob.
  void SaveGameProgress();
  // Whether a save failed after saves that did not and the player's notice
  // of it ("OnSaveFailed") has not run yet; the startup function
  // "IsSaveNoticeDue".
  static bool IsSaveNoticeDue();
  // The scene's blob; the scene joins the saved-scene set.
  void SaveScene(VK50::TWindow* scene);
  // "SaveCommon": the common blob and the achievements; nothing without the
  // inventory window. A held item is put back into the inventory first.
  void SaveCommon();
  // The common blob's sections into the buffer (SaveCommon without the
  // store).
  void WriteCommon(VK50::TBuffer& buffer, TGameInventory& inventory);
  // The scene and the common blob, except for an image window that is not
  // serializable (then nothing).
  void SaveSceneAndCommon(VK50::TWindow* window);
  void SaveBeforeSwitchingScenes(VK50::TString name);
  // "LoadGameProgress": true when there is nothing to load (no blob, no
  // inventory) or the blob was read whole; false when the blob, or the blob
  // of a scene it lists as saved, is damaged or missing (the load stopped
  // there with a log line). After false, SaveScene and SaveCommon do nothing.
  bool LoadProgress();
  // The same over a blob already read (the position at its start).
  bool LoadProgressFrom(VK50::TBuffer& buffer);
  // The scene's saved state, when it was saved; then, for an image window,
  // its deferred changes. A saved state that is gone, damaged, or holds a
  // record its window refuses is a damaged save, as LoadProgress's false:
  // see RefuseDamagedProgress.
  void LoadSavedScene(VK50::TWindow* scene);
  // Steps of LoadSavedScene after the blob was read; false when the state
  // is damaged or a window refused its record.
  bool LoadSavedSceneFrom(VK50::TWindow* scene, VK50::TBuffer& buffer);
  // A damaged save met after LoadProgress: SaveScene and SaveCommon do
  // nothing from here on, so that the damaged bytes stay as they are, and
  // the GUI script's "OnSavedGameDamaged" runs on the next frame pass to
  // leave the game and tell the player.
  void RefuseDamagedProgress();
  void ResetGameProgress();
  void ResetGameProgressEx(bool collectorsEdition);
  bool IsSceneSaved(VK50::TString name);
  const std::set<VK50::TString>& GetSavedScenes() const { return mSavedScenes; }

  // Lua-variable saving (LuaVariables.h).
  void CollectLuaGlobals();
  // "LoadVariables": applies the saved-globals list and empties it.
  void LoadVariables();
  std::vector<TSavedGlobal>& GetSavedGlobals() { return mSavedGlobals; }
  // Sets a number global of the game script; true.
  bool SetGlobalNumber(const VK50::TString& name, float value);
  void DumpVars();

  // "ShowWindow" (SceneChanges.cpp): shows or hides the named window below
  // the game window; scenes are built, restored, saved and unloaded.
  void ShowWindow(VK50::TString name, bool show);
  // Whether a scene or close-up below the game window is still fading in or
  // out: the screen is between two scenes.
  bool IsSceneFading() const;

  // The game's Lua names, in registration order (TGameBindings.cpp).
  static int GetLuaFunctionCount();
  static const char* GetLuaFunctionName(int index);

 private:
  void RegisterBindings(lua_State* state);
  // The sections after the common blob's first two words; false at the
  // first damaged one.
  bool ReadCommon(VK50::TBuffer& buffer, TGameInventory& inventory);
  // Pauses or resumes the game for the host window's activation.
  static void OnActivation(int code);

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
  std::set<VK50::TString> mSavedScenes;
  // Set when LoadProgress, or a saved scene's load, met a save it could not
  // read whole: this game window then never writes over it
  // (GameProgress.cpp).
  bool mProgressRefused = false;
  std::vector<TSavedGlobal> mSavedGlobals;

  float mCursorHotX = 0.0f;
  float mCursorHotY = 0.0f;
  std::shared_ptr<VK50::TAnimatedSprite> mCursorSprite;
  std::vector<TCachedImage> mImageCache;
  float mTipColor[4] = {0, 0, 0, 0};
  float mTipDefaultColor[4] = {0, 0, 0, 0};

  VK50::TWindow* mSparkleItem = nullptr;
  TGameItem* mInventoryFlyItem = nullptr;
  TGameItem* mCapturedItem = nullptr;
  std::vector<TGameItem*> mMovingToInventory;
  bool mMovingToInventoryBusy = false;
  std::vector<std::pair<VK50::TString, VK50::TString>> mEnlargeList;
  TGameFx mInventoryFx;
  TGameFx mOpaqueFx;
  VK50::TWindow* mOpaqueFxWindow = nullptr;
  std::vector<std::uint8_t> mOpaqueFxMask;
  std::int32_t mOpaqueFxMaskWidth = 0;
  float mOpaqueFxDuration = 0.0f;
  float mOpaqueFxElapsed = 0.0f;
  // The allowed pixels inside the window, for the window size they were
  // listed for.
  std::vector<VK50::TPoint> mOpaqueFxPixels;
  std::int32_t mOpaqueFxListedWidth = -1;
  std::int32_t mOpaqueFxListedHeight = -1;
  std::shared_ptr<VK50::TSound> mCurrentMusic;
  std::shared_ptr<TFxSprite> mSparkleFx;
  TNamedEmitter mNamedEmitter;
};
