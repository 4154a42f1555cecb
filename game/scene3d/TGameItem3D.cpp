/*
 * Turns a 3D item's description into its model, projection, camera, position, scale and rotation,
 * then draws the model in a 3D block and saves its transforms. Init reads the keys in a fixed
 * order: base window first so the size is known, then projection, camera, placement and rotation
 * last. Draw builds the world matrix from mRotation, mScale and mPosition on every call and writes
 * it into the model instance. Serialize and Deserialize share one field order: position, scale,
 * then the rotation, view and projection matrices.
 */
#include "game/scene3d/TGameItem3D.h"

#include "core/foundation/TBuffer.h"
#include "core/foundation/TScalar.h"
#include "core/gui/TWindowStyle.h"
#include "core/model3d/TModel.h"
#include "core/render/TRenderer.h"
#include "core/script/LuaUtils.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game/base/SavedRanges.h"

using VK50::TLuaTable;
using VK50::TMat4;
using VK50::TVec3;

namespace {

// Used as-is when the projection table has no "fov"; unlike the rotation angles, this value is not
// passed through Radians.
constexpr float kDefaultFov = VK50::kPi / 2;

// A null table (the key is absent) yields (0, 0, 0); otherwise the fields are read into a vector
// that starts at zero.
TVec3 FieldsOf(const TLuaTable* table) {
  TVec3 v(0, 0, 0);
  if (table != nullptr) VK50::LuaUtils::GetVec3Fields(*table, v);
  return v;
}

// Positions and matrix entries (rotation, view, projection) in scene
// units, held to the pixel range; scales are factors.
constexpr VK50::TFloatRange kSceneRange = saved_range::kPixels;

// Writes entries 0 to 15 in index order, each held to kSceneRange; ReadMatrix must read them back
// in the same order.
void AppendMatrix(VK50::TBuffer& buffer, const TMat4& m) {
  for (int i = 0; i < 16; ++i) buffer.AppendFloat(m[i], kSceneRange);
}

// Does not check for failure itself; Deserialize checks buffer.Failed() once after all of its
// reads.
TMat4 ReadMatrix(VK50::TBuffer& buffer) {
  TMat4 m;
  for (int i = 0; i < 16; ++i) m[i] = buffer.ReadFloat(kSceneRange);
  return m;
}

// Writes x, y and z in that order; Deserialize reads them back with buffer.ReadVec3 and the same
// range.
void AppendVec3(VK50::TBuffer& buffer, const TVec3& v, VK50::TFloatRange range) {
  for (const float value : {v.x, v.y, v.z}) buffer.AppendFloat(value, range);
}

}  // namespace

// Its address is the class's type identity, which IsA and Cast compare against.
VK50_NO_ICF VK50::TWindow* GameItem3D() { return new TGameItem3D; }

TGameItem3D::TGameItem3D() = default;
TGameItem3D::~TGameItem3D() = default;

bool TGameItem3D::IsA(VK50::TTypeIdentity identity) const {
  return identity == TypeIdentity() || TWindowRGBA::IsA(identity);
}

TGameItem3D* TGameItem3D::Cast(VK50::TWindow* window) {
  return VK50::CastByIdentity<TGameItem3D>(window, TypeIdentity());
}

void TGameItem3D::SetModelInstance(std::shared_ptr<VK50::TModelInstance> model) { mModel = std::move(model); }

// The base Init runs first so that GetWidth and GetHeight are valid for the aspect and the
// orthographic projection. An empty "model" keeps the instance already held, which is null by
// default, and Draw then draws nothing.
void TGameItem3D::Init(VK50::TWindowStyle& style) {
  TWindowRGBA::Init(style);
  const VK50::TString model = style.GetString("model", VK50::TString());
  if (model.HasText()) mModel = VK50::CreateModelInstanceByName(model);

  if (std::unique_ptr<TLuaTable> projection{style.GetTable("projection")}) {
    // Without these fields the depth range is 0 to 1.
    const auto nearPlane = static_cast<float>(projection->GetNumber("nearPlane", 0));
    const auto farPlane = static_cast<float>(projection->GetNumber("farPlane", 1.0));
    if (style.GetBool("perspective", false)) {
      const float height = static_cast<float>(GetHeight());
      // A 800 x 600 window gives 1.333; a zero height falls back to 1 instead of dividing by zero.
      // A table "aspect" overrides either value.
      const float aspect = height != 0 ? static_cast<float>(GetWidth()) / height : 1.0f;
      SetPerspectiveProjection(nearPlane, farPlane, static_cast<float>(projection->GetNumber("fov", kDefaultFov)),
                               static_cast<float>(projection->GetNumber("aspect", aspect)));
    } else {
      SetOrthoProjection(nearPlane, farPlane);
    }
  } else {
    SetOrthoProjection(0, 1);
  }

  if (std::unique_ptr<TLuaTable> camera{style.GetTable("camera")}) {
    const std::unique_ptr<TLuaTable> pos{camera->GetTable("pos")};
    const std::unique_ptr<TLuaTable> at{camera->GetTable("at")};
    const std::unique_ptr<TLuaTable> up{camera->GetTable("up")};
    SetCamera(FieldsOf(pos.get()), FieldsOf(at.get()), FieldsOf(up.get()));
  }

  // An absent "modelPos" keeps (0, 0, 0).
  if (std::unique_ptr<TLuaTable> position{style.GetTable("modelPos")}) VK50::LuaUtils::GetVec3(mPosition, *position);
  // "scaleXYZ" wins over "scale"; {scale = 2} alone gives (2, 2, 2).
  if (std::unique_ptr<TLuaTable> scale{style.GetTable("scaleXYZ")}) {
    VK50::LuaUtils::GetVec3(mScale, *scale);
  } else {
    const auto s = static_cast<float>(style.GetNumber("scale", 1.0));
    mScale = TVec3(s, s, s);
  }
  ReadRotation(style);
}

// A list {90, {x = 1, angle = 45}} turns by each entry in order from the
// current rotation (numbers about z); a table without entries is one axis
// with its "angle", from the identity.
void TGameItem3D::ReadRotation(VK50::TWindowStyle& style) {
  std::unique_ptr<TLuaTable> rotation{style.GetTable("rotation")};
  if (rotation == nullptr) {
    SetAngle(Radians(static_cast<float>(style.GetNumber("angle", 0))));
    return;
  }
  const int count = rotation->GetLength();
  if (count <= 0) {
    // For example {y = 1, angle = 90} sets a quarter turn about y.
    SetRotationAxis(FieldsOf(rotation.get()), Radians(static_cast<float>(rotation->GetNumber("angle", 0))));
    return;
  }
  // Lua indices run from 1 to count; each entry multiplies onto whatever mRotation already holds.
  for (int i = 1; i <= count; ++i) {
    if (std::unique_ptr<TLuaTable> entry{rotation->GetTableAt(i)}) {
      RotateAxis(FieldsOf(entry.get()), Radians(static_cast<float>(entry->GetNumber("angle", 0))));
    } else {
      RotateZ(Radians(static_cast<float>(rotation->GetNumberAt(i, 0))));
    }
  }
}

void TGameItem3D::RotateAxis(TVec3 axis, float radians) {
  // Normalising makes (0, 0, 2) turn exactly as far as (0, 0, 1).
  axis.Normalize();
  mRotation.Rotate(axis, radians);
}

void TGameItem3D::SetRotationAxis(const TVec3& axis, float radians) {
  mRotation.SetIdentity();
  RotateAxis(axis, radians);
}

void TGameItem3D::SetOrthoProjection(float nearPlane, float farPlane) {
  mProjection.SetOrtho(0, static_cast<float>(GetWidth()), static_cast<float>(GetHeight()), 0, nearPlane, farPlane);
}

void TGameItem3D::SetPerspectiveProjection(float nearPlane, float farPlane, float fov, float aspect) {
  mProjection.SetPerspective(nearPlane, farPlane, fov, aspect);
}

void TGameItem3D::SetCamera(const TVec3& eye, const TVec3& target, const TVec3& up) {
  mView.SetLookAt(eye, target, up);
}

TMat4 TGameItem3D::GetWorldTransform() const {
  // Entries 12, 13 and 14 hold the translation, so position (10, 20, 0) adds 10 and 20 to
  // world[12] and world[13] after the scale.
  TMat4 world = TMat4::Multiply(TMat4(), mRotation);
  world.Scale(mScale.x, mScale.y, mScale.z);
  world[12] += mPosition.x;
  world[13] += mPosition.y;
  world[14] += mPosition.z;
  return world;
}

void TGameItem3D::Draw() {
  if (mModel == nullptr) return;
  VK50::TRenderer* renderer = VK50::TRenderer::GetInstance();
  // Pending 2D drawing goes out first, and the depth clear keeps earlier 3D drawing from hiding
  // this model.
  renderer->Flush();
  renderer->ClearDepth(1.0f);
  // Inside an open 2D block nothing 3D can draw.
  if (renderer->IsIn2d()) return;
  // entered is true only if this call opened the 3D block, so an already open block stays open
  // after the draw.
  const bool entered = !renderer->IsIn3d() && renderer->Begin3d();
  // Begin3d can fail; without a 3D block nothing is drawn.
  if (!renderer->IsIn3d()) return;
  renderer->SetViewMatrix(mView);
  // The base projection replaced: the next Begin2d installs its own again.
  renderer->SetBaseProjection(mProjection);
  // The model's transform is overwritten on each draw, so changes made to it elsewhere do not
  // last.
  mModel->GetTransform() = GetWorldTransform();
  mModel->Draw();
  if (entered) renderer->End3d();
}

void TGameItem3D::Serialize(VK50::TBuffer& buffer) {
  TWindowRGBA::Serialize(buffer);
  AppendVec3(buffer, mPosition, kSceneRange);
  AppendVec3(buffer, mScale, saved_range::kFactor);
  AppendMatrix(buffer, mRotation);
  AppendMatrix(buffer, mView);
  AppendMatrix(buffer, mProjection);
}

// Every value is read into a local and committed only after the failure check.
bool TGameItem3D::Deserialize(VK50::TBuffer& buffer) {
  if (!TWindowRGBA::Deserialize(buffer)) return false;
  const TVec3 position = buffer.ReadVec3(kSceneRange);
  const TVec3 scale = buffer.ReadVec3(saved_range::kFactor);
  const TMat4 rotation = ReadMatrix(buffer);
  const TMat4 view = ReadMatrix(buffer);
  const TMat4 projection = ReadMatrix(buffer);
  if (buffer.Failed()) return false;
  mPosition = position;
  mScale = scale;
  mRotation = rotation;
  mView = view;
  mProjection = projection;
  return true;
}
