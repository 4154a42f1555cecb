#include "game/ui/TCreditsItem.h"

#include <algorithm>

#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/TVec.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/text/TStringTable.h"
#include "core/render/TTexture.h"
#include "core/script/TLuaObjectWrapper.h"
#include "core/sprite/TSprite.h"
#include "core/sprite/TTextSprite.h"

using VK50::TLuaTable;
using VK50::TRect;
using VK50::TString;

namespace {

// Far beyond any screen; they keep the laid-out text's size, and so its
// placement, within drawing coordinates.
constexpr std::int32_t kMaxWrapWidth = 1 << 16;
constexpr std::int32_t kMaxFontSize = 1024;

// Lua numbers to the 32-bit range, truncated toward zero; NaN is 0.
std::int32_t ToInt32(double value, std::int32_t fallback) {
  return value != value ? fallback : VK50::TruncateToInt32(value);
}

// Zeros for bounds that cover nothing (the inverted empty rectangle).
TRect NonEmpty(const TRect& r) { return r.bottom < r.top || r.right < r.left ? TRect(0, 0, 0, 0) : r; }

TRect SpriteBounds(const std::shared_ptr<VK50::TSprite>& sprite) {
  return sprite != nullptr ? NonEmpty(sprite->GetBounds(VK50::TDrawTransform(), -1)) : TRect(0, 0, 0, 0);
}

}  // namespace

void TCreditsTextStyle::ReadFrom(const TLuaTable& table) {
  w = ToInt32(table.GetNumber("w", w), w);
  align = ToInt32(table.GetNumber("align", align), align);
  std::unique_ptr<TLuaTable> fontTable(table.GetTable("font"));
  font.ReadFromTable(fontTable.get());
}

void TCreditsItemText::Load(const TLuaTable& entry, const TCreditsTextStyle& defaults) {
  const TString label = entry.GetString("label", TString());
  if (label.HasText()) {
    if (label.GetChar(0) == '#') {
      mText = label.Substring(1);
    } else {
      VK50::TPlatform* platform = VK50::TApplication::GetPlatform();
      VK50::TStringTable* strings = platform != nullptr ? platform->GetStringTable() : nullptr;
      mText = strings != nullptr ? strings->GetString(label) : label;
    }
  }
  TCreditsTextStyle style = defaults;
  style.ReadFrom(entry);
  // The sprite keeps its width unsigned and places the text by half of its
  // width and height: a negative or huge width or font size from a
  // description would land far outside any drawing coordinate.
  const std::uint32_t width = static_cast<std::uint32_t>(std::clamp(style.w, 0, kMaxWrapWidth));
  const std::int32_t size = std::clamp(style.font.size, 1, kMaxFontSize);
  const std::int32_t outline = std::clamp(style.font.outlineSize, 0, size);
  mSprite = VK50::TTextSprite::Create(width, style.align | VK50::TTextSprite::kAutoHeight, style.font.font, size,
                                      style.font.color, 0);
  if (mSprite == nullptr) return;
  if (VK50::TTextGraphic* text = mSprite->GetTextGraphic()) {
    if (!(text->GetOutlineColor() == style.font.outlineColor)) mSprite->SetOutlineColor(style.font.outlineColor);
    if (text->GetOutlineSize() != static_cast<float>(outline)) mSprite->SetOutlineSize(static_cast<float>(outline));
  }
  mSprite->SetText(mText);
}

void TCreditsItemText::Draw(const VK50::TDrawTransform& transform) {
  if (mSprite != nullptr) mSprite->Draw(transform, -1);
}

// A text sprite's own bounds cover only a texture; the laid-out text's
// rectangle is what the entry takes up.
TRect TCreditsItemText::GetBounds() {
  return mSprite != nullptr ? NonEmpty(mSprite->GetTextBounds(VK50::TDrawTransform())) : TRect(0, 0, 0, 0);
}

void TCreditsItemImage::Load(const TLuaTable& entry, const TCreditsTextStyle& defaults) {
  // An image entry may carry the text keys; they are read and unused.
  TCreditsTextStyle style = defaults;
  style.ReadFrom(entry);
  const TString image = entry.GetString("image", TString());
  if (!image.HasText()) return;
  if (std::shared_ptr<VK50::TTexture> texture = VK50::TTexture::GetTexture(image)) mSprite = VK50::TSprite::Create(texture);
}

void TCreditsItemImage::Draw(const VK50::TDrawTransform& transform) {
  if (mSprite != nullptr) mSprite->Draw(transform, -1);
}

TRect TCreditsItemImage::GetBounds() { return SpriteBounds(mSprite); }

void TCreditsItemPadding::Load(const TLuaTable& entry, const TCreditsTextStyle&) {
  mHeight = ToInt32(entry.GetNumber("h", 0), 0);
}

TCreditsItemsFactory::TCreditsItemsFactory() {
  Register<TCreditsItemImage>("CreditsImage");
  Register<TCreditsItemText>("CreditsText");
  Register<TCreditsItemPadding>("CreditsPadding");
}

TCreditsItemsFactory& TCreditsItemsFactory::Get() {
  static TCreditsItemsFactory factory;
  return factory;
}
