/*
 * Builds the item string spreadsheets from the level scripts. CreateItemStrings makes three passes
 * over one shared entry list and row buffer. The first takes I-spy items from the items_ispy
 * scripts under the levels folder, the second takes items named by level 1's use table, and the
 * third derives name rows from that second list; each pass is written into a copy of the template
 * spreadsheet. UpdateISpyStrings rescans the I-spy scripts and patches an existing spreadsheet in
 * place. Labels and display names come from the string table, and each row's style records whether
 * its label is already defined there.
 */
#include "tools/generators/ItemStringLists.h"

#include <lua.hpp>

#include <cstring>
#include <string>

#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/FormatString.h"
#include "core/script/LuaScriptAccess.h"
#include "core/text/TStringTable.h"
#include "core/script/TScript.h"
#include "game/base/GameLuaText.h"
#include "game/base/GameWindowLookup.h"
#include "game/items/ItemNameFunctions.h"
#include "platform/win32.h"
#include "tools/generators/GeneratedLua.h"
#include "tools/generators/GeneratorFiles.h"
#include "tools/generators/LevelScriptText.h"

using VK50::FormatString;
using VK50::TString;

namespace {

const char* const kLevelsFolder = "assets\\scripts\\levels";
const char* const kTemplate = "assets\\strings_templ.xml";
const char* const kLabelDefined = "s62";
const char* const kLabelMissing = "s63";

TString CellOpening(const char* style) {
  return FormatString("<Cell ss:StyleID=\"%s\"><Data ss:Type=\"String\">", TString(style));
}

// Both cells are XML-escaped, with the label cell first and the text cell second.
TString RowText(const TString& label, const TString& text, const char* labelStyle, const char* textStyle) {
  return TString("<Row ss:AutoFitHeight=\"0\">\n") + CellOpening(labelStyle) + EscapeXml(label) +
         "</Data></Cell>\n" + CellOpening(textStyle) + EscapeXml(text) + "</Data></Cell>\n</Row>\n";
}

TString Lowered(TString text) {
  text.ToLower();
  return text;
}

// Parts are tested for containment, not equality: the file name must contain "items_ispy" and the
// extension ".lua".
bool IsItemScript(const char* path) {
  char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
  _splitpath(path, drive, dir, name, ext);
  return Contains(name, "items_ispy") && Contains(ext, ".lua");
}

void ScanItemScriptCallback(const char* path) { TItemStringLists::Get().ScanItemScript(path); }

void ScanLevels() {
  ScanDirectoryContext context;
  context.callback = &ScanItemScriptCallback;
  context.recurse = true;
  // The ending "lua" lets through any file name ending in lua; IsItemScript narrows the choice.
  ScanDirectory(context, kLevelsFolder, "lua");
}

// Replaces the file only with a text that has content.
void WriteWhenNotEmpty(const TString& fileName, const TString& text) {
  // When the template read fails, the text stays empty and an existing output file is left as it
  // is.
  if (text.HasText()) ReplacePlainFile(fileName, std::string(text.Data(), static_cast<std::size_t>(text.ByteLength())));
}

}  // namespace

// Works byte by byte; UTF-8 multi-byte sequences hold none of these bytes and pass through
// unchanged.
TString EscapeXml(const TString& text) {
  TString escaped;
  for (const char* c = text.Data(); *c != '\0'; ++c) {
    switch (*c) {
      case '&': escaped.Append("&amp;", 5); break;
      case '<': escaped.Append("&lt;", 4); break;
      case '>': escaped.Append("&gt;", 4); break;
      case '"': escaped.Append("&quot;", 6); break;
      case '\'': escaped.Append("&apos;", 6); break;
      default: escaped.Append(c, 1); break;
    }
  }
  return escaped;
}

// Takes the text after the first "AddISpyItems_" up to the next tab, space or "(":
// "AddISpyItems_Hall(" gives "Hall". Without that marker the result is empty.
TString ItemScriptScene(const TString& text) {
  const int at = text.Find("AddISpyItems_", TString::kIndexAfter);
  if (at < 0) return TString();
  const int end = text.FindFirstOf("\t (", at);
  return end < 0 ? text.Substring(at) : text.Substring(at, end - at);
}

void ForEachItemScriptBlock(const TString& text, const std::function<void(const ItemScriptBlock&)>& visit) {
  // Blocks can overlap (a "{" without its "}"), so the tests search the
  // whole text through a memo and only check that a match lies inside the
  // block: every search then moves forward, and the text is read about once.
  TSearchMemo memo;
  auto find = [&](const char* needle, bool closing, int start) { return memo.Find(text, needle, closing, start); };
  int from = 0;
  for (;;) {
    const int word = text.Find("GameItem", 0, from);
    const int open = word < 0 ? -1 : find("{", false, word);
    const int close = open < 0 ? -1 : find("}", true, open + 1);
    // The walk ends at the first "GameItem" with no "{" and "}" after it.
    if (close < 0) return;
    // Moving one character past the word means that a block rejected below is searched again from
    // its next "GameItem".
    from = word + 1;
    auto inBlock = [&](const char* needle, int start) {
      const int at = find(needle, false, start);
      return at >= 0 && at + static_cast<int>(std::strlen(needle)) <= close ? at : -1;
    };
    const int name = inBlock("name", open);
    const int equals = name < 0 ? -1 : inBlock("=", name);
    const int quote = equals < 0 ? -1 : inBlock("\"", equals);
    const int endQuote = quote < 0 ? -1 : find("\"", true, quote + 1);
    // A block without a quoted name inside its braces is skipped, but later "GameItem" words
    // inside it are still visited.
    if (endQuote < 0 || endQuote >= close) continue;
    // A block without itAvailable is skipped whole.
    if (inBlock("itAvailable", open) < 0) {
      from = close + 1;
      continue;
    }
    // A trigger counts only when it has a countableName, and every kept block needs an image.
    if ((inBlock("itTrigger", open) >= 0 && inBlock("countableName", open) < 0) || inBlock("image", open) < 0) continue;
    // The block text runs from "{" to just before "}", and the name is the text between the
    // quotes.
    visit(ItemScriptBlock{text.Substring(open, close - open), text.Substring(quote + 1, endQuote - quote - 1)});
    from = close + 1;
  }
}

// Made on first use and shared by every command.
TItemStringLists& TItemStringLists::Get() {
  static TItemStringLists lists;
  return lists;
}

// A table set in mTable wins; otherwise the platform's table is used, or null when there is no
// platform.
VK50::TStringTable* TItemStringLists::Table() const {
  if (mTable != nullptr) return mTable;
  VK50::TPlatform* platform = VK50::TApplication::GetPlatform();
  return platform != nullptr ? platform->GetStringTable() : nullptr;
}

void TItemStringLists::Clear() {
  mList.clear();
  mRowText = TString();
  mRowCount = 0;
}

bool TItemStringLists::CreateItemStrings() {
  Clear();
  ScanLevels();
  WriteSpreadsheetFromTemplate("assets\\items_ispy.xml");
  Clear();
  CollectUseTableItems();
  WriteSpreadsheetFromTemplate("assets\\items_main.xml");
  BuildItemNameRows();
  WriteSpreadsheetFromTemplate("assets\\items_names.xml");
  return true;
}

bool TItemStringLists::UpdateISpyStrings() {
  Clear();
  ScanLevels();
  UpdateSpreadsheet("assets\\items_ispy.xml");
  return true;
}

// Keeps only "it_" names that are not "it_for", "layer" or "trigger" names. Items of a named scene
// are grouped: scene "Hall" gives keys like "ISpyHall:<label>".
void TItemStringLists::ScanItemScript(const TString& path) {
  if (!IsItemScript(path.Data())) return;
  const TString text = ReadPlainFile(path);
  if (!text.HasText()) return;
  const TString scene = ItemScriptScene(text);
  const TString group = scene.HasText() ? TString("ISpy") + scene : TString();
  ForEachItemScriptBlock(text, [&](const ItemScriptBlock& block) {
    const TString& name = block.name;
    if (StandsAt(name, "it_", 0) && !StandsAt(name, "it_for", 0) && !Contains(name, "layer") &&
        !Contains(name, "trigger"))
      AddItemString(name, group);
  });
}

// A key that is already an entry's label is dropped. When the grouped key is defined in the table,
// the entry uses it; otherwise the entry uses the plain label and keeps the grouped key as
// secondLabel. A display name over kMaxTextLength leaves the entry listed, but without text and
// without a row.
bool TItemStringLists::AddItemString(TString name, const TString& group) {
  name.ToLower();
  if (Contains(name, "layer")) return false;
  VK50::TStringTable* table = Table();
  const TString label = MakeItemStringLabel(table, name, TString());
  const TString key = group.HasText() ? group + ":" + label : label;
  if (IsInStringList(key)) return false;
  StringListEntry entry;
  entry.label = label;
  bool defined;
  TString display;
  if (group.HasText() && IsStringLabelDefined(table, key)) {
    entry.label = key;
    defined = true;
    display = MakeItemDisplayName(table, key);
  } else {
    if (group.HasText()) entry.secondLabel = key;
    defined = IsStringLabelDefined(table, label);
    display = MakeItemDisplayName(table, label);
  }
  mList.push_back(entry);
  if (display.Length() > kMaxTextLength) return false;
  mList.back().text = display;
  AppendStringRow(key, display, defined ? kLabelDefined : kLabelMissing);
  return true;
}

void TItemStringLists::AppendStringRow(const TString& label, const TString& text, const char* style) {
  mRowText.Append(RowText(label, text, style, style));
  ++mRowCount;
}

bool TItemStringLists::IsInStringList(const TString& label) const {
  for (const StringListEntry& entry : mList)
    if (entry.label == label) return true;
  return false;
}

// Returns true without collecting anything when the use table file is missing or is a folder.
bool TItemStringLists::CollectUseTableItems() {
  const TString name = FormatString("scripts/levels/level%d/use.lua", 1);
  if (!PlainFileExists(TString("assets/") + name) || IsDirectory(TString("assets/") + name)) return true;
  // A state of its own: the use table must not reach the game's globals.
  VK50::TScript script;
  script.RunFile(name);
  lua_State* state = script.GetState();
  const VK50::TLuaStackGuard guard(state);
  VK50::LuaRawGetGlobal(state, "UseTable");
  if (!lua_istable(state, -1)) return true;
  const int useTable = lua_gettop(state);
  // The entries are read as 1 to n, by the table's length.
  const int entries = static_cast<int>(lua_objlen(state, useTable));
  for (int i = 1; i <= entries; ++i) {
    lua_rawgeti(state, useTable, i);
    // The item name is the entry's second field; an entry that is not a table gives an empty name.
    TString itemName = LuaIndexText(state, -1, 2);
    lua_pop(state, 1);
    TakeNamePrefix(itemName);
    if (Contains(itemName, "it_") && !Contains(itemName, "it_for") && !Contains(itemName, "layer") &&
        !Contains(itemName, "trigger"))
      AddItemString(itemName, TString());
  }
  return true;
}

// Rebuilds the rows from the current list, replacing an "it_" after any group prefix with "ispy_":
// "ISpyHall:it_key" becomes "ISpyHall:ispy_key". When the table text holds a "#", which the
// "#####" used without a table does, the row text is "a " plus the lowered display name.
void TItemStringLists::BuildItemNameRows() {
  mRowText = TString();
  mRowCount = 0;
  VK50::TStringTable* table = Table();
  for (const StringListEntry& entry : mList) {
    TString label = entry.label;
    const int colon = label.FindChar(':');
    const int at = colon < 0 ? 0 : colon + 1;
    if (StandsAt(label, "it_", at)) {
      label.Erase(at, 3);
      label.Insert(at, "ispy_");
    }
    const bool defined = IsStringLabelDefined(table, label);
    const TString tableText = table != nullptr ? table->GetString(label) : TString("#####");
    const TString rowText = Contains(tableText, "#") ? TString("a ") + Lowered(entry.text) : tableText;
    if (rowText.Length() > kMaxTextLength) continue;
    AppendStringRow(label, rowText, defined ? kLabelDefined : kLabelMissing);
  }
}

// The template's empty ExpandedRowCount gets the row count, and "<TABLE BODY>" gets the rows.
void TItemStringLists::WriteSpreadsheetFromTemplate(const TString& fileName) {
  TString text = ReadPlainFile(kTemplate);
  text.Replace("ExpandedRowCount=\"\"", FormatString("ExpandedRowCount=\"%d\"", mRowCount));
  text.Replace("<TABLE BODY>", mRowText);
  WriteWhenNotEmpty(fileName, text);
}

// A label that is not found gets a new row before the table's end, under secondLabel when one is
// set. A found label is renamed to its secondLabel when set, and the next cell after it gets the
// entry's text in the missing style.
void TItemStringLists::UpdateSpreadsheet(const TString& fileName) {
  TString xml = ReadPlainFile(fileName);
  if (!xml.HasText()) return;
  int added = 0;
  for (const StringListEntry& entry : mList) {
    const TString label = EscapeXml(entry.label);
    const int at = xml.Find(TString(">") + label + "</Data></Cell>");
    if (at < 0) {
      if (InsertRowBeforeTableEnd(xml, entry.secondLabel.HasText() ? entry.secondLabel : entry.label, entry.text))
        ++added;
      continue;
    }
    if (entry.secondLabel.HasText()) xml.Replace(label, EscapeXml(entry.secondLabel), 0, at);
    // Without a row end after the label, the whole pass stops.
    if (xml.Find("</Row>", 0, at) < 0) break;
    const int cell = xml.Find("<Cell", 0, at);
    if (cell < 0) continue;
    const int dataEnd = xml.Find("</Data>", 0, cell);
    // A cell whose "</Data>" lies within 23 characters of "<Cell" is left as it is.
    if (dataEnd < 0 || dataEnd <= cell + 23) continue;
    // 14 is the length of "</Data></Cell>", so the whole cell is removed.
    xml.Erase(cell, dataEnd + 14 - cell);
    xml.Insert(cell, CellOpening(kLabelMissing) + EscapeXml(entry.text) + "</Data></Cell>");
  }
  // The added rows are counted in: "40" with 3 added becomes "43", and an empty count becomes "3".
  if (added > 0) {
    const int from = xml.Find("ExpandedRowCount=\"", TString::kIndexAfter);
    const int to = from < 0 ? -1 : xml.FindChar('"', 0, from);
    if (to > from) {
      const TString old = xml.Substring(from, to - from);
      xml.Replace(old, FormatString("%d", old.ToInt() + added), 0, from);
    } else if (to == from) {
      xml.Insert(from, FormatString("%d", added));
    }
  }
  WriteWhenNotEmpty(fileName, xml);
}

// Fails when there is no "</Table>", or when it stands at the very start.
bool InsertRowBeforeTableEnd(TString& xml, const TString& first, const TString& second) {
  const int end = xml.Find("</Table>");
  if (end <= 0) return false;
  xml.Insert(end, RowText(first, second, kLabelMissing, kLabelMissing));
  return true;
}
