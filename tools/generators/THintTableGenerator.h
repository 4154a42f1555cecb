// The generators that read a level's scripts as text (never running them)
// and write what the game and the translators need from them: the scenes
// map of a level (its scenes, their items with their state text, and the
// close-up windows each scene holds), the hint table, the disabled-uses
// table and the item string spreadsheets.
//
// Rules:
// - Level scripts and spreadsheets are read through the engine file layer
//   ("assets/..." names); the Lua files run here (the use table, the scene
//   hierarchy tables) run in Lua states of their own, never in the game's.
// - Output files are plain paths relative to the current folder. Each is
//   written whole to a temporary file and put in place in one step, so a run
//   that fails, or is cut short, leaves the old file as it was.
// - Main thread only.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "core/foundation/TString.h"

struct SceneItemInfo {
  // The raw text after "state" up to the next "," or line feed.
  VK50::TString state;
  bool hasHudImage = false;
};

struct SceneInfo {
  enum : int {
    kDeclared = 0,     // "Create_GameScene" in the level's items.lua
    kHiddenObject = 1, // a scene folder run by start.lua, "ispy" in its name
    kFolder = 2,       // any other scene folder run by start.lua
  };
  int kind = kDeclared;
  std::vector<VK50::TString> enlarges;
  std::map<VK50::TString, SceneItemInfo> items;
};

using ScenesMap = std::map<VK50::TString, SceneInfo>;
// Scene name to the names of its way-out items.
using ScenesHierarchyMap = std::map<VK50::TString, std::set<VK50::TString>>;
// Label to text.
using NewStringsMap = std::map<VK50::TString, VK50::TString>;

struct LevelRequest {
  // The level folder, ending in "/" ("assets/scripts/levels/level1/").
  VK50::TString folder;
  bool isCE = true;
};

class THintTableGenerator {
 public:
  // Fills the map from the level's start.lua (the edition's block), its
  // items.lua (the edition's declared scenes) and the items.lua and
  // triggers.lua of every scene folder; entries already there are kept and
  // updated. False, with a log line, when start.lua has no block for the
  // edition or items.lua no "return Group(t".
  static bool GetScenesMap(const LevelRequest& request, ScenesMap& scenes);
  // The same over texts the function gives by file name ("outside" tells
  // that the name holds text read from the scripts).
  using TReadText = std::function<VK50::TString(const VK50::TString& name, bool outside)>;
  static bool ReadScenesMap(const LevelRequest& request, const TReadText& read, ScenesMap& scenes);

  static bool GenerateHintTable(const LevelRequest& request, const VK50::TString& fileName);
  static bool GenerateDisabledUsesTable(LevelRequest& request, const VK50::TString& fileName);
  // Adds the first value of every row of the file's ScenesHierarchy table.
  static bool GetScenesHierarchy(const VK50::TString& fileName, ScenesHierarchyMap& hierarchy);

  static bool GenerateISpyStrings(const LevelRequest& request, const VK50::TString& fileName);
  static bool GenerateInventoryStrings(const LevelRequest& request, const VK50::TString& fileName);
  // Appends a row for every new label the spreadsheet lacks; rows it has
  // keep their text.
  static bool MergeStringsFile(const VK50::TString& fileName, const NewStringsMap& strings);
};

// The state test of the hint and string tables: available and not a trigger.
bool IsHintableState(const VK50::TString& state);
