/*
 * Draws a TTextGraphic laid out to the sprite's width, together with the sprite's texture and
 * children. Every setter that can change the layout re-measures the height when automatic height
 * is on. The alignment flags and the sprite's size set an origin point. Draw turns the composed
 * matrix into a scale, an angle and a position for the text, rotating around that origin. Bounds
 * come only from the texture quad and the children; the text is measured apart by GetTextBounds.
 */
#include "core/sprite/TTextSprite.h"

#include <algorithm>
#include <cmath>

#include "core/foundation/TScalar.h"
#include "core/foundation/TruncateToInt32.h"

namespace VK50 {

TTextSprite::TTextSprite(std::int32_t layer, std::uint32_t width)
    : TSprite(layer),
      mWidth(width),
      mText(TTextGraphic::Create(TString(), static_cast<int>(width), 0, 0, TString(), 10, TColor(0, 0, 0, 1))) {}

TTextSprite::~TTextSprite() = default;

std::shared_ptr<TTextSprite> TTextSprite::Create(std::uint32_t width, int flags, const TString& fontName,
                                                 int fontSize, const TColor& color, std::int32_t layer) {
  auto sprite = std::make_shared<TTextSprite>(layer, width);
  // The colour is set only when it differs from the graphic's current one.
  if (sprite->mText && !(sprite->mText->GetColor() == color)) sprite->mText->SetColor(color);
  // Flags 0 keep the default alignment, and an empty font name keeps the default font. The size is
  // always applied.
  if (flags != 0) sprite->SetAlignment(flags);
  if (fontName.HasText()) sprite->SetFont(fontName);
  sprite->SetSize(fontSize);
  return sprite;
}

void TTextSprite::SetText(const TString& text) {
  // Text, font and size all change the layout, so each setter re-measures the height.
  if (mText) mText->SetText(text);
  RefreshHeight();
}

void TTextSprite::SetFont(const TString& fontName) {
  if (mText) mText->SetFont(fontName);
  RefreshHeight();
}

void TTextSprite::SetSize(int fontSize) {
  if (mText) mText->SetSize(fontSize);
  RefreshHeight();
}

void TTextSprite::SetAlignment(int flags) {
  mFlags = flags;
  if (mText) mText->SetFlags(flags);
  RefreshHeight();
  // Called even without automatic height, because RefreshHeight then returns early and would not
  // update the origin.
  UpdateOrigin();
}

void TTextSprite::RefreshHeight() {
  // Without kAutoHeight the height stays as it was, starting at 0, so vertical alignment then puts
  // the origin at 0.
  if (!mText || !(mText->GetFlags() & kAutoHeight)) return;
  const TRect r = mText->GetTextRect(1.0f);
  // The text is measured at scale 1, so the height is in unscaled units.
  mHeight = static_cast<std::uint32_t>(r.bottom - r.top);
  UpdateOrigin();
}

void TTextSprite::UpdateOrigin() {
  // Halving uses integer division before conversion: width 101 centred gives origin 50. Centre
  // wins over right and middle wins over bottom when both are set.
  mOriginX = (mFlags & kCentre) ? static_cast<float>(mWidth / 2) : (mFlags & kRight) ? static_cast<float>(mWidth) : 0;
  mOriginY = (mFlags & kMiddle) ? static_cast<float>(mHeight / 2) : (mFlags & kBottom) ? static_cast<float>(mHeight) : 0;
}

namespace {
// The length of the matrix's first column, the x axis, taken as the text's uniform scale. A
// different y scale or a shear does not change it.
float ColumnScale(const TMat3& m) { return std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]); }
}  // namespace

void TTextSprite::Draw(const TDrawTransform& parent, int depth) {
  if (!IsVisible()) return;
  const TDrawTransform composed = ComposeTransform(GetTransform(), parent);
  const std::shared_ptr<TSprite> self = weak_from_this().lock();
  DrawChildren(composed, depth, true);
  // The texture is drawn first, so the text lands over it.
  if (GetTexture()) GetTexture()->DrawWithParams(ToDrawParams(composed));
  if (mText) {
    const TMat3& m = composed.transform;
    const float scale = ColumnScale(m);
    // The x axis direction in degrees. For example, m[0] = 0 and m[1] = 1 give 90.
    const float angle = static_cast<float>(std::atan2(m[1], m[0]) * 360.0 / (2 * kPiDouble));
    mText->SetRotation(TruncateToInt32(mOriginX), TruncateToInt32(mOriginY), angle);
    // The text is placed at the composed translation (m[6], m[7]) minus the origin, with the
    // composed alpha factor.
    mText->Draw(m[6] - mOriginX, m[7] - mOriginY, static_cast<int>(mHeight), scale, composed.factor, false);
  }
  DrawChildren(composed, depth, false);
}

TRect TTextSprite::GetBounds(const TDrawTransform& parent, int depth) {
  const TDrawTransform composed = ComposeTransform(GetTransform(), parent);
  TRect r = kEmptyBounds;
  if (const std::shared_ptr<TTexture>& texture = GetTexture()) {
    float w, h;
    // With the source flag the size is that of the source rectangle; otherwise it is the whole
    // texture.
    if (composed.flags & TTexture::kUseSource) {
      w = static_cast<float>(composed.words[2] - composed.words[0]);
      h = static_cast<float>(composed.words[3] - composed.words[1]);
    } else {
      w = static_cast<float>(texture->GetWidth());
      h = static_cast<float>(texture->GetHeight());
    }
    const TDrawTransform& own = GetTransform();
    // The anchor is read from the sprite's own transform rather than the composed one. Without it
    // the quad is centred: w = 64 gives left = -32.
    const float left = (own.flags & TTexture::kUseAnchor) ? -own.aux[0] : -w / 2;
    const float top = (own.flags & TTexture::kUseAnchor) ? -own.aux[1] : -h / 2;
    const float quad[8] = {left, top, left + w, top, left + w, top + h, left, top + h};
    float corners[8];
    const TMat3& m = composed.transform;
    for (int i = 0; i < 4; ++i) {
      // Applies the affine matrix: columns 0 and 1 carry x and y, and entries 6 and 7 the
      // translation.
      corners[2 * i] = m[0] * quad[2 * i] + m[3] * quad[2 * i + 1] + m[6];
      corners[2 * i + 1] = m[1] * quad[2 * i] + m[4] * quad[2 * i + 1] + m[7];
    }
    r = CornerBounds(corners);
  }
  AddChildBounds(composed, depth, r);
  return r;
}

bool TTextSprite::HitTest(const TVec2& point, const TDrawTransform& parent, int, int depth) {
  // Ignores the threshold: always a plain box test of the bounds, which leave out the text.
  return GetBounds(parent, depth).Contains(point);
}

TRect TTextSprite::GetTextBounds(const TDrawTransform& parent) {
  const TDrawTransform composed = ComposeTransform(GetTransform(), parent);
  // Without a text graphic the result is an empty rectangle at the origin.
  return mText ? mText->GetTextRect(ColumnScale(composed.transform)) : TRect(0, 0, 0, 0);
}

}  // namespace VK50
