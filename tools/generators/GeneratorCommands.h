// The developer generators' Lua functions, bound by the game's start-up in
// the GUI script (game/session/StartupFunctions.cpp). None answers a value.
// Main thread only.
#pragma once

#include "core/foundation/TString.h"

// "GenerateScenesTable" and "CreateLists": tools/generators/ScenesHierarchyGenerator.h.
// "GenerateHintTable" (isCE): level 1 into "assets/scripts/hud/hint_items_CE.lua" or "..._SE.lua".
void GenerateHintTableCommand(bool isCE);
// "GenerateDisabledUsesTable" (file name; empty: level 1's
// "disabled_uses_table.lua").
void GenerateDisabledUsesTableCommand(VK50::TString fileName);
// "GenerateISpyStrings" (isCE, file name; empty: "assets/items_ispy.xml").
void GenerateISpyStringsCommand(bool isCE, VK50::TString fileName);
// "GenerateInventoryStrings" (isCE, file name; empty: the edition's
// "assets/strings/<ce|se>/items_inv.xml" when it exists, else
// "assets/items_inv.xml").
void GenerateInventoryStringsCommand(bool isCE, VK50::TString fileName);
// "CreateStrings" and "UpdateStrings".
void CreateStringsCommand();
void UpdateStringsCommand();
// "CreateTexts" and "CreateImages".
void CreateTextsCommand();
void CreateImagesCommand();
