/*
 * Runs a textured quad with four 3D corners that move from a start set to a finish set over
 * animTime, either at constant speed or from rest with constant acceleration. The texture comes
 * from the "image" path, from the render target of a named image window (refreshed on each
 * Update), or from an item drawn into a new target. In edit mode, arrow keys and the wheel move
 * corners through mProjected, each corner's image on the plane z = 0 as seen from mEye;
 * UnprojectCorners and ProjectCorners convert between the two. Draw shows the quad flat in a 2D
 * block, or through a fixed 3D camera when mode3d is set.
 */
#include "game/scene3d/TWindow3D.h"

#include <algorithm>

#include "core/foundation/TBuffer.h"
#include "core/foundation/TColor.h"
#include "core/foundation/TScalar.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TDraw2d.h"
#include "core/render/TEffect.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game/base/DeveloperFlags.h"
#include "game/base/SavedRanges.h"
#include "game/base/TGameBase.h"
#include "game/base/TImageWindow.h"
#include "game/base/GameWindowLookup.h"
#include "game/items/TGameItem.h"
#include "game/scene3d/InputCodes.h"

using VK50::TString;
using VK50::TVec3;

namespace {

using namespace scene3d_input;

// The primitive kind given to DrawVertices for the four-vertex quad.
constexpr int kTriangleFan = 6;
// White with alpha 0; DrawQuad ORs the alpha into the top byte.
constexpr std::uint32_t kWhiteNoAlpha = 0x00FFFFFFu;

// The corner order is LU, RU, RD, LD, the same as kScreenCorners and the constructor's uv table.
const char* const kCornerNames[4] = {"LU", "RU", "RD", "LD"};
const char* const kAxisNames[3] = {"X", "Y", "Z"};
// By default the corners cover the 1024 x 768 screen at depth 0.
const float kScreenCorners[4][2] = {{0, 0}, {1024, 0}, {1024, 768}, {0, 768}};

// Keys are prefix, corner and axis, so "finishRDY" has the default 768.
void ReadCorners(VK50::TWindowStyle& style, const char* prefix, TWindow3D::TCorners& corners) {
  for (int c = 0; c < 4; ++c) {
    const float defaults[3] = {kScreenCorners[c][0], kScreenCorners[c][1], 0};
    float values[3];
    for (int axis = 0; axis < 3; ++axis) {
      const TString key = TString::Printf("%s%s%s", prefix, kCornerNames[c], kAxisNames[axis]);
      values[axis] = static_cast<float>(style.GetNumber(key, defaults[axis]));
    }
    corners[c] = TVec3(values[0], values[1], values[2]);
  }
}

}  // namespace

VK50_NO_ICF VK50::TWindow* Window3D() { return new TWindow3D; }

// The uv table maps the texture's corners onto LU, RU, RD, LD; the alpha stays 0 until DrawQuad
// sets it.
TWindow3D::TWindow3D() {
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int c = 0; c < 4; ++c) {
    mVertices[c].color = kWhiteNoAlpha;
    mVertices[c].u = uv[c][0];
    mVertices[c].v = uv[c][1];
  }
}

TWindow3D::~TWindow3D() = default;

bool TWindow3D::IsA(VK50::TTypeIdentity identity) const {
  return identity == TypeIdentity() || TWindowRGBA::IsA(identity);
}

TWindow3D* TWindow3D::Cast(VK50::TWindow* window) { return VK50::CastByIdentity<TWindow3D>(window, TypeIdentity()); }

void TWindow3D::PostChildrenInit(VK50::TWindowStyle& style) {
  TWindowRGBA::PostChildrenInit(style);
  mImagePath = style.GetString("image", TString());
  ReadCorners(style, "start", mStart);
  ReadCorners(style, "finish", mFinish);
  mAnimTime = static_cast<float>(style.GetNumber("animTime", 1.0));
  mAccel = style.GetBool("accel", false);
  mMode3d = style.GetBool("mode3d", false);
  mSceneName = style.GetString("renderSceneName", TString());
  mOnFinished.reset(style.GetFunction("onAniFinished"));
  // UpdateQuad places the vertices at the start set first, so ProjectCorners sees real corners.
  UpdateQuad(false);
  ProjectCorners();
  SetPosition(0, 0);
  SetSize(1024, 768);
  if (VK50::TWindowAnim* anim = GetAnim()) anim->Schedule(kPeriodMs);
}

void TWindow3D::SetImage(const TString& path) {
  // The same path does not reload the texture.
  if (path == mImagePath) return;
  mImagePath = path;
  mTexture = VK50::TTexture::GetTexture(path);
}

std::shared_ptr<VK50::TTexture> TWindow3D::SceneTexture() const {
  // An empty name, no game, or a found window that is not an image window all give null.
  if (!mSceneName.HasText()) return nullptr;
  TGameBase* game = TGameBase::Get();
  VK50::TWindow* root = game != nullptr ? static_cast<VK50::TWindow*>(game) : nullptr;
  TImageWindow* scene = root != nullptr ? TImageWindow::Cast(VK50::TWindow::FindChild(root, mSceneName, -1)) : nullptr;
  return scene != nullptr ? scene->GetRenderTarget() : nullptr;
}

void TWindow3D::UpdateQuad(bool reverse) {
  // While playing or fading the call does nothing, so the speeds and vertices of a running
  // animation stay as they are.
  if (mPlaying || GetFade() != nullptr) return;
  // A scene name that finds no image window leaves the quad on its image.
  if (std::shared_ptr<VK50::TTexture> scene = SceneTexture()) {
    mTexture = std::move(scene);
  } else if (mImagePath.HasText()) {
    mTexture = VK50::TTexture::GetTexture(mImagePath);
  }
  mElapsed = 0;
  // The swap stays in the members, so a second reversed call restores the first order.
  if (reverse) std::swap(mStart, mFinish);
  const float t = mAnimTime;
  for (int c = 0; c < 4; ++c) {
    const TVec3 d = mFinish[c] - mStart[c];
    // A time of 0 or below gets no speeds: the next update arrives.
    if (t <= 0) {
      mVelocity[c] = mAcceleration[c] = TVec3(0, 0, 0);
    } else if (mAccel) {
      mVelocity[c] = TVec3(0, 0, 0);
      // From d = a t^2 / 2: with d = 100 and t = 2, a = 50, and 0.5 * 50 * 4 gives 100 at the end.
      mAcceleration[c] = d * (2.0f / (t * t));
    } else {
      // With d = 100 and t = 2, the speed is 50 per unit of time.
      mVelocity[c] = d * (1.0f / t);
      mAcceleration[c] = TVec3(0, 0, 0);
    }
  }
  SetVertices(mStart);
}

void TWindow3D::StartAnimation() {
  // The vertices are not reset here; the first Advance places them from mStart.
  mPlaying = true;
  mElapsed = 0;
}

void TWindow3D::SetVertices(const TCorners& corners) {
  for (int c = 0; c < 4; ++c) SetVertex(c, corners[c]);
}

TVec3 TWindow3D::GetVertex(int corner) const {
  // The index wraps with & 3, so corner 5 is corner 1.
  const VK50::TVertex2d& v = mVertices[corner & 3];
  return TVec3(v.x, v.y, v.z);
}

void TWindow3D::SetVertex(int corner, const TVec3& position) {
  VK50::TVertex2d& v = mVertices[corner & 3];
  v.x = position.x;
  v.y = position.y;
  v.z = position.z;
}

// Moves along the line from the point toward the eye until z equals depth. With the eye at z 384,
// a point at z 0 and depth 192, the factor is 0.5 and the result lies halfway. A point at the
// eye's height gives the origin.
TVec3 TWindow3D::ProjectPoint(const TVec3& point, float depth) const {
  if (mEye.z == point.z) return TVec3(0, 0, 0);
  return point + (mEye - point) * ((depth - point.z) / (mEye.z - point.z));
}

void TWindow3D::ProjectCorners() {
  // Projecting onto z = 0 gives the screen outline that the edit overlay draws.
  for (int c = 0; c < 4; ++c) mProjected[c] = ProjectPoint(GetVertex(c), 0);
}

void TWindow3D::UnprojectCorners() {
  // Takes each screen point back out to its corner's own depth, so a corner follows its projected
  // position without changing depth.
  for (int c = 0; c < 4; ++c) SetVertex(c, ProjectPoint(mProjected[c], GetVertex(c).z));
}

void TWindow3D::MoveCornerDepth(int corner, float dz) {
  // The corner stays on the same eye ray, so its screen position holds while its depth changes by
  // dz.
  SetVertex(corner, ProjectPoint(mProjected[corner & 3], GetVertex(corner).z + dz));
}

void TWindow3D::MoveAllDepth(float dz) {
  for (int c = 0; c < 4; ++c) MoveCornerDepth(c, dz);
}

bool TWindow3D::Update() {
  TWindowRGBA::Update();
  // Fetched again on each update, so a named scene's render target replaces any other texture.
  if (std::shared_ptr<VK50::TTexture> scene = SceneTexture()) mTexture = std::move(scene);
  if (IsEditMode()) MoveByArrows();
  if (mPlaying) Advance(HasOwnTimer() ? GetLastElapsed() : GetGameFrameDelta());
  return true;
}

void TWindow3D::MoveByArrows() {
  const float dx = (mLeftHeld ? -1.0f : 0.0f) + (mRightHeld ? 1.0f : 0.0f);
  const float dy = (mUpHeld ? -1.0f : 0.0f) + (mDownHeld ? 1.0f : 0.0f);
  // Left and Right held together give dx 0 but still reach UnprojectCorners.
  if (!mLeftHeld && !mRightHeld && !mUpHeld && !mDownHeld) return;
  // Every held direction moves by one unit per update. In the single-corner case only its
  // projection moves, and UnprojectCorners then pulls that vertex after it.
  if (mSelected == kAllCorners) {
    for (int c = 0; c < 4; ++c) {
      SetVertex(c, GetVertex(c) + TVec3(dx, dy, 0));
      mProjected[c] += TVec3(dx, dy, 0);
    }
  } else {
    mProjected[mSelected] += TVec3(dx, dy, 0);
  }
  UnprojectCorners();
}

void TWindow3D::Advance(float dt) {
  mElapsed += dt;
  // At or past the time the quad snaps to the finish set, stops, and calls onAniFinished once.
  if (mElapsed >= mAnimTime) {
    mPlaying = false;
    SetVertices(mFinish);
    if (mOnFinished != nullptr) mOnFinished->Call(0, 0);
    return;
  }
  const float t = mElapsed;
  // Position s = v t + a t^2 / 2 from the start corner.
  for (int c = 0; c < 4; ++c) SetVertex(c, mStart[c] + mVelocity[c] * t + mAcceleration[c] * (0.5f * t * t));
}

void TWindow3D::ApplyItemStateBits(std::uint32_t bits, std::uint8_t mode) {
  // Only the hidden bit is used: a non-zero mode sets alpha 0, zero sets 1.
  if ((bits & itHidden) != 0) SetAlpha(mode != 0 ? 0.0f : 1.0f);
}

void TWindow3D::Draw() {
  // The alpha is clamped to 0..1; the edit overlay is drawn even when the quad is not.
  const float alpha = std::clamp(GetEffectiveAlpha(), 0.0f, 1.0f);
  if (mTexture != nullptr && alpha > 0) DrawQuad(alpha);
  if (IsEditMode()) DrawEditOverlay();
}

void TWindow3D::DrawQuad(float alpha) {
  const std::uint32_t alphaByte = VK50::ChannelToByte(alpha);
  for (VK50::TVertex2d& v : mVertices) v.color = (alphaByte << 24) | kWhiteNoAlpha;
  VK50::TRenderer* renderer = VK50::TRenderer::GetInstance();
  // 3D mode cannot draw inside an open 2D block.
  if (renderer->IsIn2d() && mMode3d) return;
  if (mMode3d) {
    std::shared_ptr<VK50::T3dEffect> effect = VK50::T3dEffect::Create();
    effect->SetTexture(mTexture);
    // Clamped as in the flat drawing, so both modes show the same picture.
    effect->SetAddressModes(0, 0);
    const bool began = !renderer->IsIn3d() && renderer->Begin3d();
    if (!renderer->IsIn3d()) return;
    // Near -512 and far 0 give every point the projected depth 0: nothing
    // is cut; depth 0 is shown at its own (x, y).
    renderer->SetPerspective(-512, 0, VK50::kPi / 2, 0);
    // The eye sits 384 above the screen centre, looking down. A 90-degree fov at distance 384
    // spans 384 either side of the centre, so y covers 0 to 768, and up (0, -1, 0) makes y grow
    // downward as on screen.
    renderer->SetViewLookAt(TVec3(512, 384, 384), TVec3(512, 384, 0), TVec3(0, -1, 0));
    renderer->SetEffect(effect);
    std::array<VK50::TVertex2d, 4> vertices = mVertices;
    renderer->DrawVertices(kTriangleFan, VK50::TVertexList(1, vertices.data(), 4));
    if (began) renderer->End3d();
    return;
  }
  // The flat path cannot draw inside an open 3D block.
  if (renderer->IsIn3d()) return;
  renderer->SetViewport(VK50::TRect(0, 0, 1024, 768));
  const bool began = !renderer->IsIn2d() && renderer->Begin2d();
  std::shared_ptr<VK50::T2dEffect> effect = renderer->GetDefaultEffect();
  if (effect != nullptr) {
    effect->SetTexture(mTexture);
    effect->SetBlendMode(1);
  }
  // Flat: depth ignored.
  std::array<VK50::TVertex2d, 4> vertices = mVertices;
  // Only the copy is flattened, so the members keep their depths for 3D mode and editing.
  for (VK50::TVertex2d& v : vertices) v.z = 0;
  renderer->DrawVertices(kTriangleFan, VK50::TVertexList(1, vertices.data(), 4));
  if (began) renderer->End2d();
}

TString TWindow3D::GetEditText(int line) const {
  auto corner = [&](int c) {
    const TVec3 p = GetVertex(c);
    return TString::Printf("%s: x:%1.3f y:%1.3f z:%1.3f ", kCornerNames[c], static_cast<double>(p.x),
                           static_cast<double>(p.y), static_cast<double>(p.z));
  };
  switch (line) {
    case 0:
      return TString("Quad3D: ") + GetName() + " " + (mMode3d ? "3dMode " : "");
    case 1:
      return corner(kLeftUp) + corner(kRightUp) + "\n";
    default:
      return corner(kRightDown) + corner(kLeftDown);
  }
}

void TWindow3D::DrawEditOverlay() {
  VK50::TRenderer* renderer = VK50::TRenderer::GetInstance();
  if (renderer->IsIn3d()) return;
  const bool began = !renderer->IsIn2d() && renderer->Begin2d();
  VK50::TDraw2d& draw = VK50::TDraw2d::GetInstance();
  constexpr std::uint32_t kYellow = 0xFFFFFF00u;
  for (int c = 0; c < 4; ++c) {
    const TVec3& a = mProjected[c];
    // (c + 1) & 3 closes the outline from LD back to LU.
    const TVec3& b = mProjected[(c + 1) & 3];
    draw.DrawLine(kYellow, a.x, a.y, b.x, b.y);
  }
  // Three lines at x 300 and y 40, 70 and 100.
  for (int line = 0; line < 3; ++line) draw.DrawText(300, 40 + 30.0f * line, GetEditText(line), 20, 0xFFFFFFFFu);
  if (began) renderer->End2d();
}

// Enter has no flag; OnKeyUp handles it separately.
bool* TWindow3D::HeldFlag(std::uint8_t key) {
  switch (key) {
    case kKeyLeft: return &mLeftHeld;
    case kKeyRight: return &mRightHeld;
    case kKeyUp: return &mUpHeld;
    case kKeyDown: return &mDownHeld;
    case kKeyShift: return &mShiftHeld;
    default: return nullptr;
  }
}

bool TWindow3D::OnKeyDown(std::uint8_t key, int) {
  bool* held = HeldFlag(key);
  if (held != nullptr) *held = true;
  return held != nullptr;
}

bool TWindow3D::OnKeyUp(std::uint8_t key) {
  if (bool* held = HeldFlag(key)) {
    *held = false;
    return true;
  }
  if (key != kKeyEnter) return false;
  // 0, 1, 2, 3, all, 0 ...
  mSelected = mSelected == kLeftDown ? kAllCorners : mSelected + 1;
  return true;
}

bool TWindow3D::OnMouseButton(const VK50::TPoint&, int button) {
  // Only wheel buttons, and only in edit mode with mode3d set.
  if (!IsEditMode() || !mMode3d || (button != kWheelUp && button != kWheelDown)) return false;
  const bool up = button == kWheelUp;
  if (mShiftHeld) {
    // Each notch moves the eye 384 along z; the vertices stay put and ProjectCorners redraws their
    // outline.
    mEye.z += up ? 384.0f : -384.0f;
  } else if (mSelected == kAllCorners) {
    // Wheel up moves the corners 1 toward lower z along their eye rays.
    MoveAllDepth(up ? -1.0f : 1.0f);
  } else {
    MoveCornerDepth(mSelected, up ? -1.0f : 1.0f);
  }
  ProjectCorners();
  return true;
}

void TWindow3D::RenderItemToQuad(const TString& itemName) {
  // A missing name or a window that is not a game item leaves the texture unchanged.
  TGameItem* item = TGameItem::Cast(FindBelowScreen(itemName));
  if (item == nullptr) return;
  // Each call creates a new 1024 x 768 target.
  std::shared_ptr<VK50::TTexture> target = VK50::TTexture::CreateTexture(1024, 768, true, 1);
  VK50::TRenderer* renderer = VK50::TRenderer::GetInstance();
  if (target != nullptr && renderer->BeginRenderTarget(target)) {
    // The quad draws itself first, so the item lands on top.
    Draw();
    // The whole item, as its description's "clip = false" would draw it.
    const int clipMode = item->GetClipMode();
    item->SetClipMode(2);
    item->Draw();
    item->SetClipMode(clipMode);
    renderer->EndRenderTarget();
  }
  // If creation failed the texture becomes null, and Draw then skips the quad.
  mTexture = std::move(target);
}

// Only the playing flag and the elapsed time are added to the window's record; corners and texture
// come from the description again.
void TWindow3D::Serialize(VK50::TBuffer& buffer) {
  TWindowRGBA::Serialize(buffer);
  buffer.AppendByte(mPlaying ? 1 : 0);
  buffer.AppendFloat(mElapsed, saved_range::kSeconds);
}

// Both values are read first and committed only after the failure check.
bool TWindow3D::Deserialize(VK50::TBuffer& buffer) {
  if (!TWindowRGBA::Deserialize(buffer)) return false;
  const bool playing = buffer.ReadByte() != 0;
  const float elapsed = buffer.ReadFloat(saved_range::kSeconds);
  if (buffer.Failed()) return false;
  mPlaying = playing;
  mElapsed = elapsed;
  return true;
}
