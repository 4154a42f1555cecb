/*
 * Copies each level folder's string table into "assets/texts" with a loader line beside it, and
 * copies hidden-object item pictures into per-scene folders under "Ispy_items". CreateImages walks
 * the level scripts and hands each path to CollectItemImage. That function reads the script, takes
 * its scene group and visits each qualifying item block. The block's picture path is moved from
 * the scripts tree to the images tree, and the first free file name in the scene folder receives
 * the copy.
 */
#include "tools/generators/LevelCollectors.h"

#include <string>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "platform/win32.h"
#include "tools/generators/GeneratorFiles.h"
#include "tools/generators/ItemStringLists.h"
#include "tools/generators/LevelScriptText.h"

using VK50::FormatString;
using VK50::TString;

namespace {

// Picture names get "_01" to "_99" and beyond; past this many the item is
// skipped rather than searched for ever.
constexpr int kMaxPictureSuffix = 10000;

std::u16string Wide(const TString& text) { return VK50::Utf8ToWide(text); }

void EraseFirst(TString& text, const TString& part) {
  const int at = text.Find(part);
  if (at >= 0) text.Erase(at, part.Length());
}

// A relative name that stays below its folder.
bool StaysInFolder(const TString& name) {
  // Rejects a leading slash or backslash, any ":" and any component that is exactly "..": "a/../b"
  // fails, while "..a" and an empty name pass.
  const char* text = name.Data();
  if (text[0] == '/' || text[0] == '\\' || Contains(name, ":")) return false;
  const char* component = text;
  for (const char* c = text;; ++c) {
    if (*c == '\0' || *c == '/' || *c == '\\') {
      if (c - component == 2 && component[0] == '.' && component[1] == '.') return false;
      if (*c == '\0') return true;
      component = c + 1;
    }
  }
}

// CreateDirectoryW makes one level only and its failure is ignored, so "Ispy_items" is made before
// the scene folder inside it.
void MakeFolder(const TString& path) {
  if (!IsDirectory(path)) CreateDirectoryW(Wide(path).c_str(), nullptr);
}

}  // namespace

void CopyLevelStrings(const TString& folder, int level) {
  const TString source = folder + "strings.xml";
  TString name;
  // For -1 the prefix and slash are removed: "assets/scripts/levels/final_ce/" gives "final_ce",
  // "assets/scripts/extras/" gives "extras".
  if (level == -1) {
    name = folder;
    EraseFirst(name, "assets/scripts/");
    EraseFirst(name, "levels/");
    EraseFirst(name, "/");
  } else {
    // "assets/scripts/levels/scenes/level3/" holds "levels/scenes" but not "levels/level", so it
    // gives "scene3".
    if (Contains(folder, "levels/scenes")) name = FormatString("scene%d", level);
    if (Contains(folder, "levels/level")) name = FormatString("level%d", level);
  }
  const TString target = FormatString("assets/texts/%s.xml", name);
  // TRUE makes the copy fail when the target exists, so an earlier copy is kept; the loader file
  // is written either way.
  CopyFileW(Wide(source).c_str(), Wide(target).c_str(), TRUE);
  const TString loader = TString("LoadStringTable(\"") + target + "\");";
  ReplacePlainFile(folder + "_info.txt", std::string(loader.Data(), static_cast<std::size_t>(loader.ByteLength())));
}

bool CollectLevelScriptTexts() {
  for (int n = 1; n <= 18; ++n) CopyLevelStrings(FormatString("assets/scripts/levels/level%d/", n), n);
  for (int n = 1; n <= 18; ++n) CopyLevelStrings(FormatString("assets/scripts/levels/scenes/level%d/", n), n);
  for (const char* folder : {"assets/scripts/levels/intro/", "assets/scripts/levels/final/",
                             "assets/scripts/levels/final_ce/", "assets/scripts/extras/"})
    CopyLevelStrings(folder, -1);
  return true;
}

void CollectItemImage(const char* path) {
  char drive[_MAX_DRIVE], dir[_MAX_DIR], fileName[_MAX_FNAME], ext[_MAX_EXT];
  _splitpath(path, drive, dir, fileName, ext);
  if (!Contains(fileName, "items_ispy") || !Contains(ext, ".lua")) return;
  if (GetFileSizeByName(path) == 0) return;
  const TString text = ReadPlainFile(path);
  if (!text.HasText()) return;
  const TString group = ItemScriptScene(text);
  const TString current = GetCurrentFolder();
  const TString scriptFolder = dir;
  ForEachItemScriptBlock(text, [&](const ItemScriptBlock& block) {
    // The picture is the first quoted text after the first "=" that follows "image" in the block.
    const int imageAt = block.block.Find("image");
    const int equals = block.block.FindChar('=', 0, imageAt);
    const int quote = equals < 0 ? -1 : block.block.FindChar('"', 0, equals);
    const int endQuote = quote < 0 ? -1 : block.block.FindChar('"', 0, quote + 1);
    if (endQuote < 0) return;
    const TString image = block.block.Substring(quote + 1, endQuote - quote - 1);
    const TString& item = block.name;
    if (StandsAt(item, "it_for", 0) || StandsAt(item, "for_", 0)) return;
    if (!StaysInFolder(image) || !StaysInFolder(item) || !StaysInFolder(group)) {
      VK50::Log(FormatString("Warning: CreateImages skips the item '%s' of %s: its name leaves its folder", item,
                             TString(path)));
      return;
    }
    TString source = current + "\\" + scriptFolder + "ispy\\" + image;
    if (!Contains(source, ".png")) source = source + ".png";
    // Moves the path once from the scripts tree to the images tree:
    // "...\assets\scripts\levels\level1\ispy\key.png" becomes
    // "...\assets\images\levels\level1\ispy\key.png"; 8 is the length of "scripts\".
    const int scripts = source.Find("scripts\\");
    if (scripts >= 0) {
      source.Erase(scripts, 8);
      source.Insert(scripts, "images\\");
    }
    TString folder = current + "/Ispy_items/";
    MakeFolder(folder);
    if (group.HasText()) {
      folder = folder + group;
      MakeFolder(folder);
    }
    TString target;
    // Suffix 0 tries "item.png", then "item_01.png", and "%02d" gives "item_100.png" beyond 99.
    // When every name through kMaxPictureSuffix exists, target stays empty and the item is
    // skipped.
    for (int suffix = 0; suffix <= kMaxPictureSuffix; ++suffix) {
      const TString candidate = folder + "\\" + item + (suffix == 0 ? TString() : FormatString("_%02d", suffix)) + ".png";
      if (!PlainFileExists(candidate)) {
        target = candidate;
        break;
      }
    }
    if (!target.HasText()) return;
    source.ToLower();
    target.ToLower();
    CopyFileW(Wide(source).c_str(), Wide(target).c_str(), FALSE);
  });
}

void CreateImages() {
  ScanDirectoryContext context;
  context.callback = &CollectItemImage;
  context.recurse = true;
  ScanDirectory(context, "assets\\scripts\\levels", "lua");
}
