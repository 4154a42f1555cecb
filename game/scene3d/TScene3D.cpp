/*
 * Runs the developer 3D scene window: a camera orbiting a target, plus an editor that draws a
 * grid, axes and a text panel and turns mouse and key input into camera changes. PostChildrenInit
 * reads the camera keys, and UpdateCamera derives mEye from mTarget, mDistance, mPitch and mYaw;
 * every handler that moves the camera calls it again. Draw does nothing unless mEditor is set. The
 * key handlers set mZoom and mPan, and OnMouseMove reads them to choose between zoom, pan and
 * orbit. The spider classes and CollectScene3DObjects walk window trees after a dialog builds its
 * children.
 */
#include "game/scene3d/TScene3D.h"

#include <algorithm>
#include <memory>

#include "core/foundation/TMat.h"
#include "core/foundation/TScalar.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TDraw2d.h"
#include "core/render/TRenderer.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game/base/TBaseDialog.h"
#include "game/scene3d/InputCodes.h"

using VK50::TString;
using VK50::TVec3;

namespace {

using namespace scene3d_input;

// The key that switches the editor off.
constexpr std::uint8_t kKeyC = 'C';

constexpr std::uint32_t kGridColour = 0x32C8C8C8u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kTitleColour = 0xFF000000u;
constexpr std::uint32_t kHeadColour = 0xFF004600u;
// The panel line colours that PanelColour picks from.
constexpr std::uint32_t kValueColour = 0xFF000064u;

// The three numbers of an array of exactly three, else false.
bool ReadTriple(VK50::TWindowStyle& style, const char* key, float (&out)[3]) {
  const std::unique_ptr<VK50::TLuaTable> table{style.GetTable(key)};
  // Rejects {1, 2} and {1, 2, 3, 4} alike, leaving the caller's defaults.
  if (table == nullptr || table->GetLength() != 3) return false;
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(table->GetNumberAt(i + 1, 0));
  return true;
}

// The colour of each panel line, in the order of GetPanelLines.
std::uint32_t PanelColour(std::size_t line) {
  switch (line) {
    case 0: return kTitleColour;
    case 1:
    case 5:
    case 9: return kHeadColour;
    default: return kValueColour;
  }
}

}  // namespace

// Its address is the class's type identity, which IsA and Cast compare against.
VK50_NO_ICF VK50::TWindow* Scene3D() { return new TScene3D; }

// Each construction installs the same function again.
TScene3D::TScene3D() { TBaseDialog::SetChildrenBuiltObserver(&CollectScene3DObjects); }

bool TScene3D::IsA(VK50::TTypeIdentity identity) const {
  return identity == TypeIdentity() || VK50::TWindow::IsA(identity);
}

TScene3D* TScene3D::Cast(VK50::TWindow* window) { return VK50::CastByIdentity<TScene3D>(window, TypeIdentity()); }

void TScene3D::PostChildrenInit(VK50::TWindowStyle& style) {
  // The base runs first; the fixed name, position and size then override anything the description
  // set.
  VK50::TWindow::PostChildrenInit(style);
  SetName("Scene3D");
  SetPosition(0, 0);
  SetSize(1024, 768);
  mFov = static_cast<float>(style.GetNumber("fov", 90));
  float target[3];
  // camTarget {1, 2, 3} is stored as (-1, 2, 3); GetPanelLines negates x again, so the panel shows
  // 1.
  if (ReadTriple(style, "camTarget", target)) mTarget = TVec3(-target[0], target[1], target[2]);
  float param[3];
  if (ReadTriple(style, "camParam", param)) {
    mDistance = param[0];
    mPitch = param[1];
    mYaw = param[2];
  }
  // Called even without camera keys, so mEye always matches the defaults.
  UpdateCamera();
}

// -5 becomes 0 and 2000 becomes 1024.
void TScene3D::SetObjectCount(int count) { mObjectCount = std::clamp(count, 0, kMaxObjects); }

TScene3DObject* TScene3D::GetObject(int index) const {
  // Checked against the count, not the array size, so slots past the count are never read.
  return index >= 0 && index < mObjectCount ? mObjects[static_cast<std::size_t>(index)] : nullptr;
}

// The eye starts at distance units along -y, is rotated by pitch about x and then by yaw about z,
// and is added to the target. With the defaults (distance 3, angles 0, target at the origin) the
// eye is (0, -3, 0).
void TScene3D::UpdateCamera() {
  VK50::TMat4 m;
  m[13] = -mDistance;
  m.Rotate(TVec3(1, 0, 0), mPitch);
  m.Rotate(TVec3(0, 0, 1), mYaw);
  mEye = TVec3(m[12], m[13], m[14]) + mTarget;
}

void TScene3D::Draw() {
  if (!mEditor) return;
  VK50::TRenderer* renderer = VK50::TRenderer::GetInstance();
  renderer->Flush();
  renderer->ClearDepth(1.0f);
  // Inside an open 2D block the 3D part is skipped, but the overlay is still drawn.
  if (!renderer->IsIn2d()) {
    const bool began = !renderer->IsIn3d() && renderer->Begin3d();
    // The fov is converted from degrees, so 90 becomes pi / 2.
    renderer->SetPerspective(0.1f, 100, mFov * VK50::kPi / 180, 0);
    VK50::TMat4 view;
    view.SetLookAt(mEye, mTarget, TVec3(0, 0, 1));
    renderer->SetViewMatrix(view);
    // An identity world matrix, so the grid is drawn in scene coordinates.
    renderer->SetWorldMatrix(VK50::TMat4());
    DrawGrid();
    if (mSelected < 0) DrawTargetCross();
    if (began) renderer->End3d();
  }
  DrawEditorOverlay();
}

void TScene3D::DrawGrid() {
  VK50::TDraw2d& draw = VK50::TDraw2d::GetInstance();
  const auto& effect = draw.GetEffect();
  // Lines every 0.05 from -2 to 2, about 81 in each direction, all on the plane z = 0.
  for (float t = -2; t <= 2; t += 0.05f) {
    draw.DrawLineList(TVec3(t, 2, 0), TVec3(t, -2, 0), kGridColour, effect);
    draw.DrawLineList(TVec3(-2, t, 0), TVec3(2, t, 0), kGridColour, effect);
  }
  // The script's +x runs along -x: its x values are stored negated.
  draw.DrawLineList(TVec3(0, 0.005f, 0), TVec3(-1, 0.005f, 0), 0xFFFF0000u, effect);
  // The axis lines are moved 0.005 off the zero grid lines.
  draw.DrawLineList(TVec3(0.005f, 0, 0), TVec3(0.005f, 1, 0), 0xFF00FF00u, effect);
  draw.DrawLineList(TVec3(0, 0, 0), TVec3(0, 0, 1), 0xFF0000FFu, effect);
}

void TScene3D::DrawTargetCross() {
  VK50::TDraw2d& draw = VK50::TDraw2d::GetInstance();
  const auto& effect = draw.GetEffect();
  const TVec3 axes[3] = {TVec3(0.1f, 0, 0), TVec3(0, 0.1f, 0), TVec3(0, 0, 0.1f)};
  // Each arm reaches 0.1 either side of the target.
  for (const TVec3& a : axes) draw.DrawLineList(mTarget - a, mTarget + a, kWhite, effect);
}

std::vector<TString> TScene3D::GetPanelLines() const {
  // Widens floats to double for Printf's %f.
  auto d = [](float v) { return static_cast<double>(v); };
  std::vector<TString> lines = {
      "3D scene editor active.",
      "Camera:",
      TString::Printf(" fov: %.1f", d(mFov)),
      TString::Printf(" camTarget: [%.3f,%.3f,%.3f]", d(-mTarget.x), d(mTarget.y), d(mTarget.z)),
      TString::Printf(" camParam: [%.3f,%.3f,%.3f]", d(mDistance), d(mPitch), d(mYaw)),
      "Objects:",
      TString::Printf(" count: %d", mObjectCount),
      mSelected < 0 ? TString(" selected: none") : TString::Printf(" selected: %d", mSelected),
  };
  // Without a selection there are 8 lines; this count must match rows in DrawEditorOverlay.
  if (mSelected < 0) return lines;
  const TScene3DObject* object = GetObject(mSelected);
  lines.push_back(TString());
  lines.push_back("Selected object:");
  // With no object in the slot, the name shows as empty and the numbers as 0.
  lines.push_back(TString::Printf(" name: \"%s\"", object != nullptr ? object->name.Data() : ""));
  // Objects carry no position of their own yet.
  lines.push_back(TString::Printf(" modelPos: [%.3f,%.3f,%.3f]", 0.0, 0.0, 0.0));
  lines.push_back(TString::Printf(" Scale: %.3f", object != nullptr ? d(object->scale) : 0.0));
  lines.push_back(TString::Printf(" animation: %.3f sec.", object != nullptr ? d(object->animationTime) : 0.0));
  return lines;
}

void TScene3D::DrawEditorOverlay() {
  VK50::TRenderer* renderer = VK50::TRenderer::GetInstance();
  // The panel is 2D, so it is skipped inside an open 3D block; began is true only when this call
  // opened the 2D block.
  if (renderer->IsIn3d()) return;
  const bool began = !renderer->IsIn2d() && renderer->Begin2d();
  VK50::TDraw2d& draw = VK50::TDraw2d::GetInstance();
  const int rows = mSelected < 0 ? 8 : 14;
  // 8 rows give a bottom of 119 and 14 rows give 197; the panel spans x 5 to 205.
  const float bottom = static_cast<float>(13 * rows + 15);
  const VK50::TVec2 panel[4] = {{5, 5}, {205, 5}, {205, bottom}, {5, bottom}};
  draw.DrawQuad(0xC8FFFFFFu, kWhite, panel);
  const std::vector<TString> lines = GetPanelLines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The empty line draws nothing but keeps its 13-pixel slot.
    if (lines[i].HasText()) draw.DrawText(10, 10 + 13.0f * static_cast<float>(i), lines[i], 13, PanelColour(i));
  }
  if (began) renderer->End2d();
}

bool TScene3D::OnMouseDown(const VK50::TPoint& point) {
  if (!mEditor) return false;
  // A press starts an object drag if something is selected, otherwise a camera drag.
  mObjectDrag = mSelected >= 0;
  mCameraDrag = !mObjectDrag;
  mLast = point;
  return true;
}

bool TScene3D::OnMouseUp(const VK50::TPoint&) {
  if (!mEditor) return false;
  mCameraDrag = false;
  mObjectDrag = false;
  return true;
}

bool TScene3D::OnMouseMove(const VK50::TPoint& point) {
  if (!mEditor) return false;
  // The delta is taken from the last handled point; mLast moves only when the move is handled.
  const float dx = static_cast<float>(point.x - mLast.x);
  const float dy = static_cast<float>(point.y - mLast.y);
  if (mCameraDrag) {
    if (mZoom) {
      // Dragging 50 pixels down adds 0.1 to the distance.
      mDistance += dy / 500;
    } else if (mPan) {
      VK50::TMat4 axes;
      // Entries 0, 4, 8 and 1, 5, 9 of a look-at along the view direction give the two directions
      // the target moves along; a drag of dx 100 gives a = -0.1.
      axes.SetLookAt(TVec3(0, 0, 0), mTarget - mEye, TVec3(0, 0, 1));
      const float a = -dx / 1000, b = dy / 1000;
      mTarget += TVec3(axes[0], axes[4], axes[8]) * a + TVec3(axes[1], axes[5], axes[9]) * b;
    } else {
      // 100 pixels turn the camera by one radian. For example, a yaw of 3.1 plus 0.05 reaches pi
      // and is held at kYawLimit.
      mYaw += dx / 100;
      if (mYaw >= VK50::kPi) mYaw = kYawLimit;
      if (mYaw <= -VK50::kPi) mYaw = -kYawLimit;
      mPitch -= dy / 100;
      if (mPitch >= VK50::kPi / 2) mPitch = kPitchLimit;
      if (mPitch <= -VK50::kPi / 2) mPitch = -kPitchLimit;
    }
    UpdateCamera();
  } else if (mObjectDrag) {
    if (TScene3DObject* object = GetObject(mSelected); object != nullptr && mZoom) {
      // Only in zoom mode; a drag of dy 100 lowers the scale by 0.1, never below 0.001.
      object->scale = std::max(object->scale - dy / 1000, 0.001f);
    }
  } else {
    // With no drag active the move is not handled.
    return false;
  }
  mLast = point;
  return true;
}

bool TScene3D::OnKeyDown(std::uint8_t key, int modifiers) {
  if (!mEditor) return false;
  // The key is still reported as handled, and the modifier and Tab checks below still run.
  if (key == kKeyC) mEditor = false;
  // Compared for equality, so Shift together with another modifier matches neither branch.
  if (modifiers == kModShift) mZoom = mPan = true;
  if (modifiers == kModAlt) mZoom = mPan = false;
  // Selection cycles -1, 0, ..., count - 1, -1. With a count of 0, Tab goes from -1 to 0, which is
  // out of range, and back to -1.
  if (key == kKeyTab) {
    ++mSelected;
    if (mSelected >= mObjectCount) {
      mSelected = -1;
      mObjectDrag = false;
    }
  }
  return true;
}

bool TScene3D::OnKeyUp(std::uint8_t key) {
  if (!mEditor) return false;
  // After Shift down and then Shift up, pan stays on and zoom is off.
  if (key == kKeyShift) mZoom = false;
  if (key == kKeyAlt) mPan = true;
  return true;
}

bool Enum3DScenesSpider::Visit(VK50::TWindow* window) {
  // Scenes past kMaxScenes are not recorded, but the walk still descends into them.
  if (TScene3D* scene = TScene3D::Cast(window); scene != nullptr && mScenes.size() < kMaxScenes) {
    mScenes.push_back(scene);
  }
  window->VisitChildren(*this, false);
  return true;
}

// The scene's objects would register here; none are collected.
bool Enum3DObjectsSpider::Visit(VK50::TWindow* window) {
  window->VisitChildren(*this, false);
  return true;
}

void CollectScene3DObjects(VK50::TWindow* root) {
  Enum3DScenesSpider scenes;
  root->VisitChildren(scenes, false);
  for (TScene3D* scene : scenes.GetScenes()) {
    VK50::TWindow* parent = scene->GetParent();
    // A scene without a parent keeps its current count.
    if (parent == nullptr) continue;
    scene->SetObjectCount(0);
    Enum3DObjectsSpider objects(scene);
    parent->VisitChildren(objects, false);
  }
}
