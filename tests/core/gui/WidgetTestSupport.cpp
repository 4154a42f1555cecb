/*
 * Builds the widget fixture on the headless renderer. SetUp makes a window manager with a 1024 x
 * 768 screen and a bare Lua script. The image helpers fill textures pixel by pixel through a
 * colour function and register them as assets. Style runs a Lua table expression and wraps it in a
 * window style, which stays valid until the next Style call or teardown.
 */
#include "WidgetTestSupport.h"

#include "core/gui/TMessage.h"
#include "core/render/TTextureData.h"

namespace widget_test {

using namespace VK50;

bool TMessageLog::OnMessage(TMessage* message) {
  // For example, a message of type 3 named "click" is noted as "3:click".
  mMessages.push_back(std::to_string(message->GetType()) + ":" + message->GetName().Data());
  return true;
}

void WidgetTest::SetUp() {
  Start();
  mManager = new TWindowManager;
  mScreen = new TScreen;
  mScreen->SetSize(1024, 768);
  mManager->SetScreen(mScreen);
  mScript = new TScript();
}

void WidgetTest::TearDown() {
  // The style is built over the table, so it goes first.
  mStyle.reset();
  mTable.reset();
  delete mManager;
  delete mScript;
  mImages.clear();
  RenderTest::TearDown();
}

std::shared_ptr<TSurfaceTexture> WidgetTest::Image(const char* name, int width, int height, std::uint32_t left,
                                                   std::uint32_t right, int split, bool alpha) {
  // A negative split makes every column the left colour.
  if (split < 0) split = width;
  return PatternImage(name, width, height, [&](int x, int) { return x < split ? left : right; }, alpha);
}

std::shared_ptr<TSurfaceTexture> WidgetTest::PatternImage(const char* name, int width, int height,
                                                          const std::function<std::uint32_t(int, int)>& colour,
                                                          bool alpha) {
  std::shared_ptr<TSurfaceTexture> texture = TSurfaceTexture::CreateEmpty(width, height, alpha, 0, false);
  EXPECT_NE(texture, nullptr);
  if (texture == nullptr) return nullptr;
  // The sizes are multiplied as size_t so the pixel count isn't computed in int.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels[static_cast<std::size_t>(y * width + x)] = colour(x, y);
  EXPECT_TRUE(texture->GetData()->CopyRect(0, 0, width, height, pixels.data()));
  mAssets->RegisterAsset(name, false, texture);
  // Kept here so the texture stays alive for the whole test.
  mImages.push_back(texture);
  return texture;
}

// 2x2 blocks: red top left, green top right, blue bottom left, yellow
// bottom right; a drawing mirrored or turned the wrong way moves them.
std::shared_ptr<TSurfaceTexture> WidgetTest::QuarterImage(const char* name, int width, int height) {
  return PatternImage(name, width, height, [width, height](int x, int y) {
    const bool right = x >= width / 2, bottom = y >= height / 2;
    return bottom ? (right ? kYellow : kBlue) : (right ? kGreen : kRed);
  });
}

TWindowStyle& WidgetTest::Style(const std::string& table) {
  lua_State* state = mScript->GetState();
  const std::string text = "desc = " + table;
  EXPECT_EQ(luaL_dostring(state, text.c_str()), 0) << lua_tostring(state, -1);
  // Clears the whole stack, including any error message left by a failed chunk.
  lua_settop(state, 0);
  // The old style refers to the table being replaced, so it is dropped first.
  mStyle.reset();
  mTable.reset(mScript->GetGlobalTable("desc"));
  EXPECT_NE(mTable, nullptr);
  mStyle = std::make_unique<TWindowStyle>(mTable.get());
  return *mStyle;
}

d3d9test::Pixels WidgetTest::Frame() {
  return DrawFrame([this] { mManager->DrawModalStack(); });
}

}  // namespace widget_test
