// Stand-in forms of windows whose own subsystems come later, with only the
// operations the game's dialogs and window functions call on them:
// - TFxEmitter ("FxEmitter"): an effect emitter whose effect loads on demand
//   and can be made active or inactive, with its enabled byte;
// - TGameJoinPieces, TGameWheels ("GameJoinPieces", "GameWheels"): the
//   mini-games, dialogs that a skip solves at once;
// - TScene3D ("Scene3D"): a 3D scene window with its object count, and the
//   two visitors a scene dialog runs once it built its children:
//   Enum3DScenesSpider collects up to 1024 scenes of a tree,
//   Enum3DObjectsSpider walks a scene root's tree (its 3D objects register
//   with the scene once they exist).
// Their creators (GameWindowTypes.h) are their type identities. Main thread
// only.
#pragma once

#include <vector>

#include "core/gui/TWindowSpider.h"
#include "game/core/TBaseDialog.h"
#include "game/core/TWindowRGBA.h"
// The progress bar, which the dialogs and window functions reach through here.
#include "game/ui/TProgress.h"

class TFxEmitter : public TWindowRGBA {
 public:
  VK50::TString GetClassName() const override { return "TFxEmitter"; }
  bool IsA(VK50::TTypeIdentity identity) const override;
  bool IsKindOf(VK50::TTypeIdentity identity) const override { return IsA(identity); }
  static TFxEmitter* Cast(VK50::TWindow* window);

  // Loads the effect script once.
  void LoadFx() { mFxLoaded = true; }
  bool IsFxLoaded() const { return mFxLoaded; }
  void SetFxActive(bool active) { mFxActive = active; }
  bool IsFxActive() const { return mFxActive; }
  void SetEnabledByte(bool on) { mEnabled = on; }
  bool GetEnabledByte() const { return mEnabled; }

 private:
  bool mFxLoaded = false;
  bool mFxActive = false;
  bool mEnabled = true;
};

// A mini-game: Skip solves it at once, holds the skip state and hides the
// skip windows; a second skip does nothing.
class TMiniGameDialog : public TBaseDialog {
 public:
  void Skip();
  bool IsSolved() const { return mSolved; }

 private:
  bool mSolved = false;
};

class TGameJoinPieces : public TMiniGameDialog {
 public:
  VK50::TString GetClassName() const override { return "TGameJoinPieces"; }
  bool IsA(VK50::TTypeIdentity identity) const override;
  bool IsKindOf(VK50::TTypeIdentity identity) const override { return IsA(identity); }
  static TGameJoinPieces* Cast(VK50::TWindow* window);
};

class TGameWheels : public TMiniGameDialog {
 public:
  VK50::TString GetClassName() const override { return "TGameWheels"; }
  bool IsA(VK50::TTypeIdentity identity) const override;
  bool IsKindOf(VK50::TTypeIdentity identity) const override { return IsA(identity); }
  static TGameWheels* Cast(VK50::TWindow* window);
};

class TScene3D : public VK50::TWindow {
 public:
  VK50::TString GetClassName() const override { return "TScene3D"; }
  bool IsA(VK50::TTypeIdentity identity) const override;
  bool IsKindOf(VK50::TTypeIdentity identity) const override { return IsA(identity); }
  static TScene3D* Cast(VK50::TWindow* window);

  int GetObjectCount() const { return mObjectCount; }
  void SetObjectCount(int count) { mObjectCount = count; }

 private:
  int mObjectCount = 0;
};

class Enum3DScenesSpider : public VK50::TWindowSpider {
 public:
  static constexpr std::size_t kMaxScenes = 1024;
  bool Visit(VK50::TWindow* window) override;
  const std::vector<TScene3D*>& GetScenes() const { return mScenes; }

 private:
  std::vector<TScene3D*> mScenes;
};

class Enum3DObjectsSpider : public VK50::TWindowSpider {
 public:
  explicit Enum3DObjectsSpider(TScene3D* scene) : mScene(scene) {}
  bool Visit(VK50::TWindow* window) override;
  TScene3D* GetScene() const { return mScene; }

 private:
  TScene3D* mScene;
};

// Every 3D scene below the window counts its objects again, from its
// parent's children.
void CollectScene3DObjects(VK50::TWindow* root);
