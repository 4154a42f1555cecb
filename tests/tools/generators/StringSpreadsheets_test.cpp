// Item string spreadsheets merged from a fixture level: group labels of the
// hidden-object scenes whatever the case of "_ispy", the label text rules,
// labels already present keeping their text, a second run adding nothing,
// the row count made true, a byte order mark kept, XML escaping, the
// inventory file's fallback name and the failures that leave a file alone.
#include <gtest/gtest.h>

#include <string>

#include "GeneratorTestSupport.h"
#include "tools/generators/GeneratorCommands.h"
#include "tools/generators/THintTableGenerator.h"

namespace {

// The header's ss:ExpandedRowCount of 7 matches no real row count; the merge test expects the
// generator to rewrite it to the number of rows actually written.
const char* const kSheetStart =
    "<?xml version=\"1.0\"?>\n"
    "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
    "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
    "<Worksheet ss:Name=\"Sheet1\">\n"
    "<Table ss:ExpandedColumnCount=\"2\" ss:ExpandedRowCount=\"7\">\n";
// Rows go between kSheetStart and this closing text.
const char* const kSheetEnd = "</Table>\n</Worksheet>\n</Workbook>\n";

// The label cell carries style "s62", so a test can check that rows already in the file keep their
// cell styles after a merge.
std::string Row(const std::string& label, const std::string& text) {
  return "<Row><Cell ss:StyleID=\"s62\"><Data ss:Type=\"String\">" + label +
         "</Data></Cell><Cell><Data ss:Type=\"String\">" + text + "</Data></Cell></Row>\n";
}

// Each search restarts one character after the last hit, so overlapping hits are counted:
// Count("aaa", "aa") is 2.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The level's CE block runs four folders: two hidden-object folders whose "_ispy" suffix differs
// in case ("Study_ispy", "Hall_ISPY") and two plain ones. The labels expected below drop that
// suffix, giving "ISpyStudy:" and "ISpyHall:".
class StringSpreadsheetsTest : public GeneratorTest {
 protected:
  void SetUp() override {
    WriteLevel("start.lua",
               "if runCE == true then execute('Study_ispy/items.lua') execute('Hall_ISPY/items.lua') "
               "execute('porch/items.lua') execute('hall/items.lua') end");
    WriteLevel("items.lua", "function AddGameItemsCE() local t = {} Create_GameScene('hall') return Group(t) end");
    // it_cup is already in the sheet the merge test writes. it_studyispy_old_book is expected as
    // "Old Book", and the '&' in it_salt_&_pepper as "&amp;". door and it_hidden are expected to
    // be left out.
    WriteLevel("Study_ispy/items.lua",
               "GameItem { name = 'it_cup', state = itAvailable, x = 0 }\n"
               "GameItem { name = 'it_studyispy_old_book', state = itAvailable, x = 0 }\n"
               "GameItem { name = 'it_red_key', state = itAvailable, hudimage = 'k', x = 0 }\n"
               "GameItem { name = 'it_salt_&_pepper', state = itAvailable, x = 0 }\n"
               "GameItem { name = 'door', state = itAvailable + itTrigger, x = 0 }\n"
               "GameItem { name = 'it_hidden', state = itUsable, x = 0 }\n");
    WriteLevel("Hall_ISPY/items.lua", "GameItem { name = 'it_vase', state = itAvailable, x = 0 }\n");
    // The two plain folders feed the inventory file. it_lamp_inv and it_rope_INV_2 have a hudimage
    // and are expected as "Lamp" and "Rope"; it_stone has no hudimage and is expected to be left
    // out.
    WriteLevel("hall/items.lua", "GameItem { name = 'it_lamp_inv', hudimage = 'l', x = 0 }\n");
    WriteLevel("porch/items.lua", "GameItem { name = 'it_rope_INV_2', hudimage = 'r', x = 0 }\n"
                                  "GameItem { name = 'it_stone', x = 0 }\n");
  }
  // Runs the hidden-object merge for the CE edition of level1 into the named sheet and returns
  // whether it succeeded.
  bool ISpy(const char* file) {
    return THintTableGenerator::GenerateISpyStrings({"assets/scripts/levels/level1/", true}, file);
  }
};

TEST_F(StringSpreadsheetsTest, HiddenObjectItemsAreMergedOnce) {
  // The sheet starts with the UTF-8 byte order mark and already holds one labelled row.
  Write("assets/items_ispy.xml", std::string("\xEF\xBB\xBF") + kSheetStart + Row("ISpyStudy:it_cup", "Old Cup") +
                                     kSheetEnd);
  ASSERT_TRUE(ISpy("assets/items_ispy.xml"));
  const std::string first = Read("assets/items_ispy.xml");
  // rfind with start 0 can only match at offset 0, so this checks the mark is still the first
  // three bytes.
  EXPECT_EQ(first.rfind("\xEF\xBB\xBF", 0), 0u) << "the byte order mark is kept";
  // One old row and four new ones; the count tells the real number.
  EXPECT_EQ(Count(first, "<Row"), 5) << first;
  // The header said 7. After one kept row plus four added ones it must read 5.
  EXPECT_NE(first.find("ss:ExpandedRowCount=\"5\""), std::string::npos) << first;
  EXPECT_NE(first.find("ss:StyleID=\"s62\""), std::string::npos) << "old rows keep their styles";
  // The old row first, then the new ones in label order.
  const std::pair<const char*, const char*> rows[] = {
      {"ISpyStudy:it_cup", "Old Cup"},
      {"ISpyHall:it_vase", "Vase"},
      {"ISpyStudy:it_red_key", "Red Key"},
      {"ISpyStudy:it_salt_&amp;_pepper", "Salt &amp; Pepper"},
      {"ISpyStudy:it_studyispy_old_book", "Old Book"},
  };
  // The header comes before any row, so the first label is found past offset 0. Each later label
  // must then be found after the one before it.
  std::size_t previous = 0;
  for (const auto& [label, text] : rows) {
    const std::size_t at = first.find(std::string(">") + label + "</Data>");
    ASSERT_NE(at, std::string::npos) << label;
    // The search for the text starts at the label, so the text must come after its own label.
    EXPECT_NE(first.find(std::string(">") + text + "</Data>", at), std::string::npos) << label;
    EXPECT_GT(at, previous) << label << " in label order";
    previous = at;
  }
  EXPECT_EQ(first.find("door"), std::string::npos);
  EXPECT_EQ(first.find("it_hidden"), std::string::npos);

  // A second run must leave the file byte for byte unchanged.
  ASSERT_TRUE(ISpy("assets/items_ispy.xml"));
  EXPECT_EQ(Read("assets/items_ispy.xml"), first) << "a second run adds nothing";
}

TEST_F(StringSpreadsheetsTest, InventoryItemsGoToTheFallbackFile) {
  // Only the root-level items_inv.xml exists at this point, so the command has to write to it.
  Write("assets/items_inv.xml", std::string(kSheetStart) + kSheetEnd);
  GenerateInventoryStringsCommand(true, "");
  const std::string sheet = Read("assets/items_inv.xml");
  EXPECT_NE(sheet.find(">it_lamp_inv</Data>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find(">Lamp</Data>"), std::string::npos);
  EXPECT_NE(sheet.find(">it_rope_INV_2</Data>"), std::string::npos);
  EXPECT_NE(sheet.find(">Rope</Data>"), std::string::npos);
  EXPECT_EQ(sheet.find("it_red_key"), std::string::npos) << "hidden-object scenes hold no inventory items";
  EXPECT_EQ(sheet.find("it_stone"), std::string::npos);
  // Two rows are expected: lamp and rope.
  EXPECT_NE(sheet.find("ss:ExpandedRowCount=\"2\""), std::string::npos);

  // The edition's own file wins when it exists.
  Write("assets/strings/ce/items_inv.xml", std::string(kSheetStart) + kSheetEnd);
  // Now that assets/strings/ce/items_inv.xml exists, this run writes there instead.
  GenerateInventoryStringsCommand(true, "");
  EXPECT_NE(Read("assets/strings/ce/items_inv.xml").find(">Lamp</Data>"), std::string::npos);
}

TEST_F(StringSpreadsheetsTest, FailuresLeaveTheFileAlone) {
  // A failed load must not create the file.
  EXPECT_FALSE(ISpy("assets/missing.xml"));
  EXPECT_TRUE(mLog.Contains("[THintTableGenerator:GenerateISpyStrings] Unable to load strings file: assets/missing.xml"));
  EXPECT_FALSE(Exists("assets/missing.xml"));

  const std::string noTable = "<Workbook><Worksheet></Worksheet></Workbook>";
  // A workbook without a Table element fails to load, is logged with the same message as a missing
  // file, and is not rewritten.
  Write("assets/items_ispy.xml", noTable);
  EXPECT_FALSE(ISpy("assets/items_ispy.xml"));
  EXPECT_TRUE(mLog.Contains("[THintTableGenerator:GenerateISpyStrings] Unable to load strings file: assets/items_ispy.xml"));
  EXPECT_EQ(Read("assets/items_ispy.xml"), noTable);

  // No hidden-object scene: nothing qualifies, the file stays.
  WriteLevel("start.lua", "if runCE == true then execute('porch/items.lua') end");
  Write("assets/items_ispy.xml", std::string(kSheetStart) + kSheetEnd);
  EXPECT_FALSE(ISpy("assets/items_ispy.xml"));
  EXPECT_EQ(Read("assets/items_ispy.xml"), std::string(kSheetStart) + kSheetEnd);
}

}  // namespace
