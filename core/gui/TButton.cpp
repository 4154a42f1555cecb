/*
 * Implements the button's behaviour: Init turns a window style into flags, sounds, a click mask
 * and one image layer per look, and the mouse handlers drive a small state machine (up, pressed,
 * rollover) whose changes go through SetState and OnStateChanged, which choose the shown layer and
 * play sounds. A release over a pressed button runs Click, which turns a toggle or radio button
 * over and then calls DoAction to post the close request and the kButtonPress message and run the
 * owned Action. Lua actions reach the window manager's script after a GetButtonName global is set
 * to the button's name. Radio groups are read from the parent's children in serial-id order, each
 * group starting at a child flagged kButtonBeginGroup.
 */
#include "core/gui/TButton.h"

#include <algorithm>
#include <cstring>

#include "core/foundation/FormatString.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TImage.h"
#include "core/gui/TMessage.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TText.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TTexture.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/TLuaObjectWrapper.h"
#include "core/sound/TSound.h"

namespace VK50 {

namespace {

// The button name a command asks for with GetButtonName(), kept as a Lua
// value so that no name can change the function.
int LuaReturnButtonName(lua_State* state) {
  // The one upvalue is the name pushed by SetButtonNameFunction, so each press replaces the global
  // with a closure that returns that press's name.
  lua_pushvalue(state, lua_upvalueindex(1));
  return 1;
}

void SetButtonNameFunction(lua_State* state, const TString& name) {
  TLuaStackGuard guard(state);
  // Pushed with its byte length, so a name holding NUL bytes is kept whole.
  lua_pushlstring(state, name.Data(), name.ByteLength());
  lua_pushcclosure(state, &LuaReturnButtonName, 1);
  LuaRawSetGlobal(state, "GetButtonName");
}

class TFunctionAction : public TButton::Action {
 public:
  // Wraps a std::function so that C++ actions share the Action interface; Run on an empty function
  // does nothing.
  explicit TFunctionAction(TButton::TAction action) : mAction(std::move(action)) {}
  void Run(TButton* button) override {
    if (mAction) mAction(button);
  }

 private:
  TButton::TAction mAction;
};

// The parent's children in creation order, oldest first.
std::vector<TWindow*> ChildrenByAge(TWindow* parent) {
  std::vector<TWindow*> children;
  TQvIterator<TWindow*> it(parent->GetChildren().Begin());
  for (; it.Value() != nullptr; it.Next()) children.push_back(*it.Value());
  // Sorting by serial id fixes the order SetOn walks groups in, whatever order the child list
  // keeps; stable_sort leaves equal ids in list order.
  std::stable_sort(children.begin(), children.end(),
                   [](const TWindow* a, const TWindow* b) { return a->GetSerialId() < b->GetSerialId(); });
  return children;
}

}  // namespace

TWindow* Button() { return new TButton; }

TButton* CastToButton(TWindow* window) {
  // The type identity is the address of Button, so any window whose IsA accepts it is cast,
  // subclasses included.
  if (window == nullptr || !window->IsA(TypeIdentityOf(&Button))) return nullptr;
  return static_cast<TButton*>(window);
}

TButton::LuaAction::~LuaAction() { delete mFunction; }

void TButton::LuaAction::Run(TButton* button) {
  // The message is built first and deleted on the one path where no manager receives it.
  auto* message = new TMessage(kCommandOnly, TString("LuaAction:") + button->GetName(), nullptr);
  TWindowManager* manager = TWindowManager::Get();
  if (manager == nullptr) {
    delete message;
    return;
  }
  // Without a script, no GetButtonName is set for this press.
  if (TWindowScript* script = manager->GetScript()) SetButtonNameFunction(script->GetState(), button->GetName());
  manager->OnScriptMessage(mFunction, message);
}

TButton::TButton() { SelectLayer(0); }

TButton::~TButton() {
  // Tracking is turned on only when leaving the up state, so it is released only when the button
  // is pressed or rolled over.
  if (mVisualState != kUp) SetMouseTracking(false);
  SelectLayer(0);
}

bool TButton::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentityOf(&Button) || TLayeredWindow::IsA(identity);
}

bool TButton::Activate() {
  SetState(kUp);
  return true;
}

void TButton::Init(TWindowStyle& style) {
  TLayeredWindow::Init(style);
  const TString sound = style.GetString("sound", TString());
  const TString rolloverSound = style.GetString("rolloversound", TString());
  const TString mask = style.GetString("mask", TString());
  mButtonType = style.GetInt("type", kPush);
  const float scale = static_cast<float>(style.GetNumber("scale", 1.0));

  std::uint32_t flags = 0;
  if (style.GetBool("sendToParent", false)) flags |= kButtonSendToParent;
  if (style.GetBool("beginGroup", false)) flags |= kButtonBeginGroup;
  if (style.GetBool("close", false)) flags |= kButtonClose;
  if (style.GetBool("default", false)) flags |= kWindowDefaultButton;
  if (style.GetBool("cancel", false)) flags |= kWindowCancelButton;
  // The flags go on first: a radio button described as on clears its group
  // from the group's first button, which may be this one.
  SetFlags(mFlags | flags);
  if (style.GetBool("on", false)) SetOn(true);

  if (sound.ByteLength() != 0) LoadSound(sound, 1);
  if (rolloverSound.ByteLength() != 0) LoadSound(rolloverSound, 2);
  if (mask.ByteLength() != 0) LoadMask(TTexture::GetTexture(mask));

  if (TLuaTable* graphics = style.GetTable("graphics")) {
    // Push buttons have three looks (up, pressed, rollover); toggle and radio buttons have four.
    const int looks = mButtonType == kPush ? 3 : 4;
    std::uint32_t drawFlags = 0;
    if (style.GetBool("hflip", false)) drawFlags |= 0x11;
    if (style.GetBool("vflip", false)) drawFlags |= 0x12;
    const bool rotate = style.GetBool("rotate", false);
    TWindow* image = nullptr;
    // Example: a toggle with graphics {"a", "b"} gets a on layer 0 and b on layers 1, 2 and 3;
    // when the first name is empty, layers stay empty until a name is given.
    for (int i = 0; i < looks; ++i) {
      const TString name = graphics->GetStringAt(i + 1, TString());
      if (name.ByteLength() != 0) {
        image = TImage::MakeLook(scale, TTexture::GetTexture(name), drawFlags, rotate);
        image->SetName(FormatString("image%d", i));
        if (TWindowManager* manager = TWindowManager::Get()) manager->SetLayoutChanged();
      }
      SelectLayer(i);
      // A look without a name repeats the last image given.
      if (image != nullptr) AddChild(image, true);
    }
    // The table GetTable returned is freed here once the looks are built.
    delete graphics;
  }
  // Runs after every layer has its image, so the size covers the largest look.
  FitToChildren();

  // The LuaAction now owns the function and deletes it in its destructor.
  if (TLuaFunction* command = style.GetFunction("command")) SetAction(new LuaAction(command));
  SelectLayer(-1);
}

void TButton::PostChildrenInit(TWindowStyle& style) {
  TLayeredWindow::PostChildrenInit(style);
  SetState(kUp);
}

void TButton::SetState(int state) {
  // OnStateChanged runs even when the state is unchanged; SetOn relies on this to show a new
  // on/off layer.
  const int old = mVisualState;
  mVisualState = state;
  OnStateChanged(state, old);
}

void TButton::PlaySound(int index) {
  // The click runs state 3, which has no sound slot.
  if (index < 0 || index >= static_cast<int>(mSounds.size())) return;
  // Empty slots and hidden buttons play nothing; Init never loads slot 0.
  if (mSounds[index] && IsShown()) mSounds[index]->Play(false, 0);
}

void TButton::OnStateChanged(int newState, int oldState) {
  // Entering rollover plays slot 2, the rollover sound; entering pressed plays nothing here,
  // because Click plays the click sound from slot 1 itself.
  if (newState != oldState && newState != kPressed && oldState != 3) PlaySound(newState);
  switch (mButtonType) {
    case kPush:
      // Click's state 3 falls outside 0 to 2 and leaves the layer as it was.
      if (newState >= 0 && newState <= 2) SelectLayer(newState);
      break;
    case kToggle:
    case kRadio: {
      // Example: a toggle that is on shows layer 1 when up, layer 0 while pressed (the look it
      // will turn to) and layer 3 on rollover.
      const int on = mIsOn ? 1 : 0;
      if (newState == kUp) SelectLayer(on);
      if (newState == kPressed) SelectLayer(1 - on);
      if (newState == kRollover) SelectLayer(on + 2);
      break;
    }
    default:
      break;
  }
}

bool TButton::OnMouseDown(const TPoint& point) {
  // Tracking starts only from up; a button already rolled over is already tracking.
  if (mVisualState == kUp) SetMouseTracking(true);
  SetState(kPressed);
  // A press outside the button counts as a miss, and HitTest then sends it back to up.
  return HitTest(point);
}

bool TButton::OnMouseMove(const TPoint& point) {
  if (!HitTest(point)) return false;
  if (mVisualState == kUp) {
    SetState(kRollover);
    SetMouseTracking(true);
  }
  return true;
}

bool TButton::OnMouseUp(const TPoint& point) {
  // A release with no press or rollover before it is taken but does nothing.
  if (mVisualState == kUp) return true;
  if (!HitTest(point)) return false;
  if (mVisualState == kPressed) {
    // Click calls OnMouseLeave itself when it returns false, so the button ends up either way; a
    // release after a rollover only returns it to up.
    if (Click()) OnMouseLeave();
  } else {
    OnMouseLeave();
  }
  return true;
}

bool TButton::OnMouseLeave() {
  if (mVisualState != kUp) SetMouseTracking(false);
  SetState(kUp);
  return true;
}

bool TButton::HitTest(const TPoint& point) {
  const std::int32_t width = GetWidth(), height = GetHeight();
  bool hit = point.x >= 0 && point.x < width && point.y >= 0 && point.y < height;
  if (hit && mMaskWidth > 0 && mMaskHeight > 0) {
    // The point is mapped into mask pixels. Example: width 200, mask width 100, x 150 gives 150 /
    // 2 = 75.
    const auto mx = TruncateToInteger<std::int64_t>(static_cast<float>(point.x) /
                                                   (static_cast<float>(width) / static_cast<float>(mMaskWidth)));
    const auto my = TruncateToInteger<std::int64_t>(static_cast<float>(point.y) /
                                                   (static_cast<float>(height) / static_cast<float>(mMaskHeight)));
    // Float rounding at the far edge may land one past the mask; such points miss.
    if (mx < 0 || my < 0 || mx >= mMaskWidth || my >= mMaskHeight) {
      hit = false;
    } else {
      // Four bytes per pixel in rows mMaskWidth pixels long, the tightly packed layout LoadMask
      // writes.
      const std::uint8_t* pixel = &mClickMask[static_cast<std::size_t>((my * mMaskWidth + mx) * 4)];
      // Dark mask pixels are holes.
      hit = pixel[0] > 19 || pixel[1] > 19 || pixel[2] > 19;
    }
  }
  if (!hit) OnMouseLeave();
  return hit;
}

void TButton::LoadSound(const TString& name, int index) {
  if (index < 0 || index >= static_cast<int>(mSounds.size())) return;
  // Slots 0 to 2 only; Init fills 1 and 2.
  mSounds[index] = TSound::GetSound(name + "?inmemory", false);
}

void TButton::LoadMask(const std::shared_ptr<TTexture>& texture) {
  if (!texture) return;
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  if (!texture->Lock(pixels, pitch, 1)) return;
  // Negative sizes give an empty mask, and HitTest then uses the rectangle alone.
  const int width = std::max(texture->GetWidth(), 0), height = std::max(texture->GetHeight(), 0);
  mClickMask.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  mMaskWidth = width;
  mMaskHeight = height;
  // pitch counts 32-bit pixels, since it steps a uint32_t pointer; each row is copied without its
  // padding.
  for (int y = 0; y < height; ++y)
    std::memcpy(&mClickMask[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4],
                pixels + static_cast<std::ptrdiff_t>(y) * pitch, static_cast<std::size_t>(width) * 4);
  texture->Unlock();
}

bool TButton::IsUnderScreen() const {
  TWindowManager* manager = TWindowManager::Get();
  const TWindow* screen = manager != nullptr ? manager->GetScreen() : nullptr;
  // Starts at the direct parent; without a manager the screen is null, so the answer is false.
  for (const TWindow* w = GetParent(); w != nullptr; w = w->GetParent())
    if (w == screen) return true;
  return false;
}

bool TButton::Click() {
  // State 3 is passed without being stored: mVisualState stays pressed until OnMouseLeave.
  OnStateChanged(3, kPressed);
  PlaySound(1);
  // The new state first: the action sees it, and a state the action sets
  // (a toggle showing the setting it changed) is the one that stays.
  if (mButtonType == kRadio) {
    SetOn(true);
  } else if (mButtonType == kToggle) {
    Toggle();
  }
  // True only when the button is still in the screen's tree and its modal window is the top one;
  // in every other case the button leaves here and false is returned.
  if (!DoAction()) {
    TWindowManager* manager = TWindowManager::Get();
    if (manager != nullptr && manager->GetTopModal() == GetModalWindow()) return true;
  }
  OnMouseLeave();
  return false;
}

bool TButton::DoAction() {
  TWindowManager* manager = TWindowManager::Get();
  if (manager == nullptr) return false;
  TModalWindow* modal = GetModalWindow();
  if ((mFlags & kButtonClose) != 0 && modal != nullptr) {
    // The close request and gReturnValue, the button's name, are set before the action runs.
    manager->PostMessage(new TMessage(kCloseWindow, modal->GetID(), nullptr));
    if (TWindowScript* script = manager->GetScript()) script->SetGlobalString("gReturnValue", GetName());
  }
  const bool toParent = (mFlags & kButtonSendToParent) != 0;
  TWindow* top = manager->GetTopWindow();
  // Send-to-parent targets the top window's parent, which is null when there is no top window.
  TWindow* target = toParent ? (top != nullptr ? top->GetParent() : nullptr) : GetParent();
  auto* message = new TMessage(kButtonPress, GetName(), target);
  bool left = false;
  if (mAction) {
    mAction->Run(this);
    // The action may have queued the button for deletion; it is still
    // alive until the manager's next deferred deletion.
    if (!IsUnderScreen()) {
      left = true;
      // A button the action removed drops its message unless it sends to the parent, which still
      // gets it.
      if (!toParent) {
        delete message;
        return true;
      }
    }
  }
  manager->PostMessage(message);
  return left;
}

void TButton::SetOn(bool on) {
  TWindow* parent = GetParent();
  if (on && mButtonType == kRadio && parent != nullptr) {
    const std::vector<TWindow*> children = ChildrenByAge(parent);
    std::size_t groupStart = children.size();
    std::size_t self = children.size();
    // groupStart ends as the last group-starting child at or before this button. Example: children
    // A(begin) B C D(begin) E with this as C: A and B are turned off, and the walk stops at D.
    for (std::size_t i = 0; i < children.size(); ++i) {
      if ((children[i]->GetFlags() & kButtonBeginGroup) != 0) groupStart = i;
      if (children[i] == this) {
        self = i;
        break;
      }
    }
    // With no group start before this button, nothing is turned off.
    if (self < children.size() && groupStart < children.size()) {
      for (std::size_t i = groupStart; i < children.size(); ++i) {
        if (i != groupStart && (children[i]->GetFlags() & kButtonBeginGroup) != 0) break;
        TButton* other = CastToButton(children[i]);
        // Turning another button off does not recurse into its group; children that are not
        // buttons are skipped.
        if (other != nullptr && other != this) other->SetOn(false);
      }
    }
  }
  mIsOn = on;
  // Re-applies the current state so the layer matches the new on/off value.
  SetState(mVisualState);
  if (TWindowManager* manager = TWindowManager::Get()) manager->SetLayoutChanged();
}

void TButton::Toggle() { SetOn(!mIsOn); }

void TButton::SetAction(Action* action) { mAction.reset(action); }

void TButton::SetAction(TAction action) { SetAction(new TFunctionAction(std::move(action))); }

void TButton::SetLabel(const TString& text) {
  if (TText* label = CastToText(FindChild(this, "label", -1))) label->SetText(text);
}

TString TButton::GetLabel() const {
  TText* label = CastToText(FindChild(this, "label", -1));
  return label != nullptr ? label->GetText() : TString();
}

}  // namespace VK50
