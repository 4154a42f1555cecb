// The 3D game item: a game window that shows one model of a 3D file inside
// the 2D scene with its own view and projection. Script type "GameItem3D".
//
// Description keys (read in Init, after the window's own): "model" (a
// container entry, "models/chest.p3d<chest>"), "projection" {nearPlane,
// farPlane, fov, aspect} with "perspective", "camera" {pos, at, up},
// "modelPos", "scaleXYZ" or "scale", "rotation" or "angle" (degrees).
// Without "projection" the item projects orthographically over its own
// size: one unit per window pixel, y down, depth 0..1.
//
// Drawing clears the depth buffer, draws the model in 3D and leaves the
// item's view and projection installed; the next 2D block installs its own
// projection again. Angles of the C++ operations are radians. The model
// instance is not saved: it comes from the description again. Main thread
// only.
#pragma once

#include <memory>

#include "core/foundation/TMat.h"
#include "core/foundation/TScalar.h"
#include "core/foundation/TVec.h"
#include "game/base/TWindowRGBA.h"

namespace VK50 {
class TModelInstance;
}

VK50::TWindow* GameItem3D();

class TGameItem3D : public TWindowRGBA {
 public:
  // Degrees to radians as the item's scripts convert them.
  static float Radians(float degrees) { return degrees * VK50::kPi / 180.0f; }

  TGameItem3D();
  ~TGameItem3D() override;

  static VK50::TTypeIdentity TypeIdentity() { return VK50::TypeIdentityOf(&GameItem3D); }
  static TGameItem3D* Cast(VK50::TWindow* window);

  VK50_WINDOW_KIND("TGameItem3D")
  void Init(VK50::TWindowStyle& style) override;
  void Draw() override;
  // The window's record, then position, scale (three floats each),
  // rotation, view and projection (sixteen floats each).
  void Serialize(VK50::TBuffer& buffer) override;
  // False, with the transforms unchanged, for a damaged record.
  bool Deserialize(VK50::TBuffer& buffer) override;

  // Rotate forms multiply the current rotation; Set forms start from the
  // identity. Axes are normalised.
  void RotateAxis(VK50::TVec3 axis, float radians);
  void RotateX(float radians) { RotateAxis(VK50::TVec3(1, 0, 0), radians); }
  void RotateY(float radians) { RotateAxis(VK50::TVec3(0, 1, 0), radians); }
  void RotateZ(float radians) { RotateAxis(VK50::TVec3(0, 0, 1), radians); }
  void SetRotationAxis(const VK50::TVec3& axis, float radians);
  void SetRotationX(float radians) { SetRotationAxis(VK50::TVec3(1, 0, 0), radians); }
  void SetRotationY(float radians) { SetRotationAxis(VK50::TVec3(0, 1, 0), radians); }
  // About z: what "SetItemAngle" does on a 3D item (after converting its
  // degrees with Radians).
  void SetAngle(float radians) { SetRotationAxis(VK50::TVec3(0, 0, 1), radians); }
  // The item script functions' angle.
  void SetScriptAngle(float radians) override { SetAngle(radians); }
  // Orthographic over the window's size: x 0..width, y 0..height downwards.
  void SetOrthoProjection(float nearPlane, float farPlane);
  void SetPerspectiveProjection(float nearPlane, float farPlane, float fov, float aspect);
  // A left-handed look-at view.
  void SetCamera(const VK50::TVec3& eye, const VK50::TVec3& target, const VK50::TVec3& up);

  const VK50::TMat4& GetViewMatrix() const { return mView; }
  const VK50::TMat4& GetProjectionMatrix() const { return mProjection; }
  // Rotation, then scale, then the position added to the translation.
  VK50::TMat4 GetWorldTransform() const;

  const VK50::TVec3& GetModelPosition() const { return mPosition; }
  void SetModelPosition(const VK50::TVec3& position) { mPosition = position; }
  const VK50::TVec3& GetScale() const { return mScale; }
  void SetScale(const VK50::TVec3& scale) { mScale = scale; }
  const VK50::TMat4& GetRotation() const { return mRotation; }
  const std::shared_ptr<VK50::TModelInstance>& GetModelInstance() const { return mModel; }
  void SetModelInstance(std::shared_ptr<VK50::TModelInstance> model);

 private:
  void ReadRotation(VK50::TWindowStyle& style);

  std::shared_ptr<VK50::TModelInstance> mModel;
  VK50::TVec3 mPosition{0, 0, 0};
  VK50::TVec3 mScale{1, 1, 1};
  VK50::TMat4 mRotation;
  VK50::TMat4 mView;
  VK50::TMat4 mProjection;
};
