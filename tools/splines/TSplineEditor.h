// The spline editor: a developer window (script type "SplineEditor") that
// covers the screen as a translucent overlay above the window "GameField"
// and edits, times, plays and saves the motion path of a spline-moving item
// (TGameItemEx) of the game field, which previews every change.
//
// The description names the preview item ("gameitem"), the length and
// drawing steps ("dT", "dTforDraw"; unusable values fall back to their
// defaults with a log line), where the spline is read from
// ("UseDesktopForLoad": "desktop:<name>", else "assets/splines/<name>") and
// the morph time of new points ("DefaultMorphTime", seconds). "S" saves to
// "desktop:<name>". The window stays hidden until "E" (edit mode) shows it
// and takes the keyboard focus; "E" again gives the focus back.
//
// Without a preview item, or when the window under that name is no
// spline-moving item, the editor still edits, times and saves the spline,
// but shows no preview, no angle in its info panel and has no anchor mode.
//
// Drawing (TSplineEditorDraw.cpp) reads the editor's state and changes only
// the toolbar's textures and places. Main thread only; the preview item
// belongs to the game field.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/foundation/TString.h"
#include "core/gui/TWindow.h"
#include "core/render/TAssetMap.h"
#include "game/items/SplinePath.h"
#include "tools/splines/SplineTiming.h"

namespace VK50 {
class TClock;
class TSprite;
class TTexture;
}  // namespace VK50

class TGameItemEx;

VK50::TWindow* SplineEditor();

class TSplineEditor : public VK50::TWindow {
 public:
  // Engine key codes the editor reads.
  static constexpr std::uint8_t kKeyBackspace = 8;
  static constexpr std::uint8_t kKeyTab = 9;
  static constexpr std::uint8_t kKeyEnter = 13;
  static constexpr std::uint8_t kKeyUp = 0x80;     // -128
  static constexpr std::uint8_t kKeyDown = 0x81;   // -127
  static constexpr std::uint8_t kKeyLeft = 0x82;   // -126
  static constexpr std::uint8_t kKeyRight = 0x83;  // -125
  static constexpr std::uint8_t kKeyDelete = 0xFF;  // -1
  static constexpr int kModShift = 1;
  static constexpr int kModControl = 2;

  enum Mode { kModeSelect = 1, kModeAdd = 2, kModeInsert = 3, kModeAnchor = 4 };
  enum Part { kPartPoint = 1, kPartHandle1 = 2, kPartHandle2 = 3 };
  enum Button {
    kButtonAdd,
    kButtonAddCross,
    kButtonDel,
    kButtonSetAnchor,
    kButtonMoveDefault,
    kButtonMoveTangent,
    kButtonSave,
    kButtonPlay,
    kButtonInfo,
    kButtonSpline,
    kButtonBasepoints,
    kButtonSpeedAndTime,
    kButtonEditParam,
    kButtonCount
  };
  enum Box { kBoxAcceleration, kBoxNextFrame, kBoxAngleFactor, kBoxAngleMorphTime, kBoxMorphTime, kBoxCount };
  enum Cursor { kCursorAdd, kCursorAddCross, kCursorAnchor, kCursorCount };

  // A numeric edit box of the parameter panel (100 x 20): digits, "." and
  // "-" are typed at the cursor, Backspace deletes before it, Left and Right
  // move it, Enter commits through the editor, Delete is swallowed; any
  // other key is left to the editor.
  class TEditBox {
   public:
    TEditBox(TSplineEditor* owner, const char* label, const char* text);

    bool OnKeyDown(std::uint8_t key);
    void Draw() const;
    bool Contains(int x, int y) const;
    void MoveTo(int left, int top);
    void SetFocus(bool on);
    bool HasFocus() const { return mFocused; }
    // The text, the cursor at its end.
    void SetText(const VK50::TString& text);
    VK50::TString GetText() const { return VK50::TString(mText.c_str()); }
    // The text with "|" at the cursor.
    VK50::TString GetShownText() const { return VK50::TString(mShown.c_str()); }
    const VK50::TString& GetLabel() const { return mLabel; }
    VK50::TRect GetRect() const { return {mLeft, mTop, mRight, mBottom}; }
    int GetCursor() const { return mCursor; }

   private:
    void Rebuild();

    std::int32_t mLeft = 0, mTop = 0, mRight = 100, mBottom = 20;
    bool mFocused = false;
    std::string mText;
    std::string mShown;
    VK50::TString mLabel;
    TSplineEditor* mOwner;
    int mCursor = 0;
  };

  TSplineEditor();
  ~TSplineEditor() override;

  static VK50::TTypeIdentity TypeIdentity() { return VK50::TypeIdentityOf(&SplineEditor); }
  static TSplineEditor* Cast(VK50::TWindow* window);

  VK50_WINDOW_KIND("TSplineEditor")
  // Named "SplineEditor"; with a "GameField" it reads its keys, finds the
  // preview item and loads the spline, then hides itself over the screen.
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  void Draw() override;
  // Playing: follows the clock to the max time.
  bool Update() override;
  bool OnMouseDown(const VK50::TPoint& point) override;
  // Right button: no selection, select mode.
  bool OnMouseButton(const VK50::TPoint& point, int button) override;
  bool OnMouseUp(const VK50::TPoint& point) override;
  bool OnMouseMove(const VK50::TPoint& point) override;
  // Every key is consumed.
  bool OnKeyDown(std::uint8_t key, int modifiers) override;

  // --- spline data and files ---
  void LoadSpline();
  void SaveSpline();
  float SegmentLength(int segment) const { return SplineSegmentLength(mSpline, segment, mLengthStep); }
  void ComputeTimes() { ComputeSplineTimes(mSpline, mLengthStep); }
  void SplitSegment(int segment, float u, float& r0x, float& r0y, float& r1x, float& r1y) const;
  void FindInsertPoint(int x, int y);

  // --- editing ---
  void SelectPoint(int index, int part);
  void ClearSelection();
  void CommitEditBox(const VK50::TString& label);
  void SendToItem();
  void SendPointsToItem();
  void Refresh();
  float SliderTime(int x) const;
  void TogglePlay();
  void ToggleEditMode();
  // The Delete key and the Del button.
  void DeleteSelected();
  void LayoutButtons();
  void LayoutParamPanel();

  // --- state, for the drawing and for tests ---
  TSpline& GetSpline() { return mSpline; }
  const TSpline& GetSpline() const { return mSpline; }
  const VK50::TString& GetFileName() const { return mFileName; }
  // The preview item, looked up by name under "GameField" on every use (so
  // a destroyed item is never touched); null when it is none.
  TGameItemEx* GetItem() const;
  int GetMode() const { return mMode; }
  void SetMode(int mode) { mMode = mode; }
  bool HasSelection() const { return mSelected; }
  int GetSelectedIndex() const { return mSelectedIndex; }
  int GetSelectedPart() const { return mSelectedPart; }
  const TSplineInsertion& GetInsertion() const { return mInsertion; }
  float GetLengthStep() const { return mLengthStep; }
  float GetDrawStep() const { return mDrawStep; }
  bool UsesDesktopForLoad() const { return mUseDesktopForLoad; }
  float GetDefaultMorphTime() const { return mDefaultMorphTime; }
  float GetCurrentTime() const { return mCurrentTime; }
  void SetCurrentTime(float seconds) { mCurrentTime = seconds; }
  bool IsPlaying() const { return mPlaying; }
  bool IsEditMode() const { return mEditMode; }
  VK50::TPoint GetToolbarOrigin() const { return mToolbarOrigin; }
  VK50::TRect GetToolbarRect() const { return mToolbarRect; }
  VK50::TRect GetSliderRect() const { return mSliderRect; }
  VK50::TRect GetParamPanelRect() const { return mParamRect; }
  bool IsToolbarShown() const { return mShowToolbar; }
  bool IsInfoShown() const { return mShowInfo; }
  bool AreBasepointsShown() const { return mShowBasepoints; }
  bool IsCurveShown() const { return mShowCurve; }
  bool IsParamPanelShown() const { return mShowParams; }
  bool AreLabelsShown() const { return mShowLabels; }
  TEditBox& GetBox(int box) { return mBoxes[static_cast<std::size_t>(box)]; }
  const std::shared_ptr<VK50::TSprite>& GetButton(int button) const {
    return mButtons[static_cast<std::size_t>(button)];
  }
  const std::shared_ptr<VK50::TClock>& GetClock() const { return mClock; }

  // The info panel's lines from "time" on, as drawn.
  VK50::TString MakeTimeLine() const;
  VK50::TString MakeAngleLine() const;
  VK50::TString MakeFrameLine() const;

 private:
  // A new point with the editor's defaults for its timing values.
  TSplinePoint NewPoint() const;
  void AddPointAt(int x, int y);
  void InsertCandidate();
  void SetAnchorAt(int x, int y);
  void PressSelect(int x, int y);
  // The toolbar's reaction to a press; false when it does not take it.
  bool PressToolbar(int x, int y);
  bool HitButton(int button, int x, int y) const;
  // Moves the selected part to (x, y); a Bezier point's other handle
  // follows mirrored, and a moved point takes its handles along.
  void MovePart(int x, int y);
  void NudgeSelected(int dx, int dy);
  void OnTab(int modifiers);
  void StartPlaying();
  void StopPlaying();
  void DrawPoints();
  void DrawInsertion();
  void DrawCurve();
  void DrawToolbar();
  void DrawInfo();
  void DrawParamPanel();
  void DrawMouse();
  void DrawAnchorCross();
  std::shared_ptr<VK50::TTexture> LoadImage(const char* name);

  TSpline mSpline;
  VK50::TString mFileName = "default.xml";
  VK50::TString mItemName;
  float mLengthStep = kDefaultSplineLengthStep;
  float mDrawStep = kDefaultSplineDrawStep;
  bool mUseDesktopForLoad = true;
  float mDefaultMorphTime = 0;
  int mMode = kModeSelect;
  bool mSelected = false;
  int mSelectedIndex = -1;
  int mSelectedPart = kPartPoint;
  bool mDraggingPoint = false;
  bool mDraggingToolbar = false;
  VK50::TPoint mGrabOffset{0, 0};
  bool mDraggingSlider = false;
  VK50::TPoint mMouse{0, 0};
  TSplineInsertion mInsertion;
  bool mShowToolbar = true;
  bool mShowInfo = true;
  bool mShowBasepoints = true;
  bool mShowCurve = true;
  bool mShowParams = false;
  bool mShowLabels = false;
  VK50::TPoint mToolbarOrigin{214, 7};
  VK50::TRect mToolbarRect;
  VK50::TRect mSliderRect;
  VK50::TPoint mInfoOrigin{7, 7};
  VK50::TPoint mParamOrigin{817, 7};
  VK50::TRect mParamRect;
  float mCurrentTime = 0;
  bool mPlaying = false;
  std::shared_ptr<VK50::TClock> mClock;
  bool mEditMode = false;
  // Checked to be still in the window tree before the focus goes back.
  VK50::TWindow* mSavedFocus = nullptr;
  VK50::TAssetMap mImages;
  // Each button's two textures (on, off; the same for one-image buttons).
  std::array<std::array<std::shared_ptr<VK50::TTexture>, 2>, kButtonCount> mButtonImages;
  std::array<std::shared_ptr<VK50::TSprite>, kButtonCount> mButtons;
  std::array<std::shared_ptr<VK50::TTexture>, kCursorCount> mCursors;
  std::array<TEditBox, kBoxCount> mBoxes;
};
