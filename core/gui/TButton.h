// The clickable button: a layered window whose layers hold one image per look
// (0 up, 1 pressed, 2 rollover; toggle and radio buttons show layers 0/1 for
// off/on and 2/3 for their rollover looks), with an optional click mask, a
// click sound and a rollover sound, a type (push, toggle, radio), the dialog
// roles default (0x40000), cancel (0x80000) and close (0x20000), the
// send-to-parent flag (0x10000) and an action run when it is pressed.
// Pressing posts a kButtonPress message named with the button's name; a close
// button also asks its dialog to close.
//
// Rules: main thread only; the action may remove the button from the screen
// tree, which DoAction reports. The button owns its action and its mask copy.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/gui/TLayeredWindow.h"

namespace VK50 {

class TLuaFunction;
class TSound;
class TTexture;

enum : std::uint32_t {
  kButtonBeginGroup = kWindowRadioGroupStart,
  kButtonSendToParent = 0x10000,
  kButtonClose = 0x20000,
};

// The script creator of the type "Button"; its address is TButton's type
// identity.
TWindow* Button();

class TButton : public TLayeredWindow {
 public:
  enum : int { kPush = 0, kToggle = 1, kRadio = 2 };
  enum : int { kUp = 0, kPressed = 1, kRollover = 2 };

  // What a click runs.
  class Action {
   public:
    virtual ~Action() = default;
    virtual void Run(TButton* button) = 0;
  };
  // Runs a Lua command through the GUI script; owns the function.
  class LuaAction : public Action {
   public:
    explicit LuaAction(TLuaFunction* function) : mFunction(function) {}
    ~LuaAction() override;
    void Run(TButton* button) override;
    TLuaFunction* GetFunction() const { return mFunction; }

   private:
    TLuaFunction* mFunction;
  };
  // Runs a C++ function (buttons made by engine or game code).
  using TAction = std::function<void(TButton* button)>;

  TButton();
  ~TButton() override;
  static TWindow* Create() { return Button(); }

  VK50_WINDOW_KIND("TButton")
  bool Activate() override;
  // Reads "sound", "rolloversound", "mask", "type", "scale", the flag
  // booleans, "on", "graphics" with "hflip", "vflip" and "rotate", and
  // "command".
  void Init(TWindowStyle& style) override;
  void PostChildrenInit(TWindowStyle& style) override;
  bool OnMouseDown(const TPoint& point) override;
  bool OnMouseUp(const TPoint& point) override;
  bool OnMouseMove(const TPoint& point) override;
  bool OnMouseLeave() override;

  // Plays the click sound, turns a toggle over or a radio button on, then
  // runs the action (which sees the new state and may set another); true
  // when the button is still in the screen's tree and its modal window is
  // the top one.
  virtual bool Click();
  // Plays the sound of the new look and shows its layer.
  virtual void OnStateChanged(int newState, int oldState);
  virtual void SetState(int state);

  // Posts the close request (close buttons) and the kButtonPress message,
  // runs the action; true when the action took the button out of the
  // screen's tree.
  bool DoAction();
  // A radio button turned on turns the other buttons of its group off. The
  // look follows at once, and the screen is drawn again.
  void SetOn(bool on);
  void Toggle();
  // Deletes the old action; the button owns the new one (null: none).
  void SetAction(Action* action);
  void SetAction(TAction action);
  // The text of the child named "label" when it is a text window.
  void SetLabel(const TString& text);
  TString GetLabel() const;
  // The point in button coordinates; every miss also ends the rollover.
  bool HitTest(const TPoint& point);
  // Slot 1: click sound, slot 2: rollover sound; the sound is held in memory.
  void LoadSound(const TString& name, int index);
  // Copies the texture's pixels as the click mask; a texture that does not
  // lock leaves the mask as it was.
  void LoadMask(const std::shared_ptr<TTexture>& texture);

  int GetButtonType() const { return mButtonType; }
  void SetButtonType(int type) { mButtonType = type; }
  int GetVisualState() const { return mVisualState; }
  bool IsOn() const { return mIsOn; }
  Action* GetAction() const { return mAction.get(); }

 private:
  bool IsUnderScreen() const;
  void PlaySound(int index);

  int mButtonType = kPush;
  int mVisualState = kUp;
  bool mIsOn = false;
  std::unique_ptr<Action> mAction;
  std::array<std::shared_ptr<TSound>, 3> mSounds;
  std::vector<std::uint8_t> mClickMask;
  std::int32_t mMaskWidth = 0;
  std::int32_t mMaskHeight = 0;
};

// The window when it is a button, else null.
TButton* CastToButton(TWindow* window);

}  // namespace VK50
