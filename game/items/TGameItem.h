// The game's scene object (script type "GameItem"): anything clickable,
// draggable, findable or carried in the inventory. Its state word is the
// item-state vocabulary the whole game shares (the it* bits below); every
// change of it with side effects goes through ApplyState.
//
// The item is split by responsibility over several files: the model, the
// state operation and the description keys (TGameItem.cpp), save, restore,
// geometry, images and the animation task (TGameItemSave.cpp), input and
// hooks (TGameItemInput.cpp), timed effects and fades (TGameItemEffects.cpp)
// and drawing (TGameItemDraw.cpp). Its calls into the GUI script (hooks,
// made windows, labels) and its sounds go through ItemScript.h.
//
// Rules: main thread only. A destroyed item must first leave the game's list
// of items moving to the inventory (the game and the scene remove it).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/TColor.h"
#include "core/foundation/TVec.h"
#include "core/gui/TPoint.h"
#include "game/base/TShapeHitTestEntity.h"
#include "game/base/TWindowRGBA.h"
#include "game/items/ItemFx.h"

namespace VK50 {
class TAnimatedSprite;
class TTexture;
class TLuaFunction;
}  // namespace VK50

// Item state bits. Bits not listed mean nothing to the system and are kept.
enum : std::uint32_t {
  itAvailable = 0x1,
  itUsable = 0x2,
  itHidden = 0x4,
  itOnlyDrag = 0x8,
  itGoInventory = 0x10,
  itGoEliminate = 0x20,
  itSwapImages = 0x40,
  itTaskDone = 0x80,
  itTrigger = 0x100,
  itIspyEliminate = 0x200,
  itForced = 0x400,
  itDisabled = 0x800,
  itTemporal = 0x1000,
  itNoPixelMap = 0x2000,
  itRadial = 0x4000,
  itIspyEffect = 0x8000,
  itInactive = 0x10000,
  itNoShowAlpha = 0x20000,
  itNotZoomArea = 0x40000,
  itSparkle = 0x80000,
  itGoArea = 0x100000,
  itDontSparkle = 0x200000,
  itReturnZone = 0x400000,
  itPixelMap = 0x800000,
  itJoinStack = 0x20000000,
  // The game core's name for the same bit: an item whose flight ends in an
  // existing stack entry.
  itInInventory = itJoinStack,
};

// The script creator of "GameItem"; its address is TGameItem's identity.
VK50::TWindow* GameItem();

class TGameItem : public TWindowRGBA, public TShapeHitTestEntity {
 public:
  static constexpr int kMaxAttach = 16;
  // "attach" lists read at most this many names.
  static constexpr int kMaxAttachRead = 15;

  TGameItem();
  ~TGameItem() override;

  VK50_WINDOW_KIND("TGameItem")
  // The bases' keys, the hit shapes, then the item's description keys.
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  // The picture (sprite or image, cross-fades, HUD image), the count text
  // of an item in the inventory, then the hit shapes under the developer
  // switch (IsHitShapeDebugOn).
  void Draw() override;
  // Drawing keeps to the item's rectangle unless the clip mode says false,
  // or it is unset and the item is turned, zoomed or skewed.
  bool NoClip() const;
  // The two frames a morphing item shows at its age: frame a with weight
  // 1 - f and frame b with weight f.
  struct TMorphFrames {
    int a = 0, b = 0;
    float f = 0;
  };
  static TMorphFrames MorphFrames(float age, int morphTime, int morphPhase, int frameCount, bool looped);
  // Morph mode 2: the two frames of the item's age blended into its image
  // texture (a render target of the frame's size, cleared first), outside
  // the frame's drawing; Draw then shows that texture.
  void RenderMorphTarget();
  // The count text drawn over an item in the inventory ("3/5"), or empty.
  VK50::TString GetCountText() const;

  static TGameItem* Cast(VK50::TWindow* window);

  // --- state ---
  std::uint32_t GetState() const { return mState; }
  void SetState(std::uint32_t state) { mState = state; }
  // Whether every one of the bits is set.
  bool HasState(std::uint32_t bits) const { return (mState & bits) == bits; }
  bool HasAllFlags(std::uint32_t mask) const { return HasState(mask); }
  // True when state and mask share a bit; for mask 0, true only for state 0.
  bool HasAnyFlag(std::uint32_t mask) const { return mask == 0 ? mState == 0 : (mState & mask) != 0; }
  bool IsCountable() const { return mMaxCount > 1; }
  // A trigger that is a zoom area and has a click or locate text.
  bool IsClickTrigger() const;
  // Mode 1 sets the bits, 0 clears them, any other mode performs their
  // effect without changing other bits first. False reports a refusal or
  // that no effect applied.
  bool ApplyState(std::uint32_t flags, int mode);
  // A dialog's queued change: ApplyState of the set bits (on), then of the
  // clear bits (off), each only when not empty.
  void ApplyDeferredState(std::uint32_t setBits, std::uint32_t clearBits) override;
  // The window that stands for the item in the inventory (the item itself
  // for an item named by its own countableName); null when none can be made.
  VK50::TWindow* MakeStackEntry();

  // --- geometry ---
  // centre = midpoint of the rectangle (integer halves).
  void UpdateCenter();
  VK50::TPoint GetCenter() const { return mCenter; }
  // Top-left at (x, y) truncated, size kept, centre recomputed.
  void SetItemPosition(float x, float y);
  // Leaves the parent for the grandparent, keeping its screen place.
  void LiftToGrandparent();
  // Lifts until the parent is the window "GameField" (or the top of the tree).
  void LiftToGameField();
  void ReparentKeepPosition(VK50::TWindow* window);
  void SendToBack() { Reorder(0, nullptr); }
  void BringItemToFront() { Reorder(1, nullptr); }
  static VK50::TPoint GetScreenCentre(VK50::TWindow* window);
  // The rectangle becomes 2·trunc(width·s/2) by 2·trunc(height·s/2) about
  // the centre; the factor is kept for GetScale.
  void SetScale(float scale);
  void SetScaleXY(float sx, float sy);
  void SetSizeKeepCentre(int width, int height);
  // Alpha times the parent's effective alpha above 0, shown, not itHidden.
  bool IsItemShown() const;

  // --- save and restore ---
  void Serialize(VK50::TBuffer& buffer) override;
  // False for a record cut short or holding a float that is not finite
  // (age, origin, angle, HUD and swap factors).
  bool Deserialize(VK50::TBuffer& buffer) override;
  // Back to the state, image, colour, place and depth at creation.
  void RestoreInitialState();
  void RememberInitialState();

  // --- images ---
  // Requests the missing textures; sizes an item whose size is to come from
  // its image; a missing image becomes the red placeholder. An image name
  // that does not resolve is logged once and not looked up again until an
  // image is set again (LoadImage runs every frame).
  void LoadImage();
  // LoadImage; true (the children are reloaded too).
  bool ReloadSceneImage() override {
    LoadImage();
    return true;
  }
  // The motions of a picture item (TWindowRGBA's item calls).
  TItemShape GetItemShape() const override { return TItemShape::kPicture; }
  float GetItemAngle() const override { return GetAngle(); }
  void SetItemAngle(float radians) override { SetAngle(radians); }
  float GetItemZoom() const override { return GetZoom(); }
  void SetItemZoom(float zoom) override { SetZoom(zoom); }
  void SetItemScale(float scale) override { SetScale(scale); }
  void SetItemShift(float x, float y) override { SetShift(x, y); }
  void ApplyItemStateBits(std::uint32_t bits, std::uint8_t mode) override { ApplyState(bits, mode); }
  // With an image: drawn where it stands on screen, into the scene image
  // being rendered.
  void DrawIntoSceneImage() override;
  int GetImageLoadCount() const { return mImageLoads; }
  // How many times the item asked the texture layer for an image by name.
  int GetImageLookupCount() const { return mImageLookups; }
  void SetImagePath(const VK50::TString& path);
  // The screen grab: one picture for the whole process, shown by every item
  // whose image path is "screenshot"; the owner is the last such item's name.
  static void SetScreenGrab(std::shared_ptr<VK50::TTexture> texture);
  static const std::shared_ptr<VK50::TTexture>& GetScreenGrab();
  static const VK50::TString& GetScreenGrabOwner();
  bool HasTexture() const { return mTexture != nullptr; }
  const std::shared_ptr<VK50::TTexture>& GetTexture() const { return mTexture; }
  // Frame animation of the file; nothing when it cannot be found.
  void SetAnimationAsset(const VK50::TString& path, int morphTime, bool looped, const VK50::TString& name);
  void StartAnimation(const VK50::TString& name);
  const std::shared_ptr<VK50::TAnimatedSprite>& GetSprite() const { return mSprite; }

  // --- input (TGameItemInput.cpp) ---
  bool OnMouseDown(const VK50::TPoint& point) override;
  bool OnMouseUp(const VK50::TPoint& point) override;
  bool OnMouseMove(const VK50::TPoint& point) override;
  bool OnMouseLeave() override;
  // A press while the game holds an item.
  virtual bool UseHeldItemOn(const VK50::TPoint& point);
  // The click.
  virtual bool Locate();
  // The shapes' own test stays reachable by its float form.
  using TShapeHitTestEntity::HitTest;
  bool HitTest(const VK50::TPoint& point);
  bool StartDrag(const VK50::TPoint& point);
  void DragMove(const VK50::TPoint& point);
  void CancelDrag();
  TGameItem* MakeDragCopy();
  bool UpdateTip();
  bool RunOnMouseEnter();
  bool RunOnMouseMove(const VK50::TPoint& point);
  bool IsMouseInside() const { return mMouseInside; }
  float GetDragBaseAngle() const { return mDragBaseAngle; }
  VK50::TPoint GetDragAnchor() const { return mDragAnchor; }

  // --- hooks ---
  // Sets "thisItem" and "capturedItem" through the game (values, never source).
  void SetScriptItems();
  bool RunOnClick();
  bool RunOnLocate();
  bool RunOnUse();
  bool RunOnDrag();
  bool RunOnEndDrag();
  bool RunOnSetCursor();

  // --- alpha fades (TGameItemEffects.cpp) ---
  using TWindowRGBA::SetAlpha;
  // Fades to the alpha over the seconds (at once for 0), showing a hidden
  // item first; a hidden item asked for 0 just stays hidden.
  void SetAlpha(float alpha, float time) { FadeTo(alpha, time); }
  void FadeTo(float alpha, float seconds) override;
  void CancelFade() override;
  void OnFadeFinished() override;

  // --- timed effects (TGameItemEffects.cpp) ---
  bool Update() override;
  bool UpdateAnimations(float dt);
  bool StartSizeMorph(int width, int height, float time);
  void StartSizeAnimation(float target, float time);
  void StartColorMorph(float time, const VK50::TColor& from, const VK50::TColor& to);
  void StartTintMorph(float time);
  // A zero time ends the spin at its final angle on the next step.
  void StartSpin(float startAngle, float change, float time);
  void StartSpinTurn(float time);
  void StartBounce(float time);
  void StartHudFlight(float time);
  // A hidden-object find cut short (the game is saved while the item flies
  // to its list or fades there): its flight, fade and task end, the item
  // hides and its scene counts it found, as its landing would.
  void LandFindNow();
  void StartBrighten(float time);
  // The cross-fade to the swap image and back over the time.
  void StartSwapBack(float time);
  // Puts the item into its inventory slot at once.
  void PlaceInInventory();
  // The inventory's hold on the flight (TGameItemInventory.cpp): a time of 0
  // lands the move and the size morph at once; a positive time shortens
  // both (and the scale animation) to it and advances them by it.
  void FinishInventoryFlight(float time);
  // Turns the move, size morph, scale animation and elimination off.
  void StopInventoryEffects();
  VK50::TPoint GetMoveTarget() const { return mMove.to; }
  VK50::TPoint GetMove2Target() const { return mMove2.to; }
  void SetOffset(int x, int y) {
    mOffsetX = x;
    mOffsetY = y;
  }
  // The process-wide freeze: starting and ending effects neither schedule
  // nor release animation tasks.
  static void SetAnimationFreeze(bool on);
  static bool IsAnimationFreeze();
  // Brightens the item's own copy of its image (made on first use), never
  // the shared image.
  void BrightenTexture(int amount);
  const VK50::TColor& GetMorphColour() const { return GetColor(); }

  // --- animation task and effects (state kept for the game core) ---
  void StartAnimTask();
  void ReleaseAnimTask();
  int GetAnimUseCount() const { return mAnimUseCount; }
  // Moves the item's centre to the point over the time (seconds); false when
  // it is there already.
  bool StartMoveTo(VK50::TPoint point, float time, bool ease);
  // The same on the second move channel, which runs only while the first is
  // idle and never ends in the inventory; spin records that the caller
  // turns the item during the move.
  bool StartMoveToEx(VK50::TPoint point, float time, bool ease, bool spin);
  // The game core's form: speed in pixels per second relative to the
  // 768-pixel flight (FlightTime).
  void StartMoveTo(float x, float y, float speed);
  // Distance from the centre to the point / 768 / |speed| seconds; 0 for a
  // zero speed (the item lands at once).
  float FlightTime(VK50::TPoint point, float speed) const;

  bool IsEliminating() const { return mEliminateActive; }
  bool IsSwappingImages() const { return mHudBlendActive; }
  void SetSwappingImages(bool on) { mHudBlendActive = on; }
  bool IsMoving() const { return mMove.active; }
  void SetMoving(bool on) { mMove.active = on; }
  bool IsMoving2() const { return mMove2.active; }
  bool GetMove2Spin() const { return mMove2.spin; }
  bool GetMove2HudFactorZero() const { return mMove2.hudFactorZero; }
  bool IsHudFlightActive() const { return mHudFlightActive; }
  float GetEliminateDuration() const { return mEliminateDuration; }

  // --- plain fields ---
  float GetAngle() const { return mAngle; }
  void SetAngle(float radians) { mAngle = radians; }
  float GetAngleDegrees() const { return mAngleDegrees; }
  float GetZoom() const { return mZoom; }
  void SetZoom(float zoom) { mZoom = zoom; }
  float GetScale() const { return mAppliedScale; }
  // The "scale" key: the image's size factor.
  float GetImageScale() const { return mScale; }
  float GetHudScale() const { return mHudScale; }
  float GetSkewX() const { return mSkewX; }
  float GetSkewY() const { return mSkewY; }
  float GetZoomX() const { return mZoomX; }
  float GetZoomY() const { return mZoomY; }
  bool GetHFlip() const { return mHFlip; }
  bool GetVFlip() const { return mVFlip; }
  void SetFlips(bool h, bool v) {
    mHFlip = h;
    mVFlip = v;
  }
  void SetSkew(float x, float y) {
    mSkewX = x;
    mSkewY = y;
  }
  void SetZoomXY(float x, float y) {
    mZoomX = x;
    mZoomY = y;
  }
  int GetBlend() const { return mBlend; }
  int GetClipMode() const { return mClipMode; }
  void SetClipMode(int mode) { mClipMode = mode; }
  bool GetClipByParent() const { return mClipByParent; }
  bool GetMappingStretch() const { return mMappingStretch; }
  VK50::TVec2 GetOriginOffset() const { return mOriginOffset; }
  void SetOriginOffset(VK50::TVec2 offset) { mOriginOffset = offset; }
  VK50::TVec2 GetMappingOffset() const { return mMappingOffset; }
  void SetMappingOffset(VK50::TVec2 offset) { mMappingOffset = offset; }
  VK50::TVec2 GetSparkleOffset() const { return mSparkleOffset; }
  VK50::TVec2 GetMapSpeed() const { return mMapSpeed; }
  // The shift of SetThisItemShift: the item moves to its initial place plus
  // the shift (truncated); the centre is not recomputed.
  float GetShiftX() const { return mShiftX; }
  float GetShiftY() const { return mShiftY; }
  void SetShift(float x, float y);

  int GetOffsetX() const { return mOffsetX; }
  int GetOffsetY() const { return mOffsetY; }
  int GetItemWidth() const { return mItemWidth; }
  int GetItemHeight() const { return mItemHeight; }
  int GetHudW() const { return mHudW; }
  int GetHudH() const { return mHudH; }
  const std::shared_ptr<VK50::TTexture>& GetHudTexture() const { return mHudTexture; }
  void SetHudDrawSize(int width, int height) {
    mHudDrawW = width;
    mHudDrawH = height;
  }
  int GetHudDrawW() const { return mHudDrawW; }
  int GetHudDrawH() const { return mHudDrawH; }
  bool IsFrontmost() const { return mFrontmost; }
  bool IsBackmost() const { return mBackmost; }
  VK50::TWindow* GetDepthNeighbour() const { return mDepthNeighbour; }
  void SetDepthNeighbour(VK50::TWindow* window) { mDepthNeighbour = window; }

  int GetInitialX() const { return mInitialX; }
  int GetInitialY() const { return mInitialY; }
  std::uint32_t GetInitialState() const { return mInitialState; }
  float GetInitialAngle() const { return mInitialAngle; }
  const VK50::TString& GetInitialImage() const { return mInitialImage; }

  const VK50::TString& GetOnClick() const { return mOnClick; }
  void SetOnClick(const VK50::TString& text) { mOnClick = text; }
  const VK50::TString& GetOnLocate() const { return mOnLocate; }
  void SetOnLocate(const VK50::TString& text) { mOnLocate = text; }
  const VK50::TString& GetOnSetCursor() const { return mOnSetCursor; }
  void SetOnSetCursor(const VK50::TString& text) { mOnSetCursor = text; }
  const VK50::TString& GetOnUse() const { return mOnUse; }
  const VK50::TString& GetOnBeginDrag() const { return mOnBeginDrag; }
  const VK50::TString& GetOnEndDrag() const { return mOnEndDrag; }
  void SetOnUse(const VK50::TString& text) { mOnUse = text; }
  void SetOnEndDrag(const VK50::TString& text) { mOnEndDrag = text; }
  const VK50::TString& GetOnMouseUp() const { return mOnMouseUp; }
  const VK50::TString& GetOnOnceAppear() const { return mOnOnceAppear; }
  bool HasOnMouseMove() const { return mOnMouseMove != nullptr; }
  const VK50::TString& GetTip() const { return mTip; }
  void SetTip(const VK50::TString& tip) { mTip = tip; }
  const VK50::TColor& GetTipColour() const { return mTipColour; }

  // The image path (imagePath); the game core calls it the image name.
  const VK50::TString& GetImageName() const { return mImagePath; }
  void SetImageName(const VK50::TString& name) {
    mImagePath = name;
    mMissingImages.clear();
  }
  const VK50::TString& GetHudImageName() const { return mHudImage; }
  void SetHudImageName(const VK50::TString& name) { mHudImage = name; }
  const VK50::TString& GetSwapImage() const { return mSwapImage; }
  const VK50::TString& GetTraceImage() const { return mTraceImage; }
  const VK50::TString& GetAnimationName() const { return mAnimationPath; }
  const VK50::TString& GetDragImage() const { return mDragImage; }
  void SetDragImage(const VK50::TString& path) { mDragImage = path; }
  const VK50::TString& GetDragItemName() const { return mDragItemName; }
  void SetDragItemName(const VK50::TString& name) { mDragItemName = name; }
  const VK50::TString& GetCountableName() const { return mCountableName; }
  void SetCountableName(const VK50::TString& name) { mCountableName = name; }
  const VK50::TString& GetLinkedTrigger() const { return mLinkedTrigger; }
  int GetAttachCount() const { return mAttachCount; }
  const VK50::TString& GetAttachName(int index) const { return mAttachNames[index]; }
  float GetHudImageFactor() const { return mHudImageFactor; }
  void SetHudImageFactor(float factor) { mHudImageFactor = factor; }
  float GetSwapFactor() const { return mSwapFactor; }
  bool IsSwapped() const { return mSwapped; }

  int GetCount() const { return mCount; }
  void SetCount(int count) { mCount = count; }
  int GetMaxCount() const { return mMaxCount; }
  void SetMaxCount(int count) { mMaxCount = count; }
  int GetUseCount() const { return mUseCount; }
  void SetUseCount(int count) { mUseCount = count; }
  int GetUserData() const { return mUserData; }
  int GetMorphTime() const { return mMorphTime; }
  int GetMorphPhase() const { return mMorphPhase; }
  int GetMorphMode() const { return mMorphMode; }
  bool IsLooped() const { return mLooped; }
  bool IsStarted() const { return mStarted; }
  void SetStarted(bool started) { mStarted = started; }
  float GetAge() const { return mAge; }
  void SetAge(float age) { mAge = age; }
  bool IsSparkleOn() const { return mSparkleOn; }
  std::uint32_t GetLastSparkleTime() const { return mLastSparkleTime; }
  void SetLastSparkleTime(std::uint32_t ms) { mLastSparkleTime = ms; }
  bool IsSparkleRequested() const { return mSparkleRequested; }
  void SetSparkleRequested(bool on) { mSparkleRequested = on; }
  // The item's own sparkle effect ("fx/sparkling.lua"), made on first use:
  // on or off.
  void SetSparkleActive(bool on);
  const std::shared_ptr<TItemFxSprite>& GetSparkleFx() const { return mSparkleFx; }

 private:
  // The texture of an image path: the screen grab for "screenshot" (the item
  // becomes its owner), else the named texture.
  std::shared_ptr<VK50::TTexture> RequestImage(const VK50::TString& path);
  // The named texture; null for a name that did not resolve before (logged
  // at its first miss).
  std::shared_ptr<VK50::TTexture> LookUpImage(const VK50::TString& path);
  void ReadDescriptionKeys(VK50::TWindowStyle& style);
  void ReadLayoutKeys(VK50::TWindowStyle& style);
  void PlaceByCentreCodes(VK50::TWindowStyle& style);
  bool PerformState(std::uint32_t flags);
  bool PerformGoInventoryOrEliminate(std::uint32_t flags);
  bool RunHook(const VK50::TString& text);
  // The game's sparkle placed on the item when the search chose it.
  void UpdateSparkles();
  bool RadialDrag(const VK50::TPoint& point);
  // A stack entry or drag copy standing for the item: usable, at its place,
  // in front and visible.
  void StandInFor(const TGameItem& item);
  // The item's scale, its picture's size times that scale and its rectangle.
  void TakeSizeOf(const TGameItem& item);
  void StartEliminate();
  // One move channel: where it goes from and to, over what time.
  struct TMoveChannel {
    bool active = false;
    bool ease = false;
    float time = 0, duration = 0;
    VK50::TPoint from, to;
    bool spin = false;
    bool hudFactorZero = false;
  };
  bool StartMoveChannel(TMoveChannel& move, VK50::TPoint point, float time, bool ease);
  // The first channel's landing also plays the reward or places the item in
  // the inventory; the second's does not.
  bool MoveStep(TMoveChannel& move, float dt, bool first);

  std::uint32_t mState = 0;
  std::uint32_t mInitialState = 0;

  // Effects the state operation and the game core start or read.
  TMoveChannel mMove, mMove2;
  bool mHudFlightActive = false;
  float mHudFlightTime = 0, mHudFlightDuration = 0;
  VK50::TPoint mHudFlightTarget;
  bool mHudBlendActive = false;
  float mHudBlendTime = 0;
  bool mSpinActive = false;
  float mSpinTime = 0, mSpinDuration = 1.0f, mSpinStartAngle = 0, mSpinAngle = 0, mSpinRate = 0;
  bool mScaleAnimActive = false;
  float mScaleAnimTime = 0, mScaleAnimDuration = 0.08f, mScaleAnimTarget = 1.25f, mScaleAnimBase = 1.0f;
  bool mSizeMorphActive = false;
  float mSizeMorphTime = 0, mSizeMorphDuration = 0.08f;
  int mSizeMorphTargetW = 0, mSizeMorphStartW = 0, mSizeMorphStartHudW = 0;
  int mSizeMorphTargetH = 0, mSizeMorphStartH = 0, mSizeMorphStartHudH = 0;
  bool mColourMorphActive = false;
  float mColourMorphTime = 0, mColourMorphDuration = 0;
  VK50::TColor mColourMorphFrom{0, 0, 0, 1}, mColourMorphTo;
  bool mBounceActive = false;
  float mBounceTime = 0, mBounceDuration = 0;
  bool mBrightenActive = false;
  float mBrightenTime = 0, mBrightenDuration = 0;
  bool mOwnTextureCopy = false;
  bool mSwapActive = false;
  float mSwapTime = 0, mSwapDuration = 0;
  bool mEliminateActive = false;
  float mEliminateTime = 0, mEliminateDuration = 0.5f;
  int mAnimUseCount = 0;

  // Geometry.
  VK50::TPoint mCenter;
  int mOffsetX = 0, mOffsetY = 0;
  bool mFrontmost = false, mBackmost = false;
  VK50::TWindow* mDepthNeighbour = nullptr;
  int mItemWidth = 32, mItemHeight = 32;
  int mHudW = -1, mHudH = -1;
  int mHudDrawW = 0, mHudDrawH = 0;
  float mInitialScale = 0, mInitialAngle = 0;
  VK50::TColor mInitialColour;
  int mInitialX = 0, mInitialY = 0;
  VK50::TVec2 mOriginOffset, mSparkleOffset, mMapSpeed, mMappingOffset;
  float mShiftX = 0, mShiftY = 0;

  // Transform.
  float mAngle = 0;
  float mZoom = 1;
  float mScale = 1;
  float mAppliedScale = 1;
  float mHudScale = 1;
  float mSkewX = 0, mSkewY = 0;
  float mZoomX = 1, mZoomY = 1;
  bool mHFlip = false, mVFlip = false;
  int mBlend = 0;
  bool mMappingStretch = true;
  int mClipMode = 0;
  bool mClipByParent = false;
  float mOriginX = 0, mOriginY = 0;
  float mAngleDegrees = 0;
  bool mHasGlobalOriginX = false, mHasGlobalOriginY = false;
  float mGlobalOriginX = 0, mGlobalOriginY = 0;

  // Textures and images.
  std::shared_ptr<VK50::TTexture> mTexture;
  std::shared_ptr<VK50::TTexture> mSwapTexture;
  std::shared_ptr<VK50::TTexture> mTraceTexture;
  std::shared_ptr<VK50::TTexture> mHudTexture;
  int mImageLoads = 0;
  int mImageLookups = 0;
  // Image names that did not resolve, forgotten when an image is set.
  std::vector<VK50::TString> mMissingImages;
  VK50::TString mAnimationPath, mImagePath, mSwapImage, mTraceImage, mHudImage;
  VK50::TString mInitialImage;
  bool mSwapped = false;
  float mSwapFactor = 0;
  float mHudImageFactor = 0;
  bool mStarted = false;
  bool mLooped = false;
  float mAge = 0;
  int mMorphMode = 0, mMorphTime = 0, mMorphPhase = 0;

  // Counting and names.
  // Maxcount 1 before the keys, as "maxcount" defaults: an item made in
  // code is not countable and its count 0 is below its maximum.
  int mMaxCount = 1, mCount = 0, mUseCount = 0;
  VK50::TString mCountableName, mDragItemName, mDragImage, mLinkedTrigger;
  VK50::TString mAttachNames[kMaxAttach];
  int mAttachCount = 0;

  // Tip and hooks.
  VK50::TString mTip;
  VK50::TColor mTipColour;
  VK50::TString mOnClick, mOnLocate, mOnUse, mOnBeginDrag, mOnDrag, mOnEndDrag, mOnCancel, mOnMouseEnter,
      mOnMouseLeave, mOnOnceAppear, mOnSetCursor, mOnMouseUp;
  std::unique_ptr<VK50::TLuaFunction> mOnMouseMove;

  std::shared_ptr<VK50::TAnimatedSprite> mSprite;
  std::shared_ptr<TItemFxSprite> mSparkleFx;
  float mDragBaseAngle = 0;
  VK50::TPoint mDragAnchor;
  VK50::TWindow* mAttached[kMaxAttach] = {};
  int mAttachedCount = 0;
  bool mAttachLookedUp = false;
  bool mMouseInside = false;
  bool mSparkleRequested = false;
  bool mSparkleOn = false;
  int mUserData = 0;
  std::uint32_t mLastSparkleTime = 0;
};

// The game item of the name below the game window (FindWindowInGame), or
// null.
TGameItem* FindGameItemByName(const VK50::TString& name);
// Whether the named item has every one of the bits; false without one.
bool IsItemState(const VK50::TString& name, std::uint32_t bits);
// Whether the named item's count has reached its maximum count.
bool IsItemCountMax(const VK50::TString& name);
// "UpdateItemCenter": the named item's centre from its rectangle.
void UpdateItemCenter(VK50::TString name);

struct TItemRef;
// "BeginMoveCenterToEx" (name, x, y, speed, flag, spin): a game item's second
// move channel to (x, y) truncated over speed seconds; anything else: nothing.
void BeginMoveCenterToEx(const TItemRef& item, float x, float y, float speed, bool flag, bool spin);
