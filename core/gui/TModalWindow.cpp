/*
 * Carries out the behaviour of a modal window. When it is deleted it posts kModalClosed and tears
 * down what it holds. It routes Enter and Escape to its default and cancel buttons, and maps hot
 * keys to button clicks. Close messages and "http=" messages are handled in OnMessage. Hot keys
 * pass through NormalizeHotKey both when stored and when looked up, so different spellings of one
 * combination meet in mHotKeys. The focus child is pushed to the window manager when the dialog
 * gains the focus or takes a click. TScreen is the bottom dialog and draws the manager's screen
 * sprite.
 */
#include "core/gui/TModalWindow.h"

#include <string>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/gui/TButton.h"
#include "core/gui/TMessage.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowSpider.h"
#include "core/render/TRenderer.h"
#include "core/sprite/TSprite.h"
#include "core/script/TScriptPlatform.h"

namespace VK50 {

TModalWindow::TModalWindow() : mClock(TClock::Create()) { mFlags |= kWindowModal; }

TModalWindow::~TModalWindow() {
  // The message has no target, because the window it concerns is being destroyed; it names the
  // dialog by its id instead.
  if (TWindowManager* manager = TWindowManager::Get())
    manager->PostMessage(new TMessage(kModalClosed, GetID(), nullptr));
  // The tasks' windows are this window's subtree, still alive here.
  mTaskList.DeleteAll();
  // These containers only hold pointers, so emptying them destroys no window.
  mTrackingList.Clear();
  mHotKeys.clear();
  mCoverSet.clear();
}

TString TModalWindow::GetClassName() const { return "TModalWindow"; }

bool TModalWindow::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentity() || TWindow::IsA(identity);
}

bool TModalWindow::Activate() {
  mClock->Start();
  return true;
}

// The linear IsTracked check keeps each window in the list at most once.
void TModalWindow::TrackWindow(TWindow* window) {
  if (!IsTracked(window)) mTrackingList.PushBack(window);
}

// Stops at the first match, which is enough because TrackWindow never adds a duplicate. A window
// that was not tracked leaves mTrackingChanged as it was.
void TModalWindow::UntrackWindow(TWindow* window) {
  TQvIterator<TWindow*> it(mTrackingList.Begin());
  TQvIterator<TWindow*> end(mTrackingList.End());
  for (; !it.Equals(end); it.Next()) {
    if (*it.Value() == window) {
      mTrackingList.Erase(*it);
      mTrackingChanged = true;
      return;
    }
  }
}

bool TModalWindow::IsTracked(const TWindow* window) const {
  TQvIterator<TWindow*> it(mTrackingList.Begin());
  TQvIterator<TWindow*> end(mTrackingList.End());
  for (; !it.Equals(end); it.Next())
    if (*it.Value() == window) return true;
  return false;
}

// The flag is recomputed from the set on every call, and the set ignores repeats. Recording A
// twice and then forgetting A once empties the set and clears kWindowCovers.
void TModalWindow::SetCoveringChild(TWindow* window, bool covers) {
  if (covers) {
    mCoverSet.insert(window);
  } else {
    mCoverSet.erase(window);
  }
  if (mCoverSet.empty()) {
    mFlags &= ~kWindowCovers;
  } else {
    mFlags |= kWindowCovers;
  }
}

// The keyboard focus moves only when the dialog itself holds it. Otherwise the child is only
// recorded, and OnFocus or OnMouseDown moves the focus to it later.
void TModalWindow::SetFocusChild(TWindow* window) {
  mFocusChild = window;
  TWindowManager* manager = TWindowManager::Get();
  if (manager != nullptr && manager->GetFocus() == this) manager->SetFocus(window);
}

void TModalWindow::AddTask(TTask* task) { mTaskList.AddTask(task); }

void TModalWindow::RunTasks(int phase) { mTaskList.Run(phase); }

void TModalWindow::DeleteTasks() { mTaskList.DeleteAll(); }

void TModalWindow::PostChildrenInit(TWindowStyle& style) {
  FitToChildren();
  TWindow::PostChildrenInit(style);
}

// A close message with no name returns false, so it keeps travelling. Names starting with "http="
// are always consumed: the five prefix characters are cut off, and a bare "http=" or a rejected
// link does nothing beyond the log line.
bool TModalWindow::OnMessage(TMessage* message) {
  const TString& name = message->GetName();
  if (message->GetType() == kCloseWindow) {
    if (name.ByteLength() == 0) return false;
    if (TWindowManager* manager = TWindowManager::Get()) manager->DoPopModal(name);
    return true;
  }
  const std::string text = name.Data();
  if (text.rfind("http=", 0) != 0) return false;
  const std::string url = text.substr(5);
  if (url.empty()) return true;
  if (!IsWebLink(url.c_str())) {
    Log(FormatString("TModalWindow: not opening '%s', not an http or https link", TString(url.c_str())));
    return true;
  }
  if (TWindowManager* manager = TWindowManager::Get()) manager->OpenBrowser(url.c_str());
  return true;
}

// Returns false when there is no focus child or it already has the focus, so that the click
// reaches the normal handling.
bool TModalWindow::OnMouseDown(const TPoint&) {
  TWindowManager* manager = TWindowManager::Get();
  if (mFocusChild == nullptr || manager == nullptr || manager->GetFocus() == mFocusChild) return false;
  manager->SetFocus(mFocusChild);
  return true;
}

// Whenever the dialog itself receives the focus, the focus is passed straight on to the focus
// child.
void TModalWindow::OnFocus(TWindow*) {
  TWindowManager* manager = TWindowManager::Get();
  if (mFocusChild != nullptr && manager != nullptr) manager->SetFocus(mFocusChild);
}

namespace {

// The shown default and cancel buttons, depth first; a later match replaces
// an earlier one, and the walk ends once both are known.
class FindDefault : public TWindowSpider {
 public:
  // Checks the pair before and after descending. Once both buttons are known, returning false ends
  // the whole walk.
  bool Visit(TWindow* window) override {
    if (TButton* button = CastToButton(window); button != nullptr && button->IsShown()) {
      if ((button->GetFlags() & kWindowDefaultButton) != 0) mDefault = button;
      if ((button->GetFlags() & kWindowCancelButton) != 0) mCancel = button;
    }
    if (mDefault != nullptr && mCancel != nullptr) return false;
    window->VisitChildren(*this, false);
    return !(mDefault != nullptr && mCancel != nullptr);
  }
  TButton* mDefault = nullptr;
  TButton* mCancel = nullptr;
};

bool HasText(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Searches again from the start after each erase, so a match formed by joining the two sides is
// removed too. For example, "cctrl-trl-" loses "ctrl-" twice and ends empty.
void RemoveAll(std::string& text, const std::string& part) {
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part)) text.erase(at, part.size());
}

}  // namespace

// Only Enter (13) and Escape (27) are handled, and both are always consumed. If the matching
// button does not act, kDefaultAction goes to the focused window, or to the dialog when nothing
// has the focus.
bool TModalWindow::OnChar(const TString& character) {
  const unsigned char first = static_cast<unsigned char>(character.Data()[0]);
  if (first != 13 && first != 27) return false;
  TWindowManager* manager = TWindowManager::Get();
  auto* message = new TMessage(kDefaultAction, "", nullptr);
  FindDefault finder;
  VisitChildren(finder, false);
  TButton* button = first == 13 ? finder.mDefault : finder.mCancel;
  if (button != nullptr && button->DoAction()) {
    delete message;
    return true;
  }
  TWindow* to = manager != nullptr && manager->GetFocus() != nullptr ? manager->GetFocus() : this;
  to->RouteMessage(message);
  return true;
}

// Lower-cases the text, finds the modifiers anywhere in it, and rebuilds them in a fixed order;
// whatever is left once they are removed is the key. For example, "Alt-Shift-x" becomes
// "shift-alt-X" and "ctrl-F1" becomes "ctrl-f1". A lone "@" takes the modifier path, and "@a"
// becomes "@A".
TString TModalWindow::NormalizeHotKey(const TString& hotKey) {
  std::string k = hotKey.Data();
  for (char& c : k)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::string out;
  std::string key;
  if (k.size() == 1 || k[0] != '@') {
    if (HasText(k, "shift-")) out += "shift-";
    if (HasText(k, "ctrl-") || HasText(k, "control-")) out += "ctrl-";
    if (HasText(k, "alt-")) out += "alt-";
    key = k;
    for (const char* part : {"shift-", "control-", "ctrl-", "alt-"}) RemoveAll(key, part);
  } else {
    out = "@";
    key = k.substr(1);
  }
  if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') key[0] = static_cast<char>(key[0] - 'a' + 'A');
  return (out + key).c_str();
}

// Assigning a key again replaces its button.
void TModalWindow::AddHotKey(const TString& hotKey, const TString& buttonName) {
  const TString key = NormalizeHotKey(hotKey);
  if (buttonName.ByteLength() == 0) {
    mHotKeys.erase(key);
  } else {
    mHotKeys[key] = buttonName;
  }
}

void TModalWindow::PressHotKeyButton(const TString& buttonName) {
  TButton* button = CastToButton(FindChild(this, buttonName, -1));
  if (button == nullptr) {
    Log(FormatString("ERROR: Hot key button not found. Button:'%s'", buttonName));
    return;
  }
  button->Click();
}

// The modifier bits are 1 for shift, 2 for ctrl and 4 for alt. The full combination is tried
// first, then "@" plus the bare key name, which ignores the modifiers. After a match the manager
// is told to swallow the next character, so the same press does not also arrive through OnChar.
bool TModalWindow::OnKeyDown(std::uint8_t key, int modifiers) {
  TWindowManager* manager = TWindowManager::Get();
  const TString keyName = manager != nullptr ? manager->GetKeyName(key) : TString();
  std::string combo;
  if ((modifiers & 1) != 0) combo += "shift-";
  if ((modifiers & 2) != 0) combo += "ctrl-";
  if ((modifiers & 4) != 0) combo += "alt-";
  combo += keyName.Data();
  auto found = mHotKeys.find(NormalizeHotKey(combo.c_str()));
  if (found == mHotKeys.end()) found = mHotKeys.find(TString("@") + keyName);
  if (found == mHotKeys.end()) return false;
  const TString buttonName = found->second;
  PressHotKeyButton(buttonName);
  if (manager != nullptr) manager->SetSwallowNextChar(true);
  return true;
}

TScreen::TScreen() {
  SetName("_screen_");
  mFlags |= kWindowCovers | 0x4;
}

// Draws only when the manager exists and holds a screen sprite, and does so inside its own 2D draw
// scope.
void TScreen::Draw() {
  TWindowManager* manager = TWindowManager::Get();
  if (manager == nullptr || !manager->GetScreenSprite()) return;
  T2dDrawScope scope;
  manager->GetScreenSprite()->Draw(TDrawTransform(TVec2(0, 0), 1, 1, 8), -1);
}

}  // namespace VK50
