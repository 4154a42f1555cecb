// The item-state and visibility functions as scripts call them: one table
// over the functions (their lookups, argument conversions and neutral
// answers), then the deferred changes of a scene not built yet, the
// inventory road of the state 16, the enabled-child search and the name
// lookups themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ItemApiTestSupport.h"
#include "game/items/ItemLookups.h"
#include "game/items/ItemStateFunctions.h"

using VK50::TWindow;

namespace {

TWindow* FindOnScreen(lua_State* state) {
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  return TWindow::FindChild(manager->GetScreen(), lua_tostring(state, 1), -1);
}

// "StateOf" (name), "AlphaOf" (name), "VisibleOf" (name): what the window of
// that name on the screen holds.
int StateOf(lua_State* state) {
  TWindow* window = FindOnScreen(state);
  if (TGameItem* item = TGameItem::Cast(window)) {
    lua_pushnumber(state, item->GetState());
  } else if (TGameItemEx* spline = TGameItemEx::Cast(window)) {
    lua_pushnumber(state, spline->GetState());
  } else {
    lua_pushnil(state);
  }
  return 1;
}

int AlphaOf(lua_State* state) {
  TWindowRGBA* window = TWindowRGBA::Cast(FindOnScreen(state));
  if (window != nullptr) lua_pushnumber(state, window->GetAlpha());
  return window != nullptr ? 1 : 0;
}

int VisibleOf(lua_State* state) {
  TWindow* window = FindOnScreen(state);
  lua_pushboolean(state, window != nullptr && (window->GetFlags() & VK50::kWindowVisible) != 0);
  return 1;
}

// The first child of the parent, in its child list, whose name is one of
// the names.
TWindow* FirstChildNamed(TWindow* parent, std::initializer_list<const char*> names) {
  VK50::TQvIterator<TWindow*> it(parent->GetChildren().Begin());
  for (; it.Value() != nullptr; it.Next()) {
    for (const char* name : names) {
      if ((*it.Value())->GetName() == VK50::TString(name)) return *it.Value();
    }
  }
  return nullptr;
}

class ItemStateApiTest : public ItemApiTest {
 protected:
  void SetUp() override {
    ItemApiTest::SetUp();
    lua_register(Lua(), "StateOf", &StateOf);
    lua_register(Lua(), "AlphaOf", &AlphaOf);
    lua_register(Lua(), "VisibleOf", &VisibleOf);
  }

  // A built scene with items, a scene whose children are not built
  // ("attic"), a plain window and a plain colour window ("tint").
  void BuildLevel() {
    ItemApiTest::BuildLevel(
        "ImageWindow { name = 'scene', show = true, x = 100, y = 50, w = 400, h = 300,"
        "  GameItem { name = 'door', x = 10, y = 20, w = 30, h = 40 },"
        "  GameItem { name = 'latch', x = 40, y = 30, w = 5, h = 5 },"
        "  GameItem { name = 'gap', x = 41, y = 30, w = 5, h = 5 },"
        "  GameItem { name = 'lamp', state = 4, x = 200, y = 20, w = 8, h = 8 },"
        "  GameItem { name = 'jar', count = 2, maxcount = 3, x = 300, y = 20, w = 8, h = 8 },"
        "  GameItemEx { name = 'wheel', x = 300, y = 100, w = 8, h = 8 } },"
        "ImageWindow { name = 'attic', childrenItems = \"GameItem { name = 'box' }\" },"
        "Window { name = 'plain', x = 600, y = 0, w = 10, h = 10 },"
        "Progress { name = 'tint', x = 700, y = 0, w = 10, h = 10 }");
  }
};

TEST_F(ItemStateApiTest, EachFunctionWithItsLookupConversionsAndNeutralAnswers) {
  const TLuaCase rows[] = {
      // "SetItemState" / "ResetItemState": scene-or-game root; integers
      // truncated toward zero; the prefix chooses the scene.
      {"SetItemState('door', 5.9) return StateOf('door')", "5"},
      {"SetItemState('scene:door', 2) return StateOf('door')", "2"},
      {"SetItemState('outside', 2) return StateOf('outside')", "0"},
      {"SetItemState('wheel', 6) SetItemState('wheel', 0) return StateOf('wheel')", "0"},
      {"SetItemState('wheel', 6) ResetItemState('wheel', 2) return StateOf('wheel')", "4"},
      {"SetItemState('door', 7) ResetItemState('door', 2.9) return StateOf('door')", "5"},
      {"SetItemState('plain', 2) return VisibleOf('plain')", "true"},
      // "IsItemState": state 0 matches only 0; any shared bit otherwise.
      {"return IsItemState('door', 0)", "true"},
      {"SetItemState('door', 4) return IsItemState('door', 0)", "false"},
      {"SetItemState('door', 4) return IsItemState('door', 6)", "true"},
      {"return IsItemState('wheel', 0)", "false"},
      {"return IsItemState('plain', 0)", "false"},
      {"return IsItemState('nothing', 0)", "false"},
      // "ShowItem": a boolean; 0 is true in Lua, a missing one false.
      {"ShowItem('lamp', 0) return StateOf('lamp')", "0"},
      {"ShowItem('door') return StateOf('door')", "4"},
      {"ShowItem('wheel', false) return StateOf('wheel')", "4"},
      // "SetItemAlpha": scene-or-screen root; items take the absolute value,
      // other colour windows the value; floats as 32-bit.
      {"SetItemAlpha('door', -0.5) return AlphaOf('door')", "0.5"},
      {"SetItemAlpha('wheel', -0.5) return AlphaOf('wheel')", "0.5"},
      {"SetItemAlpha('tint', -0.5) return AlphaOf('tint')", "-0.5"},
      {"SetItemAlpha('outside', 0.25) return AlphaOf('outside')", "0.25"},
      {"SetItemAlpha('door', 0.1) return AlphaOf('door')", "0.10000000149012"},
      {"SetItemAlpha('door', 0.2) return VisibleOf('door')", "true"},
      // "GetItemAlpha": game lookup as a game item.
      {"SetItemAlpha('door', 0.75) return GetItemAlpha('scene:door')", "0.75"},
      {"return GetItemAlpha('tint')", "0"},
      {"return GetItemAlpha('outside')", "0"},
      // "AppearItem", "DisappearItem", "MorphAlpha": fades (0 s: at once);
      // a plain window gets its visible flag.
      {"DisappearItem('door', 0) return AlphaOf('door')", "0"},
      {"MorphAlpha('door', 0.5, 0) return AlphaOf('door')", "0.5"},
      {"AppearItem('lamp', 0) return AlphaOf('lamp')", "1"},
      {"DisappearItem('plain', 1) return VisibleOf('plain')", "false"},
      {"DisappearItem('plain', 1) AppearItem('plain', 1) return VisibleOf('plain')", "true"},
      // "IsItemHidden", "IsItemShown": items, spline items, else false.
      {"return IsItemHidden('lamp')", "true"},
      {"return IsItemHidden('door')", "false"},
      {"SetItemState('wheel', 4) return IsItemHidden('wheel')", "true"},
      {"return IsItemHidden('plain')", "false"},
      {"return IsItemShown('door')", "true"},
      {"return IsItemShown('lamp')", "false"},
      {"return IsItemShown('wheel')", "true"},
      {"SetItemAlpha('door', 0) return IsItemShown('door')", "false"},
      {"return IsItemShown('plain')", "false"},
      {"return IsItemShown('nothing')", "false"},
      // "ItemExists": game lookup, any class.
      {"return ItemExists('plain')", "true"},
      {"return ItemExists('scene:door')", "true"},
      {"return ItemExists('outside')", "false"},
      {"return ItemExists('nothing')", "false"},
      // "IsItemsOverlap": game lookups; touching edges overlap.
      {"return IsItemsOverlap('door', 'latch')", "true"},
      {"return IsItemsOverlap('gap', 'door')", "false"},
      {"return IsItemsOverlap('door', 'lamp')", "false"},
      {"return IsItemsOverlap('door', 'nothing')", "false"},
      {"return IsItemsOverlap('nothing', 'door')", "false"},
      // "IsItemEnabled": scene-or-game root, any shown window.
      {"return IsItemEnabled('plain')", "true"},
      {"return IsItemEnabled('nothing')", "false"},
      {"return IsItemEnabled('outside')", "false"},
      // "IsItemCountMax": its own count and maxcount.
      {"return IsItemCountMax('door')", "true"},
      {"return IsItemCountMax('jar')", "false"},
      {"return IsItemCountMax('plain')", "false"},
  };
  CheckCases(rows, [this] { BuildLevel(); });
}

TEST_F(ItemStateApiTest, AnUnbuiltSceneRecordsTheChangesAndAnswersFromThem) {
  const TLuaCase rows[] = {
      {"SetItemState('attic:box', 16) return IsItemState('attic:box', 16)", "true"},
      {"return IsItemState('attic:box', 16)", "false"},
      {"ShowItem('attic:box', true) return IsItemShown('attic:box')", "true"},
      {"AppearItem('attic:box', 1) return IsItemShown('attic:box')", "true"},
      {"DisappearItem('attic:box', 1) return IsItemShown('attic:box')", "false"},
      {"ShowItem('attic:box', false) return IsItemHidden('attic:box')", "true"},
      {"ShowItem('attic:box', false) return IsItemShown('attic:box')", "false"},
      // The newest record of the asked direction answers.
      {"ResetItemState('attic:box', 4) return IsItemShown('attic:box')", "true"},
      // A built scene answers only from its windows.
      {"return IsItemShown('scene:ghost')", "false"},
  };
  // The box is never built meanwhile.
  CheckCases(rows, [this] {
    EXPECT_EQ(Find("box"), nullptr);
    BuildLevel();
  });
  EXPECT_EQ(Find("box"), nullptr);

  // The trigger availability changes at once, an existing entry only; the
  // state change waits for the children.
  BuildLevel();
  TImageWindow* attic = TImageWindow::Cast(Find("attic"));
  ASSERT_NE(attic, nullptr);
  attic->AddTriggerAvailability("box", false);
  RunLua("SetItemState('attic:box', 1) SetItemState('attic:crate', 1)");
  EXPECT_TRUE(attic->GetTriggerAvailability("box"));
  EXPECT_FALSE(attic->GetTriggerAvailability("crate"));
  ASSERT_EQ(attic->GetDeferredChanges().size(), 2u);
  EXPECT_EQ(attic->GetDeferredChanges()[0].kind, TBaseDialog::kDeferState);
  EXPECT_EQ(attic->GetDeferredChanges()[0].setBits, 1);
}

TEST_F(ItemStateApiTest, AvailableTriggerInABuiltSceneMakesItsTriggerAvailable) {
  BuildLevel();
  TImageWindow* scene = TImageWindow::Cast(Find("scene"));
  scene->AddTriggerAvailability("door", false);
  scene->AddTriggerAvailability("lamp", false);
  Item("door")->SetState(itTrigger);
  RunLua("SetItemState('door', 1) SetItemState('lamp', 1)");
  EXPECT_TRUE(scene->GetTriggerAvailability("door"));
  // Not a trigger: the map is left alone.
  EXPECT_FALSE(scene->GetTriggerAvailability("lamp"));
  EXPECT_EQ(Item("door")->GetState(), itTrigger | itAvailable);
}

TEST_F(ItemStateApiTest, State16SendsTheShownItemAndDisablesEveryWindowOfTheName) {
  // Two items of one name in two scenes: without a prefix both are reached.
  BuildLevel();
  Build(Find("level"), "ImageWindow { name = 'cellar', show = true, GameItem { name = 'key', state = 1 } }");
  Build(Find("scene"), "GameItem { name = 'key', state = 1, visible = false }");
  TGameItem* shown = Item("key", Find("cellar"));
  TGameItem* hidden = Item("key", Find("scene"));
  RunLua("SetItemState('key', 16)");
  ASSERT_EQ(mField->GetMovingToInventory().size(), 1u);
  EXPECT_EQ(mField->GetMovingToInventory()[0], shown);
  EXPECT_TRUE(shown->HasState(itGoInventory | itDisabled));
  EXPECT_EQ(hidden->GetState(), itAvailable | itDisabled);

  // Items on their way to the inventory are lifted to the game field.
  EXPECT_EQ(shown->GetParent(), mField);
  mField->GetMovingToInventory().clear();
  mField->RemoveChild(shown);
  delete shown;

  // With no shown item of the name every one gets the bit itself.
  BuildLevel();
  Build(Find("scene"), "GameItem { name = 'key', state = 1, visible = false }");
  hidden = Item("key", Find("scene"));
  RunLua("SetItemState('key', 16)");
  EXPECT_TRUE(hidden->HasState(itGoInventory));
  EXPECT_FALSE(hidden->HasState(itDisabled));
  mField->GetMovingToInventory().clear();
  hidden->GetParent()->RemoveChild(hidden);
  delete hidden;

  // 17 is not the inventory road: both bits on every window of the name.
  BuildLevel();
  Build(Find("level"), "ImageWindow { name = 'cellar', show = true, GameItem { name = 'key' } }");
  Build(Find("scene"), "GameItem { name = 'key', visible = false }");
  RunLua("SetItemState('key', 17)");
  ASSERT_EQ(mField->GetMovingToInventory().size(), 2u);
  for (TGameItem* key : mField->GetMovingToInventory()) {
    EXPECT_TRUE(key->HasState(itGoInventory));
    EXPECT_FALSE(key->HasState(itDisabled));
  }
  for (TGameItem* window : std::vector<TGameItem*>(mField->GetMovingToInventory())) {
    window->GetParent()->RemoveChild(window);
    delete window;
  }
}

TEST_F(ItemStateApiTest, EnabledChildIsTheDeepestShownThenTheEarliestAmongEquals) {
  BuildLevel();
  TWindow* root = Find("level");
  Build(root,
        "Window { name = 'a', Window { name = 'x' }, Window { name = 'y', Window { name = 'x' } } },"
        "Window { name = 'b', Window { name = 'y', Window { name = 'x' } } },"
        "Window { name = 'hidden', Window { name = 'only' } },"
        "Window { name = 'p' }, Window { name = 'p' }");
  // Among equals at one depth the earliest in the child list wins (the
  // search visits from the last child to the first).
  TWindow* first = FirstChildNamed(root, {"a", "b"});
  TWindow* second = first == Find("a") ? Find("b") : Find("a");
  EXPECT_EQ(FindEnabledChild(root, "x"), Find("x", Find("y", first)));
  EXPECT_EQ(FindEnabledChild(root, "p"), FirstChildNamed(root, {"p"}));
  // The deepest wins over a shallower one visited later.
  first->SetFlag(VK50::kWindowVisible, false);
  EXPECT_EQ(FindEnabledChild(root, "x"), Find("x", Find("y", second)));
  // The root is never a candidate.
  EXPECT_EQ(FindEnabledChild(root, "level"), nullptr);
  // A hidden parent hides its subtree.
  EXPECT_TRUE(LuaBool("IsItemEnabled('only')"));
  Find("hidden")->SetFlag(VK50::kWindowVisible, false);
  EXPECT_FALSE(LuaBool("IsItemEnabled('only')"));
}

TEST_F(ItemStateApiTest, TheFiveLookupsFindTheirRootAndName) {
  BuildLevel();
  TWindow* scene = Find("scene");
  TWindow* screen = mManager->GetScreen();
  struct Row {
    TItemLookup lookup;
    const char* name;
    TWindow* root;
    const char* searched;
    TWindow* found;
  };
  const Row rows[] = {
      {kGameLookup, "door", mField, "door", Find("door")},
      {kGameLookup, "scene:door", scene, "door", Find("door")},
      {kGameLookup, "nowhere:door", mField, "door", Find("door")},
      {kGameLookup, "outside", mField, "outside", nullptr},
      {kSceneOrGameRoot, "scene:lamp", scene, "lamp", Find("lamp")},
      {kScreenLookup, "outside", screen, "outside", Find("outside")},
      {kScreenLookup, "scene:door", screen, "scene:door", nullptr},
      {kSceneOrScreenRoot, "scene:door", scene, "door", Find("door")},
      {kSceneOrScreenRoot, "outside", screen, "outside", Find("outside")},
      {kGameWindowLookup, "scene:door", mField, "scene:door", nullptr},
      {kGameWindowLookup, "plain", mField, "plain", Find("plain")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TItemRef item = LookUpItem(row.lookup, row.name);
    EXPECT_EQ(item.root, row.root);
    EXPECT_EQ(std::string(item.name.Data()), row.searched);
    EXPECT_EQ(item.window, row.found);
  }
  EXPECT_EQ(LookUpItem(kGameLookup, "scene:door").GetScene(), scene);
  EXPECT_EQ(LookUpItem(kGameLookup, "door").GetScene(), nullptr);
}

}  // namespace
