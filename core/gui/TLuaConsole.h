// The developer's Lua console: with the setting "cheatmode" on, F4 shows and
// hides a half-transparent overlay window whose text collects everything
// printed, every alert and every Lua error message, with a one-line text
// edit at the bottom whose line Enter runs in the GUI script. A line
// starting with "=" prints the values of the expression after it.
//
// The game's start-up opens it (TLuaConsoleWindow::Open) and the game's
// event hook offers it every input event first (TLuaConsole::HandleEvent).
// Installing it in a script replaces that script's "print" and "p" and
// makes "DebugOut", "_ALERT" and "LuaErrorMessage" also print to it.
//
// Rules:
// - Main thread only. One process-wide console (Get); Destroy ends it at
//   exit, and a later Get starts a new one. Its end gives the scripts it was
//   installed in back the "print" they had (as "print" and "p").
// - "cheatmode" is read once for Open and once for HandleEvent, at their
//   first call in the console's life.
// - The console window belongs to the window manager (an overlay window);
//   when the manager deletes it, the console forgets the window, its edit
//   field, its focus and its script, and becomes hidden.
// - Hiding the console gives the focus back to the window that had it,
//   unless that window was deleted meanwhile. A typed line may delete the
//   console's own edit field: the console then runs no more lines.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <lua.hpp>

#include "core/foundation/TString.h"
#include "core/gui/TInputEvent.h"
#include "core/gui/TModalWindow.h"

namespace VK50 {

class TLuaConsoleWindow;
class TScript;
class TTextEdit;
class TTextGraphic;

class TLuaConsole {
 public:
  struct TRecord {
    TLuaConsoleWindow* window = nullptr;
    bool visible = false;
    // The script whose "print" and "p" print here.
    TScript* script = nullptr;
    // The focus window before the console was shown.
    TWindow* previousFocus = nullptr;
    TString scriptName;
    TTextEdit* editField = nullptr;
  };

  // The process-wide console, made on first use.
  static TLuaConsole& Get();
  static void Destroy();

  TLuaConsole();
  virtual ~TLuaConsole();
  TLuaConsole(const TLuaConsole&) = delete;
  TLuaConsole& operator=(const TLuaConsole&) = delete;

  // Binds "print" and "p" in the script's current state and wraps
  // "DebugOut", "_ALERT" and "LuaErrorMessage".
  void Install(TScript* script, const TString& name);
  // True when the console consumed the event: F4 without Alt toggles it;
  // while it is shown it takes presses, left releases, moves and Enter
  // (which runs the edit line).
  bool HandleEvent(const TInputEvent& event);
  // Lua "print" and "p": appends a line of the string and number arguments
  // (each but the last followed by a blank); tables go to "DumpTable".
  int Print(lua_State* state);

  const TRecord& GetRecord() const { return *mRecord; }

 private:
  friend class TLuaConsoleWindow;

  // Cached "cheatmode" for Open.
  bool IsEnabledForOpen();
  void Toggle();
  // The edit field while it exists, else null (and forgotten).
  TTextEdit* EditField();
  void RunEditLine();
  void Append(const TString& text);
  // Everything Print does that may fail; false with the error value on the
  // stack when "DumpTable" raised.
  bool PrintLine(lua_State* state);
  void Forget();

  // Every script the console was installed in, with the "print" it had
  // before, which the console's end puts back (as "print" and "p").
  struct TInstall {
    TScript* script;
    std::shared_ptr<bool> alive;
    int previousPrint;
  };

  std::unique_ptr<TRecord> mRecord;
  std::vector<TInstall> mInstalls;
  // The previous focus window's name when it was remembered: with it the
  // window index tells whether that window still exists.
  TString mPreviousFocusName;
  // -1 until read.
  int mEnabledForOpen = -1;
  int mEnabledForEvents = -1;
};

// The console's overlay window: 768 x 576, a black quad at half alpha under
// the console text.
class TLuaConsoleWindow : public TModalWindow {
 public:
  static constexpr std::uint32_t kWidth = 768;
  static constexpr std::uint32_t kHeight = 576;

  // With "cheatmode" on: creates the window in the window manager's overlay
  // list, hidden, with its edit field "editfield" as focus child, and
  // installs the console in the GUI script as "GUI Thread".
  static void Open();

  TLuaConsoleWindow();
  ~TLuaConsoleWindow() override;
  TString GetClassName() const override { return "TLuaConsoleWindow"; }
  void Draw() override;

  TTextGraphic* GetTextGraphic() const { return mText.get(); }

 private:
  std::shared_ptr<TTextGraphic> mText;
  std::uint32_t mWidth = kWidth;
  std::uint32_t mHeight = kHeight;
};

}  // namespace VK50
