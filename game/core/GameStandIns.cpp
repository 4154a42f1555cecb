/*
 * Each start-up generator here only records its own name as a step, so the order in which the
 * start-up calls them can be checked against the recorded sequence.
 */
#include "game/core/GameStandIns.h"

#include <string>

#include "core/app/StepRecorder.h"

using VK50::RecordStep;

// The recorded text equals the function's name; that text is what an order check compares.
void UpdateISpyStrings() { RecordStep("UpdateISpyStrings"); }
void CreateItemStrings() { RecordStep("CreateItemStrings"); }
void CreateImages() { RecordStep("CreateImages"); }
void CollectLevelScriptTexts() { RecordStep("CollectLevelScriptTexts"); }
void CreateLists() { RecordStep("CreateLists"); }
void GenerateHintTable() { RecordStep("GenerateHintTable"); }
void GenerateScenesTable() { RecordStep("GenerateScenesTable"); }
void GenerateDisabledUsesTable() { RecordStep("GenerateDisabledUsesTable"); }
void GenerateISpyStrings() { RecordStep("GenerateISpyStrings"); }
void GenerateInventoryStrings() { RecordStep("GenerateInventoryStrings"); }
void FillExclusionVariables() { RecordStep("FillExclusionVariables"); }
