// The game's own button, text and text-edit classes, registered in place of
// the engine's "Button", "Text" and "TextEdit" so that scripts creating those
// types get the game's classes. These are their least forms: the engine's
// widgets under the game's class names and type identities. Main thread only.
#pragma once

#include "core/gui/TButton.h"
#include "core/gui/TText.h"
#include "core/gui/TTextEdit.h"

// Script creators; their addresses are the classes' type identities.
VK50::TWindow* ExButton();
VK50::TWindow* ExText();
VK50::TWindow* CustomTextEdit();

class TExButton : public VK50::TButton {
 public:
  VK50::TString GetClassName() const override { return "TExButton"; }
  bool IsA(VK50::TTypeIdentity identity) const override;
};

class TExText : public VK50::TText {
 public:
  VK50::TString GetClassName() const override { return "TExText"; }
  bool IsA(VK50::TTypeIdentity identity) const override;
};

class TCustomTextEdit : public VK50::TTextEdit {
 public:
  VK50::TString GetClassName() const override { return "TCustomTextEdit"; }
  bool IsA(VK50::TTypeIdentity identity) const override;

  // Whether the initial text stays when editing starts (the opposite of the
  // description key "clearinitial").
  bool GetKeepInitialText() const { return mKeepInitialText; }
  void SetKeepInitialText(bool keep) { mKeepInitialText = keep; }

 private:
  bool mKeepInitialText = false;
};
