/*
 * An in-game editor window for one spline: it loads a spline file, lets the mouse and keys add,
 * insert, drag and delete points and handles, edits point fields through TEditBox boxes, plays the
 * motion against a clock and saves to the desktop. mSpline is the working copy. Edits are followed
 * by the ComputeTimes call and by SendPointsToItem, which rebuilds the points of the GameField
 * item named by "gameitem", while SendToItem passes only time, anchor, length and move type.
 * PostChildrenInit reads the style and does the first load. Edit mode ('E') takes focus and shows
 * the window.
 */
#include "tools/splines/TSplineEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/app/TMainWindow.h"
#include "core/app/TWin32Input.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TClock.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TRenderer.h"
#include "core/sprite/TSprite.h"
#include "game/base/TSettings.h"
#include "game/items/SplineFile.h"
#include "game/items/TGameItemEx.h"
#include "game/ui/TCustomCursor.h"

using VK50::TPoint;
using VK50::TString;
using VK50::TWindow;

VK50_NO_ICF TWindow* SplineEditor() { return new TSplineEditor; }

namespace {

// Null when there is no window manager or no screen, else whatever FindChild finds under the
// screen.
VK50::TWindow* FindGameField() {
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  if (manager == nullptr || manager->GetScreen() == nullptr) return nullptr;
  return TWindow::FindChild(manager->GetScreen(), "GameField", -1);
}

void SetLayoutChanged() {
  if (VK50::TWindowManager* manager = VK50::TWindowManager::Get()) manager->SetLayoutChanged();
}

// Whether the window is the root or lies below it.
bool IsInTree(TWindow* root, const TWindow* window) {
  // Depth-first over the children, stopping at the first match.
  if (root == window) return true;
  VK50::TQvIterator<TWindow*> it(root->GetChildren().Begin());
  for (; it.Value() != nullptr; it.Next()) {
    if (IsInTree(*it.Value(), window)) return true;
  }
  return false;
}

// Looks in the screen's tree, then in the top window's tree, so a focus saved inside a top window
// still counts as present.
bool IsInWindowTree(const TWindow* window) {
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  if (window == nullptr || manager == nullptr) return false;
  if (manager->GetScreen() != nullptr && IsInTree(manager->GetScreen(), window)) return true;
  TWindow* top = manager->GetTopWindow();
  return top != nullptr && IsInTree(top, window);
}

TCustomCursor* CustomCursor() {
  TSettings* settings = TSettings::Get();
  return settings != nullptr ? settings->GetCustomCursor() : nullptr;
}

// Moves one handle of the point; a Bezier point's other handle mirrors it
// through the point.
void SetHandle(const TSplinePoint& point, std::int32_t& hx, std::int32_t& hy, std::int32_t& ox, std::int32_t& oy,
               int x, int y) {
  hx = x;
  hy = y;
  // Only type 3 mirrors: with the point at (100,100), moving a handle to (110,90) puts the other
  // at (90,110).
  if (point.type != 3) return;
  ox = 2 * point.x - x;
  oy = 2 * point.y - y;
}

// x - r <= px < x + r, on both axes.
bool Near(int px, int py, int x, int y, int r) { return x - r <= px && px < x + r && y - r <= py && py < y + r; }

}  // namespace

TSplineEditor::TSplineEditor()
    : mClock(VK50::TClock::Create()),
      mBoxes{TEditBox(this, "Acceleration", "0.0000"), TEditBox(this, "NextFrame", "-1"),
             TEditBox(this, "AngleFactor", "1.0000"), TEditBox(this, "AngleMorphTime", "0"),
             TEditBox(this, "MorphTime", "0")} {
  // maxTime 1 before any load gives the slider a range, and PostChildrenInit copies it to the
  // item.
  mSpline.maxTime = 1.0f;
  // Started once and paused, so that the time the slider sets is where
  // playing goes on (a clock's first start would reset it).
  mClock->Start();
  mClock->Pause();
  static const char* const kImages[kButtonCount][2] = {
      {"BtnAddOn", "BtnAddOff"},
      {"BtnAddCrossOn", "BtnAddCrossOff"},
      {"BtnDel", "BtnDel"},
      {"BtnSetAnchorOn", "BtnSetAnchorOff"},
      {"BtnMoveDefaultOn", "BtnMoveDefaultOff"},
      {"BtnMoveTangentOn", "BtnMoveTangentOff"},
      {"BtnSave", "BtnSave"},
      {"BtnPlayOn", "BtnPlayOff"},
      {"BtnInfoOn", "BtnInfoOff"},
      {"BtnSplineOn", "BtnSplineOff"},
      {"BtnBasepointsOn", "BtnBasepointsOff"},
      {"BtnSpeedAndTimeOn", "BtnSpeedAndTimeOff"},
      {"BtnEditParamOn", "BtnEditParamOff"},
  };
  for (int i = 0; i < kButtonCount; ++i) {
    // Each button has an on and an off picture; Del and Save use the same name for both states.
    for (int state = 0; state < 2; ++state) mButtonImages[static_cast<std::size_t>(i)][static_cast<std::size_t>(state)] = LoadImage(kImages[i][state]);
    mButtons[static_cast<std::size_t>(i)] = VK50::TSprite::Create();
  }
  static const char* const kCursors[kCursorCount] = {"cursorAdd", "cursorAddCross", "cursorAnchor"};
  for (int i = 0; i < kCursorCount; ++i) mCursors[static_cast<std::size_t>(i)] = LoadImage(kCursors[i]);
  // Layout runs after every sprite has been created.
  LayoutButtons();
  LayoutParamPanel();
}

TSplineEditor::~TSplineEditor() = default;

bool TSplineEditor::IsA(VK50::TTypeIdentity identity) const {
  return identity == TypeIdentity() || TWindow::IsA(identity);
}

TSplineEditor* TSplineEditor::Cast(TWindow* window) {
  return VK50::CastByIdentity<TSplineEditor>(window, TypeIdentity());
}

TGameItemEx* TSplineEditor::GetItem() const {
  if (!mItemName.HasText()) return nullptr;
  TWindow* field = FindGameField();
  return field != nullptr ? TGameItemEx::Cast(TWindow::FindChild(field, mItemName, -1)) : nullptr;
}

void TSplineEditor::PostChildrenInit(VK50::TWindowStyle& style) {
  SetName("SplineEditor");
  TWindow::PostChildrenInit(style);
  TWindow* field = FindGameField();
  // Without a GameField, this returns before any style value is read and before any spline loads.
  if (field == nullptr) return;
  SetPosition(0, 0);
  SetSize(1024, 768);
  SetLayoutChanged();
  // The window stays hidden until edit mode shows it.
  SetFlag(VK50::kWindowVisible, false);
  mLengthStep = CheckedSplineStep(style.GetNumber("dT", kDefaultSplineLengthStep), kDefaultSplineLengthStep, "dT");
  mDrawStep = CheckedSplineStep(style.GetNumber("dTforDraw", kDefaultSplineDrawStep), kDefaultSplineDrawStep, "dTforDraw");
  mItemName = style.GetString("gameitem", TString());
  mUseDesktopForLoad = style.GetBool("UseDesktopForLoad", true);
  // Kept within what a millisecond count can hold.
  mDefaultMorphTime = static_cast<float>(std::clamp(style.GetNumber("DefaultMorphTime", 0.01), -2e6, 2e6));
  if (TGameItemEx* item = GetItem()) {
    mFileName = item->GetSplineName();
    // The item is given the editor's maxTime before any points reach it.
    item->GetSpline().maxTime = mSpline.maxTime;
  } else if (mItemName.HasText()) {
    VK50::Log(VK50::FormatString("Warning: TSplineEditor: '%s' is no spline-moving item of GameField; no preview",
                                 mItemName));
  }
  if (!mFileName.HasText()) mFileName = "default.xml";
  LoadSpline();
  // When loading from the desktop, the item gets the loaded points at once; otherwise it keeps its
  // own points until an edit or save sends them.
  if (mUseDesktopForLoad) SendPointsToItem();
}

// --- spline data and files ---

void TSplineEditor::LoadSpline() {
  // A refused name logs and leaves mSpline as it was.
  if (!IsSafeSplineName(mFileName)) {
    VK50::Log(VK50::FormatString("ERROR: TSplineEditor: spline name '%s' is not a plain file name", mFileName));
    return;
  }
  const TString path = (mUseDesktopForLoad ? TString("desktop:") : TString("splines/")) + mFileName;
  // Times are recomputed only after a successful read.
  if (ReadSplineFile(path, mSpline)) ComputeTimes();
  // A candidate found on the old points no longer fits, so it is dropped either way.
  mInsertion.valid = false;
}

void TSplineEditor::SaveSpline() {
  if (IsSafeSplineName(mFileName)) {
    // Saves always go to the desktop, even when loading used "splines/"; the item is updated even
    // when the name is refused.
    SaveSplineFile(TString("desktop:") + mFileName, mSpline);
  } else {
    VK50::Log(VK50::FormatString("ERROR: TSplineEditor: spline name '%s' is not a plain file name", mFileName));
  }
  SendPointsToItem();
}

void TSplineEditor::SplitSegment(int segment, float u, float& r0x, float& r0y, float& r1x, float& r1y) const {
  VK50::TVec2 r0, r1;
  // The four outputs stay untouched for a segment the spline lacks.
  if (!SplitSplineSegment(mSpline, segment, u, r0, r1)) return;
  r0x = r0.x;
  r0y = r0.y;
  r1x = r1.x;
  r1y = r1.y;
}

void TSplineEditor::FindInsertPoint(int x, int y) { mInsertion = FindSplineInsertPoint(mSpline, x, y, mLengthStep); }

// --- editing ---

void TSplineEditor::SelectPoint(int index, int part) {
  mSelected = true;
  mSelectedIndex = index;
  mSelectedPart = part;
  // The selection is recorded even for an out-of-range index; only the box texts are then left as
  // they were.
  if (index < 0 || static_cast<std::size_t>(index) >= mSpline.points.size()) return;
  const TSplinePoint& point = mSpline.points[static_cast<std::size_t>(index)];
  GetBox(kBoxAcceleration).SetText(VK50::FormatString("%.4f", static_cast<double>(point.acceleration)));
  GetBox(kBoxNextFrame).SetText(VK50::FormatString("%d", point.nextFrame));
  GetBox(kBoxAngleFactor).SetText(VK50::FormatString("%.4f", static_cast<double>(point.angleFactor)));
  GetBox(kBoxAngleMorphTime).SetText(VK50::FormatString("%d", point.angleMorphTime));
  GetBox(kBoxMorphTime).SetText(VK50::FormatString("%d", point.morphTime));
}

void TSplineEditor::ClearSelection() {
  mSelected = false;
  mSelectedIndex = -1;
  mSelectedPart = kPartPoint;
}

void TSplineEditor::CommitEditBox(const TString& label) {
  if (!mSelected || mSelectedIndex < 0 || static_cast<std::size_t>(mSelectedIndex) >= mSpline.points.size()) return;
  TSplinePoint& point = mSpline.points[static_cast<std::size_t>(mSelectedIndex)];
  const TEditBox* source = nullptr;
  // Taking the last focused box is enough, because OnMouseDown leaves at most one box focused.
  for (const TEditBox& box : mBoxes) {
    if (box.HasFocus()) source = &box;
  }
  if (source == nullptr) return;
  const std::string text = source->GetText().Data();
  const std::string name = label.Data();
  // Integer fields are kept in their range whatever was typed.
  const auto integer = [&text] {
    // strtoll stops at the first non-digit, so "12.7" gives 12, and "99999999999" clamps to
    // 2147483647.
    return static_cast<std::int32_t>(std::clamp<long long>(std::strtoll(text.c_str(), nullptr, 10), INT32_MIN, INT32_MAX));
  };
  const auto number = [&text] {
    const double value = std::strtod(text.c_str(), nullptr);
    // Text that parses to NaN or infinity becomes 0; other values are held to ±1e9 before
    // narrowing to float.
    return std::isfinite(value) ? static_cast<float>(std::clamp(value, -1e9, 1e9)) : 0.0f;
  };
  if (name == "Acceleration") {
    point.acceleration = number();
  } else if (name == "AngleFactor") {
    point.angleFactor = number();
  } else if (name == "NextFrame") {
    point.nextFrame = integer();
  } else if (name == "MorphTime") {
    point.morphTime = integer();
  } else if (name == "AngleMorphTime") {
    point.angleMorphTime = integer();
  }
  ComputeTimes();
  SendPointsToItem();
  // A new acceleration can shorten maxTime, so the playhead is pulled back inside it.
  if (name == "Acceleration") mCurrentTime = std::min(mCurrentTime, mSpline.maxTime);
}

void TSplineEditor::SendToItem() {
  TGameItemEx* item = GetItem();
  if (item == nullptr) return;
  item->SetSplineTime(mCurrentTime);
  TSpline& spline = item->GetSpline();
  spline.moveType = mSpline.moveType;
  spline.anchorX = mSpline.anchorX;
  spline.anchorY = mSpline.anchorY;
  spline.length = mSpline.length;
  spline.maxTime = mSpline.maxTime;
  item->UpdateSplinePosition();
}

void TSplineEditor::SendPointsToItem() {
  if (TGameItemEx* item = GetItem()) {
    // The item's points are rebuilt from scratch so they match mSpline in count and order.
    item->ClearSpline();
    for (const TSplinePoint& point : mSpline.points) item->AddSplinePoint(point);
  }
  SendToItem();
}

void TSplineEditor::Refresh() {
  SetLayoutChanged();
  if (TGameItemEx* item = GetItem()) item->UpdateSplinePosition();
}

float TSplineEditor::SliderTime(int x) const {
  // The two early returns also cover a slider of zero width, so the division below never meets a
  // zero width. For example, with the slider from 100 to 300 and maxTime 4, x 150 gives 50 × 4 /
  // 200 = 1.
  if (x <= mSliderRect.left) return 0;
  if (x >= mSliderRect.right) return mSpline.maxTime;
  return static_cast<float>(x - mSliderRect.left) * mSpline.maxTime /
         static_cast<float>(mSliderRect.right - mSliderRect.left);
}

void TSplineEditor::DeleteSelected() {
  mMode = kModeSelect;
  if (mSelected && mSelectedPart == kPartPoint && mSelectedIndex >= 0 &&
      static_cast<std::size_t>(mSelectedIndex) < mSpline.points.size()) {
    mSpline.points.erase(mSpline.points.begin() + mSelectedIndex);
    // The new first point leaves along the handle that was its outgoing one.
    if (mSelectedIndex == 0 && !mSpline.points.empty()) {
      mSpline.points[0].vx1 = mSpline.points[0].vx2;
      mSpline.points[0].vy1 = mSpline.points[0].vy2;
    }
    ComputeTimes();
    // Any insertion candidate referred to the old point list.
    mInsertion.valid = false;
  }
  ClearSelection();
  // Mode, selection and the item are reset even when nothing was deleted.
  SendPointsToItem();
}

TSplinePoint TSplineEditor::NewPoint() const {
  TSplinePoint point;
  point.type = 3;
  point.acceleration = 0;
  point.nextFrame = -1;
  // DefaultMorphTime in seconds becomes milliseconds: 0.01 gives 10.
  point.morphTime = VK50::TruncateToInt32(mDefaultMorphTime * 1000.0f);
  point.angleFactor = 1.0f;
  point.angleMorphTime = 0;
  return point;
}

void TSplineEditor::AddPointAt(int x, int y) {
  TSplinePoint point = NewPoint();
  point.x = x;
  point.y = y;
  if (mSpline.points.empty()) {
    // The first point gets nextFrame 0 and handles 30 pixels to each side horizontally.
    point.nextFrame = 0;
    point.vx1 = x + 30;
    point.vy1 = y;
    point.vx2 = x - 30;
    point.vy2 = y;
  } else {
    const TSplinePoint& last = mSpline.points.back();
    // The handles lie along the line from the previous last point, a fifth of that step each way:
    // from (0,0) to (100,50) they land at (80,40) and (120,60).
    const std::int32_t hx = (x - last.x) / 5;
    const std::int32_t hy = (y - last.y) / 5;
    point.vx1 = x - hx;
    point.vy1 = y - hy;
    point.vx2 = x + hx;
    point.vy2 = y + hy;
  }
  mSpline.points.push_back(point);
  mInsertion.valid = false;
  ComputeTimes();
  SendPointsToItem();
  Refresh();
}

void TSplineEditor::InsertCandidate() {
  // Only a candidate found on the current points is placed.
  if (!mInsertion.valid || mSpline.points.size() < 2) return;
  TSplinePoint point = NewPoint();
  point.x = mInsertion.point.x;
  point.y = mInsertion.point.y;
  point.vx1 = mInsertion.point.vx1;
  point.vy1 = mInsertion.point.vy1;
  point.vx2 = mInsertion.point.vx2;
  point.vy2 = mInsertion.point.vy2;
  // The point goes after the start of the candidate's segment, so segment 0 inserts at index 1;
  // min keeps the index within the vector.
  const std::size_t at = std::min(static_cast<std::size_t>(mInsertion.segment) + 1, mSpline.points.size());
  mSpline.points.insert(mSpline.points.begin() + static_cast<std::ptrdiff_t>(at), point);
  mInsertion.valid = false;
  ComputeTimes();
  SendPointsToItem();
  Refresh();
}

void TSplineEditor::SetAnchorAt(int x, int y) {
  TGameItemEx* item = GetItem();
  if (item == nullptr) return;
  // The offset is measured from the item's position on screen.
  const float dx = static_cast<float>(x) - item->GetPosition().x;
  const float dy = static_cast<float>(y) - item->GetPosition().y;
  // Into the picture's frame: turned back by the item's angle.
  const float angle = -item->GetTangentAngle();
  const float c = std::cos(angle), s = std::sin(angle);
  // Rotating by the negated angle maps the screen offset onto the picture's axes, and the result,
  // truncated, is added to the existing anchor.
  mSpline.anchorX += VK50::TruncateToInt32(dx * c - dy * s);
  mSpline.anchorY += VK50::TruncateToInt32(dx * s + dy * c);
  SendToItem();
  Refresh();
}

void TSplineEditor::PressSelect(int x, int y) {
  const int count = static_cast<int>(mSpline.points.size());
  for (int i = 0; i < count; ++i) {
    const TSplinePoint& point = mSpline.points[static_cast<std::size_t>(i)];
    // Handles are offered only on the point already selected, within radius 3 and before the
    // point's own radius of 5. The incoming handle is tested first, and the outgoing handle is not
    // offered on the first or last point.
    if (mSelected && mSelectedIndex == i && mSelectedPart == kPartPoint) {
      if (Near(x, y, point.vx1, point.vy1, 3)) {
        SelectPoint(i, kPartHandle1);
        mDraggingPoint = true;
        return;
      }
      if (i != 0 && i != count - 1 && Near(x, y, point.vx2, point.vy2, 3)) {
        SelectPoint(i, kPartHandle2);
        mDraggingPoint = true;
        return;
      }
    }
    // Points are tried in index order, so the lowest index under the mouse wins.
    if (Near(x, y, point.x, point.y, 5)) {
      SelectPoint(i, kPartPoint);
      mDraggingPoint = true;
      return;
    }
  }
}

void TSplineEditor::MovePart(int x, int y) {
  if (!mSelected || mSelectedIndex < 0 || static_cast<std::size_t>(mSelectedIndex) >= mSpline.points.size()) return;
  TSplinePoint& point = mSpline.points[static_cast<std::size_t>(mSelectedIndex)];
  switch (mSelectedPart) {
    case kPartPoint: {
      // Both handles move by the point's offset, so the curve's shape around the point is kept.
      const std::int32_t dx = x - point.x, dy = y - point.y;
      point.x = x;
      point.y = y;
      point.vx1 += dx;
      point.vy1 += dy;
      point.vx2 += dx;
      point.vy2 += dy;
      break;
    }
    case kPartHandle1: SetHandle(point, point.vx1, point.vy1, point.vx2, point.vy2, x, y); break;
    case kPartHandle2: SetHandle(point, point.vx2, point.vy2, point.vx1, point.vy1, x, y); break;
    default:
      break;
  }
}

// Goes through MovePart with the part's current position plus the step, so nudging a Bezier handle
// also mirrors the other handle, and times are recomputed at once.
void TSplineEditor::NudgeSelected(int dx, int dy) {
  if (!mSelected || mSelectedIndex < 0 || static_cast<std::size_t>(mSelectedIndex) >= mSpline.points.size()) return;
  const TSplinePoint& point = mSpline.points[static_cast<std::size_t>(mSelectedIndex)];
  switch (mSelectedPart) {
    case kPartPoint: MovePart(point.x + dx, point.y + dy); break;
    case kPartHandle1: MovePart(point.vx1 + dx, point.vy1 + dy); break;
    case kPartHandle2: MovePart(point.vx2 + dx, point.vy2 + dy); break;
    default: break;
  }
  ComputeTimes();
  SendPointsToItem();
}

void TSplineEditor::OnTab(int modifiers) {
  const int count = static_cast<int>(mSpline.points.size());
  if (!mSelected) {
    if (count > 0) SelectPoint(0, kPartPoint);
    return;
  }
  if ((modifiers & kModControl) != 0) {
    // The part steps by mSelectedPart % 3 + 1: 1 becomes 2, 2 becomes 3, and 3 becomes 1.
    SelectPoint(mSelectedIndex, mSelectedPart % 3 + 1);
  } else if (count > 0 && (modifiers & kModShift) != 0) {
    // Going back wraps from index 0, or from -1, to the last point; min pulls a stale index down,
    // so with 3 points an index of 5 moves to 2.
    SelectPoint(mSelectedIndex <= 0 ? count - 1 : std::min(mSelectedIndex, count) - 1, kPartPoint);
  } else if (count > 0) {
    // Going forward wraps from the last point to 0.
    SelectPoint(mSelectedIndex + 1 >= count ? 0 : mSelectedIndex + 1, kPartPoint);
  }
}

// --- playing ---

void TSplineEditor::StartPlaying() {
  mPlaying = true;
  mClock->Start();
  // At or past the end, playing starts over from 0.
  if (mCurrentTime >= mSpline.maxTime) {
    mCurrentTime = 0;
    mClock->SetTime(0);
  }
  if (VK50::TWindowAnim* anim = GetAnim()) anim->Schedule(0);
  Refresh();
}

void TSplineEditor::StopPlaying() {
  mPlaying = false;
  mClock->Pause();
  DetachAnim();
  SendToItem();
}

void TSplineEditor::TogglePlay() {
  if (mPlaying) {
    StopPlaying();
  } else {
    StartPlaying();
  }
}

bool TSplineEditor::Update() {
  if (!mPlaying) return false;
  const float t = static_cast<float>(mClock->GetTime()) / 1000.0f;
  // At the end the clock is stopped rather than paused, the playhead rests on maxTime, and false
  // is returned, as when not playing.
  if (t >= mSpline.maxTime) {
    mCurrentTime = mSpline.maxTime;
    mPlaying = false;
    mClock->Stop();
    return false;
  }
  mCurrentTime = t;
  SendToItem();
  Refresh();
  return true;
}

// --- edit mode ---

void TSplineEditor::ToggleEditMode() {
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  if (manager == nullptr) return;
  if (!mEditMode) {
    mEditMode = true;
    // The focused window is saved so that leaving edit mode can hand focus back to it.
    mSavedFocus = manager->GetFocus();
    manager->SetFocus(this);
    SetMouseTracking(true);
    if (VK50::TMainWindow* host = VK50::TMainWindow::GetInstance()) {
      // The system cursor and the custom cursor are both hidden while editing.
      if (VK50::TWin32Input* input = host->GetInput()) input->SetUseSystemCursor(false);
    }
    if (TCustomCursor* cursor = CustomCursor()) cursor->SetCursorVisible(false);
    SetFlag(VK50::kWindowVisible, true);
  } else {
    mEditMode = false;
    SetMouseTracking(false);
    // On leaving, the custom cursor's visibility follows the setting again; TSettings::Get() is
    // not null here because CustomCursor returned a cursor.
    if (TCustomCursor* cursor = CustomCursor()) cursor->SetCursorVisible(TSettings::Get()->IsCustomCursor());
    // The saved window may have gone meanwhile.
    manager->SetFocus(IsInWindowTree(mSavedFocus) ? mSavedFocus : nullptr);
    mSavedFocus = nullptr;
    SetFlag(VK50::kWindowVisible, false);
  }
}

// --- input ---

bool TSplineEditor::OnKeyDown(std::uint8_t key, int modifiers) {
  // A focused box gets the key first; only keys it refuses reach the shortcuts below.
  for (TEditBox& box : mBoxes) {
    if (box.HasFocus() && box.OnKeyDown(key)) {
      Refresh();
      return true;
    }
  }
  switch (key) {
    case kKeyTab: OnTab(modifiers); break;
    case 'P': TogglePlay(); return true;
    case ',':
      // ',' and '.' move the playhead by 10 ms within 0 to maxTime.
      mCurrentTime = std::max(mCurrentTime - 0.01f, 0.0f);
      SendToItem();
      break;
    case '.':
      mCurrentTime = std::min(mCurrentTime + 0.01f, mSpline.maxTime);
      SendToItem();
      break;
    case 'E': ToggleEditMode(); return true;
    case 'S': SaveSpline(); return true;
    case 'M': mShowToolbar = !mShowToolbar; break;
    case 'I': mShowInfo = !mShowInfo; break;
    case 'A': mMode = kModeAdd; break;
    case 'C': mMode = kModeInsert; break;
    case 'B': mShowBasepoints = !mShowBasepoints; break;
    case kKeyDelete: DeleteSelected(); break;
    case kKeyUp: NudgeSelected(0, -1); break;
    case kKeyDown: NudgeSelected(0, 1); break;
    case kKeyLeft: NudgeSelected(-1, 0); break;
    case kKeyRight: NudgeSelected(1, 0); break;
    // Unknown keys still count as handled, but no Refresh follows.
    default: return true;
  }
  Refresh();
  return true;
}

bool TSplineEditor::HitButton(int button, int x, int y) const {
  const std::shared_ptr<VK50::TSprite>& sprite = mButtons[static_cast<std::size_t>(button)];
  if (sprite == nullptr || sprite->GetTexture() == nullptr) return false;
  // By the picture's pixels when a renderer can draw it, else by its box.
  const int threshold = VK50::TRenderer::GetInstance() != nullptr ? 1 : -1;
  return sprite->HitTest(VK50::TVec2(static_cast<float>(x), static_cast<float>(y)), VK50::TDrawTransform(), threshold,
                         0);
}

bool TSplineEditor::PressToolbar(int x, int y) {
  if (mSliderRect.Contains(x, y)) {
    mCurrentTime = SliderTime(x);
    mClock->SetTime(VK50::TruncateToInt32(mCurrentTime * 1000.0f));
    SendToItem();
    Refresh();
    mDraggingSlider = true;
    return true;
  }
  // Buttons are tested in this fixed order and the first hit wins, so where sprites overlap the
  // earlier one takes the click.
  static const int kOrder[kButtonCount] = {kButtonSave,        kButtonSpline,     kButtonEditParam, kButtonSpeedAndTime,
                                           kButtonBasepoints,  kButtonInfo,       kButtonSetAnchor, kButtonPlay,
                                           kButtonAdd,         kButtonAddCross,   kButtonDel,       kButtonMoveDefault,
                                           kButtonMoveTangent};
  for (const int button : kOrder) {
    if (!HitButton(button, x, y)) continue;
    switch (button) {
      case kButtonSave: SaveSpline(); break;
      case kButtonSpline: mShowCurve = !mShowCurve; break;
      case kButtonEditParam: mShowParams = !mShowParams; break;
      case kButtonSpeedAndTime: mShowLabels = !mShowLabels; break;
      case kButtonBasepoints: mShowBasepoints = !mShowBasepoints; break;
      case kButtonInfo: mShowInfo = !mShowInfo; break;
      case kButtonSetAnchor:
        // The anchor is set on the preview item's picture: no item, no mode.
        if (mMode == kModeAnchor) {
          mMode = kModeSelect;
        } else if (GetItem() != nullptr) {
          mMode = kModeAnchor;
        }
        break;
      case kButtonPlay:
        mMode = kModeSelect;
        TogglePlay();
        break;
      case kButtonAdd: mMode = mMode == kModeAdd ? kModeSelect : kModeAdd; break;
      case kButtonAddCross: mMode = mMode == kModeInsert ? kModeSelect : kModeInsert; break;
      case kButtonDel: DeleteSelected(); break;
      case kButtonMoveDefault:
        mSpline.moveType = TSpline::kMoveDefault;
        SendToItem();
        break;
      case kButtonMoveTangent:
        mSpline.moveType = TSpline::kMoveTangentDirection;
        SendToItem();
        break;
      default: break;
    }
    // The buttons are laid out again after any hit.
    LayoutButtons();
    SetLayoutChanged();
    return true;
  }
  // A press on the toolbar's free area starts a drag, and mGrabOffset keeps the place of the
  // press: with origin (200,10), a press at (230,15) gives (30,5).
  if (mToolbarRect.Contains(x, y)) {
    mMode = kModeSelect;
    mDraggingToolbar = true;
    mGrabOffset = TPoint{x - mToolbarOrigin.x, y - mToolbarOrigin.y};
    return true;
  }
  return false;
}

bool TSplineEditor::OnMouseDown(const TPoint& point) {
  // Every press first clears box focus, so a click outside the boxes ends typing.
  for (TEditBox& box : mBoxes) box.SetFocus(false);
  // Boxes take focus only while the parameters are shown and a point is selected.
  if (mShowParams && mSelected && mParamRect.Contains(point.x, point.y)) {
    for (TEditBox& box : mBoxes) {
      if (box.Contains(point.x, point.y)) {
        box.SetFocus(true);
        return true;
      }
    }
  }
  if (mShowToolbar && PressToolbar(point.x, point.y)) return true;
  switch (mMode) {
    case kModeAdd: AddPointAt(point.x, point.y); break;
    case kModeInsert: InsertCandidate(); break;
    case kModeAnchor: SetAnchorAt(point.x, point.y); break;
    default: PressSelect(point.x, point.y); break;
  }
  return true;
}

bool TSplineEditor::OnMouseButton(const TPoint&, int button) {
  // Only button 1 is handled: it drops the selection and returns to select mode.
  if (button != 1) return false;
  ClearSelection();
  mMode = kModeSelect;
  Refresh();
  return true;
}

bool TSplineEditor::OnMouseMove(const TPoint& point) {
  // The custom cursor is hidden again on every move.
  if (TCustomCursor* cursor = CustomCursor()) cursor->SetCursorVisible(false);
  mMouse = point;
  if (mDraggingSlider) {
    mCurrentTime = SliderTime(point.x);
    mClock->SetTime(VK50::TruncateToInt32(mCurrentTime * 1000.0f));
    SendToItem();
    Refresh();
  } else if (mDraggingToolbar) {
    mToolbarOrigin = TPoint{point.x - mGrabOffset.x, point.y - mGrabOffset.y};
    LayoutButtons();
    Refresh();
  } else if (mDraggingPoint) {
    MovePart(point.x, point.y);
    SendPointsToItem();
    Refresh();
  } else if (mMode == kModeInsert) {
    // The candidate is recomputed on every move, so a press places the point last found.
    FindInsertPoint(point.x, point.y);
  }
  return true;
}

bool TSplineEditor::OnMouseUp(const TPoint&) {
  mDraggingPoint = false;
  mDraggingToolbar = false;
  mDraggingSlider = false;
  // Times are recomputed only when a drag ends and a point is selected, so while dragging the
  // moved points carry the times from before.
  if (mSelected) {
    ComputeTimes();
    SendPointsToItem();
  }
  SendToItem();
  Refresh();
  return true;
}
