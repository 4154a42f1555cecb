// TTextSprite: a sprite that draws a laid-out text (TTextGraphic) over its
// texture, if it has one. The text is wrapped to the sprite's width and
// placed by its alignment flags: 1 centred, 2 right, 4 vertically centred,
// 8 bottom; 32 automatic height (the height follows the text).
//
// Rules for callers: as TSprite. Its hit test is the box of its bounds,
// without pixel test and without regard to visibility.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/TColor.h"
#include "core/render/TTextGraphic.h"
#include "core/sprite/TSprite.h"

namespace VK50 {

class TTextSprite : public TSprite {
 public:
  VK50_TYPE_IDENTITY(TTextSprite)

  enum : int { kCentre = 1, kRight = 2, kMiddle = 4, kBottom = 8, kAutoHeight = 32 };

  TTextSprite(std::int32_t layer, std::uint32_t width);
  ~TTextSprite() override;

  const char* GetClassName() const override { return "TTextSprite"; }
  bool IsA(TTypeIdentity identity) const override { return identity == TypeIdentity() || TSprite::IsA(identity); }
  void Draw(const TDrawTransform& parent, int depth) override;
  TRect GetBounds(const TDrawTransform& parent, int depth) override;
  bool HitTest(const TVec2& point, const TDrawTransform& parent, int threshold, int depth) override;

  static std::shared_ptr<TTextSprite> Create(std::uint32_t width, int flags, const TString& fontName, int fontSize,
                                             const TColor& color, std::int32_t layer);

  void SetText(const TString& text);
  void SetFont(const TString& fontName);
  void SetSize(int fontSize);
  void SetColor(const TColor& color) {
    if (mText) mText->SetColor(color);
  }
  void SetOutlineSize(float size) {
    if (mText) mText->SetOutlineSize(size);
  }
  void SetOutlineColor(const TColor& color) {
    if (mText) mText->SetOutlineColor(color);
  }
  void SetAlignment(int flags);
  // The text's rectangle at the composed scale, not moved to the position.
  TRect GetTextBounds(const TDrawTransform& parent);

  TTextGraphic* GetTextGraphic() const { return mText.get(); }
  std::uint32_t GetWidth() const { return mWidth; }
  std::uint32_t GetHeight() const { return mHeight; }
  float GetOriginX() const { return mOriginX; }
  float GetOriginY() const { return mOriginY; }

 private:
  void RefreshHeight();
  void UpdateOrigin();

  std::uint32_t mWidth;
  std::uint32_t mHeight = 0;
  int mFlags = 0;
  float mOriginX = 0, mOriginY = 0;
  std::shared_ptr<TTextGraphic> mText;
};

}  // namespace VK50
