// The bases of the game's windows:
// - TSerializeEntity, the save interface: a serialisable flag and a stored
//   window key, and the window's own data written into and read from a
//   TBuffer;
// - window keys: the MD5 of a window's name path, which identifies a window
//   of a rebuilt scene when saved state is put back;
// - TWindowRGBA, the common base of game windows: alpha, an optional alpha
//   fade (a TAniAlpha) and an optional own timer ("own_timer").
//
// Saved data comes back from the user folder: Deserialize answers false for a
// damaged buffer and never allocates by a count it read without checking it
// against the bytes left. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/TMD5.h"
#include "core/gui/TWindow.h"
#include "game/core/TGameTimer.h"

namespace VK50 {
class TBuffer;
}

class TAniAlpha;

using TWindowKey = VK50::TMD5Key;

bool SameWindowKey(const TWindowKey& a, const TWindowKey& b);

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

// The window as a T when it answers the class's identity (derived classes
// included), else null.
template <typename T>
T* CastGameWindow(VK50::TWindow* window, VK50::TTypeIdentity identity) {
  if (window == nullptr || !window->IsA(identity)) return nullptr;
  return dynamic_cast<T*>(window);
}

// The MD5 of the window's name followed by the names of its ancestors, from
// the window up to the root; valid.
TWindowKey MakeWindowKey(const VK50::TWindow* window);
// The stored key of a serialise entity when it is valid, else MakeWindowKey.
TWindowKey GetWindowKey(VK50::TWindow* window);

class TWindowRGBA : public VK50::TWindow, public TSerializeEntity {
 public:
  VK50_TYPE_IDENTITY(TWindowRGBA)

  TWindowRGBA();
  ~TWindowRGBA() override;

  VK50::TString GetClassName() const override { return "TWindowRGBA"; }
  bool IsA(VK50::TTypeIdentity identity) const override;
  bool IsKindOf(VK50::TTypeIdentity identity) const override { return IsA(identity); }
  // "own_timer" (default false): the window runs on a timer of its own.
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  // Advances the fade by the own timer's time, else the game's frame time.
  bool Update() override;
  // Restarts the own timer.
  void ResetTimer() override { ResetOwnTimer(); }
  void ResetOwnTimer();
  void SetCovered(bool covered) override;

  // The alpha, and the fade towards a target alpha over the seconds.
  void Serialize(VK50::TBuffer& buffer) override;
  bool Deserialize(VK50::TBuffer& buffer) override;

  static TWindowRGBA* Cast(VK50::TWindow* window);

  float GetAlpha() const { return mAlpha; }
  void SetAlpha(float alpha) { mAlpha = alpha; }
  void StartAlphaFade(float target, float seconds);
  void CancelFade();
  TAniAlpha* GetFade() const { return mFade.get(); }
  bool HasOwnTimer() const { return mOwnTimer != nullptr; }
  void SetOwnTimer(bool on);
  // Seconds of the own timer's last step.
  float GetLastElapsed() const { return mLastElapsed; }

 private:
  float mAlpha = 1.0f;
  std::unique_ptr<TAniAlpha> mFade;
  std::unique_ptr<TGameTimer> mOwnTimer;
  float mLastElapsed = 0;
};

// The game's frame time in seconds; 0 without a game.
float GetGameFrameDelta();
