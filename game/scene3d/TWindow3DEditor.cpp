/*
 * A developer editor for its parent quad window: every 20 ms its update copies the twelve
 * coordinate boxes into the quad's corners, except on the first run, which copies the quad into
 * the boxes. Mouse drags, wheel turns and the R key change the quad directly and then rewrite the
 * boxes, because the next update would otherwise read the old box values back over the change.
 * Held Control, X, Y and Z keys, tracked by key down and key up, choose the step size and which
 * axes a wheel turn affects. Without a quad parent every handler does nothing.
 */
#include "game/scene3d/TWindow3DEditor.h"

#include <cstdlib>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TMat.h"
#include "core/foundation/TScalar.h"
#include "core/gui/TText.h"
#include "core/gui/TTextEdit.h"
#include "core/gui/TWindowStyle.h"
#include "game/scene3d/InputCodes.h"
#include "game/scene3d/TWindow3D.h"

using VK50::TString;
using VK50::TVec3;

namespace {

using namespace scene3d_input;

// Row order of the labels; row 4 lines up with the three axis boxes, and row 5's text is replaced
// by UpdateModeLabel.
const char* const kLabelTexts[TWindow3DEditor::kLabels] = {"TopLeft:",    "TopRight:", "BottomRight:",
                                                            "BottomLeft:", "Rotate:",   "3D mode:"};
// Key suffixes in box order, corner * 3 + axis, so box 4 (corner 1, y) prints as RUY.
const char* const kKeyNames[TWindow3DEditor::kCoordinateBoxes] = {"LUX", "LUY", "LUZ", "RUX", "RUY", "RUZ",
                                                                   "RDX", "RDY", "RDZ", "LDX", "LDY", "LDZ"};

// Axis 0 is x, 1 is y and any other value is z.
float Component(const TVec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

void SetComponent(TVec3& v, int axis, float value) {
  (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
}

}  // namespace

VK50_NO_ICF VK50::TWindow* Window3DEditor() { return new TWindow3DEditor; }

// A press gives the editor the focus (a fixed bit, set here).
TWindow3DEditor::TWindow3DEditor() { mFlags |= VK50::kWindowTakesFocus; }

// Matches its own identity or anything TWindow matches.
bool TWindow3DEditor::IsA(VK50::TTypeIdentity identity) const {
  return identity == TypeIdentity() || VK50::TWindow::IsA(identity);
}

void TWindow3DEditor::PostChildrenInit(VK50::TWindowStyle& style) {
  VK50::TWindow::PostChildrenInit(style);
  // The cell size comes from the description, so it is read before SetSize below replaces it with
  // the full screen.
  const int w = GetWidth(), h = GetHeight();
  SetPosition(0, 0);
  SetSize(1024, 768);
  if (VK50::TWindowAnim* anim = GetAnim()) anim->Schedule(kPeriodMs);
  // Null when the parent is not a quad; each handler checks this first.
  mTarget = TWindow3D::Cast(GetParent());

  for (int row = 0; row < kLabels; ++row) {
    auto* label = new VK50::TText;
    AddChild(label, false);
    label->Init(style);
    label->PostChildrenInit(style);
    label->SetPosition(0, row * (h + 4));
    label->SetText(kLabelTexts[row]);
    mLabels[static_cast<std::size_t>(row)] = label;
  }
  for (int i = 0; i < kBoxes; ++i) {
    auto* box = new VK50::TTextEdit;
    AddChild(box, false);
    box->Init(style);
    box->PostChildrenInit(style);
    // Three boxes per row beside the labels; with 60 x 20 cells, box 4 (row 1, column 1) lands at
    // (140, 24).
    const int row = i / 3, column = i % 3;
    box->SetPosition(w + 10 + column * (w + 10), row * (h + 4));
    // Boxes 12 to 14 sit on the Rotate row as disabled X, Y and Z targets for the wheel.
    if (i < kCoordinateBoxes) {
      box->SetText("0");
    } else {
      static const char* const kAxes[3] = {"X", "Y", "Z"};
      box->SetText(kAxes[i - kCoordinateBoxes]);
      box->SetFlag(VK50::kWindowEnabled, false);
    }
    mBoxes[static_cast<std::size_t>(i)] = box;
  }
}

void TWindow3DEditor::ReadFields() {
  if (mTarget == nullptr) return;
  for (int corner = 0; corner < 4; ++corner) {
    TVec3 p;
    for (int axis = 0; axis < 3; ++axis) {
      // Text that is not a number gives 0, so that coordinate becomes 0 at the next update.
      SetComponent(p, axis, std::strtof(GetBox(corner * 3 + axis)->GetText().Data(), nullptr));
    }
    mTarget->SetVertex(corner, p);
  }
}

void TWindow3DEditor::WriteFields() {
  if (mTarget == nullptr) return;
  for (int corner = 0; corner < 4; ++corner) {
    const TVec3 p = mTarget->GetVertex(corner);
    for (int axis = 0; axis < 3; ++axis) {
      GetBox(corner * 3 + axis)->SetText(TString::Printf("%.2f", static_cast<double>(Component(p, axis))));
    }
  }
}

void TWindow3DEditor::ResetCorners() {
  if (mTarget == nullptr) return;
  // The editor's own size, set to 1024 x 768 in PostChildrenInit.
  const auto w = static_cast<float>(GetWidth()), h = static_cast<float>(GetHeight());
  const TVec3 corners[4] = {TVec3(0, 0, 0), TVec3(w, 0, 0), TVec3(w, h, 0), TVec3(0, h, 0)};
  for (int c = 0; c < 4; ++c) mTarget->SetVertex(c, corners[c]);
  // Without this the next update would read the old box values back over the reset.
  WriteFields();
}

void TWindow3DEditor::LogLuaKeys() {
  if (mTarget == nullptr) return;
  // Built once and printed before each of the two blocks.
  const TString mode = TString("mode3d = ") + (mTarget->Is3dMode() ? "true," : "false,");
  VK50::Log(VK50::FormatString("TWindow3D: %s", mTarget->GetName()));
  for (const char* prefix : {"start", "finish"}) {
    VK50::Log(mode);
    for (int i = 0; i < kCoordinateBoxes; ++i) {
      // Both blocks use the same box texts, so the start and finish keys come out equal.
      VK50::Log(VK50::FormatString("%s%s = %s,", prefix, kKeyNames[i], GetBox(i)->GetText()));
    }
  }
}

void TWindow3DEditor::UpdateModeLabel() {
  if (mTarget != nullptr) GetLabel(5)->SetText(TString::Printf("3D mode: %d", mTarget->Is3dMode() ? 1 : 0));
}

bool TWindow3DEditor::Update() {
  if (mTarget == nullptr) return false;
  // Nothing here sets the flag back to true, so only the first run copies the quad into the boxes.
  if (mRefresh) {
    mRefresh = false;
    UpdateModeLabel();
    WriteFields();
  } else {
    ReadFields();
  }
  return true;
}

int TWindow3DEditor::BoxAt(const VK50::TPoint& point) const {
  for (int i = 0; i < kBoxes; ++i) {
    const VK50::TRect r = GetBox(i)->GetRect();
    // Half-open rectangle test; the first box hit wins.
    if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) return i;
  }
  return -1;
}

bool TWindow3DEditor::OnMouseDown(const VK50::TPoint& point) {
  if (mTarget == nullptr) return false;
  mMouseHeld = true;
  mLast = point;
  SetMouseTracking(true);
  return true;
}

bool TWindow3DEditor::OnMouseUp(const VK50::TPoint&) {
  if (mTarget == nullptr) return false;
  mMouseHeld = false;
  SetMouseTracking(false);
  return true;
}

// Leaving the window counts as a release at the last point.
bool TWindow3DEditor::OnMouseLeave() { return OnMouseUp(mLast); }

bool TWindow3DEditor::OnMouseMove(const VK50::TPoint& point) {
  if (mTarget == nullptr || !mMouseHeld) return false;
  // A drag moves all four corners by the pixel delta in x and y only; from (100, 100) to (103, 98)
  // adds (3, -2, 0).
  const TVec3 d(static_cast<float>(point.x - mLast.x), static_cast<float>(point.y - mLast.y), 0);
  for (int c = 0; c < 4; ++c) mTarget->SetVertex(c, mTarget->GetVertex(c) + d);
  WriteFields();
  mLast = point;
  return true;
}

bool TWindow3DEditor::OnMouseButton(const VK50::TPoint&, int button) {
  if (mTarget == nullptr || (button != kWheelUp && button != kWheelDown)) return false;
  const float sign = button == kWheelUp ? 1.0f : -1.0f;
  // The box comes from the last press or drag point, not from the wheel's own point.
  const int box = BoxAt(mLast);
  if (box >= 0 && box < kCoordinateBoxes) {
    // Step 5 per notch, 1 with Control; 12.00 wheeled up becomes 17.00.
    const float value = std::strtof(GetBox(box)->GetText().Data(), nullptr) + sign * (mControlHeld ? 1.0f : 5.0f);
    GetBox(box)->SetText(TString::Printf("%.2f", static_cast<double>(value)));
    ReadFields();
    return true;
  }
  if (box >= kCoordinateBoxes) {
    // About the screen's top-left corner, not the quad's centre.
    static const TVec3 kAxes[3] = {TVec3(1, 0, 0), TVec3(0, 1, 0), TVec3(0, 0, 1)};
    VK50::TMat4 turn;
    // Degrees to radians: 2 degrees per notch, 0.5 with Control, around the axis of the box under
    // the point.
    turn.Rotate(kAxes[box - kCoordinateBoxes], sign * (mControlHeld ? 0.5f : 2.0f) * VK50::kPi / 180);
    for (int c = 0; c < 4; ++c) mTarget->SetVertex(c, turn.TransformPoint(mTarget->GetVertex(c)));
  } else if (mZHeld) {
    const TVec3 dz(0, 0, sign * (mControlHeld ? 1.0f : 5.0f));
    for (int c = 0; c < 4; ++c) mTarget->SetVertex(c, mTarget->GetVertex(c) + dz);
  } else {
    const float step = mControlHeld ? 0.01f : 0.1f;
    // Wheel up without Control gives a factor of 1.1, so x = 200 becomes 220; X held scales only
    // x, Y held only y, and both held scale nothing.
    const float factor = 1 + sign * step;
    for (int c = 0; c < 4; ++c) {
      TVec3 p = mTarget->GetVertex(c);
      if (!mYHeld) p.x *= factor;
      if (!mXHeld) p.y *= factor;
      mTarget->SetVertex(c, p);
    }
  }
  // Keeps the boxes in step so the next update does not undo the change.
  WriteFields();
  return true;
}

bool TWindow3DEditor::OnKeyDown(std::uint8_t key, int) {
  if (mTarget == nullptr) return false;
  if (key == kKeyControl) mControlHeld = true;
  if (key == 'X') mXHeld = true;
  if (key == 'Y') mYHeld = true;
  if (key == 'Z') mZHeld = true;
  // Every key down is taken while there is a target.
  return true;
}

bool TWindow3DEditor::OnKeyUp(std::uint8_t key) {
  if (mTarget == nullptr) return false;
  if (key == kKeyControl) mControlHeld = false;
  if (key == 'X') mXHeld = false;
  if (key == 'Y') mYHeld = false;
  if (key == 'Z') mZHeld = false;
  if (key == 'R') ResetCorners();
  if (key == 'S') LogLuaKeys();
  // M flips the quad's mode and shows the new value in label 5.
  if (key == 'M') {
    mTarget->Set3dMode(!mTarget->Is3dMode());
    UpdateModeLabel();
  }
  // Key ups go on to the quad.
  return false;
}
