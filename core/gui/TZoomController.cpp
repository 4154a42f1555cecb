/*
 * Keeps the screen's zoom and pan state and the screen-to-content mappings that follow from it.
 * Input methods move the state machine and change only the target zoom and target pan. The easing
 * task calls Ease every 10 ms to move the current values toward those targets, while SetZoom and
 * SetPan change the current values at once. Every mapping centres the content area on the view,
 * scales it by mZoom and shifts it by the pan. Each pan setter and each easing step clamps the pan
 * for the current zoom.
 */
#include "core/gui/TZoomController.h"

#include <algorithm>
#include <cmath>

#include "core/foundation/TTaskList.h"
#include "core/gui/TMessage.h"
#include "core/gui/TWindowManager.h"

namespace VK50 {

namespace {

// The logical device the screen is laid out on.
constexpr std::int32_t kDeviceWidth = 1024;
constexpr std::int32_t kDeviceHeight = 768;
constexpr std::int32_t kEaseIntervalMs = 10;

float Clamp01(float value) { return std::min(std::max(value, 0.0f), 1.0f); }

void Deliver(std::int32_t type) {
  if (TWindowManager* manager = TWindowManager::Get()) manager->DeliverMessage(new TMessage(type, TString(), nullptr));
}

}  // namespace

TZoomController::TZoomAnimTask::TZoomAnimTask(TZoomController* controller)
    : mController(controller), mLastRun(0) {
  SetPeriod(kEaseIntervalMs);
  // The first run eases by the time since the task was made.
  mLastRun = GetCurrentTime();
}

TZoomController::TZoomAnimTask::~TZoomAnimTask() {
  // A task list deleting the task leaves the controller without one.
  if (mController != nullptr && mController->mAnimTask == this) mController->mAnimTask = nullptr;
}

bool TZoomController::TZoomAnimTask::Animate() {
  const std::int32_t now = GetCurrentTime();
  // The subtraction is unsigned, so a wrapped millisecond clock still gives the small true
  // difference. For example, last 2147483640 and now -2147483646 give 10.
  const auto elapsed =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(mLastRun));
  // Milliseconds become seconds clamped to [0,1]: a two-second stall eases only one second's
  // worth, and a negative gap eases nothing.
  mController->Ease(Clamp01(static_cast<float>(elapsed) / 1000.0f));
  mLastRun = now;
  return true;
}

TZoomController* TZoomController::Get() {
  // Made on the first call and destroyed at program exit.
  static TZoomController controller;
  return &controller;
}

// Members initialise in declaration order, and mMinZoom is declared before mMaxZoom, so the
// maximum can read it: min 1024/1024 = 1, max 2.
TZoomController::TZoomController()
    : mMinZoom(static_cast<float>(kDeviceWidth) / 1024.0f),
      mMaxZoom(2.0f * mMinZoom),
      mArea(0, 0, 1024, 768),
      mViewWidth(kDeviceWidth),
      mViewHeight(kDeviceHeight) {
  // The window manager may have no task list yet. The task is then made but not added, and a later
  // AttachAnimTask adds it.
  AttachAnimTask();
}

TZoomController::~TZoomController() {
  if (mAnimTask == nullptr) return;
  // The task leaves its list before deletion so the list keeps no stale pointer. Nulling
  // mController stops the task's destructor from writing back.
  if (TTaskList* list = mAnimTask->GetList()) list->RemoveTask(mAnimTask);
  mAnimTask->mController = nullptr;
  delete mAnimTask;
  mAnimTask = nullptr;
}

void TZoomController::AttachAnimTask() {
  if (mAnimTask == nullptr) mAnimTask = new TZoomAnimTask(this);
  // A task already in a list is not added a second time.
  if (mAnimTask->GetList() != nullptr) return;
  TWindowManager* manager = TWindowManager::Get();
  TTaskList* list = manager != nullptr ? manager->GetPlatformTaskList() : nullptr;
  if (list == nullptr) return;
  list->AddTask(mAnimTask);
  // Recording the list lets the next AttachAnimTask and the destructor know where the task sits.
  mAnimTask->SetList(list);
}

void TZoomController::TransformPoint(const TPoint& in, TPoint& out) const {
  const float aw = static_cast<float>(mArea.right - mArea.left), ah = static_cast<float>(mArea.bottom - mArea.top);
  // Example with area 0..1024, view width 1024, zoom 2 and pan 0: screen x 0 gives (0-512)/2 + 512
  // = 256, so the screen's left edge shows content x 256.
  const float x = (static_cast<float>(in.x) - static_cast<float>(mViewWidth) / 2 + mPanX) / mZoom +
                  static_cast<float>(mArea.left) + aw / 2;
  const float y = (static_cast<float>(in.y) - static_cast<float>(mViewHeight) / 2 + mPanY) / mZoom +
                  static_cast<float>(mArea.top) + ah / 2;
  out = {TruncateToInt32(x), TruncateToInt32(y)};
}

void TZoomController::InverseTransformPoint(const TPoint& in, TPoint& out) const {
  const float aw = static_cast<float>(mArea.right - mArea.left), ah = static_cast<float>(mArea.bottom - mArea.top);
  // This is the reverse of TransformPoint: content x 256 gives (256-512)*2 + 512 = 0. Truncation
  // can lose up to a pixel on a round trip.
  const float x = (static_cast<float>(in.x) - static_cast<float>(mArea.left) - aw / 2) * mZoom - mPanX +
                  static_cast<float>(mViewWidth) / 2;
  const float y = (static_cast<float>(in.y) - static_cast<float>(mArea.top) - ah / 2) * mZoom - mPanY +
                  static_cast<float>(mViewHeight) / 2;
  out = {TruncateToInt32(x), TruncateToInt32(y)};
}

TRect TZoomController::TransformRect(const TRect& rect) const {
  TPoint a, b;
  TransformPoint({rect.left, rect.top}, a);
  TransformPoint({rect.right, rect.bottom}, b);
  // The two corners are mapped independently and returned as the new corners.
  return {a.x, a.y, b.x, b.y};
}

TRect TZoomController::InverseTransformRect(const TRect& rect) const {
  TPoint a, b;
  InverseTransformPoint({rect.left, rect.top}, a);
  InverseTransformPoint({rect.right, rect.bottom}, b);
  return {a.x, a.y, b.x, b.y};
}

void TZoomController::GetContentToScreenMatrix(TMat4& out) const {
  const float aw = static_cast<float>(mArea.right - mArea.left), ah = static_cast<float>(mArea.bottom - mArea.top);
  out.SetIdentity();
  // The result equals the InverseTransformPoint formula without truncation, with the translation
  // in m[12] and m[13].
  out.m[0] = mZoom;
  out.m[5] = mZoom;
  out.m[12] = -(static_cast<float>(mArea.left) + aw / 2) * mZoom - mPanX + static_cast<float>(mViewWidth) / 2;
  out.m[13] = -(static_cast<float>(mArea.top) + ah / 2) * mZoom - mPanY + static_cast<float>(mViewHeight) / 2;
}

void TZoomController::GetScreenToContentMatrix(TMat4& out) const {
  const float aw = static_cast<float>(mArea.right - mArea.left), ah = static_cast<float>(mArea.bottom - mArea.top);
  out.SetIdentity();
  // The reciprocal scale and this translation match the TransformPoint formula.
  out.m[0] = 1.0f / mZoom;
  out.m[5] = 1.0f / mZoom;
  out.m[12] = (mPanX - static_cast<float>(mViewWidth) / 2) / mZoom + static_cast<float>(mArea.left) + aw / 2;
  out.m[13] = (mPanY - static_cast<float>(mViewHeight) / 2) / mZoom + static_cast<float>(mArea.top) + ah / 2;
}

float TZoomController::ClampZoom(float zoom) const { return std::min(std::max(zoom, mMinZoom), mMaxZoom); }

void TZoomController::ClampPan(float& x, float& y, float zoom) const {
  // Example: area width 1024, view 1024, zoom 2 give a limit of (2048-1024)/2 = 512, so pan x
  // stays in [-512,512]. At zoom 1 the limit is 0 and the pan is forced to 0.
  const float limitX =
      (static_cast<float>(mArea.right - mArea.left) * zoom - static_cast<float>(mViewWidth)) / 2;
  const float limitY =
      (static_cast<float>(mArea.bottom - mArea.top) * zoom - static_cast<float>(mViewHeight)) / 2;
  x = std::max(std::min(x, limitX), -limitX);
  y = std::max(std::min(y, limitY), -limitY);
}

void TZoomController::SetZoom(float zoom) {
  // Both pans are clamped for the new zoom, so zooming out cannot leave the target outside the
  // narrower limits.
  mZoom = ClampZoom(zoom);
  ClampPan(mPanX, mPanY, mZoom);
  ClampPan(mTargetPanX, mTargetPanY, mZoom);
}

void TZoomController::SetTargetZoom(float zoom) { mTargetZoom = ClampZoom(zoom); }

void TZoomController::SetMinZoom(float zoom) {
  mMinZoom = zoom;
  // Raising the minimum above the current zoom pulls the zoom up at once, and the target is
  // re-clamped into the new range.
  if (mZoom < zoom) SetZoom(zoom);
  mTargetZoom = ClampZoom(mTargetZoom);
}

void TZoomController::SetMaxZoom(float zoom) {
  mMaxZoom = zoom;
  if (mZoom > zoom) SetZoom(zoom);
  mTargetZoom = ClampZoom(mTargetZoom);
}

void TZoomController::SnapPan() { ClampPan(mPanX, mPanY, mZoom); }

void TZoomController::SetPan(float x, float y) {
  mPanX = x;
  mPanY = y;
  ClampPan(mPanX, mPanY, mZoom);
}

void TZoomController::SetTargetPan(float x, float y) {
  mTargetPanX = x;
  mTargetPanY = y;
  // The target is clamped for the current zoom, not the target zoom. A target beyond today's
  // limits is cut down and is not restored as the zoom grows.
  ClampPan(mTargetPanX, mTargetPanY, mZoom);
}

void TZoomController::Reset() {
  // The state changes first, so a pan or pinch in progress sends its end message before the values
  // reset.
  SetState(kZoomIdle);
  SetZoom(mMinZoom);
  mTargetZoom = mMinZoom;
  SetPan(0, 0);
  SetTargetPan(0, 0);
}

void TZoomController::SetState(std::int32_t state) {
  const std::int32_t from = mState;
  mState = state;
  // Entering panning sends PanStarted. Entering pinching ends a pan first, then sends
  // GestureStarted. Going idle ends whichever of pinch or pan was active. Entering pressed sends
  // nothing.
  if (state == kZoomPanning) {
    Deliver(kZoomPanStarted);
  } else if (state == kZoomPinching) {
    if (from == kZoomPanning) Deliver(kZoomPanEnded);
    Deliver(kZoomGestureStarted);
  } else if (state == kZoomIdle) {
    if (from == kZoomPinching) Deliver(kZoomGestureEnded);
    if (from == kZoomPanning) Deliver(kZoomPanEnded);
  }
}

bool TZoomController::Press(const TPoint& point) {
  // Input counts only while mEnabled is 1 or more.
  if (mEnabled < 1) return false;
  SetState(kZoomPressed);
  mPressPoint = point;
  return true;
}

bool TZoomController::Drag(const TPoint& point) {
  if (mEnabled < 1) return false;
  if (mState == kZoomPressed) {
    const float dx = std::fabs(static_cast<float>(point.x) - static_cast<float>(mPressPoint.x));
    const float dy = std::fabs(static_cast<float>(point.y) - static_cast<float>(mPressPoint.y));
    // The threshold is 15 px on either axis: a press at (100,100) dragged to (110,116) gives dy 16
    // and starts panning. The press point then resets, so those 16 px do not jump the pan.
    if (dx > mPanThreshold || dy > mPanThreshold) {
      SetState(kZoomPanning);
      mPressPoint = point;
    }
  }
  if (mState != kZoomPanning) return false;
  // The pan moves against the pointer. Dragging right by 20 px lowers the target pan x by 20,
  // which moves the content right with the pointer.
  SetTargetPan(mTargetPanX - (static_cast<float>(point.x) - static_cast<float>(mPressPoint.x)),
               mTargetPanY - (static_cast<float>(point.y) - static_cast<float>(mPressPoint.y)));
  mPressPoint = point;
  return true;
}

bool TZoomController::EndInput() {
  // The answer is taken before the reset. When input is disabled the state stays as it was, but
  // the answer still reports a pan or pinch.
  const bool consumed = mState == kZoomPanning || mState == kZoomPinching;
  if (mEnabled >= 1) SetState(kZoomIdle);
  return consumed;
}

bool TZoomController::Cancel() {
  if (mEnabled < 1) return false;
  SetState(kZoomIdle);
  return true;
}

bool TZoomController::OnGesture(const TGesture& gesture) {
  if (mEnabled < 1) return false;
  if (gesture.kind == 0) {
    if (gesture.phase == 0) {
      SetState(kZoomPinching);
      mGestureStartZoom = mZoom;
    } else if (gesture.phase == 1) {
      // With sensitivity 0.5, a start zoom of 1 and value1 of 1.4, the target becomes
      // 1*(0.5*0.4+1) = 1.2, then clamped.
      SetTargetZoom(mGestureStartZoom * (mPinchSensitivity * (gesture.value1 - 1.0f) + 1.0f));
    } else if (gesture.phase == 2) {
      SetState(kZoomIdle);
    }
    // Every pinch answers true, including phases it does not handle.
    return true;
  }
  if (gesture.kind == 1) {
    if (gesture.phase == 0) {
      SetState(kZoomPanning);
    } else if (gesture.phase == 1) {
      // Unlike Drag, the gesture's values are added to the target pan with their own sign.
      SetTargetPan(mTargetPanX + gesture.value1, mTargetPanY + gesture.value2);
    } else if (gesture.phase == 2) {
      SetState(kZoomIdle);
    }
    return true;
  }
  return false;
}

void TZoomController::Ease(float dt) {
  if (mZoom != mTargetZoom) {
    // At dt 0.01 the zoom closes 4% of its gap per step and the pan 15%. A dt of 0.25 or more
    // snaps the zoom; 1/15 or more snaps the pan.
    const float k = Clamp01(dt * 4.0f);
    mZoom = ClampZoom((1.0f - k) * mZoom + k * mTargetZoom);
    // Clamping the target here can make it differ from the current pan, so the block below then
    // eases the current pan into the new range.
    ClampPan(mTargetPanX, mTargetPanY, mZoom);
  }
  if (mPanX != mTargetPanX || mPanY != mTargetPanY) {
    const float k = Clamp01(dt * 15.0f);
    mPanX = (1.0f - k) * mPanX + k * mTargetPanX;
    mPanY = (1.0f - k) * mPanY + k * mTargetPanY;
    ClampPan(mPanX, mPanY, mZoom);
  }
}

}  // namespace VK50
