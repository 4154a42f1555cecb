// Item string lists for the translators, made from the hidden-object item
// scripts of every level folder (files named like "items_ispy*.lua", read as
// text) and from level 1's use table: "CreateStrings" writes three
// spreadsheets from the template "assets\strings_templ.xml", "UpdateStrings"
// brings "assets\items_ispy.xml" up to date in place. The spreadsheets are
// handled as text, not parsed.
//
// Rules:
// - Plain paths relative to the current folder; labels and texts are
//   escaped for XML wherever they are written or looked for.
// - A spreadsheet is replaced in one step and only by a non-empty text: a
//   missing template or an unreadable spreadsheet leaves the file as it was.
// - The use table runs in a Lua state of its own.
// - One process-wide state (the list, the rows and their count), cleared by
//   every command before use. Main thread only.
#pragma once

#include <functional>
#include <vector>

#include "core/foundation/TString.h"

namespace VK50 {
class TStringTable;
}

struct StringListEntry {
  VK50::TString label;
  // The grouped label when the plain one is kept in label; else empty.
  VK50::TString secondLabel;
  // Empty when the display text was too long.
  VK50::TString text;
};

class TItemStringLists {
 public:
  // The display texts longer than this are left out.
  static constexpr int kMaxTextLength = 128;

  // The process-wide lists, over the platform's string table.
  static TItemStringLists& Get();

  // The string table the labels are looked up in (null: the platform's).
  void SetStringTable(VK50::TStringTable* table) { mTable = table; }

  bool CreateItemStrings();
  bool UpdateISpyStrings();

  void Clear();
  // Adds the items of one script named like "items_ispy*.lua".
  void ScanItemScript(const VK50::TString& path);
  bool AddItemString(VK50::TString name, const VK50::TString& group);
  void AppendStringRow(const VK50::TString& label, const VK50::TString& text, const char* style);
  void BuildItemNameRows();
  bool CollectUseTableItems();
  void WriteSpreadsheetFromTemplate(const VK50::TString& fileName);
  void UpdateSpreadsheet(const VK50::TString& fileName);
  bool IsInStringList(const VK50::TString& label) const;

  const std::vector<StringListEntry>& GetList() const { return mList; }
  const VK50::TString& GetRowText() const { return mRowText; }
  int GetRowCount() const { return mRowCount; }

 private:
  VK50::TStringTable* Table() const;

  VK50::TStringTable* mTable = nullptr;
  std::vector<StringListEntry> mList;
  VK50::TString mRowText;
  int mRowCount = 0;
};

// Inserts a row of the two cells before the first "</Table>"; false when
// there is none, or it stands first.
bool InsertRowBeforeTableEnd(VK50::TString& xml, const VK50::TString& first, const VK50::TString& second);
// The text with "&", "<", ">", '"' and "'" as XML entities.
VK50::TString EscapeXml(const VK50::TString& text);
// The group of an item script: the scene name after "AddISpyItems_" up to
// the first tab, blank or "("; empty without one.
VK50::TString ItemScriptScene(const VK50::TString& text);

// One "GameItem" table of an item script, as the string and image
// collectors read them.
struct ItemScriptBlock {
  VK50::TString block;  // from its "{" up to its "}"
  VK50::TString name;   // the quoted name after "name" and "="
};
// Calls the visitor for every "GameItem" block that is available and, when
// a trigger, countable, and that mentions "image".
void ForEachItemScriptBlock(const VK50::TString& text, const std::function<void(const ItemScriptBlock&)>& visit);
