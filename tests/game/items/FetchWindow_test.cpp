// The fetch window: its image and the red placeholder in read-back pixels,
// the inventory bar's image in its colour, and the presses with and without
// a held item.
#include <gtest/gtest.h>

#include <memory>

#include "GameWindowFixture.h"
#include "tests/common/RenderTestSupport.h"
#include "SolidTexture.h"
#include "core/render/TTexture.h"
#include "game/session/TGame.h"
#include "game/items/TGameFetchWindow.h"
#include "game/items/TGameInventory.h"
#include "game/items/TGameItem.h"

using namespace VK50;

namespace {

// Fixture that registers the two window types with the script and adds solid-colour textures that
// the Lua descriptions name by path.
class FetchWindowTest : public VK50::testing::RenderTest {
 protected:
  void SetUp() override {
    Start();
    mWindows = std::make_unique<TestWindows>();
    // Each registration lets a MakeDialog description use that type name as a constructor; without
    // it the `luaL_dostring` in Make fails.
    mWindows->script->RegisterWindowType("GameFetchWindow", &GameFetchWindow);
    mWindows->script->RegisterWindowType("GameInventory", &GameInventory);
    // The red 4×4 texture is the image the fetch window is expected to show when its own image is
    // empty or cannot be found.
    Register("images/common/red.png", 4, 4, 0xffff0000u);
    Register("img/blue", 8, 8, 0xff0000ffu);
    Register("img/white", 8, 8, 0xffffffffu);
  }
  // Windows are released before the textures they were built with, and screen input is unlocked
  // before the base fixture tears down.
  void TearDown() override {
    mWindows.reset();
    mImages.clear();
    SetScreenInputLocked(false);
    RenderTest::TearDown();
  }
  void Register(const char* name, int w, int h, std::uint32_t argb) {
    mImages.push_back(RegisterSolidTexture(*mAssets, name, w, h, argb));
  }
  // Runs the description inside MakeDialog; on a Lua error the message on top of the stack is
  // printed. The window is then looked up by name under the screen.
  TWindow* Make(const std::string& description, const char* name) {
    lua_State* state = mWindows->script->GetState();
    EXPECT_EQ(luaL_dostring(state, ("MakeDialog { " + description + " }").c_str()), 0) << lua_tostring(state, -1);
    return TWindow::FindChild(mWindows->screen, name, -1);
  }
  std::unique_ptr<TestWindows> mWindows;
  std::vector<std::shared_ptr<TTexture>> mImages;
};

TEST_F(FetchWindowTest, TheImageOrTheRedPlaceholder) {
  struct Case {
    const char* image;
    std::uint32_t colour;
  } cases[] = {{"", 0xffff0000u}, {"img/none", 0xffff0000u}, {"img/blue", 0xff0000ffu}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    // At x=40, y=30 with size 16, the window covers x 40..55 and y 30..45. So (55,45) is its last
    // pixel and (56,45) is the cleared black background.
    TWindow* window = Make(std::string("GameFetchWindow { name = 'fetch', x = 40, y = 30, w = 16, h = 16, image = '") +
                               c.image + "' }",
                           "fetch");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetClassName(), TString("TGameFetchWindow"));
    const auto pixels = DrawFrame([&] { window->DrawTree(); });
    // The image is stretched over the window; exact colours, no blending.
    EXPECT_EQ(pixels.At(40, 30), c.colour);
    EXPECT_EQ(pixels.At(55, 45), c.colour);
    EXPECT_EQ(pixels.At(56, 45), 0xff000000u);
    // Renaming frees "fetch", so the next case's Make finds the new window instead of this one.
    window->SetName("done");
  }
}

TEST_F(FetchWindowTest, TheInventoryBarInItsColour) {
  // The rectangle covers x 10..39 and y 20..29. The white image tinted by color {0,1,0,1} reads
  // back as pure green 0xff00ff00.
  TWindow* bar = Make("GameInventory { x = 10, y = 20, w = 30, h = 10, image = 'img/white', color = {0, 1, 0, 1} }",
                      "GameInventory");
  ASSERT_NE(bar, nullptr);
  const auto pixels = DrawFrame([&] { bar->DrawTree(); });
  EXPECT_EQ(pixels.At(10, 20), 0xff00ff00u);
  EXPECT_EQ(pixels.At(39, 29), 0xff00ff00u);
  EXPECT_EQ(pixels.At(40, 29), 0xff000000u);
}

TEST_F(FetchWindowTest, PressesWithAndWithoutAHeldItem) {
  TWindow* window = Make("GameFetchWindow { name = 'fetch', x = 40, y = 30, w = 100, h = 100 }", "fetch");
  ASSERT_NE(window, nullptr);
  // No game, or nothing held: consumed without effect; moves are not.
  EXPECT_TRUE(window->OnMouseDown({1, 1}));
  EXPECT_FALSE(window->OnMouseMove({1, 1}));
  EXPECT_TRUE(window->OnMouseUp({1, 1}));
  auto game = std::make_unique<TGame>();
  SetScreenInputLocked(false);
  // With a game but no captured item, a press is still consumed.
  EXPECT_TRUE(window->OnMouseDown({1, 1}));

  lua_State* state = mWindows->script->GetState();
  // Stub for PutItemToWindow that counts its calls and reports success; gCalls is read at the end.
  ASSERT_EQ(luaL_dostring(state, "gCalls = 0 function PutItemToWindow(w, n) gCalls = gCalls + 1 return true end"), 0);
  auto* item = new TGameItem;
  item->SetName("key");
  item->SetPosition(60, 70);
  item->SetSize(10, 10);
  // The item starts as a child of the screen at (60,70).
  mWindows->screen->AddChild(item, false);
  game->SetCapturedItem(item);
  // Pressing with a captured item reparents it to the window. Its left becomes 60 − 40 = 20,
  // screen position turned window-relative, and the game's captured item is cleared.
  EXPECT_TRUE(window->OnMouseDown({1, 1}));
  EXPECT_EQ(item->GetParent(), window);
  EXPECT_EQ(item->GetRect().left, 20);
  EXPECT_EQ(game->GetCapturedItem(), nullptr);
  // Already the window's child: not taken again, the press goes on.
  game->SetCapturedItem(item);
  // Once the item is already a child, the press returns false. gCalls stays at 1, so the stub ran
  // only for the first press.
  EXPECT_FALSE(window->OnMouseDown({1, 1}));
  lua_getglobal(state, "gCalls");
  EXPECT_EQ(lua_tonumber(state, -1), 1);
  lua_pop(state, 1);
  // Clears the game's pointer to the item before the game is destroyed.
  game->SetCapturedItem(nullptr);
}

}  // namespace
