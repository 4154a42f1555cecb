// The game's guiding effects in the whole program on the fake clock: the
// hint functions, the periodic sparkle search over real items and the item
// drawing that places the sparkle, the opaque-pixel mask and its effect,
// the flight of a named emitter sampled at chosen times, and the
// hidden-object queries' neutral answers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GameHostFixture.h"
#include "tests/common/LogCapture.h"
#include "core/render/TAssetManager.h"
#include "core/render/TTexture.h"
#include "game/session/GameHints.h"
#include "game/fx/TFxEmitter.h"
#include "game/fx/TFxSprite.h"
#include "game/fx/THintAnimation.h"
#include "game/items/TGameItem.h"

using namespace VK50;

namespace {

class GameHintsTest : public GameHostTest {
 protected:
  // Advances the fake clock and runs one game update.
  void UpdateAfter(int ms) {
    platform_test::AdvanceFakeClock(ms);
    mGame->Update();
  }
  TGameItem* Item(const char* name) { return TGameItem::Cast(TWindow::FindChild(mGame, name, -1)); }
  // A texture of w x h pixels with the words given, registered as the name.
  std::shared_ptr<TTexture> RegisterTexture(const char* name, int w, int h, const std::vector<std::uint32_t>& words) {
    std::shared_ptr<TTexture> texture = TTexture::CreateTexture(w, h, true, 0);
    std::uint32_t* pixels = nullptr;
    int pitch = 0;
    EXPECT_TRUE(texture->Lock(pixels, pitch, 2));
    if (pixels == nullptr) return texture;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels[y * pitch + x] = words[static_cast<std::size_t>(y * w + x)];
    texture->Unlock();
    GetAssetManager()->RegisterAsset(name, false, texture);
    return texture;
  }

  LogCapture mLog;
};

constexpr const char* kScene =
    ", Window { name = 'cellar', x = 0, y = 0, w = 1024, h = 768, "
    "GameItem { name = 'key', x = 100, y = 100, w = 20, h = 20, state = 1, sparkle_x = 3, sparkle_y = -2 }, "
    "GameItem { name = 'cup', x = 300, y = 100, w = 20, h = 20, state = 1 } }";

TEST_F(GameHintsTest, HintFunctionsStartAndHideTheHintAnimationsByIndex) {
  StartGame();
  RunLua("Hint_SetFxCount(3)");
  ASSERT_EQ(mGame->GetHintAnimationCount(), 3);
  // An index equal to the count, or negative, finds no animation.
  RunLua("Hint_MoveFx(3, 0, 0, 100, 100) Hint_MoveFx(-1, 0, 0, 100, 100)");
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(mGame->GetHintAnimation(i)->IsActive()) << i;
  RunLua("Hint_MoveFx(2, 0, 0, 100, 100)");
  EXPECT_TRUE(mGame->GetHintAnimation(2)->IsActive());
  EXPECT_EQ(mGame->GetHintAnimation(2)->GetPosition().x, 0.0f);
  RunLua("MoveHintFx(10, 20, 300, 400)");
  EXPECT_TRUE(mGame->GetHintAnimation(0)->IsActive());
  EXPECT_TRUE(mGame->GetHintAnimation(0)->GetSprite()->IsActive());

  // "HideHintFx" stops only the first.
  RunLua("HideHintFx()");
  EXPECT_FALSE(mGame->GetHintAnimation(0)->IsActive());
  EXPECT_FALSE(mGame->GetHintAnimation(0)->GetSprite()->IsActive());
  EXPECT_TRUE(mGame->GetHintAnimation(2)->IsActive());
}

TEST_F(GameHintsTest, TheSparkleSearchRunsAfterThirtySecondsThenEveryTenAndWaitsFifteenAfterADelay) {
  StartGame("ActiveGameScene = 'cellar'", kScene);
  TGameItem* key = Item("key");
  TGameItem* cup = Item("cup");
  ASSERT_NE(key, nullptr);
  ASSERT_NE(cup, nullptr);
  const auto requested = [&] { return key->IsSparkleRequested() || cup->IsSparkleRequested(); };
  const auto clear = [&] {
    key->SetSparkleRequested(false);
    cup->SetSparkleRequested(false);
  };
  mGame->Update();  // the first delta is 0
  // Steps of whole halves of a second add up exactly in the float countdown.
  UpdateAfter(29500);
  EXPECT_FALSE(requested());
  EXPECT_EQ(mGame->GetSparkleItem(), nullptr);
  UpdateAfter(500);
  EXPECT_TRUE(requested());
  ASSERT_NE(mGame->GetSparkleItem(), nullptr);
  EXPECT_TRUE(TGameItem::Cast(mGame->GetSparkleItem())->IsSparkleRequested());

  // Later searches: every 10 seconds.
  clear();
  UpdateAfter(9500);
  EXPECT_FALSE(requested());
  UpdateAfter(500);
  EXPECT_TRUE(requested());

  // "UpdateSparklesDelay" and a scene change put the next search 15 s away.
  clear();
  RunLua("UpdateSparklesDelay()");
  UpdateAfter(14500);
  EXPECT_FALSE(requested());
  UpdateAfter(500);
  EXPECT_TRUE(requested());

  // An item that may not sparkle is never chosen.
  clear();
  key->SetState(itAvailable | itDontSparkle);
  cup->SetState(0);
  UpdateAfter(10000);
  EXPECT_FALSE(requested());
}

TEST_F(GameHintsTest, TheItemDrawingPlacesTheGamesSparkleUnlessSparklesAreOff) {
  StartGame("ActiveGameScene = 'cellar' areSparklesNeeded = 0", kScene);
  TGameItem* key = Item("key");
  ASSERT_NE(key, nullptr);
  const std::shared_ptr<TFxSprite>& sparkle = mGame->GetSparkleFx();
  ASSERT_NE(sparkle, nullptr);
  EXPECT_EQ(sparkle, mGame->GetSparkleFx()) << "made once";

  key->SetSparkleRequested(true);
  ASSERT_TRUE(FramesUntil([&] { return !key->IsSparkleRequested(); }));
  EXPECT_EQ(key->GetLastSparkleTime(), 0u);
  EXPECT_FALSE(sparkle->IsActive());

  RunLua("areSparklesNeeded = 1");
  key->SetSparkleRequested(true);
  ASSERT_TRUE(FramesUntil([&] { return key->GetLastSparkleTime() != 0; }));
  EXPECT_TRUE(sparkle->IsActive());
  // The item's centre (110, 110) and its sparkle offset.
  EXPECT_EQ(sparkle->GetTransform().transform[6], 113.0f);
  EXPECT_EQ(sparkle->GetTransform().transform[7], 108.0f);
}

TEST_F(GameHintsTest, TheOpaqueMaskKeepsPixelsWhoseFourBytesAreAboveTen) {
  StartGame();
  // Three pixels to a row: the surface's row length may be longer, the mask
  // keeps the picture's width.
  const std::shared_ptr<TTexture> texture =
      RegisterTexture("img/lamp", 3, 2, {0xFFFFFF0Au, 0x0B0B0B0Bu, 0x00000000u, 0xFFFFFFFFu, 0x0BFF0B0Au, 0x0A0B0B0Bu});
  int width = 0;
  int height = 0;
  EXPECT_EQ(MakeOpaqueMask(*texture, width, height), (std::vector<std::uint8_t>{0, 1, 0, 1, 0, 0}));
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);

  // The effect on an item of that picture lands on the opaque pixels only.
  RunLua("MakeDialog { GameItem { name = 'lamp', x = 200, y = 100, w = 3, h = 2, image = 'img/lamp', state = 1 } }");
  TGameItem* lamp = TGameItem::Cast(TWindow::FindChild(TWindowManager::Get()->GetScreen(), "lamp", -1));
  ASSERT_NE(lamp, nullptr);
  lamp->LoadImage();
  ASSERT_EQ(lamp->GetTexture(), texture);
  RunLua("AnimateFxOpaque('lamp', 1)");
  ASSERT_TRUE(mGame->IsOpaqueFxRunning());
  ASSERT_NE(mGame->GetOpaqueFx().GetSprite(), nullptr);
  mGame->SetFrameDelta(0.1f);
  for (int step = 0; step < 5; ++step) {
    mGame->StepOpaqueFx();
    const float x = mGame->GetOpaqueFx().GetX() - 200.0f;
    const float y = mGame->GetOpaqueFx().GetY() - 100.0f;
    EXPECT_TRUE((x == 1.0f && y == 0.0f) || (x == 0.0f && y == 1.0f)) << x << ", " << y;
  }

  // No opaque pixel: the effect ends at its first step.
  RegisterTexture("img/clear", 2, 2, {0x0A0A0A0Au, 0xFFFFFF00u, 0, 0});
  RunLua("MakeDialog { GameItem { name = 'glass', x = 0, y = 0, w = 2, h = 2, image = 'img/clear', state = 1 } }");
  TGameItem::Cast(TWindow::FindChild(TWindowManager::Get()->GetScreen(), "glass", -1))->LoadImage();
  RunLua("AnimateFxOpaque('glass', 5)");
  mGame->StepOpaqueFx();
  EXPECT_FALSE(mGame->IsOpaqueFxRunning());
  // A name that is no game item starts nothing.
  RunLua("AnimateFxOpaque('GameField', 5)");
  EXPECT_FALSE(mGame->IsOpaqueFxRunning());
}

TEST_F(GameHintsTest, TheEmitterWaitsFliesWithAShrinkingWobbleHoldsAndEnds) {
  StartGame();
  RunLua("MakeDialog { FxEmitter { name = 'spark', fx = 'none', x = 100, y = 200 } }");
  auto* emitter = TFxEmitter::Cast(TWindow::FindChild(TWindowManager::Get()->GetScreen(), "spark", -1));
  ASSERT_NE(emitter, nullptr);
  RunLua("MoveAbilityFx('spark', 500, 200, 1.75)");
  ASSERT_NE(emitter->GetFx(), nullptr);
  EXPECT_TRUE(emitter->GetFx()->IsActive());

  // Elapsed seconds after each step, and where the emitter stands: it flies
  // from 0.5 s to 1.5 s along x; the wobble is across the flight (-y here),
  // sin(20 t) x (1 - t) x 40 with t the seconds flown.
  const auto wobble = [](float t) { return std::sin(20.0f * t) * (1.0f - t) * 40.0f; };
  const struct {
    float step;
    float x;
    float y;
    bool flying;
  } samples[] = {
      {0.25f, 100, 200, true},                 // waiting
      {0.25f, 100, 200, true},                 // 0.5: starts with no wobble
      {0.25f, 200, 200 - wobble(0.25f), true}, // 0.75
      {0.25f, 300, 200 - wobble(0.5f), true},  // 1.0
      {0.25f, 400, 200 - wobble(0.75f), true}, // 1.25
      {0.25f, 500, 200, true},                 // 1.5: holding the target
      {0.25f, 500, 200, false},                // 1.75: ended
  };
  float elapsed = 0;
  for (const auto& s : samples) {
    elapsed += s.step;
    SCOPED_TRACE(elapsed);
    GetGameFrameHooks().updateNamedEmitter(s.step);
    EXPECT_NEAR(emitter->GetFxPosition().x, s.x, 1e-3f);
    EXPECT_NEAR(emitter->GetFxPosition().y, s.y, 1e-3f);
    EXPECT_EQ(mGame->GetNamedEmitter().name.HasText(), s.flying);
  }
  EXPECT_FALSE(emitter->GetFx()->IsActive());

  // A name that finds no emitter is kept, and the start stays where it was.
  RunLua("MoveAbilityFx('later', 0, 0, 1)");
  EXPECT_EQ(mGame->GetNamedEmitter().name, TString("later"));
  mGame->UpdateNamedEmitter(0.5f);
  EXPECT_EQ(mGame->GetNamedEmitter().name, TString("later"));
}

TEST_F(GameHintsTest, SceneQueriesAnswerTheirNeutralValuesAndGetISpyHintLogsEveryCall) {
  StartGame("", ", Window { name = 'sky' }");
  const std::string deprecated =
      "'GetISpyHint(ispyName, cindex)' function is now deprecated use 'ISpy_GetHintItem(ispyName)' instead!";
  EXPECT_EQ(LuaText("GetISpyHint('nothing', 1)"), "0");
  EXPECT_TRUE(mLog.Contains(deprecated));
  mLog.Take();
  EXPECT_EQ(LuaText("GetISpyHint('sky', 0)"), "0");
  EXPECT_TRUE(mLog.Contains(deprecated));
  EXPECT_EQ(LuaText("GetSkyAlpha('sky')"), "0");
  EXPECT_EQ(LuaText("IsISpyContoursInHud('sky')"), "false");
  EXPECT_EQ(LuaText("ISpy_GetHintItem('sky', {})"), "false");
  RunLua("InitISpy('sky', 'key')");
  EXPECT_EQ(LuaText("StopGlobalAction('none')"), "true");
}

}  // namespace
