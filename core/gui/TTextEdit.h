// The single-line text entry field: a text window that keeps an edit text
// and a cursor, takes keyboard input while it has the focus, blinks its
// cursor, can mask its text as a password, limits its length, filters
// characters, pastes from the clipboard and moves the focus between the text
// edits of one dialog with Tab. Every change made on input is announced with
// a kTextEditChanged message named after the edit window.
//
// The edits of one dialog form a group, a list shared by its members in
// joining order. An edit joins once it sits in a modal window (at Init,
// Activate, Draw or a key press); joining also arms its animation timer,
// whose task keeps the cursor blinking.
//
// Derived classes (the game's text edit) override AllowEdit, the policy hook
// asked before every change; action 5 tells them that an edit was refused.
//
// Rules: main thread only. The label of the description is the initial edit
// text and is never translated. SetText takes any text (no length check, no
// filtering); only typing and pasting are limited.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/TClock.h"
#include "core/gui/TText.h"
#include "core/gui/TWindowSpider.h"

namespace VK50 {

class TTextEdit;

// The platform's on-screen keyboard service, told of the text edits' focus
// changes, mouse releases and text changes. This platform has no on-screen
// keyboard: the object has no state and its operations do nothing. Start-up
// creates it and shutdown deletes it; a text edit creates it on first use.
class TTextEditService {
 public:
  static void Create();
  static void Delete();
  static bool Exists() { return sInstance != nullptr; }
  // The service, made on first use.
  static TTextEditService* Get();

  void OnFocus(TTextEdit*) {}
  void OnLoseFocus(TTextEdit*) {}
  void OnMouseUp(TTextEdit*) {}
  void OnTextChanged(TTextEdit*) {}

 private:
  static TTextEditService* sInstance;
};

class TTextEdit : public TText {
 public:
  // Actions asked of AllowEdit.
  enum : int {
    kEditInsert = 0,
    kEditMoveOrDelete = 1,
    kEditEnter = 2,
    kEditTab = 3,
    kEditPaste = 4,
    kEditRefused = 5,
  };
  using TGroup = std::vector<TTextEdit*>;

  // The script creator of the type "TextEdit"; its address is TTextEdit's
  // type identity.
  static TWindow* Create();

  // Flag 0x2: the edit takes the keyboard focus when pressed.
  TTextEdit();
  // Leaves the group; the base destructor detaches the animation task.
  ~TTextEdit() override;

  TString GetClassName() const override { return "TTextEdit"; }
  bool IsA(TTypeIdentity identity) const override;
  // Joins the group.
  bool Activate() override;
  // Reads "password", "length", "ignore" and "utf8" (default true), then
  // initialises the text window with label translation off.
  void Init(TWindowStyle& style) override;
  // Joins the group, then draws the text.
  void Draw() override;
  // Refreshes the display; true keeps the animation task.
  bool Update() override;
  bool OnMouseUp(const TPoint& point) override;
  // Typing, Backspace, Enter and Tab.
  bool OnChar(const TString& character) override;
  // Left, Right, Delete and paste (Ctrl+V or the Paste key).
  bool OnKeyDown(std::uint8_t key, int modifiers) override;
  void OnFocus(TWindow* previous) override;
  void OnLoseFocus(TWindow* next) override;
  // The edit text := text, cursor at its end; posts no message.
  void SetText(const TString& text) override;
  // The edit text, never the asterisks or the cursor markup.
  TString GetText() const override;
  // Asked before each change; see the actions above. The base allows
  // inserting while the text is shorter than the length limit, whatever the
  // character (else it asks kEditRefused and answers false), moving and
  // deleting, and pasting; it refuses Enter, Tab and kEditRefused.
  virtual bool AllowEdit(int action, int character);

  void SetPassword();
  void SetUtf8(bool on) { mUtf8 = on; }
  void SetIgnore(const TString& characters) { mIgnore = characters; }
  void SetEditable(bool on) { mEditable = on; }

  std::uint32_t GetCursor() const { return mCursor; }
  std::int32_t GetMaxLength() const { return mMaxLength; }
  bool IsFocused() const { return mFocused; }
  bool IsPassword() const { return mPassword; }
  // The time base of the cursor blink.
  const std::shared_ptr<TClock>& GetClock() const { return mClock; }
  const std::shared_ptr<TGroup>& GetGroup() const { return mGroup; }

  // Shows the edit text (or its mask), with the cursor tag while the edit
  // has the focus and the blink is in its visible half.
  void RefreshDisplay();

 private:
  friend class TextSpider;

  // Finds the group of the edit's dialog, or starts one; nothing outside a
  // modal window or once in a group.
  void JoinGroup();
  // Gives the focus to the next shown member after this edit.
  void FocusNextInGroup();
  bool Paste();
  void PostChanged();

  std::int32_t mMaxLength = 10;
  std::shared_ptr<TGroup> mGroup;
  TString mText;
  std::uint32_t mCursor = 0;
  bool mEditable = true;
  bool mUtf8 = false;
  bool mPassword = false;
  bool mCursorShown = false;
  TString mIgnore;
  std::shared_ptr<TClock> mClock;
  bool mFocused = false;
};

// The group search of one text edit over a dialog's subtree: the first other
// edit that has a group the searcher is not in gives its group to the
// searcher. Edits without a group (initialised outside every modal window)
// are passed over.
class TextSpider : public TWindowSpider {
 public:
  explicit TextSpider(TTextEdit* searcher) : mSearcher(searcher) {}
  bool Visit(TWindow* window) override;
  bool Found() const { return mFound; }

 private:
  TTextEdit* mSearcher;
  bool mFound = false;
};

}  // namespace VK50
