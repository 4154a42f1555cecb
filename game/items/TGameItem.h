// The game's scene object (script type "GameItem"): anything clickable,
// draggable, findable or carried in the inventory. Its state word is the
// item-state vocabulary the whole game shares (the it* bits below).
//
// This is the form the game core's visitors, saved state and animation
// setters need: the state word with ApplyState, the transition flags
// (eliminating, image swap, moving), the script texts and image names read
// from the description, the counts and the setters. The item's drawing,
// input, drag and transitions belong to the game items and grow here.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "game/core/TShapeHitTestEntity.h"
#include "game/core/TWindowRGBA.h"

namespace VK50 {
class TTexture;
}

// Item state bits.
enum : std::uint32_t {
  itAvailable = 0x1,
  itUsable = 0x2,
  itHidden = 0x4,
  itGoEliminate = 0x20,
  itTrigger = 0x100,
  itIspyEliminate = 0x200,
  itDisabled = 0x800,
  itInInventory = 0x20000000,
};

// The script creator of "GameItem"; its address is TGameItem's identity.
VK50::TWindow* GameItem();

class TGameItem : public TWindowRGBA, public TShapeHitTestEntity {
 public:
  TGameItem();
  ~TGameItem() override;

  VK50::TString GetClassName() const override { return "TGameItem"; }
  bool IsA(VK50::TTypeIdentity identity) const override;
  bool IsKindOf(VK50::TTypeIdentity identity) const override { return IsA(identity); }
  // "image", "hudimage", "animation", "dragItemName", "OnClick" and
  // "OnLocate".
  void Init(VK50::TWindowStyle& style) override;
  // Remembers the initial state, image and size.
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  // The hit shapes under the developer switch (IsHitShapeDebugOn).
  void Draw() override;

  static TGameItem* Cast(VK50::TWindow* window);

  std::uint32_t GetState() const { return mState; }
  // Whether every one of the bits is set.
  bool HasState(std::uint32_t bits) const { return (mState & bits) == bits; }
  // Mode 1 sets the bits, mode 0 clears them; setting or clearing
  // itGoEliminate sets or clears the eliminating flag. Other modes carry out
  // the bits' transitions.
  void ApplyState(std::uint32_t bits, int mode);
  // Runs the "OnClick" text with "thisItem" naming the item; false when the
  // item has none.
  bool RunOnClick();
  // (Re)loads the texture of the image name.
  void LoadImage();
  int GetImageLoadCount() const { return mImageLoads; }
  // Back to the remembered state bits, image and size; reloads the image.
  void RestoreInitialState();
  void RememberInitialState();
  // Moves the item's centre to the point at the speed, unless it is there.
  void StartMoveTo(float x, float y, float speed);

  bool IsEliminating() const { return mEliminating; }
  bool IsSwappingImages() const { return mSwappingImages; }
  void SetSwappingImages(bool on) { mSwappingImages = on; }
  bool IsMoving() const { return mMoving; }
  void SetMoving(bool on) { mMoving = on; }

  float GetAngle() const { return mAngle; }
  void SetAngle(float radians) { mAngle = radians; }
  float GetZoom() const { return mZoom; }
  void SetZoom(float zoom) { mZoom = zoom; }
  // The scale factor about the item's centre, relative to its image size.
  float GetScale() const { return mScale; }
  void SetScale(float scale) { mScale = scale; }
  float GetShiftX() const { return mShiftX; }
  float GetShiftY() const { return mShiftY; }
  void SetShift(float x, float y) {
    mShiftX = x;
    mShiftY = y;
  }

  const VK50::TString& GetOnClick() const { return mOnClick; }
  void SetOnClick(const VK50::TString& text) { mOnClick = text; }
  const VK50::TString& GetOnLocate() const { return mOnLocate; }
  void SetOnLocate(const VK50::TString& text) { mOnLocate = text; }
  const VK50::TString& GetImageName() const { return mImageName; }
  void SetImageName(const VK50::TString& name) { mImageName = name; }
  const VK50::TString& GetHudImageName() const { return mHudImageName; }
  void SetHudImageName(const VK50::TString& name) { mHudImageName = name; }
  const VK50::TString& GetAnimationName() const { return mAnimationName; }
  const VK50::TString& GetDragItemName() const { return mDragItemName; }
  void SetDragItemName(const VK50::TString& name) { mDragItemName = name; }
  float GetHudImageFactor() const { return mHudImageFactor; }
  void SetHudImageFactor(float factor) { mHudImageFactor = factor; }
  bool HasTexture() const { return mTexture != nullptr; }

  int GetCount() const { return mCount; }
  void SetCount(int count) { mCount = count; }
  int GetMaxCount() const { return mMaxCount; }
  void SetMaxCount(int count) { mMaxCount = count; }

 private:
  std::uint32_t mState = 0;
  bool mEliminating = false;
  bool mSwappingImages = false;
  bool mMoving = false;
  float mAngle = 0;
  float mZoom = 1;
  float mScale = 1;
  float mShiftX = 0;
  float mShiftY = 0;
  std::shared_ptr<VK50::TTexture> mTexture;
  int mImageLoads = 0;
  VK50::TString mOnLocate;
  VK50::TString mOnClick;
  VK50::TString mImageName;
  VK50::TString mHudImageName;
  VK50::TString mAnimationName;
  VK50::TString mDragItemName;
  float mHudImageFactor = 1;
  int mCount = 0;
  int mMaxCount = 1;
  std::uint32_t mInitialState = 0;
  VK50::TString mInitialImage;
  std::int32_t mInitialWidth = 0;
  std::int32_t mInitialHeight = 0;
};

// The game item of the name below the game window (FindWindowInGame), or
// null.
TGameItem* FindGameItemByName(const VK50::TString& name);
// Whether the named item has every one of the bits; false without one.
bool IsItemState(const VK50::TString& name, std::uint32_t bits);
// Whether the named item's count has reached its maximum count.
bool IsItemCountMax(const VK50::TString& name);
