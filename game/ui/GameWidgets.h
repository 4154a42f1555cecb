// The game's own button, text and text-edit classes, registered in place of
// the engine's "Button", "Text" and "TextEdit" so that scripts creating those
// types get the game's classes. Each keeps the engine widget's behaviour and
// adds Lua hooks on hover and click, the global "currentButtonName" (set to
// the widget's name before each hook and when a button is pressed), a tip,
// label colours on hover, clipping control and an input filter.
//
// Hooks and tips go through the game controller; without one the hooks
// still run and the tip is skipped. Main thread only.
#pragma once

#include <memory>

#include "core/foundation/TColor.h"
#include "core/gui/TButton.h"
#include "core/gui/TText.h"
#include "core/gui/TTextEdit.h"

namespace VK50 {
class TLuaFunction;
}

// Script creators; their addresses are the classes' type identities.
VK50::TWindow* ExButton();
VK50::TWindow* ExText();
VK50::TWindow* CustomTextEdit();

// Description keys (PostChildrenInit): "TipText", "mouseover", "mouseleave",
// "ColorOver", "ColorLeave" (default: the label's colour), "textwidth" and
// "textheight" (the box the label is centred in; default the button's
// size), "angle" (the label's rotation) and "enabled".
class TExButton : public VK50::TButton {
 public:
  TExButton();
  ~TExButton() override;

  VK50::TString GetClassName() const override { return "TExButton"; }
  bool IsA(VK50::TTypeIdentity identity) const override;
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  // The engine button's hover handling (a miss, mask included, is a leave);
  // on a hit, the tip moves to 44 right of and 44 above the pointer.
  bool OnMouseMove(const VK50::TPoint& point) override;
  // Pressed sets "currentButtonName"; hover colours the label and runs
  // "mouseover"; back to normal runs "mouseleave", clears the tip and
  // restores the label colour.
  void OnStateChanged(int newState, int oldState) override;

  const VK50::TString& GetTipText() const { return mTipText; }
  const VK50::TColor& GetColorOver() const { return mColorOver; }
  const VK50::TColor& GetColorLeave() const { return mColorLeave; }

 private:
  VK50::TText* GetLabelText() const;
  void SetLabelColor(const VK50::TColor& colour);

  std::unique_ptr<VK50::TLuaFunction> mMouseOver;
  std::unique_ptr<VK50::TLuaFunction> mMouseLeave;
  VK50::TColor mColorOver{0, 0, 0, 1};
  VK50::TColor mColorLeave{0, 0, 0, 1};
  float mAngle = 0.0f;
  VK50::TString mTipText;
};

// Description keys (PostChildrenInit): "mouseclick", "mouseover",
// "mouseleave", "clip" (default true), "clipByParent", "angle" with "w" and
// "h" (the rotation origin is their centre), "enabled" and "fitText" (default
// false: the text is drawn scaled down, never up, so that it fits the
// window; with the text flag kNoWrap a long text stays on one line).
class TExText : public VK50::TText {
 public:
  TExText();
  ~TExText() override;

  VK50::TString GetClassName() const override { return "TExText"; }
  bool IsA(VK50::TTypeIdentity identity) const override;
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  // Takes the alpha of the nearest game window above it. Without "clip" the
  // text draws over the whole device; with "clipByParent" it is clipped to
  // that game window. Either way the viewport and clip are restored after.
  void Draw() override;
  bool OnMouseDown(const VK50::TPoint& point) override;
  bool OnMouseMove(const VK50::TPoint& point) override;
  bool OnMouseLeave() override;

  bool IsHovered() const { return mHovered; }

 private:
  void DrawClipped();

  std::unique_ptr<VK50::TLuaFunction> mMouseClick;
  std::unique_ptr<VK50::TLuaFunction> mMouseOver;
  std::unique_ptr<VK50::TLuaFunction> mMouseLeave;
  bool mHovered = false;
  bool mClip = true;
  bool mClipByParent = false;
  bool mFit = false;
};

// Description keys: "clearinitial" and "enablewindow" (Init), "alphaonly",
// "OnEnter" and "fitText" (as the text's, PostChildrenInit). With
// "clearinitial" the first click or key clears the initial text; a key is
// then itself typed when allowed. The window named by "enablewindow" (under
// the edit's dialog) is shown only while the edit holds text.
class TCustomTextEdit : public VK50::TTextEdit {
 public:
  TCustomTextEdit();
  ~TCustomTextEdit() override;

  VK50::TString GetClassName() const override { return "TCustomTextEdit"; }
  bool IsA(VK50::TTypeIdentity identity) const override;
  void Init(VK50::TWindowStyle& style) override;
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  void Draw() override;
  bool OnMouseUp(const VK50::TPoint& point) override;
  // A paste into a filtered edit types the clipboard character by character,
  // so each one goes through the same filter as a key.
  bool OnKeyDown(std::uint8_t key, int modifiers) override;
  bool AllowEdit(int action, int character) override;

  // Whether the initial text stays when editing starts (the opposite of the
  // description key "clearinitial"); false until the first click or key.
  bool GetKeepInitialText() const { return mCleared; }
  void SetKeepInitialText(bool keep) { mCleared = keep; }
  bool IsAlphaOnly() const { return mAlphaOnly; }

 private:
  void ClearInitialText();
  // Shows the enable window when the text's length plus change is at least 1.
  void UpdateEnableWindow(int change);

  bool mCleared = true;
  bool mAlphaOnly = false;
  bool mFit = false;
  VK50::TString mEnableWindow;
  std::unique_ptr<VK50::TLuaFunction> mOnEnter;
};
