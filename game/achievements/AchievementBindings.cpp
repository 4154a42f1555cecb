#include "game/achievements/AchievementBindings.h"

#include <cmath>
#include <cstdint>

#include "core/app/StepRecorder.h"
#include "core/script/LuaBinding.h"
#include "core/script/TScript.h"
#include "game/achievements/TAchievementsManager.h"

using VK50::TString;

namespace {

const char kEventKindConstants[] =
    "kGameEventMiniGameStarted = 0;kGameEventMiniGameEntered = 1;kGameEventMiniGameExited = 2;"
    "kGameEventMiniGameFinished = 3;kGameEventMiniGameSkipped = 4;kGameEventISpyStarted = 5;"
    "kGameEventISpyEntered = 6;kGameEventISpyExited = 7;kGameEventISpyFinished = 8;"
    "kGameEventISpyItemFound = 9;kGameEventISpyHintUsed = 10;";

const char kActionConstants[] =
    "kGameEventActionNone = 0;kGameEventActionStart = 1;kGameEventActionFinish = 2;kGameEventActionFail = 4;"
    "kGameEventActionReset = 8;kGameEventActionPause = 16;kGameEventActionUnpause = 32;"
    "kGameEventActionDefault = kGameEventActionStart + kGameEventActionFinish;kGameEventAny = 0xFFFFFFFF;";

const char kConstructors[] =
    "function Achievement(t)\tt.type = 'Achievement';\treturn t;end;"
    "function TimedAchievement(t)\tt.type = 'TimedAchievement';\treturn t;end;";

TAchievement* FindAchievement(const TString& id) {
  TAchievementsManager* manager = TAchievementsManager::Get();
  return manager != nullptr ? manager->Find(id) : nullptr;
}

TString GetTextId(TString id) {
  const TAchievement* achievement = FindAchievement(id);
  return achievement != nullptr ? achievement->GetTextId() : TString();
}

TString GetText(TString id) {
  const TAchievement* achievement = FindAchievement(id);
  return achievement != nullptr ? achievement->GetText() : TString();
}

TString GetAlertTextId(TString id) {
  const TAchievement* achievement = FindAchievement(id);
  return achievement != nullptr ? achievement->GetAlertTextId() : TString();
}

TString GetAlertText(TString id) {
  const TAchievement* achievement = FindAchievement(id);
  return achievement != nullptr ? achievement->GetAlertText() : TString();
}

TString FormatText(TString id, TString text) {
  const TAchievement* achievement = FindAchievement(id);
  return achievement != nullptr ? achievement->FormatText(text) : TString();
}

bool IsCompleted(TString id) {
  const TAchievement* achievement = FindAchievement(id);
  return achievement != nullptr && achievement->IsCompleted();
}

bool IsInProgress(TString id) {
  const TAchievement* achievement = FindAchievement(id);
  return achievement != nullptr && achievement->IsInProgress();
}

std::uint32_t GetCount(TString id) {
  const TAchievement* achievement = FindAchievement(id);
  return achievement != nullptr ? achievement->GetCount() : 0;
}

std::uint32_t GetMaxCount(TString id) {
  const TAchievement* achievement = FindAchievement(id);
  return achievement != nullptr ? achievement->GetMaxCount() : 0;
}

void Increment(TString id) {
  if (TAchievement* achievement = FindAchievement(id)) {
    TAchievementsManager::TBusyScope busy(*TAchievementsManager::Get());
    achievement->Increment();
  }
}

void SetCompleted(TString id) {
  if (TAchievement* achievement = FindAchievement(id)) {
    TAchievementsManager::TBusyScope busy(*TAchievementsManager::Get());
    achievement->SetCompleted();
  }
}

// Kinds 11 and above are not the scripts' to send. The number is truncated
// toward zero; negative numbers (huge as unsigned values), NaN and infinities
// are above 10 as well.
void SendEvent(double kind, TString argument) {
  TAchievementsManager* manager = TAchievementsManager::Get();
  if (manager == nullptr || !(kind > -1.0 && kind < static_cast<double>(kGameEventKindCount))) return;
  manager->SendEvent(static_cast<std::uint32_t>(std::trunc(kind)), argument);
}

}  // namespace

void RegisterAchievementBindings(VK50::TScript* script, TAchievementsManager* manager) {
  VK50::RecordStep("RegisterAchievementBindings");
  if (script == nullptr) return;
  if (manager != nullptr) manager->SetScript(script);
  lua_State* state = script->GetState();
  auto bind = [state](const char* name, auto function) {
    VK50::LuaPushClosure(state, function);
    lua_setglobal(state, name);
  };
  bind("Achievement_GetTextId", &GetTextId);
  bind("Achievement_GetText", &GetText);
  bind("Achievement_GetAlertTextId", &GetAlertTextId);
  bind("Achievement_GetAlertText", &GetAlertText);
  bind("Achievement_FormatText", &FormatText);
  bind("Achievement_IsCompleted", &IsCompleted);
  bind("Achievement_IsInProgress", &IsInProgress);
  bind("Achievement_GetCount", &GetCount);
  bind("Achievement_GetMaxCount", &GetMaxCount);
  bind("Achievement_Increment", &Increment);
  bind("Achievement_SetCompleted", &SetCompleted);
  bind("Achievement_SendEvent", &SendEvent);
  VK50::DoLuaString(script, kEventKindConstants);
  VK50::DoLuaString(script, kActionConstants);
  VK50::DoLuaString(script, kConstructors);
}
