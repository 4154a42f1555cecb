// The HUD size queries and the mapping scroll of a game item: the HUD
// texture's own size through the game lookup (scene prefixes included), the
// neutral 0 for other windows, and the mapping offset that the item's drawing
// uses.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "GameWindowFixture.h"
#include "tests/common/RenderTestSupport.h"
#include "core/render/TTexture.h"
#include "game/session/TGame.h"
#include "game/base/TImageWindow.h"
#include "game/session/WindowFunctions.h"
#include "game/items/TGameItem.h"

namespace {

// Creates a w by h texture and fills every pixel with opaque white; if the lock yields no pixels,
// the unfilled texture is returned and the failed expectation reports it.
std::shared_ptr<VK50::TTexture> SolidTexture(int w, int h) {
  std::shared_ptr<VK50::TTexture> texture = VK50::TTexture::CreateTexture(w, h, true, 0);
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  EXPECT_TRUE(texture->Lock(pixels, pitch, 2));
  if (pixels == nullptr) return texture;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[y * pitch + x] = 0xffffffffu;
  texture->Unlock();
  return texture;
}

class HudFunctionsTest : public VK50::testing::RenderTest {
 protected:
  void SetUp() override {
    Start();
    mWindows = std::make_unique<TestWindows>();
    mWindows->script->RegisterWindowType("GameItem", &GameItem);
    mWindows->script->RegisterWindowType("ImageWindow", &ImageWindow);
    // The two sizes differ (40x20 for the item image, 13x7 for the HUD image), so a size query
    // shows which texture answered.
    mImages = {SolidTexture(40, 20), SolidTexture(13, 7)};
    mAssets->RegisterAsset("img/item", false, mImages[0]);
    mAssets->RegisterAsset("img/hud", false, mImages[1]);
    mGame = new TGame;
    mGame->SetName("GameField");
    mGame->SetSize(1024, 768);
    mGame->SetFlag(VK50::kWindowVisible | VK50::kWindowEnabled, true);
    mWindows->screen->AddChild(mGame, false);
    // Three items: 'key' has a HUD image, 'plain' has none, and 'cup' sits inside the ImageWindow
    // 'attic', one level further down.
    mWindows->manager->RunLuaWithWindow(
        mGame,
        "MakeDialog { GameItem { name = 'key', image = 'img/item', hudimage = 'img/hud' },"
        " GameItem { name = 'plain', image = 'img/item' },"
        " ImageWindow { name = 'attic', show = true, GameItem { name = 'cup', image = 'img/item', hudimage = 'img/hud' } } }");
    // Every item must exist and load its images before any test runs; a missing one stops SetUp
    // and names itself.
    for (const char* name : {"key", "plain", "cup"}) {
      TGameItem* item = Item(name);
      ASSERT_NE(item, nullptr) << name;
      item->LoadImage();
    }
  }
  void TearDown() override {
    // The windows are released before the textures they were given.
    mWindows.reset();
    mImages.clear();
    RenderTest::TearDown();
  }
  // Searches below the game field, so 'cup' is found by its bare name although it lives inside
  // 'attic'.
  TGameItem* Item(const char* name) { return TGameItem::Cast(VK50::TWindow::FindChild(mGame, name, -1)); }

  std::unique_ptr<TestWindows> mWindows;
  std::vector<std::shared_ptr<VK50::TTexture>> mImages;
  TGame* mGame = nullptr;
};

TEST_F(HudFunctionsTest, HudSizeIsTheHudTexturesOwn) {
  struct Case {
    const char* name;
    float w, h;
  };
  // 'attic:cup' reaches the nested item through its scene prefix; an item without a HUD image, a
  // window that is no item and an unknown name all give 0.
  for (const Case& c : {Case{"key", 13, 7}, {"attic:cup", 13, 7}, {"plain", 0, 0}, {"attic", 0, 0}, {"missing", 0, 0}}) {
    EXPECT_EQ(GetHudWidth(c.name), c.w) << c.name;
    EXPECT_EQ(GetHudHeight(c.name), c.h) << c.name;
  }
}

TEST_F(HudFunctionsTest, ScrollMappingSetsTheItemsMappingOffset) {
  ScrollMapping("key", 0.25f, -0.5f);
  EXPECT_EQ(Item("key")->GetMappingOffset().x, 0.25f);
  EXPECT_EQ(Item("key")->GetMappingOffset().y, -0.5f);
  // Found by name below the game, without a scene prefix.
  ScrollMapping("cup", 0.75f, 0.125f);
  EXPECT_EQ(Item("cup")->GetMappingOffset().x, 0.75f);
  EXPECT_EQ(Item("cup")->GetMappingOffset().y, 0.125f);
  // Neither call has a target item, so the only check is that they return.
  ScrollMapping("missing", 1, 1);
  ScrollMapping("attic", 1, 1);  // not a game item: nothing happens
}

}  // namespace
