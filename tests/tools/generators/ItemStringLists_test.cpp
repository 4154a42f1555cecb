// Item string lists from fixture item scripts: which items a script gives,
// grouped and plain labels, labels the string table defines, the 128
// character limit, the template's row body and count, the use table's
// items and their "ispy_" names, the in-place update (rows appended before
// "</Table>", rows it has restyled), XML escaping, and the files left alone
// when the template or the spreadsheet is missing.
#include <gtest/gtest.h>

#include <string>

#include "GeneratorTestSupport.h"
#include "core/text/TStringTable.h"
#include "tools/generators/GeneratorCommands.h"
#include "tools/generators/ItemStringLists.h"

namespace {

// The generator fills the empty ExpandedRowCount with the number of rows and puts the rows in
// place of "<TABLE BODY>".
const char* const kTemplate =
    "<Workbook><Worksheet><Table ss:ExpandedColumnCount=\"2\" ss:ExpandedRowCount=\"\">\n"
    "<TABLE BODY></Table></Worksheet></Workbook>\n";

// This builds one cell exactly as the generator writes it, so whole files can be compared as
// strings.
std::string Cell(const char* style, const std::string& text) {
  return std::string("<Cell ss:StyleID=\"") + style + "\"><Data ss:Type=\"String\">" + text + "</Data></Cell>\n";
}
// Both cells of a row share the same style. Rows whose cells differ in style are spelled out with
// Cell in the tests.
std::string Row(const char* style, const std::string& label, const std::string& text) {
  return "<Row ss:AutoFitHeight=\"0\">\n" + Cell(style, label) + Cell(style, text) + "</Row>\n";
}

class ItemStringListsTest : public GeneratorTest {
 protected:
  void SetUp() override {
    // The string lists are one shared instance, so the table is cleared in SetUp and TearDown;
    // this stops one test's table from reaching the next.
    Lists().SetStringTable(nullptr);
    Write("assets/strings_templ.xml", kTemplate);
    // Of these items, only it_cup, it_coin and it_a&b reach the lists. The others each differ in
    // one property: the name, the image, the state, the trigger bit or the countable name.
    Write("assets/scripts/levels/level1/ispy_study/items_ispy_study.lua",
          "function AddISpyItems_study(t)\n"
          "  GameItem { name = \"it_cup\", image = \"cup\", state = itAvailable }\n"
          "  GameItem { name = \"it_Layered_box\", image = \"box\", state = itAvailable }\n"
          "  GameItem { name = \"it_door_trigger\", image = \"d\", state = itAvailable }\n"
          "  GameItem { name = \"it_coin\", image = \"coin\", state = itAvailable + itTrigger, countableName = \"c\" }\n"
          "  GameItem { name = \"it_bell\", image = \"bell\", state = itAvailable + itTrigger }\n"
          "  GameItem { name = \"it_for_later\", image = \"f\", state = itAvailable }\n"
          "  GameItem { name = \"lamp\", image = \"lamp\", state = itAvailable }\n"
          "  GameItem { name = \"it_plain\", state = itAvailable }\n"
          "  GameItem { name = \"it_gone\", image = \"g\", state = itUsable }\n"
          "  GameItem { name = \"it_a&b\", image = \"ab\", state = itAvailable }\n"
          "end\n");
    // Not an item script by name, and one without a scene group.
    Write("assets/scripts/levels/level1/ispy_study/items.lua",
          "function AddISpyItems_x() GameItem { name = \"it_wrong\", image = \"w\", state = itAvailable } end");
    // This script has no scene group. It holds a name with a trailing "_" beside the same name
    // without it, and names with 128 and 129 characters after "it_".
    Write("assets/scripts/levels/level1/items_ispy_misc.lua",
          "GameItem { name = \"it_rope_\", image = \"r\", state = itAvailable }\n"
          "GameItem { name = \"it_rope\", image = \"r\", state = itAvailable }\n"
          "GameItem { name = \"it_" + std::string(128, 'a') + "\", image = \"a\", state = itAvailable }\n"
          "GameItem { name = \"it_" + std::string(129, 'b') + "\", image = \"b\", state = itAvailable }\n");
  }
  void TearDown() override { Lists().SetStringTable(nullptr); }
  static TItemStringLists& Lists() { return TItemStringLists::Get(); }
  // Each entry is shown as its label, then "/second label" if it has one, then "(no text)" when
  // its text is empty, with the entries joined by commas.
  std::string Labels() {
    std::string labels;
    for (const StringListEntry& e : Lists().GetList())
      labels += std::string(labels.empty() ? "" : ",") + e.label.Data() + (e.secondLabel.HasText() ? "/" : "") +
                e.secondLabel.Data() + (e.text.HasText() ? "" : "(no text)");
    return labels;
  }
};

TEST_F(ItemStringListsTest, CreateStringsWritesThreeSpreadsheets) {
  // Only it_hammer, with its "hall:" part dropped, and it_saw reach items_main. The bare string
  // entry and the it_for_ and layer_ names do not.
  Write("assets/scripts/levels/level1/use.lua",
        "UseTable = { { 'x', 'hall:it_hammer' }, { 'y', 'it_for_z' }, { 'z', 'it_saw' }, 'skip', { 'w', 'layer_it_q' } }");
  CreateStringsCommand();
  // The listing is in name order: the study folder before the misc script.
  const std::string ispy = Read("assets/items_ispy.xml");
  // The text is the name after "it_" in upper case, with "&" escaped as "&amp;", and scene items
  // get the label "ISpy" + scene + ":". The 129-character name has no text and is not written,
  // which leaves 5 rows.
  const std::string body = Row("s63", "ISpystudy:it_cup", "CUP") + Row("s63", "ISpystudy:it_coin", "COIN") +
                           Row("s63", "ISpystudy:it_a&amp;b", "A&amp;B") + Row("s63", "it_rope", "ROPE") +
                           Row("s63", "it_" + std::string(128, 'a'), std::string(128, 'A'));
  EXPECT_EQ(ispy, "<Workbook><Worksheet><Table ss:ExpandedColumnCount=\"2\" ss:ExpandedRowCount=\"5\">\n" + body +
                      "</Table></Worksheet></Workbook>\n");

  EXPECT_EQ(Read("assets/items_main.xml"),
            "<Workbook><Worksheet><Table ss:ExpandedColumnCount=\"2\" ss:ExpandedRowCount=\"2\">\n" +
                Row("s63", "it_hammer", "HAMMER") + Row("s63", "it_saw", "SAW") + "</Table></Worksheet></Workbook>\n");
  // The names sheet uses "ispy_" plus the name after "it_", with the text "a " plus that name in
  // lower case.
  EXPECT_EQ(Read("assets/items_names.xml"),
            "<Workbook><Worksheet><Table ss:ExpandedColumnCount=\"2\" ss:ExpandedRowCount=\"2\">\n" +
                Row("s63", "ispy_hammer", "a hammer") + Row("s63", "ispy_saw", "a saw") +
                "</Table></Worksheet></Workbook>\n");

  // A missing template leaves the spreadsheets as they are.
  Write("assets/strings_templ.xml", "");
  // Here the template is empty rather than absent, and the earlier output is kept byte for byte.
  CreateStringsCommand();
  EXPECT_EQ(Read("assets/items_ispy.xml"), ispy);
}

TEST_F(ItemStringListsTest, TheListKeepsPlainLabelsFirstUnlessTheGroupedOneIsDefined) {
  Lists().Clear();
  // Backslash paths are accepted. This scan order puts the misc labels first.
  Lists().ScanItemScript("assets\\scripts\\levels\\level1\\items_ispy_misc.lua");
  Lists().ScanItemScript("assets\\scripts\\levels\\level1\\ispy_study\\items_ispy_study.lua");
  // "it_rope_" and "it_rope" make one label; 129 characters stay without text.
  EXPECT_EQ(Labels(), "it_rope,it_" + std::string(128, 'a') + ",it_" + std::string(129, 'b') +
                          "(no text),it_cup/ISpystudy:it_cup,it_coin/ISpystudy:it_coin,it_a&b/ISpystudy:it_a&b");
  // Six labels but 5 rows: the 129-character entry, which has no text, is not counted.
  EXPECT_EQ(Lists().GetRowCount(), 5);
  // Grouped labels whose plain label is kept first are added again each time.
  Lists().ScanItemScript("assets\\scripts\\levels\\level1\\ispy_study\\items_ispy_study.lua");
  // The three scene items are added again, which gives 5 + 3 = 8.
  EXPECT_EQ(Lists().GetRowCount(), 8);

  VK50::TStringTable table;
  const std::string strings =
      "<Workbook><Worksheet><Table><Row><Cell><Data>ISpystudy:it_cup</Data></Cell><Cell><Data>Tea Cup</Data></Cell>"
      "</Row><Row><Cell><Data>it_coin</Data></Cell><Cell><Data>Gold Coin</Data></Cell></Row>"
      "</Table></Worksheet></Workbook>";
  ASSERT_TRUE(table.ParseBytes(strings.data(), strings.size(), "strings.xml"));
  // The table defines the grouped label of it_cup but only the plain label of it_coin. So cup
  // keeps just the grouped label, while coin keeps its plain label first.
  Lists().SetStringTable(&table);
  Lists().Clear();
  Lists().ScanItemScript("assets\\scripts\\levels\\level1\\ispy_study\\items_ispy_study.lua");
  EXPECT_EQ(Labels(), "ISpystudy:it_cup,it_coin/ISpystudy:it_coin,it_a&b/ISpystudy:it_a&b");
  // Texts that the table defines get style s62, and generated texts get s63. Coin's row takes the
  // grouped label but the text of its plain label.
  EXPECT_EQ(Text(Lists().GetRowText()),
            Row("s62", "ISpystudy:it_cup", "Tea Cup") + Row("s62", "ISpystudy:it_coin", "Gold Coin") +
                Row("s63", "ISpystudy:it_a&amp;b", "A&amp;B"));
  Lists().ScanItemScript("assets\\scripts\\levels\\level1\\ispy_study\\items_ispy_study.lua");
  EXPECT_EQ(Lists().GetRowCount(), 5) << "a defined grouped label is added once";
}

TEST_F(ItemStringListsTest, UpdateStringsAppendsAndRestyles) {
  // The old sheet has two rows and a count of 12.
  const std::string old = "<Workbook><Worksheet><Table ss:ExpandedRowCount=\"12\">\n" +
                          Row("s62", "it_rope", "Old Rope") +
                          "<Row ss:AutoFitHeight=\"0\">\n" + Cell("s62", "it_cup") + Cell("s62", "Cup") + "</Row>\n" +
                          "</Table></Worksheet></Workbook>\n";
  Write("assets/items_ispy.xml", old);
  UpdateStringsCommand();
  // Four rows are appended (coin, a&b and the 128 and 129 names), so 12 + 4 = 16. Unlike
  // CreateStrings, the row for the 129-character name is written here, with an empty text.
  EXPECT_EQ(Read("assets/items_ispy.xml"),
            "<Workbook><Worksheet><Table ss:ExpandedRowCount=\"16\">\n" +
                // The text cell is rewritten with style s63, even when unchanged.
                std::string("<Row ss:AutoFitHeight=\"0\">\n") + Cell("s62", "it_rope") + Cell("s63", "ROPE") +
                "</Row>\n" +
                // The plain label becomes the grouped one.
                "<Row ss:AutoFitHeight=\"0\">\n" + Cell("s62", "ISpystudy:it_cup") + Cell("s63", "CUP") + "</Row>\n" +
                Row("s63", "ISpystudy:it_coin", "COIN") + Row("s63", "ISpystudy:it_a&amp;b", "A&amp;B") +
                Row("s63", "it_" + std::string(128, 'a'), std::string(128, 'A')) +
                Row("s63", "it_" + std::string(129, 'b'), "") + "</Table></Worksheet></Workbook>\n");

  // Without "</Table>" nothing can be appended and the count stays.
  const std::string noEnd = "<Table ss:ExpandedRowCount=\"3\">" + Row("s62", "it_rope", "R");
  Write("assets/items_ispy.xml", noEnd);
  // Even without "</Table>", the rows already present are restyled, as the next check shows.
  UpdateStringsCommand();
  EXPECT_NE(Read("assets/items_ispy.xml").find("ss:ExpandedRowCount=\"3\""), std::string::npos);
  EXPECT_NE(Read("assets/items_ispy.xml").find(Cell("s63", "ROPE")), std::string::npos);

  // A missing spreadsheet stays missing.
  std::remove(mFolder.Path("assets/items_ispy.xml").c_str());
  UpdateStringsCommand();
  EXPECT_FALSE(Exists("assets/items_ispy.xml"));
}

}  // namespace
