/*
 * Exposes achievement queries and steps to Lua as free functions keyed by achievement id, then
 * runs three Lua chunks that define the event-kind constants, the action constants and the two
 * constructor functions. Each call finds the manager through TAchievementsManager::Get() again.
 * Queries go through Ask, which falls back to a value-initialised result. Steps go through Step,
 * which holds the manager's busy scope for the length of the step. SendEvent checks the kind
 * before the manager sees it. Registration binds the functions first and defines the Lua globals
 * after them.
 */
#include "game/achievements/AchievementBindings.h"

#include <cstdint>

#include "core/app/StepRecorder.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/script/LuaBinding.h"
#include "core/script/TScript.h"
#include "game/achievements/TAchievementsManager.h"

using VK50::TString;

namespace {

// These numbers must match the enum in TAchievement.h, and SendEvent forwards only kinds below
// kGameEventKindCount, so a new kind has to be added in all three places.
const char kEventKindConstants[] =
    "kGameEventMiniGameStarted = 0;kGameEventMiniGameEntered = 1;kGameEventMiniGameExited = 2;"
    "kGameEventMiniGameFinished = 3;kGameEventMiniGameSkipped = 4;kGameEventISpyStarted = 5;"
    "kGameEventISpyEntered = 6;kGameEventISpyExited = 7;kGameEventISpyFinished = 8;"
    "kGameEventISpyItemFound = 9;kGameEventISpyHintUsed = 10;";

// The bits mirror the action enum in TAchievementLogic.h. kGameEventAny sets all 32 bits, and
// ToBits32 keeps that unsigned pattern when an events table uses it.
const char kActionConstants[] =
    "kGameEventActionNone = 0;kGameEventActionStart = 1;kGameEventActionFinish = 2;kGameEventActionFail = 4;"
    "kGameEventActionReset = 8;kGameEventActionPause = 16;kGameEventActionUnpause = 32;"
    "kGameEventActionDefault = kGameEventActionStart + kGameEventActionFinish;kGameEventAny = 0xFFFFFFFF;";

// Each constructor tags its table with the name of a factory builder and returns it, so an entry
// written as Achievement{...} is built by the matching builder.
const char kConstructors[] =
    "function Achievement(t)\tt.type = 'Achievement';\treturn t;end;"
    "function TimedAchievement(t)\tt.type = 'TimedAchievement';\treturn t;end;";

// Every binding looks up its achievement here. The result is null both when there is no manager
// and when the id is unknown.
TAchievement* FindAchievement(const TString& id) {
  TAchievementsManager* manager = TAchievementsManager::Get();
  return manager != nullptr ? manager->Find(id) : nullptr;
}

// A query of the achievement with the id, or the neutral value of its type
// ("", false, 0) for an id the manager does not know.
template <typename R>
R Ask(const TString& id, R (TAchievement::*query)() const) {
  const TAchievement* achievement = FindAchievement(id);
  return achievement != nullptr ? (achievement->*query)() : R();
}

TString GetTextId(TString id) { return Ask(id, &TAchievement::GetTextId); }
TString GetText(TString id) { return Ask(id, &TAchievement::GetText); }
TString GetAlertTextId(TString id) { return Ask(id, &TAchievement::GetAlertTextId); }
TString GetAlertText(TString id) { return Ask(id, &TAchievement::GetAlertText); }
bool IsCompleted(TString id) { return Ask(id, &TAchievement::IsCompleted); }
bool IsInProgress(TString id) { return Ask(id, &TAchievement::IsInProgress); }
std::uint32_t GetCount(TString id) { return Ask(id, &TAchievement::GetCount); }
std::uint32_t GetMaxCount(TString id) { return Ask(id, &TAchievement::GetMaxCount); }

TString FormatText(TString id, TString text) {
  const TAchievement* achievement = FindAchievement(id);
  // An unknown id gives an empty string, not the text unchanged.
  return achievement != nullptr ? achievement->FormatText(text) : TString();
}

// A step of the achievement with the id; its callbacks may replace the
// achievements, so the manager keeps this one alive meanwhile.
void Step(const TString& id, void (TAchievement::*step)()) {
  if (TAchievement* achievement = FindAchievement(id)) {
    // Get() cannot be null here, because the achievement was just found through it.
    TAchievementsManager::TBusyScope busy(*TAchievementsManager::Get());
    (achievement->*step)();
  }
}

void Increment(TString id) { Step(id, &TAchievement::Increment); }
void SetCompleted(TString id) { Step(id, &TAchievement::SetCompleted); }

// Kinds 11 and above are not the scripts' to send. The number is truncated
// toward zero; negative numbers (huge as unsigned values), NaN and infinities
// are above 10 as well.
void SendEvent(double kind, TString argument) {
  TAchievementsManager* manager = TAchievementsManager::Get();
  // Worked cases: kind 3.7 passes and truncates to 3; -0.5 passes the lower bound and truncates
  // toward zero to 0; 10.9 gives 10; 11 is refused; NaN fails both comparisons and is refused.
  if (manager == nullptr || !(kind > -1.0 && kind < static_cast<double>(kGameEventKindCount))) return;
  manager->SendEvent(VK50::TruncateToInteger<std::uint32_t>(kind), argument);
}

}  // namespace

void RegisterAchievementBindings(VK50::TScript* script, TAchievementsManager* manager) {
  VK50::RecordStep("RegisterAchievementBindings");
  // With a null script nothing is bound and the manager is left untouched.
  if (script == nullptr) return;
  // A null manager skips only this step. The bindings are still installed and reach whichever
  // manager Get() returns at call time.
  if (manager != nullptr) manager->SetScript(script);
  lua_State* state = script->GetState();
  VK50::TLuaBinder bind(state);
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
  // These run after the bindings, as plain Lua chunks that define globals. kGameEventActionDefault
  // relies on the constants defined earlier in the same chunk.
  VK50::DoLuaString(script, kEventKindConstants);
  VK50::DoLuaString(script, kActionConstants);
  VK50::DoLuaString(script, kConstructors);
}
