/*
 * Adds to the sprite renderer a window manager with a 1024 x 768 screen and a GUI script with its
 * bindings. Make and Initialise turn a Lua table expression into a window style, then initialise
 * the window with it: Init first, then PostChildrenInit.
 */
#include "WidgetScriptTestSupport.h"

#include "core/gui/TWindowStyle.h"
#include "core/script/TLuaObjectWrapper.h"

namespace gui_test {

using namespace VK50;

void WidgetTest::SetUp() {
  SpriteRenderTest::SetUp();
  mManager = new TWindowManager;
  mScreen = new TScreen;
  mScreen->SetSize(1024, 768);
  mManager->SetScreen(mScreen);
  mScript = new TWindowScript;
  mManager->RegisterBindings(mScript);
}

void WidgetTest::TearDown() {
  delete mManager;
  mImages.clear();
  SpriteRenderTest::TearDown();
}

void WidgetTest::AddImage(const char* name, const std::shared_ptr<TTexture>& image) {
  mImages.push_back(image);
  mAssets->RegisterAsset(name, false, image);
}

void WidgetTest::Run(const std::string& lua) {
  lua_State* state = mScript->GetState();
  const int top = lua_gettop(state);
  ASSERT_EQ(luaL_dostring(state, lua.c_str()), 0) << lua_tostring(state, -1);
  // Restores the stack depth so results and error values don't pile up across calls.
  lua_settop(state, top);
}

void WidgetTest::Initialise(TWindow* window, const std::string& description) {
  Run("gTestDescription = " + description);
  std::unique_ptr<TLuaTable> table(mScript->GetGlobalTable("gTestDescription"));
  ASSERT_NE(table, nullptr);
  TWindowStyle style(table.get());
  window->Init(style);
  window->PostChildrenInit(style);
}

d3d9test::Pixels WidgetTest::Frame() {
  return DrawFrame([this] { mManager->DrawModalStack(); });
}

}  // namespace gui_test
