// The text helpers and the level script reader: comment stripping, the
// choice of delimiter pair, the word helpers, then a level read from
// fixture scripts (the edition's block of start.lua, the declared scenes of
// items.lua, items and close-ups of the scene folders) and the reader's
// three log lines.
#include <gtest/gtest.h>

#include <string>

#include "GeneratorTestSupport.h"
#include "tools/generators/LevelScriptText.h"
#include "tools/generators/THintTableGenerator.h"

using VK50::TString;

namespace {

TEST(LevelScriptText, StripLuaCommentsAsATable) {
  struct {
    const char* text;
    const char* stripped;
  } const cases[] = {
      {"a = 1 -- note\nb = 2\n", "a = 1 b = 2\n"},
      {"a --[[ block\n over lines ]] b", "a  b"},
      {"x = '--not a comment'\ny", "x = 'y"},
      // An unclosed block stays, but the line pass still removes its line.
      {"a --[[ open\nb\n", "a b\n"},
      {"last -- no line feed", "last -- no line feed"},
      // An erase can join a new opener out of the text around it.
      {"-<--[[x]]>-\n", "-<>-\n"},
      {"--[[a]]--[[b]]c", "c"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(StripLuaComments(c.text)), c.stripped) << c.text;
}

TEST(LevelScriptText, FindDelimitedTakesTheEarliestOpeningThenTheEarliestClosing) {
  const std::vector<TDelimiterPair> braces = {{"{", "{"}, {"{", "}"}};
  EXPECT_EQ(Text(FindDelimited("GameItem { name = 'a' } {", 0, -1, braces)), " name = 'a' ");
  EXPECT_EQ(Text(FindDelimited("x { a { b } }", 0, -1, braces)), " a ");
  EXPECT_EQ(Text(ExtractLuaString("name = \"double\" 'single'", 0, -1)), "double");
  EXPECT_EQ(Text(ExtractLuaString("name = 'single' \"double\"", 0, -1)), "single");
  EXPECT_EQ(Text(ExtractLuaString("name = [[long 'quoted']]", 0, -1)), "long 'quoted'");
  // The closing delimiter must stand at or before the end.
  EXPECT_EQ(Text(ExtractLuaString("name = 'cut", 0, -1)), "");
  EXPECT_EQ(Text(ExtractLuaString("'a' 'b'", 3, -1)), "b");
  EXPECT_EQ(Text(ExtractLuaString("'abc'", 0, 3)), "");
  EXPECT_EQ(Text(ExtractLuaString("'abc'", 0, 4)), "abc");
  EXPECT_EQ(Text(ExtractLuaString("''", 0, -1)), "");
}

TEST(LevelScriptText, WordHelpers) {
  EXPECT_EQ(Text(CapitalizeWords("red_key")), "Red Key");
  EXPECT_EQ(Text(CapitalizeWords("a2b_XyZ word")), "A2b XyZ Word");
  EXPECT_EQ(Text(CapitalizeWords("_x")), " X");
  EXPECT_EQ(Text(TrimSpaces("  \t a b \n")), "a b");
  EXPECT_EQ(Text(TrimSpaces(" \t\n")), "");
  EXPECT_EQ(Text(TrimSpaces("")), "");
  EXPECT_TRUE(IsWordStart("GameItem", 0));
  EXPECT_TRUE(IsWordStart("x=GameItem", 2));
  EXPECT_FALSE(IsWordStart("my_GameItem", 3));
  EXPECT_FALSE(IsWordStart("aGameItem", 1));
}

class LevelReaderTest : public GeneratorTest {
 protected:
  ScenesMap ReadLevel(bool isCE, bool* ok = nullptr) {
    ScenesMap scenes;
    const bool read = THintTableGenerator::GetScenesMap({"assets/scripts/levels/level1/", isCE}, scenes);
    if (ok != nullptr) *ok = read;
    return scenes;
  }
  void WriteItems(const std::string& seBody = "", const std::string& ceBody = "") {
    WriteLevel("items.lua", "function AddGameItemsSE()\n local t = {}\n" + seBody +
                                " return Group(t)\nend\nfunction AddGameItemsCE()\n local t = {}\n" + ceBody +
                                " return Group(t)\nend\n");
  }
};

TEST_F(LevelReaderTest, TheEditionBlockOfStartLuaNamesTheSceneFolders) {
  struct {
    const char* what;
    const char* start;
    bool isCE;
    const char* folders;  // the kinds of the found folders, by name
  } const cases[] = {
      {"spaces around ==", "if runCE == true then\n execute(\"hall/items.lua\")\nend\n", true, "hall"},
      {"parentheses, no spaces", "if(runCE==false)then execute('cellar/a.lua') end", false, "cellar"},
      {"~= is not ==", "if runCE ~= true then execute('wrong/a.lua') end\nif runCE == true then execute('right/a.lua') end",
       true, "right"},
      {"the other edition's block is passed", "if runCE == false then execute('se/a.lua') end if runCE == true then "
       "execute('ce/a.lua') end", true, "ce"},
      {"long brackets, and a path without a folder", "if runCE == true then execute([[attic/a.lua]]) "
       "execute('nofolder.lua') end", true, "attic"},
      {"an end inside a longer word closes early", "if runCE == true then execute('a/x.lua') append() "
       "execute('b/x.lua') end", true, "a"},
      {"no end: no folders", "if runCE == true then execute('a/x.lua')", true, ""},
  };
  for (const auto& c : cases) {
    WriteLevel("start.lua", c.start);
    WriteItems();
    bool ok = false;
    const ScenesMap scenes = ReadLevel(c.isCE, &ok);
    ASSERT_TRUE(ok) << c.what;
    std::string found;
    for (const auto& [name, info] : scenes) found += std::string(found.empty() ? "" : ",") + name.Data();
    EXPECT_EQ(found, c.folders) << c.what;
  }
}

TEST_F(LevelReaderTest, DeclaredScenesItemsAndCloseUps) {
  WriteLevel("start.lua",
             "-- the CE block\nif runCE == true then\n"
             "  execute(\"hall/items.lua\")\n  execute('Study_ISPY/items.lua')\n  execute('porch/items.lua')\n"
             "  execute(\"hall/triggers.lua\")\nend\n");
  WriteItems("", "  Create_GameScene('hall')\n  Create_GameScene(\"library\") --[[ Create_GameScene('gone') ]]\n"
                 "  Create_GameScene('late')\n");
  // A "Create_GameScene" after the closing "return Group(t" is ignored.
  WriteLevel("items.lua", Read("assets/scripts/levels/level1/items.lua") +
                              "function Other()\n Create_GameScene('after')\nend\n");
  {
    // Move 'late' after the CE group's return.
    std::string items = Read("assets/scripts/levels/level1/items.lua");
    items.replace(items.find("  Create_GameScene('late')\n"), 27, "");
    items.replace(items.rfind("end\nfunction Other"), 4, "Create_GameScene('late')\nend\n");
    WriteLevel("items.lua", items);
  }
  WriteLevel("hall/items.lua",
             "GameItem { name = 'it_key', state = itAvailable + itUsable, hudimage = 'k' }\n"
             "GameItem{ name = \"door\", state = itAvailable + itTrigger\n, x = 1 }\n"
             "GameItemEx { name = [[ghost]], x = 2 }\n"
             "MyGameItem { name = 'not_an_item' }\n"
             "Enlarge { name = 'desk_closeup' }\n"
             "EnlargeWindow { name = 'not_a_closeup' }\n"
             "Create_Enlarge('drawer_closeup', x)\n"
             "Show_Enlarge('not_created')\n");
  WriteLevel("hall/triggers.lua", "GameItem { name = 'it_key', state = itDisabled, x = 0 }\n");
  WriteLevel("Study_ISPY/items.lua", "GameItem { name = 'it_cup', state = itAvailable\n}\n"
                                    "GameItem { name = 'it_pen', state = itAvailable }\n");

  bool ok = false;
  const ScenesMap scenes = ReadLevel(true, &ok);
  ASSERT_TRUE(ok);
  std::string names;
  for (const auto& [name, info] : scenes) names += std::string(names.empty() ? "" : ",") + name.Data() + "=" +
                                                 std::to_string(info.kind);
  EXPECT_EQ(names, "Study_ISPY=1,hall=0,library=0,porch=2");

  const SceneInfo& hall = scenes.at("hall");
  ASSERT_EQ(hall.items.size(), 3u);
  // triggers.lua comes after items.lua and replaces the entry of the same name.
  EXPECT_EQ(Text(hall.items.at("it_key").state), " itDisabled");
  EXPECT_FALSE(hall.items.at("it_key").hasHudImage);
  EXPECT_EQ(Text(hall.items.at("door").state), " itAvailable + itTrigger");
  EXPECT_EQ(Text(hall.items.at("ghost").state), "");
  // hall's folder runs twice (items and triggers): its close-ups are found twice.
  std::string enlarges;
  for (const TString& e : hall.enlarges) enlarges += std::string(enlarges.empty() ? "" : ",") + e.Data();
  EXPECT_EQ(enlarges, "desk_closeup,drawer_closeup,desk_closeup,drawer_closeup");
  EXPECT_EQ(Text(scenes.at("Study_ISPY").items.at("it_cup").state), " itAvailable");
  // The state runs to a comma or a line feed; the table's end is neither.
  EXPECT_EQ(Text(scenes.at("Study_ISPY").items.at("it_pen").state), "");
}

TEST_F(LevelReaderTest, TheThreeLogLines) {
  WriteItems();
  WriteLevel("start.lua", "if runCE == false then end");
  bool ok = true;
  ReadLevel(true, &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(mLog.Contains(
      "[GetScenesMap] assets/scripts/levels/level1/start.lua has no 'if\\s*runCE\\s*==\\s*true' string!"));

  WriteLevel("start.lua", "if runCE == true then");
  ReadLevel(true, &ok);
  EXPECT_TRUE(ok) << "the reader goes on without scene folders";
  EXPECT_TRUE(mLog.Contains(
      "[GetScenesMap]assets/scripts/levels/level1/start.lua has no 'end' block after 'if\\s*runCE\\s*==' string!"));

  // Without the edition's function the search for "return Group(t" fails.
  WriteLevel("items.lua", "function AddGameItemsSE() return Group(t) end");
  ReadLevel(true, &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(mLog.Contains(
      "[GetScenesMap]assets/scripts/levels/level1/items.lua has no 'return\\s*Group\\(\\s*t' string!"));
  // Missing files read as empty texts.
  mFolder.Write("assets/scripts/levels/level1/start.lua", "");
  ReadLevel(false, &ok);
  EXPECT_FALSE(ok);
}

}  // namespace
