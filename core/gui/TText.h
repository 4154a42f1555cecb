// The text window: one piece of laid-out text (TTextGraphic) inside the
// window's rectangle. It keeps the text's font, colours, flags, line padding,
// rotation and scroll position; translates its label through the string
// table once, when it is initialised; and turns a press and release on the
// same link area of the text into the action of the button of that name in
// its modal window. Buttons show their caption in a child text window named
// "label"; the text edit and the scrolling text derive from this class.
//
// Rules:
// - Main thread only.
// - A window whose width or height is 0 at initialisation gets no laid-out
//   text (logged): it draws nothing, SetText does nothing and GetText
//   answers the empty text. So does a window that was never initialised.
// - SetText never translates; only the label read by Init is translated,
//   and only while the GUI script's label-translation flag is on.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/TColor.h"
#include "core/gui/TWindow.h"

namespace VK50 {

class TTextGraphic;

class TText : public TWindow {
 public:
  // The script creator of the type "Text"; its address is TText's type
  // identity.
  static TWindow* Create();

  TText();
  ~TText() override;

  TString GetClassName() const override { return "TText"; }
  bool IsA(TTypeIdentity identity) const override;
  // Reads "name", "label", "font" ({name, size, colour, outline size,
  // outline colour}), "defflags", "flags", "autoHeight", "padding",
  // "rotation", "rotationOriginX", "rotationOriginY" and "rotationAlign",
  // runs the base Init and lays out the label.
  void Init(TWindowStyle& style) override;
  // The text at the window's origin, bounded by the window's height.
  void Draw() override;
  // Shows the text from line (scroll limit + scroll margin) x vertical on;
  // the horizontal fraction is ignored.
  void Scroll(float vertical, float horizontal) override;
  // A press remembers the link area under it; the release on the same area
  // runs the button named by the link.
  bool OnMouseDown(const TPoint& point) override;
  bool OnMouseUp(const TPoint& point) override;
  // True while the pointer is over a link area.
  bool OnMouseMove(const TPoint& point) override;
  bool OnMouseLeave() override;

  virtual void SetText(const TString& text);
  virtual TString GetText() const;

  void SetColor(float r, float g, float b, float a);
  void SetOutlineColor(const TColor& colour);
  void SetOutlineSize(float size);
  // Turns the text by degrees about the origin (the text's own space).
  void SetRotation(float degrees, int originX, int originY);
  // Extra pixels below every line.
  void SetPadding(int pixels);
  // With automatic height (text flag 32), makes the window as high as the
  // text measured at scale 1.
  void FitHeightToText();
  // The first line from which the rest of the text fits the window, at the
  // window's scale.
  int GetScrollLimit() const;

  float GetScale() const { return mScale; }
  // A negative scale draws nothing.
  void SetScale(float scale) { mScale = scale; }
  float GetDrawFactor() const { return mDrawFactor; }
  void SetDrawFactor(float factor) { mDrawFactor = factor; }
  const TString& GetPressedLink() const { return mPressedLink; }
  // The laid-out text, or null (see the rules above).
  const std::shared_ptr<TTextGraphic>& GetGraphic() const { return mGraphic; }

 protected:
  std::shared_ptr<TTextGraphic> mGraphic;
  float mScale = 1.0f;
  float mDrawFactor = 1.0f;
  float mScrollMargin = 0.5f;
  TString mPressedLink;
};

// The window when it is a text window (or derives from one), else null.
TText* CastToText(TWindow* window);

// The label as Init shows it while translation is on: "#word" shows word,
// a label of digits and points shows itself, any other non-empty label is
// looked up in the GUI script's string table.
TString TranslateLabel(const TString& label);

}  // namespace VK50
