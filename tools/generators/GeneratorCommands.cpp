/*
 * Each command fills in a level request for level 1's script folder and picks a default output
 * path when it gets an empty one. It then hands the work to the hint-table generator or to the
 * item string lists. The CE/SE flag chooses the edition's paths and is passed on in the request.
 */
#include "tools/generators/GeneratorCommands.h"

#include "core/foundation/FileSystem.h"
#include "tools/generators/ItemStringLists.h"
#include "tools/generators/LevelCollectors.h"
#include "tools/generators/THintTableGenerator.h"

using VK50::TString;

namespace {

const char* const kLevelFolder = "assets/scripts/levels/level1/";

}  // namespace

void GenerateHintTableCommand(bool isCE) {
  THintTableGenerator::GenerateHintTable({kLevelFolder, isCE},
                                         TString("assets/scripts/hud/hint_items_") + (isCE ? "CE" : "SE") + ".lua");
}

void GenerateDisabledUsesTableCommand(TString fileName) {
  // Only an empty name is replaced. The request always carries true in the place where the other
  // commands pass isCE.
  if (!fileName.HasText()) fileName = TString(kLevelFolder) + "disabled_uses_table.lua";
  LevelRequest request{kLevelFolder, true};
  THintTableGenerator::GenerateDisabledUsesTable(request, fileName);
}

void GenerateISpyStringsCommand(bool isCE, TString fileName) {
  if (!fileName.HasText()) fileName = "assets/items_ispy.xml";
  THintTableGenerator::GenerateISpyStrings({kLevelFolder, isCE}, fileName);
}

void GenerateInventoryStringsCommand(bool isCE, TString fileName) {
  if (!fileName.HasText()) {
    fileName = TString("assets/strings/") + (isCE ? "ce" : "se") + "/items_inv.xml";
    // FileExists is given the "::"-prefixed name, while the name kept for writing has no prefix.
    if (!VK50::FileExists(TString("::") + fileName)) fileName = "assets/items_inv.xml";
  }
  THintTableGenerator::GenerateInventoryStrings({kLevelFolder, isCE}, fileName);
}

void CreateStringsCommand() { TItemStringLists::Get().CreateItemStrings(); }

void UpdateStringsCommand() { TItemStringLists::Get().UpdateISpyStrings(); }

void CreateTextsCommand() { CollectLevelScriptTexts(); }

void CreateImagesCommand() { CreateImages(); }
