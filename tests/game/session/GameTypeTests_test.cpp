// Type tests and typed lookups of game windows, the binding conventions the
// game's bindings follow, the escaping of texts for Lua literals, the label
// test and the action table.
#include "game/session/GameTypeTests.h"

#include <string>

#include "GameWindowFixture.h"
#include "core/text/TStringTable.h"
#include "core/script/LuaBinding.h"
#include "game/base/GameLuaText.h"
#include "game/ui/GameWidgets.h"
#include "game/session/GameWindowTypes.h"
#include "game/session/TGame.h"
#include "game/items/TGameItem.h"
#include "game/items/TGameItemEx.h"

using namespace VK50;

namespace {

class GameTypeTest : public GameWindowTest {};

// The controller answers IsA for its own type and IsKindOf for the plain window type, but it is
// not an RGBA window or a game item, so both casts give nullptr. The checks use EXPECT rather than
// ASSERT, so a failure still reaches the delete.
TEST_F(GameTypeTest, TheGameControllerIsAPlainWindowNotAGameWindowBase) {
  auto* game = new TGame;
  EXPECT_TRUE(game->IsA(TypeIdentityOf(&GameWindow)));
  EXPECT_TRUE(game->IsKindOf(TypeIdentityOf(&Window)));
  EXPECT_FALSE(game->IsA(TWindowRGBA::TypeIdentity()));
  EXPECT_EQ(TWindowRGBA::Cast(game), nullptr);
  EXPECT_EQ(TGameItem::Cast(game), nullptr);
  delete game;
}

// Builds a scene under the screen holding one window of each typed class, plus a plain window, and
// then asks every typed lookup about every name.
TEST_F(GameTypeTest, TypedLookupsAnswerOnlyWindowsOfTheirClass) {
  TWindow* scene = Add<TWindow>(mScreen, "scene");
  Add<TGameItem>(scene, "item");
  Add<TGameItemEx>(scene, "itemEx");
  TWindow* edit = CustomTextEdit();
  edit->SetName("edit");
  scene->AddChild(edit, false);
  TWindow* progress = Progress();
  progress->SetName("progress");
  scene->AddChild(progress, false);
  TWindow* item3d = GameItem3D();
  item3d->SetName("item3d");
  scene->AddChild(item3d, false);
  Add<TWindow>(scene, "plain");

  // Each row says which lookups should find the name. For example, "itemEx" is found by the RGBA
  // and item-ex lookups but not by FindGameItem. "item", "progress" and "item3d" all answer the
  // RGBA lookup. "scene:item" reaches the item through its parent's name, and "none" matches
  // nothing.
  const struct {
    const char* name;
    bool item, rgba, itemEx, edit, progress, item3d;
  } cases[] = {
      {"item", true, true, false, false, false, false},   {"itemEx", false, true, true, false, false, false},
      {"edit", false, false, false, true, false, false},  {"progress", false, true, false, false, true, false},
      {"item3d", false, true, false, false, false, true}, {"plain", false, false, false, false, false, false},
      {"none", false, false, false, false, false, false}, {"scene:item", true, true, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindGameItem(mScreen, c.name) != nullptr, c.item);
    EXPECT_EQ(FindWindowRGBA(mScreen, c.name) != nullptr, c.rgba);
    EXPECT_EQ(FindGameItemEx(mScreen, c.name) != nullptr, c.itemEx);
    EXPECT_EQ(FindCustomTextEdit(mScreen, c.name) != nullptr, c.edit);
    EXPECT_EQ(FindProgress(mScreen, c.name) != nullptr, c.progress);
    EXPECT_EQ(FindGameItem3D(mScreen, c.name) != nullptr, c.item3d);
    // No video window is ever added, so this lookup must fail for every row.
    EXPECT_EQ(FindVideoWindow(mScreen, c.name), nullptr);
  }
  EXPECT_EQ(TGameItem::Cast(nullptr), nullptr);
  EXPECT_EQ(TWindowRGBA::Cast(nullptr), nullptr);
}

// These globals record the last value passed through the binding and how many times it was called.
bool sReceived = false;
int sCalls = 0;
void Receive(bool value) {
  sReceived = value;
  ++sCalls;
}

// Only false and nil count as false. The number 0, the empty string and an empty table all arrive
// as true, and a call with no argument arrives as nil.
TEST_F(GameTypeTest, ABoolArgumentFollowsLuaTruth) {
  LuaPushClosure(Lua(), &Receive);
  lua_setglobal(Lua(), "Receive");
  const struct {
    const char* argument;
    bool expected;
  } cases[] = {{"0", true}, {"''", true}, {"true", true}, {"{}", true}, {"false", false}, {"nil", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    // Starting from the opposite value makes a call that never stored anything fail the check.
    sReceived = !c.expected;
    RunLua(std::string("Receive(") + c.argument + ")");
    EXPECT_EQ(sReceived, c.expected);
  }
  EXPECT_EQ(sCalls, 7);
}

// Each text is escaped, wrapped in a double-quoted Lua literal and evaluated, and the result must
// match the original byte for byte. "bell\x07" "1" is split so that the hex escape does not absorb
// the 1.
TEST_F(GameTypeTest, EscapedTextsReadBackThroughLuaUnchanged) {
  const char* const texts[] = {
      "plain",      "C:\\new",     "trailing\\", "\"\n",         "a\r\nb",   "tab\there",
      "bell\x07" "1", "\\\"",        "",           "caf\xc3\xa9", "\x1f\x7f", "say \"hi\"\\n",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const TString escaped = EscapeLuaString(text);
    const std::string chunk = std::string("return \"") + escaped.Data() + "\"";
    // Restoring the saved stack top keeps each pass from leaving its result on the Lua stack. The
    // ASSERT prints the Lua error message if a chunk fails to run.
    const int top = lua_gettop(Lua());
    ASSERT_EQ(luaL_dostring(Lua(), chunk.c_str()), 0) << lua_tostring(Lua(), -1);
    EXPECT_EQ(std::string(lua_tostring(Lua(), -1)), std::string(text));
    lua_settop(Lua(), top);
  }
  // The exact forms expected: a quote becomes a backslash and a quote, a newline becomes
  // backslash-n, and a backslash is doubled.
  EXPECT_STREQ(EscapeLuaString("\"\n").Data(), "\\\"\\n");
  EXPECT_STREQ(EscapeLuaString("C:\\new").Data(), "C:\\\\new");
}

// In each row, the first cell is the label and the second is its text. A text starting with '#'
// still counts as defined.
TEST_F(GameTypeTest, ALabelIsDefinedWhenTheTableHoldsItWhateverItsText) {
  TStringTable table;
  const std::string xml =
      "<Workbook><Worksheet><Table>"
      "<Row><Cell><Data>title</Data></Cell><Cell><Data>Hollowmere</Data></Cell></Row>"
      "<Row><Cell><Data>score</Data></Cell><Cell><Data>#1 player</Data></Cell></Row>"
      "</Table></Worksheet></Workbook>";
  ASSERT_TRUE(table.ParseBytes(xml.data(), xml.size(), "strings"));
  EXPECT_TRUE(IsStringLabelDefined(&table, "title"));
  EXPECT_TRUE(IsStringLabelDefined(&table, "score"));
  EXPECT_FALSE(IsStringLabelDefined(&table, "missing"));
  // A null table defines no label.
  EXPECT_FALSE(IsStringLabelDefined(nullptr, "title"));
}

// Unknown actions read as unavailable, and the names are case-sensitive.
TEST_F(GameTypeTest, TheActionTableRemembersAvailability) {
  EXPECT_FALSE(GetActionAvailable("OpenGate"));
  SetActionAvailableBinding("OpenGate");
  EXPECT_TRUE(GetActionAvailable("OpenGate"));
  EXPECT_FALSE(GetActionAvailable("opengate"));
  SetActionUnavailableBinding("OpenGate");
  EXPECT_FALSE(GetActionAvailable("OpenGate"));
}

}  // namespace
