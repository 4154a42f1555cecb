// The 3D scene window: a camera over the whole logical screen (a target, a
// distance, a pitch and a yaw, with z up, and a field of view in degrees),
// and a developer editor that draws a ground grid, the axes and a text
// panel and lets the mouse orbit, pan and zoom the camera. Script type
// "Scene3D"; the window always ends named "Scene3D" at (0, 0), 1024 x 768.
//
// Description keys (PostChildrenInit): "fov" (90), "camTarget" {x, y, z}
// (stored with x negated) and "camParam" {distance, pitch, yaw}; a table of
// another length than 3 leaves that key's defaults.
//
// The editor is off in play: only ToggleEditor and the "C" key change it.
// The scene's object list is filled by no one (the enumeration after a
// dialog build walks the scene's siblings and adds none), so object
// selection and dragging have nothing to act on. Outside the editor the
// window draws nothing and handles no input.
//
// Enum3DScenesSpider collects up to 1024 scenes of a tree;
// Enum3DObjectsSpider walks a scene's siblings. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/foundation/TScalar.h"
#include "core/foundation/TString.h"
#include "core/foundation/TVec.h"
#include "core/gui/TWindow.h"
#include "core/gui/TWindowSpider.h"

VK50::TWindow* Scene3D();

// What the editor panel shows of an object of the scene.
struct TScene3DObject {
  VK50::TString name;
  float scale = 1;
  float animationTime = 0;
};

class TScene3D : public VK50::TWindow {
 public:
  static constexpr int kMaxObjects = 1024;
  // Orbit limits: just inside pi and pi / 2, so the camera never wraps or
  // turns over.
  static constexpr float kYawLimit = 3.1414928f;
  static constexpr float kPitchLimit = 1.5706964f;

  static VK50::TTypeIdentity TypeIdentity() { return VK50::TypeIdentityOf(&Scene3D); }
  static TScene3D* Cast(VK50::TWindow* window);

  // Installs CollectScene3DObjects as what a dialog runs once it built its
  // children: without a scene there is nothing to collect.
  TScene3D();

  VK50_WINDOW_KIND("TScene3D")
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  void Draw() override;
  bool OnMouseDown(const VK50::TPoint& point) override;
  bool OnMouseUp(const VK50::TPoint& point) override;
  bool OnMouseMove(const VK50::TPoint& point) override;
  bool OnKeyDown(std::uint8_t key, int modifiers) override;
  bool OnKeyUp(std::uint8_t key) override;

  // The eye from target, distance, pitch (about x) and yaw (about z): with
  // pitch and yaw 0 it looks along +y from distance units before the target.
  void UpdateCamera();
  void ToggleEditor() { mEditor = !mEditor; }
  bool IsEditorOn() const { return mEditor; }

  void DrawGrid();
  void DrawTargetCross();
  void DrawEditorOverlay();
  // The panel's lines, top to bottom (from y = 10 in steps of 13, with an
  // empty line before the selected object's part).
  std::vector<VK50::TString> GetPanelLines() const;

  int GetObjectCount() const { return mObjectCount; }
  // Clamped to 0..kMaxObjects.
  void SetObjectCount(int count);
  // The slot's object; null for an empty slot or an index outside the count.
  TScene3DObject* GetObject(int index) const;
  int GetSelected() const { return mSelected; }

  const VK50::TVec3& GetEye() const { return mEye; }
  const VK50::TVec3& GetTarget() const { return mTarget; }
  float GetDistance() const { return mDistance; }
  float GetPitch() const { return mPitch; }
  float GetYaw() const { return mYaw; }
  float GetFov() const { return mFov; }
  bool IsZoomOn() const { return mZoom; }
  bool IsPanOn() const { return mPan; }

 private:
  std::array<TScene3DObject*, kMaxObjects> mObjects{};
  int mObjectCount = 0;
  VK50::TVec3 mEye{0, 0, 0};
  VK50::TVec3 mTarget{0, 0, 0};
  float mDistance = 3.0f;
  float mPitch = 0;
  float mYaw = 0;
  float mFov = 90;
  bool mCameraDrag = false;
  bool mZoom = false;
  bool mPan = true;
  VK50::TPoint mLast{0, 0};
  bool mEditor = false;
  int mSelected = -1;
  bool mObjectDrag = false;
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

// After a dialog built its children: every 3D scene below the window that
// has a parent empties its object list and walks its parent's children.
void CollectScene3DObjects(VK50::TWindow* root);
