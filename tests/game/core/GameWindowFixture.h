// A light fixture for game windows without the whole program: a window
// manager with its root screen (1024x768) and the GUI script, into which the
// tests put game windows built in C++ (Add). Deleting the manager deletes
// every window.
#pragma once

#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "LogCapture.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"

class GameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = new VK50::TWindowManager;
    mScreen = new VK50::TScreen;
    mScreen->SetSize(1024, 768);
    mManager->SetScreen(mScreen);
    mScript = new VK50::TWindowScript;
    mManager->RegisterBindings(mScript);
  }
  void TearDown() override { delete mManager; }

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
  void RunLua(const std::string& text) {
    const int top = lua_gettop(Lua());
    EXPECT_EQ(luaL_dostring(Lua(), text.c_str()), 0) << lua_tostring(Lua(), -1);
    lua_settop(Lua(), top);
  }
  bool LuaBool(const std::string& expression) {
    const int top = lua_gettop(Lua());
    EXPECT_EQ(luaL_dostring(Lua(), ("return " + expression).c_str()), 0) << lua_tostring(Lua(), -1);
    const bool value = lua_toboolean(Lua(), -1) != 0;
    lua_settop(Lua(), top);
    return value;
  }

  LogCapture mLog;
  VK50::TWindowManager* mManager = nullptr;
  VK50::TScreen* mScreen = nullptr;
  VK50::TWindowScript* mScript = nullptr;
};
