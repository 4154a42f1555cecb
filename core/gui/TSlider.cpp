/*
 * Implements a slider whose value is a fraction from 0 to 1. The value places a thumb image child
 * along the track at Travel() times the value, shifted across the track by the y offset. The rail
 * is drawn from three optional images: a top cap, a stretched middle and a bottom cap. They are
 * laid out vertically and swapped onto the x axis for horizontal sliders. Clicking outside the
 * thumb pages and jumps the thumb, and dragging keeps the grabbed spot under the pointer. Value
 * changes, pages and releases are sent to the parent as messages carrying the slider's name.
 */
#include "core/gui/TSlider.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "core/foundation/TColor.h"
#include "core/gui/TImage.h"
#include "core/gui/TMessage.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TEffect.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/render/TVertexList.h"

namespace VK50 {

namespace {

constexpr int kTriangleList = 4;
constexpr int kVertexFormat2d = 2;
constexpr float kRailDepth = 0.1f;

// An empty style entry leaves the slot with no texture.
std::shared_ptr<TTexture> LoadImage(const TString& name) {
  return name.HasText() ? TTexture::GetTexture(name) : nullptr;
}

// A missing cap takes no length out of the rail.
std::int32_t ImageHeight(const std::shared_ptr<TTexture>& image) {
  return image != nullptr ? image->GetHeight() : 0;
}

}  // namespace

TWindow* Slider() { return new TSlider; }

TSlider::TSlider() : mThumb(new TImage) {}

TSlider::~TSlider() {
  // Once a child the thumb goes with the children.
  if (mThumb->GetParent() == nullptr) delete mThumb;
}

bool TSlider::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentityOf(&Slider) || TWindow::IsA(identity);
}

// The mInitialised guard means only the first Init reads the style. "hslider" counts only when
// present, which the default of -1 detects. Even so, a wider-than-high size (w 200, h 20) makes
// the slider horizontal. mScale is set before the images because they are sized with it. The value
// is set silently, so no kSliderValChanged is sent during setup.
void TSlider::Init(TWindowStyle& style) {
  TWindow::Init(style);
  if (mInitialised) return;
  mInitialised = true;
  const std::int32_t w = style.GetInt("w", 0);
  const std::int32_t h = style.GetInt("h", 0);
  bool horizontal = false;
  if (style.GetNumber("hslider", -1.0) >= 0) horizontal = style.GetBool("hslider", false);
  mHorizontal = horizontal || w > h;
  const TString railTop = style.GetString("railtop", TString());
  const TString railMid = style.GetString("railmid", TString());
  const TString railBot = style.GetString("railbot", TString());
  const TString thumb = style.GetString("sliderimage", TString());
  const TString thumbHover = style.GetString("sliderrollimage", TString());
  const float scale = static_cast<float>(style.GetNumber("scale", 1.0));
  mYOffset = style.GetInt("yoffset", 0);
  const float value = static_cast<float>(style.GetNumber("value", 0.0));

  const std::shared_ptr<TTexture> normal = LoadImage(thumb);
  const std::shared_ptr<TTexture> hover = LoadImage(thumbHover);
  mScale = scale;
  SetRailImages(LoadImage(railTop), LoadImage(railMid), LoadImage(railBot));
  SetThumbImages(normal, hover);
  SetValue(value, true);
}

// The thumb becomes a child in SetThumbImages, so mouse handling does nothing before then.
bool TSlider::HasThumb() const { return mThumb->GetParent() == this; }

std::int32_t TSlider::Length() const { return mHorizontal ? GetWidth() : GetHeight(); }

std::int32_t TSlider::ThumbLength() const { return mHorizontal ? mThumb->GetWidth() : mThumb->GetHeight(); }

// For example, a track of 200 with a thumb of 20 gives a travel of 180. The result is negative
// when the thumb is longer than the track.
std::int64_t TSlider::Travel() const { return static_cast<std::int64_t>(Length()) - ThumbLength(); }

TRect TSlider::ThumbRect() const {
  const TPoint a = mThumb->LocalToParent({0, 0});
  const TPoint b = mThumb->LocalToParent({mThumb->GetWidth(), mThumb->GetHeight()});
  return {a.x, a.y, b.x, b.y};
}

// NaN becomes 0 and other values are clamped, so 1.5 is stored as 1.
void TSlider::SetValue(float value, bool silent) {
  mValue = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
  PlaceThumb();
  if (!silent) Announce(kSliderValChanged);
}

// The message has no target and names the slider. A slider with no parent announces nothing.
void TSlider::Announce(std::int32_t type) {
  if (TWindow* parent = GetParent()) parent->RouteMessage(new TMessage(type, GetName(), nullptr));
}

// With a travel of 180 and a value of 0.5, the thumb sits 90 along the track and mYOffset across
// it.
void TSlider::PlaceThumb() {
  const auto along = TruncateToInt32(static_cast<float>(Travel()) * mValue);
  if (mHorizontal) {
    mThumb->SetPosition(along, mYOffset);
  } else {
    mThumb->SetPosition(mYOffset, along);
  }
  if (TWindowManager* manager = TWindowManager::Get()) manager->SetLayoutChanged();
}

// The thumb is added as a child only the first time, so setting the images again does not add it
// twice.
void TSlider::SetThumbImages(const std::shared_ptr<TTexture>& normal, const std::shared_ptr<TTexture>& hover) {
  mThumbImages[0] = normal;
  mThumbImages[1] = hover;
  mThumb->SetImage(mScale, normal);
  if (mThumb->GetParent() == nullptr) AddChild(mThumb, false);
  UpdateThickness();
}

void TSlider::SetRailImages(const std::shared_ptr<TTexture>& top, const std::shared_ptr<TTexture>& middle,
                            const std::shared_ptr<TTexture>& bottom) {
  mRailImages[0] = top;
  mRailImages[1] = middle;
  mRailImages[2] = bottom;
  UpdateThickness();
}

// The thickness is the widest scaled rail image, or the thumb's cross size plus |mYOffset| if that
// is larger. A rail 10 wide at scale 2 gives 20; a thumb 24 high with an offset of -3 gives 27, so
// the thickness is 27. Only the cross size of the window changes.
void TSlider::UpdateThickness() {
  std::int32_t thickness = 0;
  for (const std::shared_ptr<TTexture>& image : mRailImages)
    if (image != nullptr)
      thickness = std::max(thickness, TruncateToInt32(static_cast<float>(image->GetWidth()) * mScale));
  if (HasThumb() && mThumb->GetTexture() != nullptr) {
    const std::int32_t across = (mHorizontal ? mThumb->GetHeight() : mThumb->GetWidth()) + std::abs(mYOffset);
    thickness = std::max(thickness, across);
  }
  mThickness = thickness;
  if (mHorizontal) {
    SetSize(GetWidth(), thickness);
  } else {
    SetSize(thickness, GetHeight());
  }
}

void TSlider::ShowThumbImage(bool hover) {
  // Without a hover image the thumb keeps its normal look rather than
  // vanishing while it is pointed at or dragged.
  const bool useHover = hover && mThumbImages[1] != nullptr;
  mThumb->SetImage(mScale, mThumbImages[useHover ? 1 : 0]);
}

// The caps keep their own heights and the middle fills the rest: a length of 200 with caps of 10
// leaves 180. A part with no length is skipped. Each quad is centred across the thickness using
// integer halving, and the texture that was set before is put back at the end.
void TSlider::Draw() {
  TRenderer* renderer = TRenderer::GetInstance();
  const std::shared_ptr<T2dEffect> effect = renderer->GetDefaultEffect();
  if (effect == nullptr) return;
  // A draw inside an open 2D block leaves the block to its opener.
  std::optional<T2dDrawScope> scope;
  if (!TRenderer::GetInstance()->IsIn2d()) scope.emplace();
  const std::shared_ptr<TTexture> previousTexture = effect->GetTexture();
  const std::uint32_t color = ColorToPacked(TColor(1, 1, 1, mRailAlpha));
  const std::int32_t middleLength = Length() - ImageHeight(mRailImages[0]) - ImageHeight(mRailImages[2]);
  std::int32_t along = 0;
  for (int part = 0; part < 3; ++part) {
    const std::shared_ptr<TTexture>& image = mRailImages[part];
    if (image == nullptr) continue;
    const std::int32_t width = image->GetWidth();
    const std::int32_t length = part == 1 ? middleLength : image->GetHeight();
    if (length <= 0) continue;
    const auto x0 = static_cast<float>((mThickness - width) / 2), x1 = x0 + static_cast<float>(width);
    const auto y0 = static_cast<float>(along), y1 = y0 + static_cast<float>(length);
    TVertex2d quad[6] = {
        {x0, y0, kRailDepth, color, 0, 0}, {x1, y0, kRailDepth, color, 1, 0}, {x0, y1, kRailDepth, color, 0, 1},
        {x1, y0, kRailDepth, color, 1, 0}, {x1, y1, kRailDepth, color, 1, 1}, {x0, y1, kRailDepth, color, 0, 1},
    };
    if (mHorizontal)
      for (TVertex2d& vertex : quad) std::swap(vertex.x, vertex.y);
    effect->SetBlendMode(0);
    effect->SetCullMode(1);
    effect->SetTexture(image);
    renderer->DrawVertices(kTriangleList, TVertexList(kVertexFormat2d, quad, 6));
    along += length;
  }
  effect->SetTexture(previousTexture);
}

// For example, a leading edge of 45 over a travel of 180 gives 0.25. When there is no travel, the
// caller's value is left unchanged.
bool TSlider::ValueAt(float leadingEdge, float& value) const {
  const std::int64_t travel = Travel();
  if (travel <= 0) return false;
  value = std::clamp(leadingEdge / static_cast<float>(travel), 0.0f, 1.0f);
  return true;
}

// The grab point is stored in the thumb's own coordinates, so the drag keeps that spot under the
// pointer.
void TSlider::StartDrag(const TPoint& point) {
  mGrab = mThumb->ParentToLocal(point);
  mDragging = 1;
  SetMouseTracking(true);
}

// A press outside the thumb sends a page message, choosing up or down by which side of the leading
// edge the pointer is on. It then centres the thumb on the pointer: a click at 100 with a 20-long
// thumb gives an edge of 90, which is 0.5 of 180. The drag then starts from the moved thumb.
bool TSlider::OnMouseDown(const TPoint& point) {
  if (!HasThumb()) return false;
  const TRect thumb = ThumbRect();
  if (!thumb.Contains(point.x, point.y)) {
    const std::int32_t leading = mHorizontal ? thumb.left : thumb.top;
    Announce(Along(point) < leading ? kSliderPageUp : kSliderPageDown);
    float value = 0;
    const float centred = static_cast<float>(Along(point)) - static_cast<float>(ThumbLength()) * 0.5f;
    if (ValueAt(centred, value)) SetValue(value, false);
  }
  StartDrag(point);
  return true;
}

// The hover image shows while the pointer is over the thumb or a drag is under way. Mouse tracking
// stays on inside the slider, or anywhere during a drag, so the drag can continue outside the
// slider.
bool TSlider::OnMouseMove(const TPoint& point) {
  ShowThumbImage(ThumbRect().Contains(point.x, point.y) || mDragging != 0);
  if (!GetLocalRect().Contains(point.x, point.y) && mDragging == 0) {
    SetMouseTracking(false);
    ShowThumbImage(false);
  } else {
    SetMouseTracking(true);
  }
  if (mDragging == 0) return false;
  float value = 0;
  if (ValueAt(static_cast<float>(Along(point)) - static_cast<float>(Along(mGrab)), value)) SetValue(value, false);
  return true;
}

// A release that does not end a drag is not consumed and sends no kSliderMouseUp.
bool TSlider::OnMouseUp(const TPoint& point) {
  if (mDragging == 0) return false;
  mDragging = 0;
  ShowThumbImage(ThumbRect().Contains(point.x, point.y));
  if (!GetLocalRect().Contains(point.x, point.y)) {
    SetMouseTracking(false);
    ShowThumbImage(false);
  }
  Announce(kSliderMouseUp);
  mGrab = {0, 0};
  return true;
}

// A drag in progress keeps its tracking and look until the mouse button is released.
bool TSlider::OnMouseLeave() {
  if (mDragging == 0) {
    ShowThumbImage(false);
    SetMouseTracking(false);
  }
  return true;
}

}  // namespace VK50
