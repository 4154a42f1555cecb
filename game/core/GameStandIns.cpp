#include "game/core/GameStandIns.h"

#include <string>

#include "core/app/StepRecorder.h"

using VK50::RecordStep;

void RegisterEmitterFxFunctions(lua_State*) { RecordStep("RegisterEmitterFxFunctions"); }
void RegisterBox2dModule(lua_State*) { RecordStep("RegisterBox2dModule"); }
void RegisterISpyFunctions(lua_State*) { RecordStep("RegisterISpyFunctions"); }

TGameTaskManager::TGameTaskManager() { RecordStep("TGameTaskManager"); }

TGameTaskManager& TGameTaskManager::Get() {
  // Never destroyed: nothing of it may run after the program's exit starts.
  static TGameTaskManager* manager = new TGameTaskManager;
  return *manager;
}

TAchievementsManager* TAchievementsManager::sInstance = nullptr;

void TAchievementsManager::Create() {
  if (sInstance != nullptr) return;
  sInstance = new TAchievementsManager;
  RecordStep("TAchievementsManager");
}

void TAchievementsManager::Destroy() {
  delete sInstance;
  sInstance = nullptr;
}

void TAchievementsManager::Clear() { RecordStep("TAchievementsManager::Clear"); }
void TAchievementsManager::LoadTable() { RecordStep("TAchievementsManager::LoadTable"); }
bool TAchievementsManager::LoadFile(const VK50::TString& fileName) {
  RecordStep(std::string("TAchievementsManager::LoadFile ") + fileName.Data());
  return false;
}
void TAchievementsManager::Save(VK50::TBuffer&) { RecordStep("TAchievementsManager::Save"); }
void TAchievementsManager::Load(VK50::TBuffer&) { RecordStep("TAchievementsManager::Load"); }

void RegisterAchievementBindings(lua_State*) { RecordStep("RegisterAchievementBindings"); }
void RegisterCreditsBindings(lua_State*) { RecordStep("RegisterCreditsBindings"); }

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
bool LoadGuideIntoTable(VK50::TString) {
  RecordStep("LoadGuideIntoTable");
  return false;
}
