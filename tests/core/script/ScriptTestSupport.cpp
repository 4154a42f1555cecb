/*
 * Implements ScriptFixture. Each test gets a fresh TScript, with debug output captured while it
 * runs. The temporary folder is created lazily on the first TempDir call and removed in TearDown.
 */
#include "ScriptTestSupport.h"

#include "platform/posix/test_api.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace script_test {

void ScriptFixture::SetUp() {
  platform_test::CaptureDebugOutput(true);
  // Throws away any output captured before this test starts.
  platform_test::TakeDebugOutput();
  mScript = new VK50::TScript();
}

void ScriptFixture::TearDown() {
  delete mScript;
  mScript = nullptr;
  // The folder is removed only if TempDir actually created one.
  if (!mTempDir.empty()) std::filesystem::remove_all(mTempDir);
  platform_test::CaptureDebugOutput(false);
}

void ScriptFixture::Run(const char* text) {
  lua_State* state = L();
  const int top = lua_gettop(state);
  ASSERT_EQ(luaL_dostring(state, text), 0) << lua_tostring(state, -1);
  // Restores the stack height, dropping whatever the chunk returned.
  lua_settop(state, top);
}

std::string ScriptFixture::TempDir() {
  if (mTempDir.empty()) {
    char pattern[] = "/tmp/script_test_XXXXXX";
    // mkdtemp fills in the Xs in place; if it fails, mTempDir stays empty and the next call tries
    // again.
    if (mkdtemp(pattern) != nullptr) mTempDir = pattern;
  }
  return mTempDir;
}

std::string ScriptFixture::WriteFile(const std::string& name, const std::string& text) {
  const std::string path = TempDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  // The "::" prefix marks an engine file name, as ScriptFile_test expects.
  return "::" + path;
}

std::vector<std::string> ScriptFixture::TakeLog() {
  std::vector<std::string> lines;
  for (std::string line : platform_test::TakeDebugOutput()) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace script_test
