// A light fixture for game windows without the whole program: a window
// manager with its root screen (1024x768) and the GUI script (TestWindows),
// into which the tests put game windows built in C++ (Add). Deleting the
// manager deletes every window.
#pragma once

#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "tests/common/LogCapture.h"
#include "LuaTestHelpers.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"

// The window manager, its screen and the GUI script, alive with the object.
struct TestWindows {
  TestWindows() {
    manager = new VK50::TWindowManager;
    screen = new VK50::TScreen;
    screen->SetSize(1024, 768);
    manager->SetScreen(screen);
    script = new VK50::TWindowScript;
    manager->RegisterBindings(script);
  }
  ~TestWindows() { delete manager; }
  TestWindows(const TestWindows&) = delete;
  TestWindows& operator=(const TestWindows&) = delete;

  VK50::TWindowManager* manager;
  VK50::TScreen* screen;
  VK50::TWindowScript* script;
};

class GameWindowTest : public ::testing::Test {
 protected:

  // A new window of the class under the parent, named, at (x, y) with the
  // size.
  template <typename W>
  W* Add(VK50::TWindow* parent, const char* name, int x = 0, int y = 0, int w = 10, int h = 10) {
    W* window = new W;
    window->SetName(name);
    window->SetPosition(x, y);
    window->SetSize(w, h);
    window->SetFlag(VK50::kWindowVisible, true);
    parent->AddChild(window, false);
    return window;
  }
  lua_State* Lua() { return mScript->GetState(); }
  void RunLua(const std::string& text) { RunLuaText(Lua(), text); }
  bool LuaBool(const std::string& expression) { return LuaBoolOf(Lua(), expression); }

  LogCapture mLog;
  TestWindows mWindows;
  VK50::TWindowManager* mManager = mWindows.manager;
  VK50::TScreen* mScreen = mWindows.screen;
  VK50::TWindowScript* mScript = mWindows.script;
};
