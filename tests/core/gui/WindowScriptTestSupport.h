// Shared by the GUI script tests: a window manager holding a GUI script (its
// bindings and the GUI library loaded) on a clock the test sets by hand, with
// "GetTimer" answering the script task's time (the platform is not given).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/TClock.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"

namespace gui_test {

class WindowScriptFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Log lines since the last call, without their line ends.
  std::vector<std::string> TakeLog();
  // Runs Lua on the script's main state; fails the test on error.
  void Run(const char* text);
  // The text of a Lua expression evaluated on the main state.
  std::string Eval(const char* expression);
  // Starts the script's coroutine on the Lua body (the game's flow).
  void Start(const char* body);
  // One pass of the script's task, as the task list makes it.
  void Pass();
  // Moves the clock on and makes a pass.
  void Advance(int ms);
  // A button click: the Lua global function as command, with a kCommandOnly
  // message named "LuaAction:<button>" (no message for an empty name).
  void Click(const char* commandGlobal, const char* button);
  // A message for the script, as one no window handled.
  void Send(int type, const char* name);

  std::shared_ptr<VK50::TClock> mClock;
  // The script's own state (GetState answers the coroutine's while one runs).
  lua_State* mMain = nullptr;
  VK50::TWindowManager* mManager = nullptr;
  VK50::TWindowScript* mScript = nullptr;
};

}  // namespace gui_test
