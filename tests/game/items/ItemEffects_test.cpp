// The item's timed effects on the fake clock: elimination, an eased move,
// the found item's wobble, flight and fade to the scene's report, alpha on
// a hidden item, and effects of zero time; after each effect the item's
// task use is back to 0 and its task detached.
#include <gtest/gtest.h>

#include <cmath>

#include "ItemTestSupport.h"
#include "SoundTestSupport.h"
#include "game/items/ItemLookups.h"
#include "core/gui/TText.h"
#include "core/sound/TSoundManager.h"
#include "game/items/TISpyWindow.h"

using namespace VK50;

namespace {

class ItemEffectsTest : public ItemTest {
 protected:
  // Steps the game and the item by 20 ms until the condition holds, at most
  // the steps given; true when it held.
  template <typename F>
  bool RunUntil(TGameItem* item, F done, int maxSteps = 500) {
    for (int i = 0; i < maxSteps; ++i) {
      if (done()) return true;
      Step(20);
      item->Update();
    }
    return done();
  }
  void ExpectTaskEnded(TGameItem* item) {
    EXPECT_EQ(item->GetAnimUseCount(), 0);
    EXPECT_FALSE(item->HasAnim());
  }
};

TEST_F(ItemEffectsTest, EliminationGrowsFadesAndDriftsThenHides) {
  StartField();
  RunLua("MakeDialog { Window { name = 'q', w = 600, h = 400, GameItem { name = 'vase2', x = 100, y = 100, "
         "w = 100, h = 50, state = 1, morphPhase = 0 } } }");
  TGameItem* item = TGameItem::Cast(TWindow::FindChild(mScreen, "vase2", -1));
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->ApplyState(itGoEliminate, 1));
  const TPoint c = item->GetCenter();
  item->UpdateAnimations(0.25f);
  EXPECT_EQ(item->GetWidth(), 150);
  EXPECT_EQ(item->GetHeight(), 74);  // 2 * trunc(1.5 * 50 / 2)
  EXPECT_FLOAT_EQ(item->GetAlpha(), 0.5f);
  EXPECT_EQ(item->GetRect().left, c.x - 75 - 8);
  EXPECT_EQ(item->GetRect().top, c.y - 37);
  item->UpdateAnimations(0.25f);
  EXPECT_EQ(item->GetFlags() & kWindowVisible, 0u);
  EXPECT_EQ(item->GetWidth(), 100);
  EXPECT_EQ(item->GetHeight(), 50);
  EXPECT_EQ(item->GetAlpha(), 1.0f);
  EXPECT_FALSE(item->HasState(itGoEliminate));
  EXPECT_FALSE(item->IsEliminating());
  ExpectTaskEnded(item);
}

TEST_F(ItemEffectsTest, AForcedFadeScreenTakesTheMasterVolumeDownAsItDarkens) {
  StartField();
  TSoundManager sound;
  RunLua("MakeDialog { Window { name = 'q', w = 600, h = 400, GameItem { name = 'ForcedFadeScreen', x = 0, y = 0, "
         "w = 600, h = 400, alpha = 0 } } }");
  TGameItem* screen = TGameItem::Cast(TWindow::FindChild(mScreen, "ForcedFadeScreen", -1));
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->HasOwnTimer());
  screen->FadeTo(1, 1.0f);
  ASSERT_TRUE(RunUntil(screen, [&] { return screen->GetAlpha() >= 0.5f; }));
  EXPECT_NEAR(sound.GetMasterVolume(), 1 - screen->GetAlpha(), 0.05f);
  // Fading out again leaves the volume where the darkening left it.
  const float held = sound.GetMasterVolume();
  screen->FadeTo(0, 1.0f);
  ASSERT_TRUE(RunUntil(screen, [&] { return screen->GetAlpha() <= 0.1f; }));
  EXPECT_FLOAT_EQ(sound.GetMasterVolume(), held);
}

TEST_F(ItemEffectsTest, AnEasedMoveCoversAQuarterAtHalfTime) {
  StartField();
  TWindow* scene = Add<TWindow>(mGame, "scene", 0, 0, 600, 400);
  TGameItem* item = Add<TGameItem>(scene, "box", 0, 0, 20, 20);
  ASSERT_TRUE(item->StartMoveTo(TPoint{410, 10}, 1.0f, true));
  item->UpdateAnimations(0.5f);
  EXPECT_EQ(item->GetCenter().x, 10 + 100);
  item->UpdateAnimations(0.5f);
  EXPECT_EQ(item->GetCenter(), (TPoint{410, 10}));
  EXPECT_FALSE(item->IsMoving());
  ExpectTaskEnded(item);
  // At the target already: nothing starts.
  EXPECT_FALSE(item->StartMoveTo(TPoint{410, 10}, 1.0f, false));
}

TEST_F(ItemEffectsTest, TheSecondMoveWaitsForTheFirstAndLandsWithoutTheInventory) {
  StartField();
  TWindow* scene = Add<TWindow>(mScreen, "scene", 0, 0, 600, 400);
  TGameItem* item = Add<TGameItem>(scene, "box", 0, 0, 20, 20);
  item->SetState(itAvailable | itGoInventory);
  ASSERT_TRUE(item->StartMoveTo(TPoint{110, 10}, 1.0f, false));
  // The Lua function's body: truncated; the flag eases, spin is recorded;
  // another window is left alone.
  TItemRef ref;
  ref.window = scene;
  BeginMoveCenterToEx(ref, 1, 1, 1, true, true);
  ref.window = item;
  BeginMoveCenterToEx(ref, 10.9f, 210.2f, 1.0f, true, true);
  ASSERT_TRUE(item->IsMoving2());
  EXPECT_EQ(item->GetMove2Target(), (TPoint{10, 210}));
  EXPECT_TRUE(item->GetMove2Spin());
  EXPECT_TRUE(item->GetMove2HudFactorZero());
  EXPECT_EQ(item->GetAnimUseCount(), 2);
  // The first channel runs alone while it is active.
  item->UpdateAnimations(0.5f);
  EXPECT_EQ(item->GetCenter(), (TPoint{60, 10}));
  item->UpdateAnimations(0.5f);
  EXPECT_FALSE(item->IsMoving());
  EXPECT_TRUE(item->IsMoving2());
  // Then the second runs from where the item stood when it was asked: an
  // eased quarter at half time.
  item->UpdateAnimations(0.5f);
  EXPECT_EQ(item->GetCenter(), (TPoint{10, 60}));
  item->UpdateAnimations(0.5f);
  EXPECT_EQ(item->GetCenter(), (TPoint{10, 210}));
  EXPECT_FALSE(item->IsMoving2());
  EXPECT_EQ(item->GetParent(), scene);
  EXPECT_FALSE(item->HasState(itGoInventory));
  ExpectTaskEnded(item);
  EXPECT_FALSE(item->StartMoveToEx(TPoint{10, 210}, 1.0f, false, false));
}

TEST_F(ItemEffectsTest, AFoundItemWobblesFliesFadesAndIsReported) {
  TestSounds sounds({"audio/common/reward.ogg"});
  StartField();
  TISpyWindow* ispy = Add<TISpyWindow>(mGame, "ispy", 0, 0, 600, 400);
  TGameItem* cup = Add<TGameItem>(ispy, "cup", 100, 100, 40, 40);
  cup->SetState(itAvailable);
  // The cup's HUD slot is centred on (500, 380).
  Add<TText>(ispy, "ITEM0", 480, 370, 40, 20);
  ispy->InitHud();
  ASSERT_EQ(ispy->GetListItem(0), cup);
  auto reported = [&] { return ispy->GetFoundCount() != 0; };
  ASSERT_TRUE(cup->ApplyState(itIspyEliminate, 1));
  // The wobble lasts 2/3 s.
  for (int i = 0; i < 33; ++i) cup->UpdateAnimations(0.02f);
  EXPECT_TRUE(cup->IsHudFlightActive());
  EXPECT_FALSE(cup->IsMoving());
  cup->UpdateAnimations(0.02f);
  EXPECT_FALSE(cup->IsHudFlightActive());
  EXPECT_TRUE(cup->IsMoving());
  // The reward sounds at the landing, not before.
  EXPECT_FALSE(SoundStarted("audio/common/reward.ogg?group=0"));
  ASSERT_TRUE(RunUntil(cup, [&] { return !cup->IsMoving(); }));
  EXPECT_EQ(cup->GetCenter(), (TPoint{500, 380}));
  EXPECT_NEAR(std::fmod(cup->GetAngle(), 2 * 3.1415927f), 0.0f, 0.2f);
  EXPECT_TRUE(SoundStarted("audio/common/reward.ogg?group=0"));
  EXPECT_FALSE(reported());
  ASSERT_TRUE(RunUntil(cup, reported));
  // The only item found: the scene is finished.
  EXPECT_EQ(ispy->GetFoundCount(), TISpyWindow::kMaxItems);
  EXPECT_EQ(cup->GetFlags() & kWindowVisible, 0u);
  ASSERT_TRUE(RunUntil(cup, [&] { return cup->GetAnimUseCount() == 0; }));
  ExpectTaskEnded(cup);
}

TEST_F(ItemEffectsTest, AlphaOnAHiddenItem) {
  StartField();
  RunLua("MakeDialog { Window { name = 'q', w = 600, h = 400, GameItem { name = 'lamp2', w = 20, h = 20, "
         "morphPhase = 0, OnOnceAppear = 'gAppear = gAppear + 1' } } }");
  TGameItem* lamp = TGameItem::Cast(TWindow::FindChild(mScreen, "lamp2", -1));
  ASSERT_NE(lamp, nullptr);
  lamp->SetAlpha(0.0f, 0.0f);
  EXPECT_TRUE(lamp->HasState(itHidden));
  RunLua("gAppear = 0");
  // Alpha 0 again on the hidden item: it stays hidden, no fade ends.
  lamp->SetAlpha(0.0f, 1.0f);
  EXPECT_TRUE(LuaBool("gAppear == 0"));
  EXPECT_EQ(lamp->GetFade(), nullptr);
  // Alpha 1 at once: shown, one end of fade, no use left over.
  lamp->SetAlpha(1.0f, 0.0f);
  EXPECT_FALSE(lamp->HasState(itHidden));
  EXPECT_NE(lamp->GetFlags() & kWindowVisible, 0u);
  EXPECT_EQ(lamp->GetAlpha(), 1.0f);
  EXPECT_TRUE(LuaBool("gAppear == 1"));
  EXPECT_EQ(lamp->GetAnimUseCount(), 0);
}

TEST_F(ItemEffectsTest, ZeroTimesEndAtOnceWithoutDividingByZero) {
  StartField();
  TWindow* scene = Add<TWindow>(mGame, "scene", 0, 0, 600, 400);
  TGameItem* wheel = Add<TGameItem>(scene, "wheel", 0, 0, 20, 20);
  wheel->StartSpin(0.5f, 1.0f, 0.0f);
  wheel->UpdateAnimations(0.02f);
  EXPECT_FLOAT_EQ(wheel->GetAngle(), 1.5f);
  ExpectTaskEnded(wheel);
  wheel->UpdateCenter();
  EXPECT_EQ(wheel->FlightTime(TPoint{778, 10}, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(wheel->FlightTime(TPoint{778, 10}, -2.0f), 0.5f);
  // A zero-time move lands in its first step.
  ASSERT_TRUE(wheel->StartMoveTo(TPoint{300, 200}, 0.0f, false));
  wheel->UpdateAnimations(0.0f);
  EXPECT_EQ(wheel->GetCenter(), (TPoint{300, 200}));
  ExpectTaskEnded(wheel);
}

TEST_F(ItemEffectsTest, SwapImagesRunsTheOneSecondBlend) {
  StartField();
  TWindow* scene = Add<TWindow>(mGame, "scene", 0, 0, 600, 400);
  TGameItem* item = Add<TGameItem>(scene, "note", 0, 0, 20, 20);
  item->ApplyState(itSwapImages, 1);
  EXPECT_TRUE(item->IsSwappingImages());
  ASSERT_TRUE(RunUntil(item, [&] { return !item->IsSwappingImages(); }, 80));
  ExpectTaskEnded(item);
}

}  // namespace
