// The effect emitter window: one particle effect (TFxSprite) in a scene.
// Script type "FxEmitter". The window spans the logical screen from its
// parent's origin; the description's "x" and "y" place the effect, not the
// window. The effect loads the first time it is needed (drawn, switched,
// restored or asked for by the game) and lives as long as the window; the
// shared effect task steps it, not the window.
//
// Description keys (PostChildrenInit): "fx" (the script "fx/<fx>.lua"),
// "visible" (default true), "active" (default false), "startAge" (seconds
// of life the effect starts with), "x", "y".
//
// Lua (RegisterEmitterFxFunctions, in the game's main Lua state): twelve
// functions that switch, show, hide, move, turn, age and feed an emitter by
// window name; each does nothing when no emitter has the name.
//
// Saved state, after TWindowRGBA's: the visible byte, the transform (22
// words), the active byte, a has-effect byte and, when it is 1, the effect's
// own state. Main thread only.
#pragma once

#include <memory>

#include <lua.hpp>

#include "core/foundation/TDrawTransform.h"
#include "game/base/TWindowRGBA.h"

class TFxSprite;

VK50::TWindow* FxEmitter();

class TFxEmitter : public TWindowRGBA {
 public:
  TFxEmitter();
  ~TFxEmitter() override;

  static VK50::TTypeIdentity TypeIdentity() { return VK50::TypeIdentityOf(&FxEmitter); }
  static TFxEmitter* Cast(VK50::TWindow* window);
  // The emitter of the name below the game window (a scene prefix
  // allowed), or null.
  static TFxEmitter* Find(const VK50::TString& name);

  VK50_WINDOW_KIND("TFxEmitter")
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  void Draw() override;
  // Pauses or resumes the whole effect tree; the window's own timer is left
  // as it is.
  void SetCovered(bool covered) override;
  void Serialize(VK50::TBuffer& buffer) override;
  bool Deserialize(VK50::TBuffer& buffer) override;

  // Loads the effect once, applies the active flag and hands over the
  // pending age.
  void LoadFx();
  // (The window's own Activate is the window manager's.)
  void ActivateFx();
  void DeactivateFx();
  // Adds to the pending age; a positive total goes to a loaded effect as
  // whole milliseconds.
  void SkipLifeTime(float seconds);
  // The effect's "gActive" once loaded, else the stored flag.
  bool IsActive() const;
  // Show and Hide: the window's visible flag and the emitter's own.
  void SetShown(bool shown);
  // A dialog's queued changes: visibility is the effect's activity,
  // appearance is SetShown.
  void ApplyDeferredVisibility(bool visible) override { visible ? ActivateFx() : DeactivateFx(); }
  void ApplyDeferredAppearance(bool shown) override { SetShown(shown); }

  bool IsVisible() const { return mVisible; }
  void SetVisible(bool visible) { mVisible = visible; }
  const std::shared_ptr<TFxSprite>& GetFx() const { return mFx; }
  VK50::TDrawTransform& GetFxTransform() { return mTransform; }
  const VK50::TString& GetFxName() const { return mFxName; }
  float GetPendingAge() const { return mPendingAge; }
  // Where the effect stands.
  void SetFxPosition(float x, float y);
  VK50::TVec2 GetFxPosition() const { return {mTransform.transform[6], mTransform.transform[7]}; }
  // The effect's bounds under the transform: its centre on x, or on y for
  // axis 1 exactly; 0 without an effect.
  float GetBoundCenter(float axis);

 private:
  bool mVisible = true;
  bool mActive = false;
  std::shared_ptr<TFxSprite> mFx;
  VK50::TDrawTransform mTransform;
  VK50::TString mFxName;
  float mPendingAge = 0;
};

// The twelve emitter functions as globals of the state.
void RegisterEmitterFxFunctions(lua_State* state);
