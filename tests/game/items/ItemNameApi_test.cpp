// Item labels, display names and the name functions as scripts call them:
// labels and display names as a table over a small string table (the
// prefix probe writes no log line), the item text, the parent names with
// their suffix rule, and the lift to the top of the game field.
#include <gtest/gtest.h>

#include <string>

#include "ItemApiTestSupport.h"
#include "core/text/TStringTable.h"
#include "game/items/ItemNameFunctions.h"

using VK50::TStringTable;
using VK50::TWindow;

namespace {

class ItemNameApiTest : public ItemApiTest {
 protected:
  void SetUp() override {
    ItemApiTest::SetUp();
    const std::string xml =
        "<Workbook><Worksheet><Table>"
        "<Row><Cell><Data>kitchen:it_key</Data></Cell><Cell><Data>Pantry Key</Data></Cell></Row>"
        "<Row><Cell><Data>it_lamp</Data></Cell><Cell><Data>Old Lamp</Data></Cell></Row>"
        "<Row><Cell><Data>it_sign</Data></Cell><Cell><Data>Sign #2</Data></Cell></Row>"
        "<Row><Cell><Data>it_blank</Data></Cell><Cell><Data></Data></Cell></Row>"
        "</Table></Worksheet></Workbook>";
    ASSERT_TRUE(mStrings.ParseBytes(xml.data(), xml.size(), "strings"));
    mLog.Take();
  }

  TStringTable mStrings;
};

TEST_F(ItemNameApiTest, LabelsAndDisplayNames) {
  struct Label {
    const char* name;
    const char* prefix;
    const char* label;
  };
  const Label labels[] = {
      {"It_Key__", "kitchen", "kitchen:it_key"},  // the table has the prefixed label
      {"It_Key__", "cellar", "it_key"},           // it has not: no log line either
      {"It_Key__", "", "it_key"},
      {"\xc3\x84_B_", "", "\xc3\x84_b"},  // only ASCII letters are lowered
      {"___", "kitchen", ""},
  };
  for (const bool quiet : {false, true}) {
    mStrings.SetQuiet(quiet);
    for (const Label& c : labels) {
      SCOPED_TRACE(std::string(c.name) + " " + c.prefix);
      EXPECT_STREQ(MakeItemStringLabel(&mStrings, c.name, c.prefix).Data(), c.label);
      EXPECT_EQ(mStrings.IsQuiet(), quiet);
      EXPECT_TRUE(mLog.Take().empty());
    }
  }
  mStrings.SetQuiet(false);

  struct Display {
    const char* label;
    const char* text;
  };
  const Display displays[] = {
      {"it_lamp", "Old Lamp"},            // the table's text
      {"kitchen:it_key", "Pantry Key"},
      {"it_blank", ""},                   // an empty text is a text
      {"it_sign", "SIGN"},                // a text holding "#" falls back to the label
      {"it_red_key_", "RED KEY"},         // missing: the label made readable
      {"old_it_box", "OLD BOX"},          // the first "it_" wherever it is
      {"it_it_x", "IT X"},                // only the first
      {"\xc3\xa9_it_a", "\xc3\xa9 A"},    // bytes from 0x80 stay
  };
  for (const Display& c : displays) {
    SCOPED_TRACE(c.label);
    EXPECT_STREQ(MakeItemDisplayName(&mStrings, c.label).Data(), c.text);
  }
  // The display lookup itself may report the missing label.
  EXPECT_TRUE(mLog.Contains(" ##### : Missing string for label 'it_red_key_'"));

  // Without a string table: the fallback, through Lua.
  EXPECT_EQ(Eval("return GetItemString('It_Red_Key__', 'kitchen')"), "RED KEY");
}

TEST_F(ItemNameApiTest, TextsAndParentNames) {
  Build(mField,
        "Window { name = 'level', w = 1024, h = 768,"
        "  ImageWindow { name = 'scene', show = true, x = 100, y = 50, w = 400, h = 300,"
        "    GameItem { name = 'it_door_' },"
        "    GameItem { name = 'chest_open', x = 20, y = 30, w = 100, h = 100,"
        "      Window { name = 'tray', x = 5, y = 5, w = 50, h = 50,"
        "        GameItem { name = 'lid', x = 7, y = 9, w = 10, h = 10 } } } },"
        "  Window { name = 'plain' } }");
  const TLuaCase rows[] = {
      // "GetItemText": scene-or-game root; the article always comes first.
      {"return GetItemText('it_door_')", "a DOOR"},
      {"return GetItemText('scene:lid')", "a LID"},
      {"return GetItemText('plain')", ""},
      {"return GetItemText('nothing')", ""},
      // "GetItemParentName": game-window lookup, no prefix.
      {"return GetItemParentName('lid')", "tray"},
      {"return GetItemParentName('scene:lid')", ""},
      {"return GetItemParentName('nothing')", ""},
      // "GetItemParentNameWithSuffix": game items only, from the parent up.
      {"return GetItemParentNameWithSuffix('lid', '_open')", "chest_open"},
      {"return GetItemParentNameWithSuffix('lid', '')", "chest_open"},
      {"return GetItemParentNameWithSuffix('lid', 'n')", "chest_open"},
      {"return GetItemParentNameWithSuffix('lid', 'a_chest_open')", ""},
      {"return GetItemParentNameWithSuffix('lid', 'tray')", ""},
      {"return GetItemParentNameWithSuffix('chest_open', '')", ""},
      {"return GetItemParentNameWithSuffix('nothing', '')", ""},
  };
  CheckCases(rows, [] {});
}

TEST_F(ItemNameApiTest, ToGlobalItemLiftsToTheGameFieldKeepingTheScreenPlace) {
  Build(mField,
        "ImageWindow { name = 'scene', show = true, x = 100, y = 50, w = 400, h = 300,"
        "  Window { name = 'tray', x = 5, y = 5, w = 50, h = 50, GameItem { name = 'lid', x = 7, y = 9, w = 10, h = 10 } } },"
        "GameItem { name = 'top', x = 1, y = 2, w = 3, h = 4 }");
  TGameItem* lid = Item("lid");
  const VK50::TRect before = lid->GetScreenRect();
  RunLua("ToGlobalItem('scene:lid')");
  EXPECT_EQ(lid->GetParent(), mField);
  EXPECT_EQ(lid->GetScreenRect(), before);

  // A direct child of the game window stays where it is.
  TGameItem* top = Item("top");
  RunLua("ToGlobalItem('top')");
  EXPECT_EQ(top->GetParent(), mField);
  EXPECT_EQ(top->GetRect(), (VK50::TRect{1, 2, 4, 6}));

  // Without a "GameField" ancestor the lifting stops under the root.
  Build(mStage, "Window { name = 'shelf', x = 30, y = 40, w = 100, h = 100, GameItem { name = 'cup', x = 1, y = 1, w = 5, h = 5 } }");
  TGameItem* cup = Item("cup");
  const VK50::TRect cupBefore = cup->GetScreenRect();
  TItemRef ref;
  ref.window = cup;
  ItemApi::ToGlobalItem(ref);
  ASSERT_NE(cup->GetParent(), nullptr);
  EXPECT_EQ(cup->GetParent()->GetParent(), nullptr);
  EXPECT_EQ(cup->GetScreenRect(), cupBefore);
}

}  // namespace
