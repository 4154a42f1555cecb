/*
 * Holds a text's layout settings and the hook that decides which subclass Create makes. Create
 * asks the installed factory for an instance, falls back to this base class when there is none or
 * it returns null, fills in every setting and lays the text out once. Each setter compares the new
 * value with the stored one and calls the virtual Layout only on a change, so repeated identical
 * calls cost nothing. The base Layout, Draw and link lookup do nothing; real behaviour comes from
 * the installed subclass.
 */
#include "core/render/TTextGraphic.h"

#include <cmath>

#include "core/foundation/TScalar.h"

namespace VK50 {

namespace {

// Null until SetFactory is called; it is read on every Create.
TTextGraphic::TFactory sFactory = nullptr;

}  // namespace

void TTextGraphic::SetFactory(TFactory factory) { sFactory = factory; }

std::shared_ptr<TTextGraphic> TTextGraphic::Create(const TString& text, int wrapWidth, int boxHeight, int flags,
                                                   const TString& fontName, int fontSize, const TColor& colour) {
  std::shared_ptr<TTextGraphic> graphic = sFactory != nullptr ? sFactory() : nullptr;
  // A factory that answers null counts as no factory, which is why Create never answers null.
  if (!graphic) graphic = std::make_shared<TTextGraphic>();
  graphic->mText = text;
  graphic->mWrapWidth = wrapWidth;
  graphic->mBoxHeight = boxHeight;
  graphic->mFlags = flags;
  graphic->mFontSize = fontSize;
  graphic->mColour = colour;
  // Same "__DEFAULT" substitution as SetFont, so there an empty name and "__DEFAULT" compare equal
  // and cause no relayout.
  graphic->mFontName = fontName.HasText() ? fontName : TString("__DEFAULT");
  graphic->Layout();
  return graphic;
}

void TTextGraphic::Draw(float, float, int, float, float, bool) {}

void TTextGraphic::SetText(const TString& text) {
  if (text == mText) return;
  mText = text;
  Layout();
}

void TTextGraphic::SetFont(const TString& fontName) {
  const TString name = fontName.HasText() ? fontName : TString("__DEFAULT");
  if (name == mFontName) return;
  mFontName = name;
  Layout();
}

void TTextGraphic::SetSize(int fontSize) {
  if (fontSize == mFontSize) return;
  mFontSize = fontSize;
  Layout();
}

void TTextGraphic::SetColor(const TColor& colour) {
  if (colour == mColour) return;
  mColour = colour;
  Layout();
}

void TTextGraphic::SetOutlineSize(float size) {
  if (size == mOutlineSize) return;
  mOutlineSize = size;
  Layout();
}

void TTextGraphic::SetOutlineColor(const TColor& colour) {
  if (colour == mOutlineColour) return;
  mOutlineColour = colour;
  Layout();
}

void TTextGraphic::SetWrapSize(int width, int height) {
  if (width == mWrapWidth && height == mBoxHeight) return;
  mWrapWidth = width;
  mBoxHeight = height;
  Layout();
}

void TTextGraphic::SetFlags(int flags) {
  if (flags == mFlags) return;
  mFlags = flags;
  Layout();
}

void TTextGraphic::SetRotation(int originX, int originY, float angle) {
  const double radians = static_cast<double>(angle) * kPiDouble / 180.0;
  float c = static_cast<float>(std::cos(radians));
  float s = static_cast<float>(std::sin(radians));
  // Snaps near-identity results: 360 degrees gives a cosine and sine only close to 1 and 0, so
  // they are stored as exactly 1 and 0. The rotation then compares equal to the unrotated default
  // and does not lay the text out again.
  if (std::fabs(c - 1.0f) < 0.0001f && std::fabs(s) < 0.0001f) {
    c = 1.0f;
    s = 0.0f;
  }
  // The angle is kept only as its cosine and sine, so two angles a whole turn apart count as the
  // same rotation.
  if (c == mRotationCos && s == mRotationSin && originX == mRotationOriginX && originY == mRotationOriginY) return;
  mRotationCos = c;
  mRotationSin = s;
  mRotationOriginX = originX;
  mRotationOriginY = originY;
  Layout();
}

bool TTextGraphic::UpdateHover(const TVec2* point) {
  // A null point clears the hover. The answer reports only whether the hovered link changed.
  const TString link = point != nullptr ? GetLinkAt(*point) : TString();
  if (link == mHoveredLink) return false;
  mHoveredLink = link;
  return true;
}

}  // namespace VK50
