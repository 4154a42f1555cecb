/*
 * Implements the editable text window. The edit's own string and cursor live in mText and mCursor,
 * and RefreshDisplay rebuilds what the underlying TText shows from them: password text appears as
 * stars, and a blinking "<cursor>" tag is added while the edit has focus. Key and character
 * handlers change the string only after AllowEdit agrees; they then refresh, notify the shared
 * TTextEditService and post kTextEditChanged. Edits in one modal window are linked into a shared
 * group, joined lazily on init, draw, key press or activation, and Tab uses that group to move the
 * focus. The service is a lazily created singleton that receives focus, release and text-change
 * notices.
 */
#include "core/gui/TTextEdit.h"

#include <algorithm>

#include "core/gui/TMessage.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/gui/TWindowStyle.h"

namespace VK50 {

namespace {

// Engine key codes as the key-down handler receives them (one byte).
constexpr std::uint8_t kKeyLeft = 0x82;   // -126
constexpr std::uint8_t kKeyRight = 0x83;  // -125
constexpr std::uint8_t kKeyPaste = 0x84;  // -124
constexpr std::uint8_t kKeyDelete = 0xFF; // -1
constexpr std::uint8_t kKeyV = 'V';
constexpr int kModifierCtrl = 2;
// Ctrl, alt and the fourth bit: such combinations go on to the dialog's hot
// keys.
constexpr int kModifiersForHotKeys = 2 | 4 | 8;

constexpr std::uint32_t kCharBackspace = 8;
constexpr std::uint32_t kCharTab = 9;
constexpr std::uint32_t kCharEnter = 13;
constexpr std::uint32_t kCharEscape = 27;

// The cursor blink: hidden for the first half of each period (0 to 400 ms
// into it), shown for the rest.
constexpr std::uint32_t kBlinkPeriod = 800;
constexpr std::uint32_t kBlinkHiddenUpTo = 400;
constexpr std::int32_t kBlinkTimer = 200;

// Builds count copies of a one-byte character; RefreshDisplay uses it to hide password text behind
// as many stars as the text's Length.
TString Repeat(const char* character, int count) {
  TString text;
  for (int i = 0; i < count; ++i) text.Append(character, 1);
  return text;
}

}  // namespace

TTextEditService* TTextEditService::sInstance = nullptr;

// Creates the singleton only once; repeated calls keep the existing instance.
void TTextEditService::Create() {
  if (sInstance == nullptr) sInstance = new TTextEditService;
}

// After Delete, the next Get creates a fresh instance.
void TTextEditService::Delete() {
  delete sInstance;
  sInstance = nullptr;
}

TTextEditService* TTextEditService::Get() {
  Create();
  return sInstance;
}

TWindow* TTextEdit::Create() { return new TTextEdit; }

// Stopping and starting the clock again begins the blink timing here.
TTextEdit::TTextEdit() : mClock(TClock::Create()) {
  mClock->Stop();
  mClock->Start();
  mFlags |= kWindowTakesFocus;
}

TTextEdit::~TTextEdit() {
  // Removes itself from the shared group so other members never step to a destroyed edit; the
  // group lives on while any member still holds it.
  if (mGroup != nullptr) mGroup->erase(std::remove(mGroup->begin(), mGroup->end(), this), mGroup->end());
}

bool TTextEdit::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentityOf(&TTextEdit::Create) || TText::IsA(identity);
}

bool TTextEdit::Activate() {
  JoinGroup();
  return true;
}

void TTextEdit::Init(TWindowStyle& style) {
  JoinGroup();
  const bool password = style.GetBool("password", false);
  const std::int32_t length = style.GetInt("length", 10);
  const TString ignore = style.GetString("ignore", "");
  mUtf8 = style.GetBool("utf8", true);

  // The label is the edit text: never looked up in the string table.
  TWindowScript* script = GetGuiScript();
  // The loaded flag is saved and switched off around TText::Init so the label stays untranslated,
  // then restored to its earlier value.
  const bool translating = script != nullptr && script->AreStringsLoaded();
  if (script != nullptr) script->SetStringsLoaded(false);
  // Set before TText::Init because that Init's SetText call reaches TTextEdit::SetText, whose
  // refresh must already show stars.
  if (password) SetPassword();
  TText::Init(style);
  if (script != nullptr) script->SetStringsLoaded(translating);
  // The length limit is stored after the label is set, and SetText does not check it, so a longer
  // label is kept whole.
  mMaxLength = length;
  mIgnore = ignore;
}

void TTextEdit::Draw() {
  JoinGroup();
  TText::Draw();
}

bool TTextEdit::Update() {
  // Called on each update so the cursor blink advances without any input.
  RefreshDisplay();
  return true;
}

bool TTextEdit::OnMouseUp(const TPoint&) {
  TTextEditService::Get()->OnMouseUp(this);
  return true;
}

void TTextEdit::OnFocus(TWindow*) {
  mFocused = true;
  TTextEditService::Get()->OnFocus(this);
}

void TTextEdit::OnLoseFocus(TWindow*) {
  mFocused = false;
  TTextEditService::Get()->OnLoseFocus(this);
}

void TTextEdit::SetText(const TString& text) {
  mText = text;
  // The cursor moves to the end of the new text, e.g. after SetText("abc") it is 3.
  mCursor = static_cast<std::uint32_t>(mText.Length());
  RefreshDisplay();
  TTextEditService::Get()->OnTextChanged(this);
}

TString TTextEdit::GetText() const { return mText; }

void TTextEdit::SetPassword() {
  mPassword = true;
  RefreshDisplay();
}

void TTextEdit::RefreshDisplay() {
  const TString shown = mPassword ? Repeat("*", mText.Length()) : mText;
  TWindowManager* manager = TWindowManager::Get();
  // Without focus no cursor is shown at all.
  if (manager == nullptr || manager->GetFocus() != this) {
    TText::SetText(shown);
    return;
  }
  // Unsigned: a clock time past the 32-bit wrap keeps its place in the blink.
  const std::uint32_t phase = static_cast<std::uint32_t>(mClock->GetTime()) % kBlinkPeriod;
  if (phase <= kBlinkHiddenUpTo) {
    // The layout-changed flag is raised only on a switch between hidden and shown, not on every
    // refresh.
    if (mCursorShown) {
      mCursorShown = false;
      manager->SetLayoutChanged();
    }
    TText::SetText(shown);
    return;
  }
  if (!mCursorShown) {
    mCursorShown = true;
    manager->SetLayoutChanged();
  }
  const int cursor = static_cast<int>(mCursor);
  TString withCursor = shown.Substring(0, cursor);
  // A read-only edit still splits the text but adds no cursor tag.
  if (mEditable) withCursor.Append("<cursor>");
  withCursor.Append(shown.Substring(cursor));
  TText::SetText(withCursor);
}

bool TTextEdit::AllowEdit(int action, int character) {
  switch (action) {
    case kEditInsert:
      // Every character is kept, also one the font has no glyph for: the
      // text draws the font's missing-glyph box for it.
      if (mText.Length() < mMaxLength) return true;
      // At the limit the insert is refused, and AllowEdit is told once more with kEditRefused,
      // whose answer is not used.
      AllowEdit(kEditRefused, character);
      return false;
    case kEditMoveOrDelete:
    case kEditPaste:
      return true;
    // kEditEnter, kEditTab and kEditRefused all answer false here, so Enter and Tab fall back to
    // their default handling in OnChar.
    default:
      return false;
  }
}

bool TTextEdit::OnKeyDown(std::uint8_t key, int modifiers) {
  JoinGroup();
  // Codes of 128 and above reach AllowEdit negative, as signed bytes.
  const int code = static_cast<std::int8_t>(key);
  const std::uint32_t length = static_cast<std::uint32_t>(mText.Length());
  switch (key) {
    case kKeyLeft:
      // At either end the move is refused, but the key still counts as handled.
      if (mCursor == 0) {
        AllowEdit(kEditRefused, code);
        return true;
      }
      if (AllowEdit(kEditMoveOrDelete, code)) {
        --mCursor;
        RefreshDisplay();
        return true;
      }
      break;
    case kKeyRight:
      if (mCursor >= length) {
        AllowEdit(kEditRefused, code);
        return true;
      }
      if (AllowEdit(kEditMoveOrDelete, code)) {
        ++mCursor;
        RefreshDisplay();
        return true;
      }
      break;
    // Delete removes the character after the cursor and leaves the cursor where it is.
    case kKeyDelete:
      if (mCursor < length) {
        mText.Erase(static_cast<int>(mCursor), 1);
        RefreshDisplay();
        TTextEditService::Get()->OnTextChanged(this);
      } else {
        AllowEdit(kEditRefused, code);
      }
      return true;
    default:
      break;
  }
  if (key >= 0x5B && key <= 0x7F) return false;
  // Ctrl+V or the paste key is consumed only when Paste succeeds; otherwise it falls to the
  // modifier test below.
  if (((key == kKeyV && (modifiers & kModifierCtrl) != 0) || key == kKeyPaste) && Paste()) return true;
  // Other keys count as handled unless ctrl, alt or the fourth modifier bit is held, which passes
  // them on to the dialog's hot keys.
  return (modifiers & kModifiersForHotKeys) == 0;
}

bool TTextEdit::Paste() {
  if (!AllowEdit(kEditPaste, 0)) return false;
  TWindowManager* manager = TWindowManager::Get();
  if (manager == nullptr || !manager->GetHost().clipboardText) return false;
  const TString clipboard = manager->GetHost().clipboardText();
  if (!clipboard.HasText() || (!mUtf8 && !clipboard.IsAscii())) return false;

  // The clipboard is cut to mMaxLength characters before filtering, so dropped characters leave
  // the result shorter: with length 5, "ab\tcdef" keeps "abcd". A limit of 0 or less pastes
  // nothing but still clears the text.
  const TString head = mMaxLength > 0 ? clipboard.Substring(0, mMaxLength) : TString();
  TString pasted;
  for (int i = 0, n = head.Length(); i < n; ++i) {
    const std::uint32_t c = head.GetChar(i);
    // Control characters and those listed in mIgnore are dropped.
    if (c < 32 || mIgnore.FindChar(c, 0, 0) >= 0) continue;
    pasted.AppendChar(c);
  }
  // The paste replaces the whole text rather than inserting at the cursor, and SetText leaves the
  // cursor at its end.
  SetText(TString());
  if (pasted.HasText()) {
    AllowEdit(kEditInsert, ' ');
    SetText(pasted);
  }
  return true;
}

bool TTextEdit::OnChar(const TString& character) {
  // A read-only edit takes no characters.
  if (!mEditable) return false;
  const std::uint32_t c = character.GetChar(0);
  switch (c) {
    // Escape is never consumed.
    case kCharEscape:
      return false;
    case kCharEnter:
      if (!AllowEdit(kEditEnter, static_cast<int>(kCharEnter))) return false;
      PostChanged();
      return true;
    case kCharTab:
      if (AllowEdit(kEditTab, static_cast<int>(kCharTab))) {
        PostChanged();
        return true;
      }
      // When Tab is not taken as an edit, the focus moves to the next shown member of the group
      // and the character is reported unhandled.
      if (mGroup != nullptr) FocusNextInGroup();
      return false;
    case kCharBackspace:
      // Backspace at the start removes nothing.
      if (mCursor == 0) {
        if (!AllowEdit(kEditRefused, static_cast<int>(kCharBackspace))) return false;
        PostChanged();
        return true;
      }
      if (!AllowEdit(kEditMoveOrDelete, static_cast<int>(kCharBackspace))) return false;
      mText.Erase(static_cast<int>(mCursor) - 1, 1);
      --mCursor;
      RefreshDisplay();
      TTextEditService::Get()->OnTextChanged(this);
      PostChanged();
      return true;
    default:
      break;
  }
  // Other control characters are swallowed without editing.
  if (c < 32) {
    PostChanged();
    return true;
  }
  // Characters above 127 are refused only in an edit that is neither password nor UTF-8.
  if (c > 127 && !mPassword && !mUtf8) return false;
  // Ignored characters are swallowed: nothing is inserted, but a change is still posted.
  if (mIgnore.FindChar(c, 0, 0) >= 0) {
    PostChanged();
    return true;
  }
  // A code point the text cannot hold (U+FEFF, U+FFFE, U+FFFF) would move
  // the cursor past the text's end without inserting anything.
  const TString inserted = TString::FromCodePoint(c);
  if (!inserted.HasText()) return false;
  if (!AllowEdit(kEditInsert, static_cast<int>(c))) return false;
  // Inserts at the cursor and steps past it: "ac" with cursor 1 and 'b' gives "abc" with cursor 2.
  mText.Insert(static_cast<int>(mCursor), inserted);
  ++mCursor;
  RefreshDisplay();
  TTextEditService::Get()->OnTextChanged(this);
  PostChanged();
  return true;
}

void TTextEdit::PostChanged() {
  // The message names the edit by its window name.
  if (TWindowManager* manager = TWindowManager::Get())
    manager->PostMessage(new TMessage(kTextEditChanged, GetName(), nullptr));
}

void TTextEdit::FocusNextInGroup() {
  const TGroup& group = *mGroup;
  const auto self = std::find(group.begin(), group.end(), this);
  // An edit missing from its own group has nowhere to go and leaves the focus as it is.
  if (self == group.end()) return;
  const std::size_t count = group.size();
  const std::size_t index = static_cast<std::size_t>(self - group.begin());
  TTextEdit* next = this;
  // Steps forward from the next member and wraps: in a group of 3 with this edit at index 2, index
  // 0 is tried first, then 1; when none is shown the focus returns to this edit.
  for (std::size_t step = 1; step < count; ++step) {
    TTextEdit* member = group[(index + step) % count];
    if (member->IsShown()) {
      next = member;
      break;
    }
  }
  if (TWindowManager* manager = TWindowManager::Get()) manager->SetFocus(next);
}

void TTextEdit::JoinGroup() {
  // Joins at most once; an edit outside any modal window stays ungrouped and retries on its next
  // call.
  if (mGroup != nullptr) return;
  TModalWindow* modal = GetModalWindow();
  if (modal == nullptr) return;
  // The blink timer starts only on a call that reaches a modal window while ungrouped.
  StartTimer(kBlinkTimer);
  TextSpider spider(this);
  modal->VisitChildren(spider, false);
  // When no other grouped edit is found, this edit starts a group of its own, which later edits
  // join.
  if (!spider.Found()) mGroup = std::make_shared<TGroup>(1, this);
}

bool TextSpider::Visit(TWindow* window) {
  // Only another edit whose group does not yet hold the searcher qualifies; the searcher is then
  // appended to that group.
  if (window != mSearcher && window->IsA(TypeIdentityOf(&TTextEdit::Create))) {
    TTextEdit* edit = static_cast<TTextEdit*>(window);
    const std::shared_ptr<TTextEdit::TGroup>& group = edit->mGroup;
    if (group != nullptr && std::find(group->begin(), group->end(), mSearcher) == group->end()) {
      mSearcher->mGroup = group;
      group->push_back(mSearcher);
      mFound = true;
      // False ends the visit once a group is joined.
      return false;
    }
  }
  // Descends into the window's children itself, so the search covers the whole tree below the
  // modal window and stops at the first match.
  window->VisitChildren(*this, false);
  return !mFound;
}

}  // namespace VK50
