// Item string spreadsheets merged from a level's hidden-object and inventory
// items.
#include <tinyxml.h>

#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>

#include "core/foundation/FileSystem.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TFile.h"
#include "core/foundation/XmlDocument.h"
#include "tools/generators/GeneratorFiles.h"
#include "tools/generators/LevelScriptText.h"
#include "tools/generators/THintTableGenerator.h"

using VK50::FormatString;
using VK50::TString;

namespace {

// Both commands report under the hidden-object command's name.
const char* const kLoadFailed = "[THintTableGenerator:GenerateISpyStrings] Unable to load strings file: %s";
const char* const kWriteFailed = "[THintTableGenerator:GenerateISpyStrings] Unable to open for write strings file: %s";

// The label text as shown: CapitalizeWords is applied first, then TrimSpaces.
TString DisplayText(TString text) { return TrimSpaces(CapitalizeWords(text)); }

// When StandsAt reports "it_" at index 0 the first three characters are cut, so "it_key" gives
// "key"; any other name comes back unchanged.
TString WithoutItPrefix(const TString& name) { return StandsAt(name, "it_", 0) ? name.Substring(3) : name; }

// The file's bytes through the engine file layer; false when it cannot be
// read whole.
bool ReadEngineBytes(const TString& name, std::string& bytes) {
  VK50::TFile file;
  if (!file.Open(name, 0)) return false;
  const int length = file.GetLength();
  // A negative length counts as failure, and a length above kMaxXmlDocumentBytes is refused before
  // the buffer is sized.
  if (length < 0 || static_cast<std::size_t>(length) > VK50::kMaxXmlDocumentBytes) return false;
  bytes.resize(static_cast<std::size_t>(length));
  // A short read counts as failure, so a partly read file never reaches the parser.
  return file.Read(bytes.data(), static_cast<unsigned>(length)) == static_cast<unsigned>(length);
}

// Only the first Workbook, its first Worksheet and that one's first Table are looked at; null when
// any link of the chain is missing.
TiXmlElement* FindTable(TiXmlDocument& document) {
  TiXmlElement* workbook = document.FirstChildElement("Workbook");
  TiXmlElement* worksheet = workbook != nullptr ? workbook->FirstChildElement("Worksheet") : nullptr;
  return worksheet != nullptr ? worksheet->FirstChildElement("Table") : nullptr;
}

// LinkEndChild takes ownership of each new node, so once the caller links the returned cell into a
// row, the document owns the whole cell.
TiXmlElement* NewCell(const TString& text) {
  auto* cell = new TiXmlElement("Cell");
  auto* data = new TiXmlElement("Data");
  data->SetAttribute("ss:Type", "String");
  data->LinkEndChild(new TiXmlText(text.Data()));
  cell->LinkEndChild(data);
  return cell;
}

}  // namespace

// Hidden-object scenes are grouped by name with the first "_ispy" (any case) erased once and
// "ISpy" put in front, so "garden_ispy" joins group "ISpygarden". Only items passing
// IsHintableState enter a group, but groups[...] creates the group even for a scene with none.
bool THintTableGenerator::GenerateISpyStrings(const LevelRequest& request, const TString& fileName) {
  ScenesMap scenes;
  if (!GetScenesMap(request, scenes)) return false;
  std::map<TString, std::set<TString>> groups;
  for (const auto& [sceneName, scene] : scenes) {
    if (scene.kind != SceneInfo::kHiddenObject) continue;
    TString group = sceneName;
    const int ispy = group.Find("_ispy", TString::kIgnoreCase);
    if (ispy >= 0) group.Erase(ispy, 5);
    std::set<TString>& items = groups[TString("ISpy") + group];
    for (const auto& [itemName, item] : scene.items)
      if (IsHintableState(item.state)) items.insert(itemName);
  }
  // False only when the level has no hidden-object scene at all; groups left without items still
  // pass and add no rows.
  if (groups.empty()) return false;
  NewStringsMap strings;
  for (const auto& [group, items] : groups) {
    for (const TString& item : items) {
      // Labels take the form "group:item", for example "ISpygarden:it_key".
      const TString label = group + ":" + item;
      // Should two group and item pairs join into the same label, the first text is kept.
      if (strings.count(label) != 0) continue;
      TString text = WithoutItPrefix(item);
      // When "ispy" occurs in any case, the text keeps only what Substring gives from the index
      // Find returns with kIndexAfter.
      const int ispy = text.Find("ispy", TString::kIgnoreCase | TString::kIndexAfter);
      if (ispy >= 0) text = text.Substring(ispy);
      strings[label] = DisplayText(text);
    }
  }
  return MergeStringsFile(fileName, strings);
}

// Items of every scene that is not hidden-object count when they have a HUD image; the set merges
// one name seen in several scenes, and the raw item name itself is the label.
bool THintTableGenerator::GenerateInventoryStrings(const LevelRequest& request, const TString& fileName) {
  ScenesMap scenes;
  if (!GetScenesMap(request, scenes)) return false;
  std::set<TString> names;
  for (const auto& [sceneName, scene] : scenes) {
    if (scene.kind == SceneInfo::kHiddenObject) continue;
    for (const auto& [itemName, item] : scene.items)
      if (item.hasHudImage) names.insert(itemName);
  }
  if (names.empty()) return false;
  NewStringsMap strings;
  for (const TString& name : names) {
    TString text = WithoutItPrefix(name);
    // Everything from the first "_inv" in any case onward is cut, so "it_lamp_inv2" becomes "lamp"
    // before DisplayText.
    const int inv = text.Find("_inv", TString::kIgnoreCase);
    if (inv >= 0) text = text.Substring(0, inv);
    strings[name] = DisplayText(text);
  }
  return MergeStringsFile(fileName, strings);
}

bool THintTableGenerator::MergeStringsFile(const TString& fileName, const NewStringsMap& strings) {
  // Read and written through the one path the name resolves to, so a
  // localised variant is updated where it was read.
  const TString path = VK50::ResolvePath(fileName, true);
  std::string bytes;
  std::unique_ptr<TiXmlDocument> document;
  // An empty resolved path skips the read, which then ends as a load failure; a missing or
  // unparsable file is logged and never created here.
  if (path.HasText() && ReadEngineBytes(fileName, bytes))
    document = VK50::ParseXmlDocument(bytes.data(), bytes.size(), fileName);
  TiXmlElement* table = document != nullptr ? FindTable(*document) : nullptr;
  if (table == nullptr) {
    VK50::Log(FormatString(kLoadFailed, fileName));
    return false;
  }

  // Labels come from the Data text of the first cell of each row with at least two cells; a first
  // cell with no Data or no text adds the empty label.
  std::set<TString> known;
  for (TiXmlElement* row = table->FirstChildElement("Row"); row != nullptr; row = row->NextSiblingElement("Row")) {
    TiXmlElement* first = row->FirstChildElement("Cell");
    TiXmlElement* second = first != nullptr ? first->NextSiblingElement("Cell") : nullptr;
    if (second == nullptr) continue;
    TiXmlElement* data = first->FirstChildElement("Data");
    const char* label = data != nullptr ? data->GetText() : nullptr;
    known.insert(TString(label != nullptr ? label : ""));
  }
  // strings is an ordered map, so new rows come after the existing ones sorted by label, while old
  // rows keep their order and text.
  for (const auto& [label, text] : strings) {
    if (known.count(label) != 0) continue;
    auto* row = new TiXmlElement("Row");
    row->SetAttribute("ss:AutoFitHeight", "0");
    row->LinkEndChild(NewCell(label));
    row->LinkEndChild(NewCell(text));
    table->LinkEndChild(row);
  }
  // The count says how many rows the table holds, whatever it said before.
  int rows = 0;
  // Rows of any shape are counted, so 10 old rows plus 3 new ones set 13.
  for (TiXmlElement* row = table->FirstChildElement("Row"); row != nullptr; row = row->NextSiblingElement("Row")) ++rows;
  table->SetAttribute("ss:ExpandedRowCount", rows);

  TiXmlPrinter printer;
  document->Accept(&printer);
  std::string out;
  // The output starts with the same three bytes only when the file read began with them; nothing
  // is added otherwise.
  if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0) out = "\xEF\xBB\xBF";
  out += printer.Str();
  // A resolved path starting with '@' or '&' is not written and is reported like a failed write.
  const bool onDisk = path.Data()[0] != '@' && path.Data()[0] != '&';
  // ReplacePlainFile is reached only for on-disk paths; when it fails, kWriteFailed is logged and
  // false returned.
  if (!onDisk || !ReplacePlainFile(path, out)) {
    VK50::Log(FormatString(kWriteFailed, fileName));
    return false;
  }
  return true;
}
