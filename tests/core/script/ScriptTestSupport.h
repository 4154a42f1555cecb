// Shared by the script tests: a script with its log lines captured, and
// small helpers to run Lua and read results.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/TScript.h"

namespace script_test {

class ScriptFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the text in the script's current state; fails the test on error.
  void Run(const char* text);
  // Log lines since the last call, without their line ends.
  std::vector<std::string> TakeLog();

  lua_State* L() const { return mScript->GetState(); }
  // A file in a folder of this test's own; answers its engine name ("::" and
  // the path).
  std::string WriteFile(const std::string& name, const std::string& text);
  std::string TempDir();

  std::string mTempDir;

  VK50::TScript* mScript = nullptr;
};

}  // namespace script_test
