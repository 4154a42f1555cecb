// The scrolling text window: a text window whose lines the user drags up and
// down with the scrollers' eased, elastic motion (TScrollDrag, TScroller.h).
// Setting a text puts it back at its start; a text that fits the window's
// height ignores drags.
//
// Rules: main thread only; the window must lie in a modal window when it is
// initialised, so that its update timer has a task list to run in.
#pragma once

#include "core/gui/TScroller.h"
#include "core/gui/TText.h"

namespace VK50 {

// The script creator of the type "TextScroller"; its address is
// TTextScroller's type identity.
TWindow* TextScroller();

class TTextScroller : public TText {
 public:
  TTextScroller();

  TString GetClassName() const override { return "TTextScroller"; }
  bool IsA(TTypeIdentity identity) const override;
  // The text window's Init, then the update timer.
  void Init(TWindowStyle& style) override;
  bool Update() override;
  bool OnMouseDown(const TPoint& point) override;
  bool OnMouseUp(const TPoint& point) override;
  bool OnMouseMove(const TPoint& point) override;
  bool OnMouseLeave() override;
  // The text window's SetText; back to the first line, scrollable when the
  // text is taller than the window.
  void SetText(const TString& text) override;

  const TScrollDrag& GetDrag() const { return mDrag; }

 private:
  TScrollDrag mDrag;
};

}  // namespace VK50
