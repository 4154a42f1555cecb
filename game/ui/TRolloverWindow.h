// The rollover window: an invisible hot area with three Lua texts, run in the
// GUI script when the pointer enters it ("OnMouseEnter"), leaves it
// ("OnMouseLeave") and clicks in it ("OnMouseClick"). The Lua global
// "thisItem" holds the window's name before the enter and leave texts. While
// the pointer moves over it, it drags an unlocked flashlight spot along.
// Script type "RolloverWindow". A click with no text goes on to the parent.
// Main thread only.
#pragma once

#include "core/gui/TWindow.h"

VK50::TWindow* RolloverWindow();

class TRolloverWindow : public VK50::TWindow {
 public:
  TRolloverWindow();
  ~TRolloverWindow() override;

  static VK50::TTypeIdentity TypeIdentity() { return VK50::TypeIdentityOf(&RolloverWindow); }

  VK50_WINDOW_KIND("TRolloverWindow")
  // The plain window's keys, then the three texts.
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  bool OnMouseDown(const VK50::TPoint& point) override;
  bool OnMouseMove(const VK50::TPoint& point) override;
  bool OnMouseLeave() override;

  void SetTexts(const VK50::TString& enter, const VK50::TString& leave, const VK50::TString& click) {
    mOnMouseEnter = enter;
    mOnMouseLeave = leave;
    mOnMouseClick = click;
  }
  bool IsHovered() const { return mHovered; }

 private:
  void SetThisItem();

  bool mHovered = false;
  VK50::TString mOnMouseEnter, mOnMouseLeave, mOnMouseClick;
};
