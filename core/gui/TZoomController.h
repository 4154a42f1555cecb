// The process-wide zoom and pan state of the screen: a zoom factor between
// minZoom and maxZoom over the 1024x768 logical area, a pan offset in screen
// pixels, the mappings and matrices between screen and zoomed content, and an
// input state machine that turns a pointer drag into panning and pinch
// gestures into zooming. An easing task moves the zoom and the pan towards
// their targets every 10 ms.
//
// Rules:
// - One instance, made on first use by Get and destroyed at program exit;
//   main thread only.
// - The easing task lives in the application's task list (the window
//   manager's platform task list) once one exists; that list owns it. When
//   the list deletes it, the controller forgets it and makes a new one the
//   next time it attaches.
// - Input states: 0 idle, 1 pressed, 2 panning, 3 pinch-zooming. Every state
//   change delivers its messages (types 16 to 19, empty name) at once through
//   the window manager.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/TMat.h"
#include "core/foundation/TRect.h"
#include "core/foundation/TTask.h"
#include "core/foundation/TVec.h"
#include "core/gui/TInputEvent.h"
#include "core/gui/TPoint.h"

namespace VK50 {

class TTaskList;

// Messages of the zoom controller's state changes.
enum : std::int32_t {
  kZoomPanStarted = 16,
  kZoomPanEnded = 17,
  kZoomGestureStarted = 18,
  kZoomGestureEnded = 19,
};

enum : std::int32_t {
  kZoomIdle = 0,
  kZoomPressed = 1,
  kZoomPanning = 2,
  kZoomPinching = 3,
};

class TZoomController {
 public:
  // The easing task: every run moves zoom and pan towards their targets by
  // the time passed since the previous run (at most one second).
  class TZoomAnimTask : public TAnimTask {
   public:
    explicit TZoomAnimTask(TZoomController* controller);
    ~TZoomAnimTask() override;
    bool Animate() override;
    void SetList(TTaskList* list) { mList = list; }
    TTaskList* GetList() const { return mList; }

   private:
    friend class TZoomController;
    TZoomController* mController;
    std::int32_t mLastRun;
    TTaskList* mList = nullptr;
  };

  static TZoomController* Get();

  // Screen to content, truncated toward zero.
  void TransformPoint(const TPoint& in, TPoint& out) const;
  // Content to screen, truncated toward zero.
  void InverseTransformPoint(const TPoint& in, TPoint& out) const;
  TRect TransformRect(const TRect& rect) const;
  TRect InverseTransformRect(const TRect& rect) const;
  void GetContentToScreenMatrix(TMat4& out) const;
  void GetScreenToContentMatrix(TMat4& out) const;

  void SetZoom(float zoom);
  void SetTargetZoom(float zoom);
  void SetMinZoom(float zoom);
  void SetMaxZoom(float zoom);
  void SnapPan();
  void Reset();

  // Pointer input in screen coordinates.
  bool Press(const TPoint& point);
  bool Drag(const TPoint& point);
  bool EndInput();
  bool Cancel();
  bool OnGesture(const TGesture& gesture);
  void SetState(std::int32_t state);

  // One easing step of dt seconds.
  void Ease(float dt);

  std::int32_t GetState() const { return mState; }
  float GetZoom() const { return mZoom; }
  float GetTargetZoom() const { return mTargetZoom; }
  float GetMinZoom() const { return mMinZoom; }
  float GetMaxZoom() const { return mMaxZoom; }
  TVec2 GetPan() const { return {mPanX, mPanY}; }
  TVec2 GetTargetPan() const { return {mTargetPanX, mTargetPanY}; }
  void SetPan(float x, float y);
  void SetTargetPan(float x, float y);
  std::int32_t GetEnabled() const { return mEnabled; }
  void SetEnabled(std::int32_t enabled) { mEnabled = enabled; }

  // Puts the easing task (made anew when a list deleted the last one) into
  // the application's task list when it is in none and such a list exists.
  void AttachAnimTask();
  TZoomAnimTask* GetAnimTask() const { return mAnimTask; }

  ~TZoomController();
  TZoomController(const TZoomController&) = delete;
  TZoomController& operator=(const TZoomController&) = delete;

 private:
  TZoomController();
  // The pan limited for the zoom: within half the overhang of the zoomed
  // area over the view on each axis.
  void ClampPan(float& x, float& y, float zoom) const;
  float ClampZoom(float zoom) const;

  std::int32_t mEnabled = 1;
  std::int32_t mState = kZoomIdle;
  float mZoom = 1.0f;
  float mGestureStartZoom = 1.0f;
  float mTargetZoom = 1.0f;
  float mMinZoom;
  float mMaxZoom;
  float mPanX = 0, mPanY = 0;
  float mTargetPanX = 0, mTargetPanY = 0;
  TPoint mPressPoint;
  TRect mArea;
  std::int32_t mViewWidth;
  std::int32_t mViewHeight;
  float mPinchSensitivity = 0.5f;
  float mPanThreshold = 15.0f;
  TZoomAnimTask* mAnimTask = nullptr;
};

}  // namespace VK50
