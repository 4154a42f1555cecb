/*
 * Gives each window test a fresh window manager with a 1024x768 screen and a script, with debug
 * output captured so TakeLog returns only what was written since its last call.
 */
#include "GuiTestSupport.h"

#include "platform/posix/test_api.h"

namespace gui_test {

void GuiFixture::SetUp() {
  platform_test::CaptureDebugOutput(true);
  // Drops output already buffered, so each test's log starts empty.
  platform_test::TakeDebugOutput();
  mManager = new VK50::TWindowManager;
  mScreen = new VK50::TScreen;
  mScreen->SetSize(1024, 768);
  mManager->SetScreen(mScreen);
  mScript = new VK50::TScript();
}

void GuiFixture::TearDown() {
  delete mManager;
  delete mScript;
  platform_test::CaptureDebugOutput(false);
}

std::vector<std::string> GuiFixture::TakeLog() {
  std::vector<std::string> lines;
  for (std::string line : platform_test::TakeDebugOutput()) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

void GuiFixture::Run(const char* text) {
  lua_State* state = mScript->GetState();
  const int top = lua_gettop(state);
  // The error text is read from the stack top before the stack is restored.
  ASSERT_EQ(luaL_dostring(state, text), 0) << lua_tostring(state, -1);
  // Restores the stack, so neither results nor the error message pile up between runs.
  lua_settop(state, top);
}

VK50::TWindow* GuiFixture::AddWindow(VK50::TWindow* parent, int left, int top, int width, int height,
                                     const char* name) {
  auto* window = new VK50::TWindow;
  window->SetName(name);
  window->SetPosition(left, top);
  window->SetSize(width, height);
  // With no parent the window stays unattached and the caller must dispose of it.
  if (parent != nullptr) parent->AddChild(window, false);
  return window;
}

}  // namespace gui_test
