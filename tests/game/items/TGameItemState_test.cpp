// The item's state word: ApplyState over flags, modes and item kinds with
// its results and side effects, and the description keys with their
// defaults and conversions, the random place and the centre layout codes.
#include <gtest/gtest.h>

#include <cmath>

#include "ItemTestSupport.h"
#include "SoundTestSupport.h"
#include "game/items/TGameInventory.h"
#include "platform/win32_system.h"

using namespace VK50;

namespace {

// Adds nothing to ItemTest; the tests use its StartField, Add, Make and mGame as they stand.
class ItemStateTest : public ItemTest {};

// One row of the ApplyState table: the starting state word and visibility, the flags and mode
// passed in, the expected return, then the bits that must all be set and all be clear afterwards,
// the expected visibility and the animation-use count.
struct StateCase {
  const char* what;
  std::uint32_t start;
  bool shown;
  std::uint32_t flags;
  // Rows pass 1 to set and 0 to clear; 7 is a mode in which no state bits change.
  int mode;
  bool result;
  // Every bit here must be set afterwards; 0 asserts nothing.
  std::uint32_t has;
  // Every bit here must be clear afterwards; ~0u demands a zero word, as in the first row.
  std::uint32_t lacks;
  bool visibleAfter;
  int animUses;
};

TEST_F(ItemStateTest, ApplyStateOverFlagsModesAndKinds) {
  StartField();
  // Notable rows: an itTrigger item refuses itUsable and itGoInventory; itDisabled on a shown item
  // hides it, but not while it is going to the inventory; itSwapImages is never stored yet uses
  // one animation; an itTemporal item sent to the inventory gets itGoEliminate instead; and a
  // hidden item cannot be eliminated, so it returns false and keeps itAvailable.
  const StateCase cases[] = {
      {"set 0 clears the word", itAvailable | itUsable, true, 0, 1, true, 0, ~0u, true, 0},
      {"already set", itAvailable, true, itAvailable, 1, true, itAvailable, 0, true, 0},
      {"trigger refuses usable", itTrigger, true, itUsable, 1, false, itTrigger, itUsable, true, 0},
      {"trigger refuses inventory", itTrigger, true, itGoInventory, 1, false, itTrigger, itGoInventory, true, 0},
      {"hidden: set, no effect", 0, true, itHidden, 1, false, itHidden, 0, true, 0},
      {"swap images never kept", 0, true, itSwapImages, 1, true, 0, itSwapImages, true, 1},
      {"disabled hides", 0, true, itDisabled, 1, false, itDisabled, 0, false, 0},
      {"disabled on the way to the inventory", itGoInventory, true, itDisabled, 1, false, itDisabled, 0, true, 0},
      {"clear disabled shows", itDisabled, false, itDisabled, 0, true, 0, itDisabled, true, 0},
      {"eliminate a shown item", itAvailable, true, itGoEliminate, 1, true, itGoEliminate, itAvailable, true, 1},
      {"eliminate a hidden item", itAvailable, false, itGoEliminate, 1, false, 0, itGoEliminate | itAvailable, false, 0},
      {"temporal to the inventory", itTemporal, true, itGoInventory, 1, false, itGoEliminate, itGoInventory, true, 1},
      {"eliminating to the inventory", itGoEliminate, true, itGoInventory, 1, false, itGoEliminate, itGoInventory,
       true, 0},
      {"perform mode changes no bits", itAvailable, true, itHidden, 7, false, itAvailable, itHidden, true, 0},
      {"found hidden-object item", itAvailable | itHidden, true, itIspyEliminate, 1, true, itIspyEliminate,
       itAvailable | itHidden, true, 1},
      {"clear keeps other bits", itAvailable | itUsable | 0x40000000, true, itUsable, 0, true,
       itAvailable | 0x40000000, itUsable, true, 0},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row adds its own item, named by its description, so no row sees another row's state.
    TGameItem* item = Add<TGameItem>(mGame, c.what);
    item->SetState(c.start);
    item->SetCountableName(c.what);
    // Visibility is set before the call because several rows, such as eliminating a hidden item,
    // take a different branch on it.
    item->SetFlag(kWindowVisible, c.shown);
    EXPECT_EQ(item->ApplyState(c.flags, c.mode), c.result);
    EXPECT_EQ(item->GetState() & c.has, c.has);
    EXPECT_EQ(item->GetState() & c.lacks, 0u);
    EXPECT_EQ((item->GetFlags() & kWindowVisible) != 0, c.visibleAfter);
    EXPECT_EQ(item->GetAnimUseCount(), c.animUses);
  }
}

TEST_F(ItemStateTest, SideEffectsOfTheStateOperation) {
  TestSounds sounds({"audio/common/ispy_sound.ogg"});
  StartField();
  // The scene stands at (100, 50), so a child's place on the game field is its own place plus that
  // offset.
  TWindow* scene = Add<TWindow>(mGame, "scene", 100, 50, 500, 400);

  // A hidden item set again is already set.
  TGameItem* plain = Add<TGameItem>(scene, "plain");
  // The first call returns false, as in the table's hidden row; the second returns true because
  // the bit is already set.
  EXPECT_FALSE(plain->ApplyState(itHidden, 1));
  EXPECT_TRUE(plain->ApplyState(itHidden, 1));

  // The swap starts the HUD blend; the found item its flight and sound.
  TGameItem* swap = Add<TGameItem>(scene, "swap");
  swap->ApplyState(itSwapImages, 1);
  EXPECT_TRUE(swap->IsSwappingImages());
  TGameItem* found = Add<TGameItem>(scene, "found");
  found->ApplyState(itIspyEliminate, 1);
  EXPECT_TRUE(found->IsHudFlightActive());
  // The sound is looked up by its path with the "?group=0" suffix.
  EXPECT_TRUE(SoundStarted("audio/common/ispy_sound.ogg?group=0"));

  // Elimination lifts the item to the game field keeping its screen place.
  TGameItem* gone = Add<TGameItem>(scene, "gone", 10, 20);
  gone->ApplyState(itGoEliminate, 1);
  EXPECT_EQ(gone->GetParent(), mGame);
  // The item at (10, 20) in the scene at (100, 50) ends at 10 + 100 = 110 and 20 + 50 = 70 under
  // mGame.
  EXPECT_EQ(gone->GetRect().left, 110);
  EXPECT_EQ(gone->GetRect().top, 70);
  EXPECT_TRUE(gone->IsEliminating());

  // The own sparkle follows itAvailable on an itIspyEffect item.
  TGameItem* sparkling = Add<TGameItem>(scene, "sparkling");
  // SetState writes itIspyEffect directly, so only the two ApplyState calls below turn the sparkle
  // on and off.
  sparkling->SetState(itIspyEffect);
  sparkling->ApplyState(itAvailable, 1);
  EXPECT_TRUE(sparkling->IsSparkleOn());
  sparkling->ApplyState(itAvailable, 0);
  EXPECT_FALSE(sparkling->IsSparkleOn());
}

TEST_F(ItemStateTest, ToTheInventoryAloneOrIntoAStack) {
  StartField();
  auto* inventory = Add<TGameInventory>(mGame, "GameInventory", 0, 668, 1024, 100);
  TWindow* scene = Add<TWindow>(mGame, "scene", 0, 0, 500, 400);
  TGameItem* key = Add<TGameItem>(scene, "key");
  key->SetCountableName("key");
  // The key starts available and disabled; going to the inventory clears both bits and adds
  // itUsable.
  key->SetState(itAvailable | itDisabled);
  EXPECT_TRUE(key->ApplyState(itGoInventory, 1));
  EXPECT_TRUE(key->HasState(itUsable | itGoInventory));
  EXPECT_FALSE(key->HasAnyFlag(itAvailable | itDisabled));
  // The key becomes the game's flying item, takes slot 0 and joins the moving list.
  EXPECT_EQ(mGame->GetInventoryFlyItem(), key);
  EXPECT_EQ(inventory->IndexOf(key), 0);
  EXPECT_TRUE(key->IsMoving());
  ASSERT_EQ(mGame->GetMovingToInventory().size(), 1u);

  // An existing entry: the item joins its stack and the entry is usable.
  TGameItem* stack = Add<TGameItem>(inventory, "coins");
  // A stack entry already in the inventory that can hold up to 5 items.
  stack->SetMaxCount(5);
  ASSERT_TRUE(inventory->AppendSlot(stack));
  TGameItem* coin = Add<TGameItem>(scene, "coin");
  // The countable name matches the entry's window name "coins", so the coin joins that stack
  // instead of taking a slot of its own.
  coin->SetCountableName("coins");
  EXPECT_TRUE(coin->ApplyState(itGoInventory, 1));
  EXPECT_TRUE(coin->HasState(itJoinStack));
  EXPECT_FALSE(coin->HasState(itUsable));
  EXPECT_TRUE(stack->HasState(itUsable));
  // Two slots: the key's and the coins stack's.
  EXPECT_EQ(inventory->GetCount(), 2);

  // Clearing takes the item off the list unless the game is processing it.
  key->ApplyState(itGoInventory, 0);
  // Only the key leaves the moving list; the coin that is still flying stays on it.
  EXPECT_EQ(mGame->GetMovingToInventory().size(), 1u);
  EXPECT_EQ(mGame->GetMovingToInventory().front(), coin);
}

TEST_F(ItemStateTest, AStackEntryIsMadeThroughTheScriptWithQuotedValues) {
  StartField();
  TWindow* scene = Add<TWindow>(mGame, "scene", 0, 0, 500, 400);
  TGameItem* gem = Add<TGameItem>(scene, "gem");
  // A name that would break out of a pasted Lua string.
  gem->SetCountableName("gems' } os.exit() --");
  gem->SetState(itAvailable);
  EXPECT_TRUE(gem->ApplyState(itGoInventory, 1));
  // With no existing stack, a new entry window is made under mGame whose name is the countable
  // name exactly as given, quote and all.
  TGameItem* entry = TGameItem::Cast(TWindow::FindChild(mGame, "gems' } os.exit() --", -1));
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->HasState(itUsable));
  EXPECT_EQ(entry->GetCount(), 1);
  EXPECT_EQ(entry->GetParent(), mGame);
  // The gem itself is hidden, and the new entry, not the gem, is on the moving list.
  EXPECT_EQ(gem->GetFlags() & kWindowVisible, 0u);
  // The entry flies in the item's place.
  ASSERT_EQ(mGame->GetMovingToInventory().size(), 1u);
  EXPECT_EQ(mGame->GetMovingToInventory().front(), entry);
}

// A description string passed to Make, and a check run on the item made from it.
struct KeyCase {
  const char* keys;
  std::function<void(TGameItem*)> check;
};

TEST_F(ItemStateTest, DescriptionKeysWithDefaultsAndConversions) {
  // Rows checked in a single line: state 0x100 + 0x1 with OnClick keeps itNoPixelMap and
  // itTrigger, but adding 0x40000 drops itNoPixelMap; with global_origin_x = 500 the offset is
  // 200, which is 500 minus the item's centre 290 + 20 / 2; origin_y is taken as given; mapspeed_x
  // adds one animation use.
  const KeyCase cases[] = {
      {"w = 10, h = 10",
       [](TGameItem* i) {
         // With only w and h, the counts are 1, the item loops, scales are 1, mapping is
         // stretched, there is no clip mode, and the countable name falls back to the item's own
         // name.
         EXPECT_EQ(i->GetMaxCount(), 1);
         EXPECT_EQ(i->GetCount(), 1);
         EXPECT_EQ(i->GetUseCount(), 1);
         EXPECT_TRUE(i->IsLooped());
         EXPECT_EQ(i->GetImageScale(), 1.0f);
         EXPECT_EQ(i->GetZoomX(), 1.0f);
         EXPECT_TRUE(i->GetMappingStretch());
         EXPECT_EQ(i->GetClipMode(), 0);
         EXPECT_STREQ(i->GetCountableName().Data(), i->GetName().Data());
         // With no morphPhase key the phase varies, but it stays within 0 to 5000.
         EXPECT_GE(i->GetMorphPhase(), 0);
         EXPECT_LE(i->GetMorphPhase(), 5000);
       }},
      {"w = 10, h = 10, maxcount = 5", [](TGameItem* i) { EXPECT_EQ(i->GetCount(), 0); }},
      {"w = 10, h = 10, maxcount = 5, count = 3, morphPhase = 7, clip = false, mappingStretch = false",
       [](TGameItem* i) {
         // A given count is kept; the maxcount row above shows that without one a stack starts
         // empty.
         EXPECT_EQ(i->GetCount(), 3);
         EXPECT_EQ(i->GetMorphPhase(), 7);
         // clip = false gives mode 2, clip = true gives 1, and no key gives 0.
         EXPECT_EQ(i->GetClipMode(), 2);
         EXPECT_FALSE(i->GetMappingStretch());
       }},
      {"w = 10, h = 10, angle = 90, skewX = 180, clip = true",
       [](TGameItem* i) {
         // Angles are given in degrees and stored in radians: 90 becomes pi / 2 and 180 becomes
         // pi, and GetAngleDegrees turns the angle back into 90.
         EXPECT_FLOAT_EQ(i->GetAngle(), 1.5707964f);
         EXPECT_FLOAT_EQ(i->GetSkewX(), 3.1415927f);
         EXPECT_FLOAT_EQ(i->GetAngleDegrees(), 90.0f);
         EXPECT_EQ(i->GetClipMode(), 1);
       }},
      {"w = 10, h = 10, state = 0x100 + 0x1, OnClick = 'x = 1'",
       [](TGameItem* i) { EXPECT_TRUE(i->HasState(itNoPixelMap | itTrigger)); }},
      {"w = 10, h = 10, state = 0x100 + 0x1 + 0x40000, OnClick = 'x = 1'",
       [](TGameItem* i) { EXPECT_FALSE(i->HasState(itNoPixelMap)); }},
      {"x = 290, w = 20, h = 10, global_origin_x = 500",
       [](TGameItem* i) { EXPECT_FLOAT_EQ(i->GetOriginOffset().x, 200.0f); }},
      {"w = 10, h = 10, origin_x = 3, origin_y = -2",
       [](TGameItem* i) { EXPECT_FLOAT_EQ(i->GetOriginOffset().y, -2.0f); }},
      {"w = 10, h = 10, attach = { 'a1','a2','a3','a4','a5','a6','a7','a8','a9','a10','a11','a12','a13','a14',"
       "'a15','a16','a17','a18','a19','a20' }",
       [](TGameItem* i) {
         // Of the 20 names only the first 15 are kept, so the last one kept, at index 14, is
         // "a15".
         EXPECT_EQ(i->GetAttachCount(), 15);
         EXPECT_STREQ(i->GetAttachName(14).Data(), "a15");
       }},
      {"w = 10, h = 10, swapimage = 'images/s.png', swaped = true",
       [](TGameItem* i) {
         // swaped takes effect only with a swapimage, and then the swap factor is 1; the next row
         // without an image is not swapped.
         EXPECT_TRUE(i->IsSwapped());
         EXPECT_EQ(i->GetSwapFactor(), 1.0f);
       }},
      {"w = 10, h = 10, swaped = true", [](TGameItem* i) { EXPECT_FALSE(i->IsSwapped()); }},
      {"x = 5, y = 6, w = 10, h = 10, state = 0x800",
       [](TGameItem* i) {
         // State 0x800 leaves the item invisible, yet its image is still loaded once and its
         // initial place comes from x and y.
         EXPECT_EQ(i->GetFlags() & kWindowVisible, 0u);
         EXPECT_EQ(i->GetImageLoadCount(), 1);
         EXPECT_EQ(i->GetInitialX(), 5);
         EXPECT_EQ(i->GetInitialY(), 6);
       }},
      {"w = 10, h = 10, x0 = 40, y0 = 41",
       [](TGameItem* i) {
         // x0 and y0 set the initial place instead.
         EXPECT_EQ(i->GetInitialX(), 40);
         EXPECT_EQ(i->GetInitialY(), 41);
       }},
      {"w = 10, h = 10, mapspeed_x = 4", [](TGameItem* i) { EXPECT_EQ(i->GetAnimUseCount(), 1); }},
      {"w = 10, h = 10, Tip = 'tip_door', TipColor = { 1, 0, 0, 1 }",
       [](TGameItem* i) {
         EXPECT_STREQ(i->GetTip().Data(), "tip_door");
         EXPECT_EQ(i->GetTipColour().r, 1.0f);
       }},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.keys);
    TGameItem* item = Make(c.keys);
    ASSERT_NE(item, nullptr);
    c.check(item);
  }
  // After the items are made, UpdateItemCenter is a Lua function.
  EXPECT_TRUE(LuaBool("type(UpdateItemCenter) == 'function'"));
}

TEST_F(ItemStateTest, RandomPlaceFollowsTheSeededGenerator) {
  // Seeding with 7 here and again before Make makes the item draw the same two numbers, x first
  // and then y.
  crt_srand(7);
  // The ranges for a 400 x 300 parent: 400 - 20 - 32 = 348 and 300 - 10 - 32 = 258, so left = 16 +
  // rand % 349 and top = 16 + rand % 259, a 16-pixel margin on each side.
  const int rx = 400 - 20 - 32;
  const int ry = 300 - 10 - 32;
  const int left = 16 + crt_rand() % (rx + 1);
  const int top = 16 + crt_rand() % (ry + 1);
  crt_srand(7);
  // morphPhase is given so that no random phase is drawn and the seeded numbers go only to the
  // place.
  TGameItem* item = Make("w = 20, h = 10, morphPhase = 0, randompos = true");
  EXPECT_EQ(item->GetRect().left, left);
  EXPECT_EQ(item->GetRect().top, top);
  // As large as its parent: it stays.
  TGameItem* large = Make("x = 3, y = 4, w = 400, h = 300, morphPhase = 0, randompos = true");
  EXPECT_EQ(large->GetRect().left, 3);
  EXPECT_EQ(large->GetRect().top, 4);
}

TEST_F(ItemStateTest, CentreCodesAreDecodedPerAxis) {
  // x centred in a 400-wide parent, y a plain coordinate.
  TGameItem* item = Make("x = 80000, y = 100, w = 20, h = 10, morphPhase = 0", 400, 300);
  EXPECT_EQ(item->GetRect().left, 200 - 10);
  EXPECT_EQ(item->GetRect().top, 100);
  // maxw = 10 halves the 20 x 10 item to 10 x 5; 80005 is the centre plus 5, giving 200 - 5 + 5 =
  // 200; 79990 is the centre minus 10, giving 150 - 5 / 2 (2 in integers) - 10 = 138.
  TGameItem* both = Make("x = 80005, y = 79990, w = 20, h = 10, maxw = 10, morphPhase = 0", 400, 300);
  EXPECT_EQ(both->GetWidth(), 10);
  EXPECT_EQ(both->GetHeight(), 5);
  EXPECT_EQ(both->GetRect().left, 200 - 5 + 5);
  EXPECT_EQ(both->GetRect().top, 150 - 2 - 10);
  // Only y is coded here: 300 / 2 - 10 / 2 = 145, and x = 7 stays.
  TGameItem* onlyY = Make("x = 7, y = 80000, w = 20, h = 10, morphPhase = 0", 400, 300);
  EXPECT_EQ(onlyY->GetRect().left, 7);
  EXPECT_EQ(onlyY->GetRect().top, 150 - 5);
}

TEST_F(ItemStateTest, UpdateItemCenterFindsPrefixedAndPlainNames) {
  StartField();
  TWindow* scene = Add<TWindow>(mGame, "hall");
  TGameItem* lamp = Add<TGameItem>(scene, "lamp", 10, 20, 30, 40);
  // The scene-prefixed name finds the lamp, and its centre becomes (10 + 30 / 2, 20 + 40 / 2) =
  // (25, 40).
  UpdateItemCenter("hall:lamp");
  EXPECT_EQ(lamp->GetCenter(), (TPoint{25, 40}));
  lamp->SetPosition(0, 0);
  // An unknown scene prefix finds nothing, so the old centre stays even though the lamp has moved.
  UpdateItemCenter("nowhere:lamp");
  EXPECT_EQ(lamp->GetCenter(), (TPoint{25, 40}));
  UpdateItemCenter("lamp");
  // The plain name finds the moved lamp: (0 + 15, 0 + 20).
  EXPECT_EQ(lamp->GetCenter(), (TPoint{15, 20}));
}

}  // namespace
