// The bases of the game's windows:
// - TSerializeEntity, the save interface: a serialisable flag and a stored
//   window key, and the window's own data written into and read from a
//   TBuffer;
// - window keys: the MD5 of a window's name followed by the names of all its
//   ancestors, nearest first, joined without a separator (the saved-data
//   format depends on it, so "a" under "bc" has the key of "ab" under "c");
// - TWindowRGBA, the common base of game windows: an RGBA tint whose alpha
//   can be faded over time (a TAniAlpha), an optional private game timer
//   ("own_timer") and the effective alpha through its TWindowRGBA ancestors.
//
// Description keys read in PostChildrenInit: "serializable", "own_timer",
// "color", "alpha"; the key is computed there once and never again.
//
// Saved data comes back from the user folder: Deserialize answers false for a
// damaged buffer and then changes nothing. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/TColor.h"
#include "core/foundation/TMD5.h"
#include "core/foundation/TVec.h"
#include "core/gui/TWindow.h"
#include "game/base/TGameTimer.h"

namespace VK50 {
class TBuffer;
}

class TAniAlpha;
class TAniList;

using TWindowKey = VK50::TMD5Key;

bool SameWindowKey(const TWindowKey& a, const TWindowKey& b);
// The 17-byte key record: 16 digest bytes, then 1 when valid.
void WriteWindowKey(VK50::TBuffer& buffer, const TWindowKey& key);
void ReadWindowKey(VK50::TBuffer& buffer, TWindowKey& key);

class TSerializeEntity {
 public:
  virtual ~TSerializeEntity() = default;

  // The window's own data; the base writes and reads nothing.
  virtual void Serialize(VK50::TBuffer& buffer);
  virtual bool Deserialize(VK50::TBuffer& buffer);

  bool IsSerializable() const { return mSerializable != 0; }
  void SetSerializable(bool on) { mSerializable = on ? 1 : 0; }
  const TWindowKey& GetStoredKey() const { return mStoredKey; }
  void SetStoredKey(const TWindowKey& key) { mStoredKey = key; }

 private:
  std::uint8_t mSerializable = 1;
  TWindowKey mStoredKey;
};

TSerializeEntity* CastToSerializeEntity(VK50::TWindow* window);

// The MD5 of the window's name followed by the names of its ancestors, from
// the window up to the root; valid.
TWindowKey MakeWindowKey(const VK50::TWindow* window);
// The stored key of a serialise entity when it is valid, else MakeWindowKey.
TWindowKey GetWindowKey(VK50::TWindow* window);

// The script creator of a plain TWindowRGBA; its address is the class's type
// identity. Not registered under a script type name.
VK50::TWindow* WindowRGBA();

class TWindowRGBA : public VK50::TWindow, public TSerializeEntity {
 public:
  // A handle that reads null once the window is destroyed: what a Lua
  // closure may keep beyond the call that made it.
  using TLiveHandle = std::shared_ptr<TWindowRGBA*>;

  TWindowRGBA();
  ~TWindowRGBA() override;

  static VK50::TWindow* Create() { return WindowRGBA(); }
  static VK50::TTypeIdentity GetTypeIdentity() { return VK50::TypeIdentityOf(&WindowRGBA); }
  static VK50::TTypeIdentity TypeIdentity() { return GetTypeIdentity(); }

  VK50_WINDOW_KIND("TWindowRGBA")
  // "serializable", "own_timer", the key, "color" and "alpha".
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  // The own timer's delta, then the fade by it (or by the game's frame time
  // without an own timer); always keeps the animation task.
  bool Update() override;
  void OnAnimCreated() override { ResetOwnTimer(); }
  void ResetTimer() override { ResetOwnTimer(); }
  // Pauses (true) or resumes the own timer and restarts its time base.
  void SetCovered(bool covered) override;

  // Time exactly 0: sets the alpha at once (unclamped), shows the window for
  // an alpha above 0 and hides it otherwise, and calls OnFadeFinished.
  // Otherwise fades from the current alpha to the alpha clamped to 0..1 over
  // the seconds, reusing a running fade.
  virtual void FadeTo(float alpha, float seconds);
  // Deletes the running fade; the alpha stays where it is.
  virtual void CancelFade();
  // A fade ended or an alpha was set at once.
  virtual void OnFadeFinished() {}

  // What a dialog (TBaseDialog) asks of the windows below it, so that it
  // knows none of their classes:
  // - the share 0..1 of its skip delay counted so far, shown by its skip
  //   progress window; nothing by default;
  virtual void ShowSkipProgress(float /*fraction*/) {}
  // - a queued item-state change: the set bits on, then the clear bits off;
  //   nothing by default (a window without item state);
  virtual void ApplyDeferredState(std::uint32_t /*setBits*/, std::uint32_t /*clearBits*/) {}
  // - a queued visibility change: the visible flag by default;
  virtual void ApplyDeferredVisibility(bool visible) { SetFlag(VK50::kWindowVisible, visible); }
  // - a queued appearance change: an immediate fade to 1 or 0 by default;
  virtual void ApplyDeferredAppearance(bool shown) { FadeTo(shown ? 1.0f : 0.0f, 0); }
  // - "LoadSceneImages": reloads the window's image; true when it is an item
  //   with one, whose children are then reloaded too; false by default.
  virtual bool ReloadSceneImage() { return false; }

  // What the hidden-object scene asks of the window named "LockScreen": a
  // click that found nothing, at the point in the window's own frame, and
  // an item found (the missed clicks are forgiven); nothing by default.
  virtual void CountMissedClick(const VK50::TPoint& /*point*/) {}
  virtual void ForgiveMissedClicks() {}

  // What the item script functions ask of windows that are not 2D game
  // items: an angle in radians, and an image path; nothing by default.
  virtual void SetScriptAngle(float /*radians*/) {}
  virtual void SetScriptImage(const VK50::TString& /*path*/) {}

  // The animations of a scene window (image window, hidden-object scene)
  // that the animations of the windows below it join; null by default.
  virtual TAniList* GetOwnAniList() { return nullptr; }

  // What the animation commands, the "SetThisItem…" setters and the scene
  // image pass ask of 2D game items, so that they know none of the item
  // classes. A picture item turns, zooms, scales, shifts and draws into its
  // scene's image; a path item turns and zooms and is placed through its
  // path, from the origin of its draw transform. Any other window is
  // TItemShape::kNone and keeps still.
  enum class TItemShape { kNone, kPicture, kPath };
  virtual TItemShape GetItemShape() const { return TItemShape::kNone; }
  virtual float GetItemAngle() const { return 0.0f; }
  virtual void SetItemAngle(float /*radians*/) {}
  virtual float GetItemZoom() const { return 1.0f; }
  virtual void SetItemZoom(float /*zoom*/) {}
  virtual void SetItemScale(float /*scale*/) {}
  virtual void SetItemShift(float /*x*/, float /*y*/) {}
  virtual VK50::TVec2 GetPathOrigin() const { return {}; }
  virtual void PlaceOnPath(float /*x*/, float /*y*/) {}
  virtual void DrawIntoSceneImage() {}
  // "SetItemState"'s change of the state bits (mode 1 sets, 0 clears, any
  // other value performs the bits' transitions); nothing by default.
  virtual void ApplyItemStateBits(std::uint32_t /*bits*/, std::uint8_t /*mode*/) {}

  // The colour, a running fade's flag and record.
  void Serialize(VK50::TBuffer& buffer) override;
  bool Deserialize(VK50::TBuffer& buffer) override;

  static TWindowRGBA* Cast(VK50::TWindow* window);

  const VK50::TColor& GetColor() const { return mColor; }
  void SetColor(const VK50::TColor& color) { mColor = color; }
  float GetAlpha() const { return mColor.a; }
  void SetAlpha(float alpha) { mColor.a = alpha; }
  // The own alpha times the effective alpha of a TWindowRGBA parent; the
  // chain stops at the first ancestor of another class.
  float GetEffectiveAlpha() const;
  VK50::TColor GetEffectiveColor() const;
  TAniAlpha* GetFade() const { return mFade.get(); }
  bool HasOwnTimer() const { return mOwnTimer != nullptr; }
  TGameTimer* GetOwnTimer() const { return mOwnTimer.get(); }
  void SetOwnTimer(bool on);
  void ResetOwnTimer();
  // Seconds of the own timer's last step.
  float GetLastElapsed() const { return mOwnDelta; }
  // The stored key when valid, else a fresh MakeWindowKey (not stored).
  TWindowKey GetKey() const;
  const TLiveHandle& GetLiveHandle() const { return mLiveHandle; }

 private:
  // The window's animation task: every 20 ms from now on its clock.
  void ScheduleFade();

  VK50::TColor mColor{1, 1, 1, 1};
  std::unique_ptr<TAniAlpha> mFade;
  float mOwnDelta = 0;
  std::unique_ptr<TGameTimer> mOwnTimer;
  TLiveHandle mLiveHandle;
};

// The game's frame time in seconds; 0 without a game.
float GetGameFrameDelta();

// The description keys of the game's window bases, made on first use and
// released at exit.
const VK50::TString& SerializableKey();
const VK50::TString& OwnTimerKey();
const VK50::TString& ColorKey();
const VK50::TString& AlphaKey();
const VK50::TString& ShapesKey();

// Developer switch (off by default): windows with hit shapes draw them.
bool IsHitShapeDebugOn();
void SetHitShapeDebug(bool on);
