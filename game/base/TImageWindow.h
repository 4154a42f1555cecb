// The scene window (script type "ImageWindow"): a dialog (TBaseDialog) whose
// children are built while the scene is shown. It adds
// - the scene's animation list, which the game's frame runs while the scene
//   is the active or main scene, and which the saved record always carries;
// - the scene-change triggers' availability by trigger name, read once from
//   the rows of the Lua table ScenesHierarchy[scene name] (the first value
//   names the trigger, the fourth is 1 when it is available);
// - with "renderScene", a 1024x768 render target into which each update
//   draws the scene's game items, outside the frame's drawing pass and under
//   the renderer lock;
// - the skip used by "SkipGame".
// The common state the save stores per scene is the deferred changes and
// the trigger map (GetFlagMap). Main thread only.
#pragma once

#include <map>
#include <memory>

#include "game/base/TAniList.h"
#include "game/base/TBaseDialog.h"

namespace VK50 {
class TTexture;
}

VK50::TWindow* ImageWindow();

class TImageWindow : public TBaseDialog {
 public:
  static constexpr int kRenderWidth = 1024;
  static constexpr int kRenderHeight = 768;

  TImageWindow();
  ~TImageWindow() override;

  VK50_WINDOW_KIND("TImageWindow")
  static TImageWindow* Cast(VK50::TWindow* window);

  // The dialog's keys, then "renderScene" and the triggers when the GUI
  // script has a table ScenesHierarchy.
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  void Draw() override {}
  // Renders the scene into the target (with "renderScene"), then the
  // dialog's update.
  bool Update() override;
  bool OnMouseUp(const VK50::TPoint& point) override;
  // Asks for the default cursor.
  bool OnMouseMove(const VK50::TPoint& point) override;
  // Empties the animation list, then destroys the children.
  void UnloadChildren() override;

  // The dialog's record, then always the animation list.
  void Serialize(VK50::TBuffer& buffer) override;
  bool Deserialize(VK50::TBuffer& buffer) override;

  // False for a trigger not in the map.
  bool GetTriggerAvailability(const VK50::TString& trigger) const;
  // Changes an existing entry only.
  void SetTriggerAvailability(const VK50::TString& trigger, bool available);
  // Inserts or overwrites.
  void AddTriggerAvailability(const VK50::TString& trigger, bool available);

  // The names of the image windows among the window's direct children in
  // child order, except "LockLayer" and "WindowLayer", each followed by a
  // blank.
  static VK50::TString GetSceneNames(VK50::TWindow* parent);

  // Once: hides the skip windows, holds the skip state and runs
  // "OnSkipGame".
  void Skip();

  // The common state before the trigger map: the deferred changes.
  void SaveCommon(VK50::TBuffer& buffer);
  bool LoadCommon(VK50::TBuffer& buffer);

  std::map<VK50::TString, bool>& GetFlagMap() { return mTriggers; }
  TAniList& GetAniList() { return mAniList; }
  TAniList* GetOwnAniList() override { return &mAniList; }
  bool IsRenderScene() const { return mRenderScene; }
  void SetRenderScene(bool on) { mRenderScene = on; }
  const std::shared_ptr<VK50::TTexture>& GetRenderTarget() const { return mRenderTarget; }

 private:
  void RenderScene();

  TAniList mAniList;
  std::map<VK50::TString, bool> mTriggers;
  std::shared_ptr<VK50::TTexture> mRenderTarget;
  bool mRenderScene = false;
};
