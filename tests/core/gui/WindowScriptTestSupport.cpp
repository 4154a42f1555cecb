/*
 * Sets up window-script tests. It captures debug output, builds a window manager with a 1024 x 768
 * screen, gives the window script a test clock and adds a Lua GetTimer. Tests run Lua, start a
 * script function, then step time with Advance so the script runs when due. Button commands and
 * messages reach the script through the manager.
 */
#include "WindowScriptTestSupport.h"

#include "core/gui/TMessage.h"
#include "core/script/TLuaObjectWrapper.h"
#include "platform/posix/test_api.h"

namespace gui_test {

namespace {

// GetTimer reads the script from the global _SCRIPT and returns its current time, or 0 when no
// script is found.
int TaskTime(lua_State* state) {
  lua_getglobal(state, "_SCRIPT");
  VK50::TScript* script = VK50::TScript::FromTop(state);
  lua_pushnumber(state, script != nullptr ? script->GetCurrentTime() : 0);
  return 1;
}

}  // namespace

void WindowScriptFixture::SetUp() {
  platform_test::CaptureDebugOutput(true);
  // Drops any output captured before this test.
  platform_test::TakeDebugOutput();
  mClock = VK50::TClock::Create();
  mManager = new VK50::TWindowManager;
  auto* screen = new VK50::TScreen;
  screen->SetSize(1024, 768);
  mManager->SetScreen(screen);
  mScript = new VK50::TWindowScript;
  // The script takes its time from this clock, so Advance controls when its waits end.
  mScript->SetClock(mClock);
  mManager->RegisterBindings(mScript);
  mMain = mScript->GetState();
  lua_register(mMain, "GetTimer", &TaskTime);
}

void WindowScriptFixture::TearDown() {
  delete mManager;  // and the script with it
  mClock.reset();
  platform_test::CaptureDebugOutput(false);
}

std::vector<std::string> WindowScriptFixture::TakeLog() {
  std::vector<std::string> lines;
  for (std::string line : platform_test::TakeDebugOutput()) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

void WindowScriptFixture::Run(const char* text) {
  lua_State* state = mMain;
  const int top = lua_gettop(state);
  ASSERT_EQ(luaL_dostring(state, text), 0) << lua_tostring(state, -1);
  lua_settop(state, top);
}

std::string WindowScriptFixture::Eval(const char* expression) {
  Run((std::string("evalResult = tostring(") + expression + ")").c_str());
  lua_getglobal(mMain, "evalResult");
  std::string text = lua_tostring(mMain, -1);
  lua_pop(mMain, 1);
  return text;
}

void WindowScriptFixture::Start(const char* body) {
  // The body is wrapped as a function that the chunk returns.
  const std::string text = std::string("return function() ") + body + "\nend";
  ASSERT_EQ(VK50::DoLuaString(mScript, text.c_str()), 0);
}

void WindowScriptFixture::Pass() {
  if (mScript->IsDue(0)) mScript->Run();
}

void WindowScriptFixture::Advance(int ms) {
  mClock->SetTime(mClock->GetTime() + ms);
  Pass();
}

void WindowScriptFixture::Click(const char* commandGlobal, const char* button) {
  lua_getglobal(mMain, commandGlobal);
  VK50::TLuaFunction command(mMain);
  VK50::TMessage* message = nullptr;
  // An empty button name sends no message; "ok" sends a command-only message named "LuaAction:ok".
  if (button[0] != '\0')
    message = new VK50::TMessage(VK50::kCommandOnly, std::string("LuaAction:").append(button).c_str(), nullptr);
  mManager->OnScriptMessage(&command, message);
}

void WindowScriptFixture::Send(int type, const char* name) {
  mManager->OnScriptMessage(nullptr, new VK50::TMessage(type, name, nullptr));
}

}  // namespace gui_test
