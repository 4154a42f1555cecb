// The inventory window by value: slot geometry, adding with scrolling and
// the scroll windows, removing, the Lua functions, stacks, hover and leave,
// taking an item out and putting it back, the count font, the save round
// trip with hostile records (file names outside the game dropped), and the
// full inventory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ItemTestSupport.h"
#include "core/foundation/TBuffer.h"
#include "game/items/WindowTreeState.h"
#include "game/items/TGameInventory.h"
#include "game/items/TGameInventorySave.h"

using namespace VK50;

namespace {

class InventoryTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    mScript->RegisterWindowType("GameInventory", &GameInventory);
    StartField();
    mScene = Add<TWindow>(mGame, "scene", 0, 0, 1024, 600);
  }

  // An inventory 520 wide at (100, 600) on the game field, with the keys.
  TGameInventory* MakeInventory(const std::string& keys = "") {
    mManager->RunLuaWithWindow(mGame, ("MakeDialog { GameInventory { name = 'x', x = 100, y = 600, w = 520, h = 100, " +
                                       keys + " } }").c_str());
    return TGameInventory::Cast(TWindow::FindChild(mGame, "GameInventory", 1));
  }
  // A shown item in the scene with its inventory size computed (32 x 32).
  TGameItem* Item(const char* name, int x = 50, int y = 50) {
    TGameItem* item = Add<TGameItem>(mScene, name, x, y, 20, 20);
    item->SetFlag(kWindowEnabled, true);
    item->LoadImage();
    return item;
  }
  std::string LuaText(const std::string& expression) {
    RunLua("gText = tostring(" + expression + ")");
    lua_getglobal(Lua(), "gText");
    std::string text = lua_tostring(Lua(), -1);
    lua_pop(Lua(), 1);
    return text;
  }
  // Whether a log line since the last look holds the text.
  bool Logged(const std::string& text) {
    for (const std::string& line : mLog.Take())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  TWindow* mScene = nullptr;
};

TEST_F(InventoryTest, SlotGeometry) {
  struct Case {
    const char* keys;
    int visible;
    int slot2ScreenX;
  } cases[] = {
      {"", 5, 100 + 20 + 40 + 2 * 100},
      {"InventItemWidth = 60, InventItemsInterval = 10", 7, 100 + 10 + 30 + 2 * 70},
      {"NumVisibleItems = 3", 3, 360},
      {"InventItemWidth = 81", 4, 100 + 20 + 40 + 2 * 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    TGameInventory* inventory = MakeInventory(c.keys);
    ASSERT_NE(inventory, nullptr);
    EXPECT_EQ(inventory->GetNumVisibleItems(), c.visible);
    TGameItem* a = Item("a");
    TGameItem* b = Item("b");
    TGameItem* cItem = Item("c");
    for (TGameItem* item : {a, b, cItem}) ASSERT_TRUE(inventory->AppendSlot(item));
    // Mode 0 adds MaxInventoryShift, mode 1 nothing, mode 2 the bar's own
    // displacement from where it stood at start.
    EXPECT_EQ(inventory->GetSlotPoint(cItem, 0), (TPoint{c.slot2ScreenX, 650 + 75}));
    EXPECT_EQ(inventory->GetSlotPoint(cItem, 1), (TPoint{c.slot2ScreenX, 650}));
    EXPECT_EQ(inventory->GetSlotPoint(cItem, 2), (TPoint{c.slot2ScreenX, 650}));
    inventory->SetPosition(100, 630);
    EXPECT_EQ(inventory->GetSlotPoint(cItem, 2), (TPoint{c.slot2ScreenX, 680}));
    // An item in no slot: the next new slot.
    TGameItem* loose = Item("loose");
    EXPECT_EQ(inventory->GetSlotPoint(loose, 1).x, c.slot2ScreenX + (inventory->GetItemWidth() + inventory->GetItemInterval()));
    mGame->RemoveChild(inventory);
    delete inventory;
    for (TGameItem* item : {a, b, cItem, loose}) {
      mScene->RemoveChild(item);
      delete item;
    }
  }
}

TEST_F(InventoryTest, AddingScrollsTheRowAndShowsTheScrollWindows) {
  TWindow* left = Add<TWindow>(mScreen, "scrollLeft");
  TWindow* right = Add<TWindow>(mScreen, "scrollRight");
  left->SetFlags(0);
  TGameInventory* inventory = MakeInventory();
  std::vector<TGameItem*> items;
  for (int i = 0; i < 5; ++i) {
    items.push_back(Item(("i" + std::to_string(i)).c_str()));
    ASSERT_TRUE(inventory->AddItem(items.back(), false));
  }
  EXPECT_EQ(inventory->GetFirstVisible(), 0);
  EXPECT_EQ(left->GetFlags() & kWindowVisible, 0u);
  EXPECT_TRUE(items[0]->IsMoving());
  EXPECT_EQ(items[0]->GetMoveTarget(), (TPoint{160, 725}));

  // The sixth scrolls by one slot so that it is the rightmost visible one.
  items.push_back(Item("i5"));
  ASSERT_TRUE(inventory->AddItem(items.back(), false));
  EXPECT_EQ(inventory->GetFirstVisible(), 1);
  EXPECT_EQ(inventory->GetScrollOffset(), -100);
  EXPECT_EQ(inventory->GetLastVisible(), 5);
  EXPECT_EQ(left->GetFlags() & (kWindowVisible | kWindowEnabled), kWindowVisible | kWindowEnabled);
  EXPECT_EQ(right->GetFlags() & kWindowVisible, 0u);
  EXPECT_EQ(items.back()->GetMoveTarget(), (TPoint{100 - 100 + 20 + 40 + 5 * 100, 725}));
  EXPECT_EQ(LuaText("GetInventoryItems()"), "i0,i1,i2,i3,i4,i5,");
  EXPECT_TRUE(LuaBool("isItemInInventory('i3')"));
  EXPECT_FALSE(LuaBool("isItemInInventory('i')"));
  EXPECT_FALSE(LuaBool("isItemInInventory('')"));

  // A temporal or hidden item is refused unless forced.
  TGameItem* temporal = Item("temporal");
  temporal->SetState(itTemporal);
  EXPECT_FALSE(inventory->AddItem(temporal, false));
  TGameItem* hidden = Item("hidden");
  hidden->SetFlag(kWindowVisible, false);
  EXPECT_FALSE(inventory->AddItem(hidden, false));
  EXPECT_EQ(inventory->GetCount(), 6);
}

TEST_F(InventoryTest, RemovingFromTheMiddleAndScrollingAtBothEnds) {
  TGameInventory* inventory = MakeInventory();
  std::vector<TGameItem*> items;
  for (int i = 0; i < 7; ++i) {
    items.push_back(Item(("i" + std::to_string(i)).c_str()));
    inventory->AddItem(items.back(), false);
  }
  EXPECT_EQ(inventory->GetFirstVisible(), 2);
  RunLua("InventoryScroll(false)");
  EXPECT_EQ(inventory->GetFirstVisible(), 2);  // the last slot is the rightmost already
  RunLua("InventoryScroll(true) InventoryScroll(true) InventoryScroll(true) InventoryScroll()");
  // Three to the left stop at 0; nil counts as false and scrolls right.
  EXPECT_EQ(inventory->GetFirstVisible(), 1);
  EXPECT_EQ(inventory->GetScrollOffset(), -100);

  // Removing from the middle closes the gap; the tail no longer fills the
  // row, so the view scrolls back.
  EXPECT_TRUE(inventory->RemoveItem(items[3]));
  EXPECT_EQ(LuaText("GetInventoryItems()"), "i0,i1,i2,i4,i5,i6,");
  EXPECT_EQ(inventory->GetFirstVisible(), 1);
  RunLua("RemoveItemName('i1')");
  EXPECT_EQ(LuaText("GetInventoryItems()"), "i0,i2,i4,i5,i6,");
  EXPECT_EQ(inventory->GetFirstVisible(), 0);
  EXPECT_EQ(inventory->GetScrollOffset(), 0);
  EXPECT_EQ(items[1]->GetFlags() & kWindowVisible, 0u);
  EXPECT_FALSE(inventory->RemoveItem(items[1]));
  RunLua("RemoveItemName('nothing')");
  EXPECT_EQ(inventory->GetCount(), 5);
  // A deleted item leaves its slot.
  mScene->RemoveChild(items[0]);
  delete items[0];
  EXPECT_EQ(LuaText("GetInventoryItems()"), "i2,i4,i5,i6,");
}

TEST_F(InventoryTest, StacksByCountableNameAndMaxcount) {
  TGameInventory* inventory = MakeInventory();
  TGameItem* coins = Item("coins");
  coins->SetMaxCount(5);
  coins->SetCount(1);
  coins->SetState(itUsable);
  inventory->PutItem(coins);
  ASSERT_EQ(inventory->IndexOf(coins), 0);
  EXPECT_EQ(coins->GetParent(), inventory);

  // A piece flies to its entry's slot and takes none of its own; landing
  // counts it.
  TGameItem* coin = Item("coin");
  coin->SetCountableName("coins");
  coin->SetState(itAvailable);
  EXPECT_EQ(inventory->FindItem(coin), coins);
  EXPECT_TRUE(coin->ApplyState(itGoInventory, 1));
  EXPECT_TRUE(coin->HasState(itJoinStack));
  EXPECT_EQ(inventory->GetCount(), 1);
  EXPECT_EQ(coin->GetMoveTarget(), inventory->GetSlotPoint(coins, 0));
  mGame->ProcessMovingToInventoryItems();
  EXPECT_EQ(coins->GetCount(), 2);
  EXPECT_STREQ(coins->GetCountText().Data(), "2/5");
  EXPECT_EQ(coin->GetFlags() & kWindowVisible, 0u);

  // Maxcount 1 is no stack.
  TGameItem* ring = Item("ring");
  TGameItem* other = Item("other");
  other->SetCountableName("ring");
  inventory->PutItem(ring);
  EXPECT_EQ(inventory->FindItem(other), nullptr);
  EXPECT_TRUE(inventory->AddItem(other, false));
  EXPECT_EQ(inventory->GetCount(), 3);
}

// The first piece of a stack flies in as the stack's entry, an item that
// was hidden until then and so never drawn: it lands at its own size, not
// shrunk to nothing until something (a hover) grows it again.
TEST_F(InventoryTest, AStackEntryNeverDrawnLandsAtItsOwnSize) {
  TGameInventory* inventory = MakeInventory();
  TGameItem* whole = Add<TGameItem>(mGame, "whole", 0, 0, 20, 20);
  whole->SetFlag(kWindowEnabled, true);
  whole->SetFlag(kWindowVisible, false);
  whole->SetMaxCount(2);
  TGameItem* half = Item("half");
  half->SetCountableName("whole");
  half->SetState(itAvailable);
  EXPECT_TRUE(half->ApplyState(itGoInventory, 1));
  mGame->ProcessMovingToInventoryItems();
  ASSERT_EQ(inventory->IndexOf(whole), 0);
  EXPECT_NE(whole->GetFlags() & kWindowVisible, 0u);
  EXPECT_EQ(whole->GetWidth(), half->GetHudW());
  EXPECT_EQ(whole->GetHeight(), half->GetHudH());
  EXPECT_GT(whole->GetWidth(), 0);
  EXPECT_GT(whole->GetHeight(), 0);
}

// Scroll windows made after the inventory (later in the same description)
// follow its slots from its first update: nothing to scroll, none shown.
TEST_F(InventoryTest, ScrollWindowsMadeAfterTheInventoryShowOnlyWhatCanScroll) {
  TGameInventory* inventory = MakeInventory();
  TWindow* left = Add<TWindow>(mScreen, "scrollLeft");
  TWindow* right = Add<TWindow>(mScreen, "scrollRight");
  left->SetFlag(kWindowEnabled, true);
  right->SetFlag(kWindowEnabled, true);
  inventory->Update();
  EXPECT_EQ(left->GetFlags() & kWindowVisible, 0u);
  EXPECT_EQ(right->GetFlags() & kWindowVisible, 0u);
}

TEST_F(InventoryTest, HoverGrowsTheItemAndLeavingShrinksIt) {
  Add<TWindow>(mScreen, "Tip");
  RunLua("gOver, gEmpty = 0, 0");
  TGameInventory* inventory = MakeInventory(
      "OnMouseOverItem = function() gOver = gOver + 1 end, OnMouseOverEmpty = function() gEmpty = gEmpty + 1 end");
  TGameItem* key = Item("key");
  key->SetCountableName("key_label");
  inventory->PutItem(key);
  ASSERT_FALSE(key->IsMoving());
  EXPECT_EQ(key->GetCenter(), (TPoint{60, 50}));

  EXPECT_TRUE(inventory->OnMouseMove({70, 40}));
  EXPECT_EQ(inventory->GetHoveredSlot(), 0);
  EXPECT_STREQ(mGame->GetTipText().Data(), "key_label");
  EXPECT_TRUE(LuaBool("gOver == 1"));
  key->UpdateAnimations(0.04f);
  EXPECT_EQ(key->GetWidth(), 36);
  key->UpdateAnimations(0.04f);
  EXPECT_EQ(key->GetWidth(), 40);
  EXPECT_EQ(key->GetHeight(), 40);

  // Only the horizontal position counts; past the item's width nothing is hit.
  EXPECT_TRUE(inventory->OnMouseMove({200, 40}));
  EXPECT_EQ(inventory->GetHoveredSlot(), -1);
  EXPECT_TRUE(LuaBool("gEmpty == 1"));
  EXPECT_STREQ(mGame->GetTipText().Data(), "");
  inventory->OnMouseMove({50, 0});
  EXPECT_TRUE(inventory->OnMouseLeave());
  key->UpdateAnimations(0.08f);
  EXPECT_EQ(key->GetWidth(), 32);
  // With an item held the move is not the inventory's.
  mGame->SetCapturedItem(key);
  EXPECT_FALSE(inventory->OnMouseMove({70, 40}));
}

TEST_F(InventoryTest, TakingAnItemOutAndPuttingItBack) {
  RunLua("gEmpty = 0");
  TGameInventory* inventory = MakeInventory("OnMouseClickEmpty = function() gEmpty = gEmpty + 1 end");
  TGameItem* key = Item("key");
  key->SetOffset(3, 4);
  inventory->PutItem(key);
  // Nothing hovered: the empty press.
  EXPECT_TRUE(inventory->OnMouseDown({70, 40}));
  EXPECT_TRUE(LuaBool("gEmpty == 1"));

  inventory->OnMouseMove({70, 40});
  EXPECT_TRUE(inventory->OnMouseDown({70, 40}));
  EXPECT_EQ(mGame->GetCapturedItem(), key);
  EXPECT_EQ(key->GetParent(), mGame);
  EXPECT_TRUE(inventory->GetSlot(0).lifted);
  EXPECT_EQ(inventory->GetSlot(0).savedOffsetX, 3);
  EXPECT_EQ(inventory->GetSlot(0).savedOffsetY, 4);
  // The grab offset from the centre, on top of the slot's saved offsets
  // (none yet).
  EXPECT_EQ(key->GetOffsetX(), 60 - 70);
  EXPECT_EQ(key->GetOffsetY(), 50 - 40);
  EXPECT_TRUE(mGame->IsInventoryFxActive());
  // Under the transit flag the next press is an empty one.
  mGame->SetCapturedItem(nullptr);
  EXPECT_TRUE(inventory->OnMouseDown({70, 40}));
  EXPECT_TRUE(LuaBool("gEmpty == 2"));
  mGame->SetCapturedItem(key);

  // A press with the item held puts it back into its own slot.
  RunLua("gEnd = 0");
  EXPECT_TRUE(inventory->OnMouseDown({300, 40}));
  EXPECT_EQ(mGame->GetCapturedItem(), nullptr);
  EXPECT_EQ(inventory->GetCount(), 1);
  EXPECT_FALSE(inventory->GetSlot(0).lifted);
  EXPECT_EQ(key->GetOffsetX(), 3);
  EXPECT_EQ(key->GetOffsetY(), 4);
  EXPECT_EQ(key->GetMoveTarget(), inventory->GetSlotPoint(key, 0));

  // A held temporal item is not the inventory's press.
  key->SetState(itTemporal);
  mGame->SetCapturedItem(key);
  EXPECT_FALSE(inventory->OnMouseDown({70, 40}));
}

TEST_F(InventoryTest, TheCountFontFromItsTable) {
  struct Case {
    const char* table;
    const char* font;
    int size;
    TColor color;
    int outline;
    TColor outlineColor;
  } cases[] = {
      {"nil", "", 16, {1, 1, 1, 1}, 0, {}},
      {"{}", "", 16, {1, 1, 1, 1}, 0, {}},
      {"{'fonts/a.ttf', 20.9, {0.5, 0.25, 0, 1}, 2.5, {1, 0, 0, 1}}", "fonts/a.ttf", 20, {0.5f, 0.25f, 0, 1}, 2,
       {1, 0, 0, 1}},
      // Missing colour components keep the present ones.
      {"{'f', nil, {0}}", "f", 16, {0, 1, 1, 1}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    TFontStyle style;
    RunLua(std::string("gTable = ") + c.table);
    lua_getglobal(Lua(), "gTable");
    TLuaTable table(Lua());
    style.ReadFromTable(std::string(c.table) == "nil" ? nullptr : &table);
    EXPECT_STREQ(style.font.Data(), c.font);
    EXPECT_EQ(style.size, c.size);
    EXPECT_EQ(style.color.r, c.color.r);
    EXPECT_EQ(style.color.g, c.color.g);
    EXPECT_EQ(style.color.a, c.color.a);
    EXPECT_EQ(style.outlineSize, c.outline);
    EXPECT_EQ(style.outlineColor.r, c.outlineColor.r);
  }
  TFontStyle style;
  style.outlineSize = 2;
  style.outlineColor = TColor(1, 0, 0, 1);
  EXPECT_STREQ(style.WrapWithOutline("3/5").Data(), "<outline color=\"ff0000ff\" size='2'>3/5");

  TGameInventory* inventory =
      MakeInventory("CountTextFont = {'fonts/b.ttf', 12}, CountTextOffset = {x = 4, y = -2}");
  EXPECT_STREQ(inventory->GetCountFont().font.Data(), "fonts/b.ttf");
  EXPECT_EQ(inventory->GetCountFont().size, 12);
  EXPECT_EQ(inventory->GetCountTextOffset(), (TPoint{4, -2}));
}

TEST_F(InventoryTest, SaveAndLoadRoundTripWithALiftedSlot) {
  TGameInventory* inventory = MakeInventory();
  TGameItem* key = Item("key\"]]");
  key->SetImageName("images/key.png");
  TGameItem* map = Item("map");
  inventory->PutItem(key);
  inventory->PutItem(map);
  inventory->UpdateItemVisibility();
  // The map is on the cursor when the save is written.
  inventory->OnMouseMove({170, 40});
  ASSERT_TRUE(inventory->OnMouseDown({170, 40}));
  ASSERT_TRUE(inventory->GetSlot(1).lifted);
  const std::int32_t savedX = inventory->GetSlot(1).savedOffsetX;
  RunLua("gDrag = 'x'");
  TBuffer buffer;
  inventory->SaveItems(buffer);
  SerializeWindowTree(buffer, inventory, false);

  // The items are gone, as after a scene change; the load makes them anew.
  inventory->Clear();
  for (TGameItem* item : {key, map}) {
    item->GetParent()->RemoveChild(item);
    delete item;
  }
  mGame->SetCapturedItem(nullptr);
  buffer.SetPosition(0);
  ASSERT_TRUE(inventory->LoadItem(buffer));
  ASSERT_EQ(inventory->GetCount(), 2);
  TGameItem* loadedKey = inventory->GetSlot(0).item;
  TGameItem* loadedMap = inventory->GetSlot(1).item;
  EXPECT_STREQ(loadedKey->GetName().Data(), "key\"]]");
  EXPECT_STREQ(loadedKey->GetImageName().Data(), "images/key.png");
  EXPECT_EQ(loadedKey->GetParent(), inventory);
  EXPECT_FALSE(inventory->GetSlot(0).lifted);
  // The lifted slot comes back hidden under the game field, still counted.
  EXPECT_TRUE(inventory->GetSlot(1).lifted);
  EXPECT_EQ(inventory->GetSlot(1).savedOffsetX, savedX);
  EXPECT_EQ(loadedMap->GetParent(), mGame);
  EXPECT_EQ(loadedMap->GetFlags() & kWindowVisible, 0u);
  EXPECT_FALSE(Logged("ERROR"));
}

TEST_F(InventoryTest, DamagedSavesEndTheLoadWithALogLine) {
  TGameInventory* inventory = MakeInventory();
  const auto blob = [](const std::string& text, std::vector<std::int32_t> ints, bool cut = false) {
    auto buffer = std::make_unique<TBuffer>();
    buffer->AppendString(text.c_str());
    for (std::int32_t v : ints) buffer->AppendInt32(v);
    if (cut) buffer->AppendInt32(1000);  // a string length past the end
    buffer->SetPosition(0);
    return buffer;
  };
  struct Case {
    const char* what;
    std::unique_ptr<TBuffer> buffer;
  };
  Case cases[] = {
      {"empty", std::make_unique<TBuffer>()},
      {"Lua instead of the form", blob("os.exit() ", {0})},
      {"an unclosed hook", blob("GameItem {name=\"a\", x=1, y=2, w=3, h = 4, image=\"\", animation=\"\", start=false, "
                                "OnBeginDrag=[[x, OnEndDrag=[[]]}, ",
                                {0})},
      {"count 35", blob("", {35})},
      {"count -1", blob("", {-1})},
      {"a name past the end", blob("", {1}, true)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    mLog.Take();
    c.buffer->SetPosition(0);
    EXPECT_FALSE(inventory->LoadItem(*c.buffer));
    EXPECT_TRUE(Logged("ERROR: TGameInventory"));
    EXPECT_EQ(inventory->GetCount(), 0);
  }
}

// Image and animation names in the saved text keep to the game's files: a
// raw path or a ".." component is dropped with a log line.
TEST_F(InventoryTest, SavedFileNamesOutsideTheGameAreDropped) {
  TGameInventory* inventory = MakeInventory();
  const std::vector<TInventoryItemText> entries = {
      {"raw", 0, 0, 32, 32, "::/etc/passwd", "::/tmp/x.xml", "", ""},
      {"up", 0, 0, 32, 32, "images/../../x.png", "user:../x.xml", "", ""},
      {"kept", 0, 0, 32, 32, "images/key.png", "", "", ""},
  };
  // No slots and no window states follow: the made items keep their names.
  TBuffer buffer;
  buffer.AppendString(WriteInventoryItemText(entries));
  buffer.AppendInt32(0);
  buffer.SetPosition(0);
  mLog.Take();
  ASSERT_TRUE(inventory->LoadItem(buffer));
  const std::vector<std::string> lines = mLog.Take();
  for (const char* name : {"::/etc/passwd", "::/tmp/x.xml", "images/../../x.png", "user:../x.xml"}) {
    const std::string refusal = std::string("Warning: refused the file name \"") + name + "\"";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.find(refusal) != std::string::npos; }))
        << name;
  }
  for (const char* name : {"raw", "up"}) {
    TGameItem* item = TGameItem::Cast(TWindow::FindChild(inventory, name, -1));
    ASSERT_NE(item, nullptr) << name;
    EXPECT_STREQ(item->GetImageName().Data(), "") << name;
    EXPECT_STREQ(item->GetAnimationName().Data(), "") << name;
  }
  TGameItem* kept = TGameItem::Cast(TWindow::FindChild(inventory, "kept", -1));
  ASSERT_NE(kept, nullptr);
  EXPECT_STREQ(kept->GetImageName().Data(), "images/key.png");
}

TEST_F(InventoryTest, TheSaveTextReadsBackExactly) {
  const std::vector<TInventoryItemText> entries = {
      {"a\"b\\c\n", -5, 7, 80, 60, "images/x.png", "", "\nfirst line", "x = ']]' .. ']=]' .. 'end]'"},
      {"plain", 0, 0, 0, 0, "", "anim", "", "\r"},
  };
  const TString text = WriteInventoryItemText(entries);
  std::vector<TInventoryItemText> read;
  ASSERT_TRUE(ReadInventoryItemText(text.Data(), static_cast<std::size_t>(text.ByteLength()), read));
  ASSERT_EQ(read.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(read[i].name, entries[i].name);
    EXPECT_EQ(read[i].x, entries[i].x);
    EXPECT_EQ(read[i].onBeginDrag, entries[i].onBeginDrag);
    EXPECT_EQ(read[i].onEndDrag, entries[i].onEndDrag);
    EXPECT_EQ(read[i].animation, entries[i].animation);
  }
  // The text is also Lua that gives the same values.
  RunLua("function GameItem(t) return t end gRead = { " + std::string(text.Data()) + " }");
  EXPECT_TRUE(LuaBool("gRead[1].name == 'a\"b\\\\c\\n' and gRead[1].OnEndDrag == \"x = ']]' .. ']=]' .. 'end]'\""));
  EXPECT_TRUE(LuaBool("gRead[1].OnBeginDrag == '\\nfirst line' and gRead[2].h == 0"));
}

// The text's places and sizes are saved numbers in the pixel range: one past
// it is damage; a live one past it is written held at the end of the range.
TEST_F(InventoryTest, TheSaveTextHoldsItsNumbersInThePixelRange) {
  constexpr std::int32_t kMost = 16777216;
  for (const std::int32_t far : {kMost + 1, -kMost - 1, 2147483647}) {
    for (int field = 0; field < 4; ++field) {
      SCOPED_TRACE(std::to_string(far) + " in field " + std::to_string(field));
      std::vector<TInventoryItemText> entries = {{"key", 1, 2, 3, 4, "images/key.png", "", "", ""}};
      std::int32_t* numbers[] = {&entries[0].x, &entries[0].y, &entries[0].w, &entries[0].h};
      *numbers[field] = far;
      const TString held = WriteInventoryItemText(entries);
      std::vector<TInventoryItemText> read;
      ASSERT_TRUE(ReadInventoryItemText(held.Data(), static_cast<std::size_t>(held.ByteLength()), read));
      const std::int32_t back[] = {read[0].x, read[0].y, read[0].w, read[0].h};
      EXPECT_EQ(back[field], far > 0 ? kMost : -kMost);
      // The same number written into the text by hand is refused.
      std::string text = held.Data();
      const std::string heldText = std::to_string(far > 0 ? kMost : -kMost);
      text.replace(text.find(heldText), heldText.size(), std::to_string(far));
      EXPECT_FALSE(ReadInventoryItemText(text.data(), text.size(), read));
    }
  }
}

TEST_F(InventoryTest, AFullInventoryRefusesTheNextItemBeforeItFlies) {
  TGameInventory* inventory = MakeInventory();
  for (int i = 0; i < TGameInventory::kMaxSlots; ++i) ASSERT_TRUE(inventory->AppendSlot(Item(("i" + std::to_string(i)).c_str())));
  TGameItem* extra = Item("extra", 40, 30);
  EXPECT_FALSE(inventory->AddItem(extra, false));
  EXPECT_FALSE(extra->IsMoving());
  EXPECT_EQ(extra->GetParent(), mScene);
  // The state road refuses it too and leaves the item as it was.
  extra->SetState(itAvailable);
  EXPECT_FALSE(extra->ApplyState(itGoInventory, 1));
  EXPECT_TRUE(extra->HasState(itAvailable));
  EXPECT_FALSE(extra->HasState(itGoInventory));
  EXPECT_FALSE(extra->IsMoving());
  EXPECT_EQ(extra->GetRect().left, 40);
  EXPECT_TRUE(mGame->GetMovingToInventory().empty());
  EXPECT_EQ(inventory->GetCount(), TGameInventory::kMaxSlots);
  // An item that joins a stack still goes in.
  TGameItem* entry = inventory->GetSlot(0).item;
  entry->SetMaxCount(3);
  TGameItem* piece = Item("piece");
  piece->SetCountableName("i0");
  EXPECT_TRUE(inventory->AddItem(piece, false));
}

}  // namespace
