// The debug overlay: a full-screen window named "DebugWindow" (script type
// "DebugWindow") placed over the game screen. It draws the game's overlay
// effects (the hint animations) above the scene, follows the pointer for the
// game's tip and cursor, swallows presses while the game's click lock is
// held, and keeps the last five debug lines, which scripts send with
// "DebugInGameOut" and the game with TDebugWindow::AddLine. While a developer
// flag (game/base/DeveloperFlags.h) is set it also draws those lines, the
// click lock, and in edit mode the pointer, the focused window and the held
// item's state as text.
//
// The process-wide window is the newest one made; it and the window
// "DebugInGameOut" feeds are forgotten when that window is destroyed, after
// which lines are dropped. Main thread only.
#pragma once

#include <cstdint>

#include "core/foundation/TString.h"
#include "core/gui/TWindow.h"

class TGameItem;

VK50::TWindow* DebugWindow();

class TDebugWindow : public VK50::TWindow {
 public:
  static constexpr int kLineCount = 5;
  static constexpr const char* kFont = "fonts/default.ttf";

  TDebugWindow();
  ~TDebugWindow() override;

  static VK50::TTypeIdentity TypeIdentity() { return VK50::TypeIdentityOf(&DebugWindow); }
  static TDebugWindow* Cast(VK50::TWindow* window);
  // The process-wide window, or null.
  static TDebugWindow* Get();
  // A line for the process-wide window; dropped when there is none.
  static void AddLine(const VK50::TString& text);

  VK50_WINDOW_KIND("TDebugWindow")
  // Named "DebugWindow" at (0, 0) over 1024 x 768 whatever the description
  // says; defines "DebugInGameOut" in the GUI script for this window.
  void Init(VK50::TWindowStyle& style) override;
  // The GUI library names and places a made window from its description
  // after Init: name, place and size are set again here.
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  void Draw() override;
  // Consumed while the game's click lock is held.
  bool OnMouseDown(const VK50::TPoint& point) override;
  bool OnMouseMove(const VK50::TPoint& point) override;

  // The oldest line goes, the text becomes the newest (line 5).
  void PushLine(const VK50::TString& text);
  void ClearLines();
  const VK50::TString& GetLine(int index) const { return mLines[index]; }
  VK50::TPoint GetCursor() const { return {mCursorX, mCursorY}; }

  // The overlay texts, as drawn.
  VK50::TString MakeMessageText() const;
  VK50::TString MakeFocusText() const;
  static VK50::TString MakeItemText(const TGameItem& item);

 private:
  std::int32_t mCursorX = 0;
  std::int32_t mCursorY = 0;
  VK50::TString mLines[kLineCount];
};

// The item flag names in their printing order, with their bits.
struct TItemFlagName {
  const char* name;
  int bit;
};
inline constexpr int kItemFlagNameCount = 23;
extern const TItemFlagName kItemFlagNames[kItemFlagNameCount];
