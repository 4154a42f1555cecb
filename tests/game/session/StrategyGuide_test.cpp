// The strategy guide read from a fixture "guide.xml": counts with chapter
// and page indices from 0, the generated Lua text of the contents, texts
// with quotes and backslashes coming back unchanged, pictures whose
// position is code refused, indices past the end and missing files running
// nothing, the whole-guide table counted from 1, and the forced click lock.
#include "game/session/StrategyGuide.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "GameWindowFixture.h"
#include "tests/common/TempGameFolder.h"
#include "game/session/TGame.h"

using VK50::TString;

namespace {

// The fixture guide has two contents entries and two chapters: chapter 0 has two pages and chapter
// 1 has one. Its picture positions cover a numeric table, an empty string, Lua code, a keyed table
// and a bare number. Its paragraphs hold quotes and raw backslashes (the raw string keeps "\p" and
// "\n" as two characters each), so the tests can check that texts come back byte for byte.
constexpr const char* kGuide = R"XML(<xml>
  <toc><h2>Contents</h2><ul><li>Arrival</li><li>The Cellar</li></ul></toc>
  <guide>
    <chapter><h2>Arrival</h2>
      <page>
        <img src="hall.png" position="{ 10, -20.5 }"/>
        <img src="door.png" position=""/>
        <ul><li>Say "hello" twice</li><li>C:\path\n stays</li></ul>
      </page>
      <page><img src="lamp.png" position=""/><ul><li>one</li><li>two</li></ul></page>
    </chapter>
    <chapter><h2>The Cellar</h2>
      <page>
        <img src="trap.png" position="(function() gHacked = true end)()"/>
        <img src="key.png" position="{ x = 1e2, y = 3 }"/>
        <img src="box.png" position="7"/>
        <ul><li/></ul>
      </page>
    </chapter>
  </guide>
</xml>)XML";

class StrategyGuideTest : public GameWindowTest {
 protected:
  // Every test starts by writing the fixture into the temporary game folder. The GuideApi
  // functions take no file name, yet they see this file: the counts are 2 while it exists and 0
  // once it is removed.
  void SetUp() override {
    mFolder.Write("assets/guide.xml", kGuide);
    // LoadGuideIntoTable becomes a Lua global only here, so the whole-guide test can call it from
    // Lua with a file name and a target table.
    lua_register(Lua(), "LoadGuideIntoTable", &LoadGuideIntoTable);
  }
  // Evaluates the expression in the fixture's Lua state and gives its text form, so an unset
  // global reads as "nil".
  std::string Text(const std::string& expression) { return LuaTextOf(Lua(), expression); }

  // Tests rewrite or delete assets/guide.xml through this folder to change what the guide
  // functions read next.
  TempGameFolder mFolder;
};

TEST_F(StrategyGuideTest, CountsTakeIndicesFromZeroAndAnswerZeroPastTheEnd) {
  EXPECT_EQ(GuideApi::GetChaptersCount(), 2);
  EXPECT_EQ(GuideApi::GetChapterPagesCount(0), 2);
  EXPECT_EQ(GuideApi::GetChapterPagesCount(1), 1);
  // Index 2 is one past the last chapter and -1 is before the first; both answer 0 instead of
  // failing.
  EXPECT_EQ(GuideApi::GetChapterPagesCount(2), 0);
  EXPECT_EQ(GuideApi::GetChapterPagesCount(-1), 0);
}

TEST_F(StrategyGuideTest, TheContentsTextIsTheNamedTableOfQuotedEntries) {
  const std::string two = "<xml><toc><h2>T</h2><ul><li>A</li><li>B</li></ul></toc></xml>";
  TString lua;
  TString title;
  // The contents are built from raw bytes and a length into Lua assignment text for the given
  // table name. Each entry is quoted and followed by ", ", the trailing separator included, and
  // the h2 text comes back as the title.
  ASSERT_TRUE(BuildGuideContents(two.data(), two.size(), "N", lua, title));
  EXPECT_STREQ(lua.Data(), "N = {\"A\", \"B\", }");
  EXPECT_STREQ(title.Data(), "T");

  EXPECT_STREQ(GuideApi::LoadGuideContentsIntoTable("gToc").Data(), "Contents");
  // gToc is filled by running that text, so its entries count from 1: the length 2 is followed by
  // entries 1 and 2.
  EXPECT_EQ(Text("#gToc .. gToc[1] .. '|' .. gToc[2]"), "2Arrival|The Cellar");
}

TEST_F(StrategyGuideTest, APageGivesItsParagraphsUnchangedAndOnlyNumericPositions) {
  EXPECT_STREQ(GuideApi::LoadChapterPageIntoTables("gText", "gImages", 0, 0).Data(), "Arrival");
  EXPECT_EQ(Text("#gText"), "2");
  EXPECT_EQ(Text("gText[1]"), "Say \"hello\" twice");
  // The C++ escapes here spell the same literal backslashes as the XML, which shows no escape in
  // the paragraph was interpreted on the way into Lua.
  EXPECT_EQ(Text("gText[2]"), "C:\\path\\n stays");
  // The picture without a position is left out.
  EXPECT_EQ(Text("#gImages .. gImages[1].src .. gImages[1].pos[1] .. gImages[1].pos[2]"), "1hall.png10-20.5");

  // Two paragraphs and one picture without a position: an empty image table.
  EXPECT_STREQ(GuideApi::LoadChapterPageIntoTables("gText", "gImages", 0, 1).Data(), "Arrival");
  // Two paragraphs and no images concatenate to "20".
  EXPECT_EQ(Text("#gText .. #gImages"), "20");

  // A position that is code is refused with a log line; numbers and tables
  // of numbers pass.
  EXPECT_STREQ(GuideApi::LoadChapterPageIntoTables("gText", "gImages", 1, 0).Data(), "The Cellar");
  // gHacked is still nil, so the position text was never run as Lua.
  EXPECT_EQ(Text("gHacked"), "nil");
  EXPECT_TRUE(mLog.Contains("ERROR: strategy guide: picture trap.png has a position that is not a number or a table "
                            "of numbers; it is left out"));
  // "2key.png1007": two images, key.png's keyed x of 1e2 read back as 100, and the bare number 7
  // stored as pos itself rather than as a table.
  EXPECT_EQ(Text("#gImages .. gImages[1].src .. gImages[1].pos.x .. gImages[2].pos"), "2key.png1007");
  // The empty <li/> still yields one paragraph, the empty string, so only the count "1" is
  // printed.
  EXPECT_EQ(Text("#gText .. gText[1]"), "1") << "an empty paragraph";
}

// The accepted forms are decimals with an optional minus, a leading dot, an exponent or
// surrounding spaces, and flat tables of numbers with positional or named keys, comma or semicolon
// separators, a trailing separator, or no entries at all. Each refused case breaks one of those
// forms, for example hex, a plus sign, a nested table, a keyword key, a string, trailing text or
// an unclosed brace.
TEST(GuidePosition, OnlyNumbersAndTablesOfNumbersAreLiterals) {
  const struct {
    const char* text;
    bool literal;
  } cases[] = {
      {"7", true},           {" -2.5e3 ", true},      {".5", true},          {"{ 10, 20 }", true},
      {"{x=1;y=-2,}", true}, {"{}", true},            {"", false},           {"--7", false},
      {"7 8", false},        {"{ 1 2 }", false},      {"{ {1} }", false},    {"{ end = 1 }", false},
      {"0x10", false},       {"1e", false},           {"+1", false},         {"{ x = y }", false},
      {"{ 1 } x", false},    {"print(1)", false},     {"{ 1, 2", false},     {"{ 'a' }", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsGuidePositionLiteral(c.text), c.literal) << c.text;
}

TEST_F(StrategyGuideTest, IndicesPastTheEndAndAMissingFileRunNothing) {
  // gText is set first so that any call that wrote to it would show as a change from 'kept'.
  RunLua("gText = 'kept'");
  for (const auto& [chapter, page] : {std::pair{2, 0}, std::pair{0, 2}, std::pair{-1, 0}, std::pair{0, -1}}) {
    SCOPED_TRACE(std::to_string(chapter) + "/" + std::to_string(page));
    EXPECT_STREQ(GuideApi::LoadChapterPageIntoTables("gText", "gImages", chapter, page).Data(), "");
    EXPECT_EQ(Text("gText"), "kept");
  }
  // A file with a guide but no contents gives an empty title and never creates gToc.
  mFolder.Write("assets/guide.xml", "<xml><guide/></xml>");
  EXPECT_STREQ(GuideApi::LoadGuideContentsIntoTable("gToc").Data(), "");
  EXPECT_EQ(Text("gToc"), "nil");
  std::remove(mFolder.Path("assets/guide.xml").c_str());
  EXPECT_EQ(GuideApi::GetChaptersCount(), 0);
  EXPECT_EQ(GuideApi::GetChapterPagesCount(0), 0);
  EXPECT_STREQ(GuideApi::LoadGuideContentsIntoTable("gToc").Data(), "");
}

TEST_F(StrategyGuideTest, TheWholeGuideTableCountsFromOne) {
  RunLua("t = {} ok = LoadGuideIntoTable('guide.xml', t)");
  EXPECT_EQ(Text("ok"), "true");
  EXPECT_EQ(Text("t.toc.title .. '|' .. #t.toc.chapters .. t.toc.chapters[2]"), "Contents|2The Cellar");
  EXPECT_EQ(Text("#t.chapters .. t.chapters[1].title .. #t.chapters[1].pages"), "2Arrival2");
  // In the whole-guide table a page's text is its paragraphs joined with a newline after each one,
  // the last included.
  EXPECT_EQ(Text("t.chapters[1].pages[1].text"), "Say \"hello\" twice\nC:\\path\\n stays\n");
  // Unlike the page loader, the whole-guide table keeps pictures with an empty position, and it
  // keeps the position as its raw text.
  EXPECT_EQ(Text("t.chapters[1].pages[1].images[2].name .. '|' .. t.chapters[1].pages[1].images[2].position .. '|'"),
            "door.png||");
  // The code position is kept as plain text here; gHacked remains unset because nothing evaluates
  // it.
  EXPECT_EQ(Text("t.chapters[2].pages[1].images[1].position"), "(function() gHacked = true end)()") << "only text";

  // Without "guide": the contents are filled and the answer is false.
  mFolder.Write("assets/short.xml", "<xml><toc><h2>Only</h2></toc></xml>");
  // short.xml has contents but no guide element: the call answers false, the contents are still
  // filled with no chapters, and the chapters field is never set.
  RunLua("s = {} ok = LoadGuideIntoTable('short.xml', s)");
  EXPECT_EQ(Text("ok"), "false");
  EXPECT_EQ(Text("s.toc.title .. #s.toc.chapters"), "Only0");
  EXPECT_EQ(Text("s.chapters"), "nil");
  // A missing file answers false and leaves the table untouched. A non-table second argument also
  // answers false.
  RunLua("m = {} ok = LoadGuideIntoTable('missing.xml', m)");
  EXPECT_EQ(Text("tostring(ok) .. tostring(m.toc)"), "falsenil");
  EXPECT_EQ(Text("LoadGuideIntoTable('guide.xml', 5)"), "false");
}

TEST_F(StrategyGuideTest, TheForcedClickLockHoldsTheCountAndItsUnlockNeverGoesBelowZero) {
  // The lock functions work through a game controller, so one is made for this test.
  auto game = std::make_unique<TGame>();
  // A forced unlock at the start brings the count to 0 and isEnlargeLocked to false whatever
  // earlier code left behind.
  GuideApi::ForceUnlockMouseClick();
  EXPECT_EQ(game->GetClickLockCount(), 0);
  EXPECT_EQ(Text("isEnlargeLocked"), "false");
  game->LockMouseClick();
  GuideApi::ForceLockMouseClick();
  EXPECT_EQ(Text("isEnlargeLocked"), "true");
  EXPECT_TRUE(game->IsClickLockForced());
  // While the lock is forced, a further ordinary lock does not raise the count, which stays at the
  // 1 taken before forcing.
  game->LockMouseClick();
  EXPECT_EQ(game->GetClickLockCount(), 1) << "held while forced";
  GuideApi::ForceUnlockMouseClick();
  EXPECT_FALSE(game->IsClickLockForced());
  // The forced unlock clears the forced flag and brings the count from 1 to 0.
  EXPECT_EQ(game->GetClickLockCount(), 0);
  // The screen input lock is cleared at the end so the test finishes with it released.
  SetScreenInputLocked(false);
}

}  // namespace
