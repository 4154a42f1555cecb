// The entries of the credits screen and their factory. Each entry of a
// credits description's "items" is a table whose "type" names its kind:
//   "CreditsText"     a laid-out text ("label": "#" and a literal, or a
//                     string-table label; "w", "align", "font" over the
//                     window's default text style);
//   "CreditsImage"    a picture ("image");
//   "CreditsPadding"  an empty gap "h" units high.
// An item's height is its bounds' height; the credits window stacks them and
// draws each with a transform at its centre. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/TDrawTransform.h"
#include "core/foundation/TRect.h"
#include "game/base/TAbstractFactory.h"
#include "game/items/TFontStyle.h"

namespace VK50 {
class TLuaTable;
class TSprite;
class TTextSprite;
}  // namespace VK50

// The text style of a credits window's defaults and of each text entry.
struct TCreditsTextStyle {
  // Wrap width.
  std::int32_t w = 0;
  TFontStyle font;
  // Alignment flags of the laid-out text; automatic height is always added.
  std::int32_t align = 5;

  TCreditsTextStyle() { font.color = VK50::TColor(0, 0, 0, 0); }
  // "w" and "align" (truncated) and, when it is a table, "font" of the
  // table over the current values.
  void ReadFrom(const VK50::TLuaTable& table);
};

class TCreditsItem {
 public:
  virtual ~TCreditsItem() = default;
  virtual void Load(const VK50::TLuaTable& entry, const TCreditsTextStyle& defaults) = 0;
  virtual void Draw(const VK50::TDrawTransform& transform) = 0;
  virtual VK50::TRect GetBounds() = 0;
};

class TCreditsItemText : public TCreditsItem {
 public:
  void Load(const VK50::TLuaTable& entry, const TCreditsTextStyle& defaults) override;
  void Draw(const VK50::TDrawTransform& transform) override;
  VK50::TRect GetBounds() override;
  const std::shared_ptr<VK50::TTextSprite>& GetSprite() const { return mSprite; }
  const VK50::TString& GetText() const { return mText; }

 private:
  std::shared_ptr<VK50::TTextSprite> mSprite;
  VK50::TString mText;
};

class TCreditsItemImage : public TCreditsItem {
 public:
  void Load(const VK50::TLuaTable& entry, const TCreditsTextStyle& defaults) override;
  void Draw(const VK50::TDrawTransform& transform) override;
  VK50::TRect GetBounds() override;

 private:
  std::shared_ptr<VK50::TSprite> mSprite;
};

class TCreditsItemPadding : public TCreditsItem {
 public:
  void Load(const VK50::TLuaTable& entry, const TCreditsTextStyle& defaults) override;
  void Draw(const VK50::TDrawTransform&) override {}
  VK50::TRect GetBounds() override { return VK50::TRect(0, 0, 0, mHeight); }

 private:
  std::int32_t mHeight = 0;
};

// The one credits-item factory, made on first use with its three kinds and
// destroyed at exit.
class TCreditsItemsFactory : public TAbstractFactory<TCreditsItem> {
 public:
  static TCreditsItemsFactory& Get();

 private:
  TCreditsItemsFactory();
};
