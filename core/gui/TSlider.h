// The value slider: a rail drawn from three images (top cap, stretched
// middle, bottom cap) and a draggable thumb, vertical or horizontal, whose
// value runs from 0 to 1, growing downwards or to the right. User changes
// announce themselves up the window tree from the parent: kSliderValChanged
// for every value change, kSliderPageUp / kSliderPageDown for a press on the
// rail, kSliderMouseUp for the release of a drag.
//
// Rules: main thread only. The value changes only through SetValue. The
// rail images are authored for a vertical slider: their width is the extent
// across the rail in both orientations. A thumb as long as the slider has no
// travel: presses and drags then leave the value as it is.
#pragma once

#include <memory>

#include "core/gui/TWindow.h"

namespace VK50 {

class TImage;
class TTexture;

// The script creator of the type "Slider"; its address is TSlider's type
// identity.
TWindow* Slider();

class TSlider : public TWindow {
 public:
  TSlider();
  ~TSlider() override;

  TString GetClassName() const override { return "TSlider"; }
  bool IsA(TTypeIdentity identity) const override;
  // The first call reads "w", "h", "hslider", "railtop", "railmid",
  // "railbot", "sliderimage", "sliderrollimage", "scale", "yoffset" and
  // "value" after the base Init; later calls only run the base Init.
  void Init(TWindowStyle& style) override;
  void Draw() override;
  bool OnMouseDown(const TPoint& point) override;
  bool OnMouseUp(const TPoint& point) override;
  bool OnMouseMove(const TPoint& point) override;
  bool OnMouseLeave() override;

  // Clamps to 0..1 and places the thumb; unless silent, a slider with a
  // parent announces the change.
  void SetValue(float value, bool silent);
  float GetValue() const { return mValue; }
  void SetThumbImages(const std::shared_ptr<TTexture>& normal, const std::shared_ptr<TTexture>& hover);
  void SetRailImages(const std::shared_ptr<TTexture>& top, const std::shared_ptr<TTexture>& middle,
                     const std::shared_ptr<TTexture>& bottom);

  bool IsHorizontal() const { return mHorizontal; }
  bool IsDragging() const { return mDragging != 0; }
  TImage* GetThumb() const { return mThumb; }
  std::int32_t GetThickness() const { return mThickness; }

 private:
  bool HasThumb() const;
  // Along the rail: the slider's length, the thumb's, a point's coordinate.
  std::int32_t Length() const;
  std::int32_t ThumbLength() const;
  // How far the thumb's leading edge can move; sizes from scripts may make
  // the difference leave the 32-bit range.
  std::int64_t Travel() const;
  std::int32_t Along(const TPoint& point) const { return mHorizontal ? point.x : point.y; }
  // The thumb's rectangle in slider coordinates.
  TRect ThumbRect() const;
  void PlaceThumb();
  void UpdateThickness();
  // The hover image (the normal one when there is none) or the normal one.
  void ShowThumbImage(bool hover);
  void Announce(std::int32_t type);
  // The value whose thumb leading edge lies at the position; false when the
  // thumb has no travel along the rail.
  bool ValueAt(float leadingEdge, float& value) const;
  void StartDrag(const TPoint& point);

  std::int32_t mDragging = 0;
  bool mInitialised = false;
  TImage* mThumb;
  std::shared_ptr<TTexture> mThumbImages[2];
  std::shared_ptr<TTexture> mRailImages[3];
  float mValue = 0.0f;
  float mScale = 1.0f;
  float mRailAlpha = 1.0f;
  std::int32_t mYOffset = 0;
  std::int32_t mThickness = 0;
  TPoint mGrab;
  bool mHorizontal = false;
};

}  // namespace VK50
