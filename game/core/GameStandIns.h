// Stand-ins for the game subsystems that the start-up calls before they
// exist: each is the least that lets its step run in order, under the real
// name, and records the step by name (core/app/StepRecorder.h) so that the
// order can be checked. Each is replaced when its subsystem lands.
//
// - The developer generators bound by the start-up (developer tools) and
//   the saved-globals exclusion fill (Lua-variable saving).
//
// Main thread only.
#pragma once

#include <lua.hpp>

#include "core/foundation/TString.h"
// RegisterCreditsBindings, run by the start-up beside these.
#include "game/ui/TCredits.h"

namespace VK50 {
class TBuffer;
}

// Developer generators and readers bound as Lua functions by the start-up.
void UpdateISpyStrings();
void CreateItemStrings();
void CreateImages();
void CollectLevelScriptTexts();
void CreateLists();
void GenerateHintTable();
void GenerateScenesTable();
void GenerateDisabledUsesTable();
void GenerateISpyStrings();
void GenerateInventoryStrings();
void FillExclusionVariables();
