/*
 * Lua-facing animation functions. Each one builds a predicate from the table through the predicate
 * factory and applies it to an animation list. The "In" variants take any list; the others use the
 * game thread's list, which is null without a game or a game thread.
 */
#include "game/core/GameAniFunctions.h"

#include <memory>

#include "core/script/TLuaObjectWrapper.h"
#include "game/core/TAniFactory.h"
#include "game/core/TAniList.h"
#include "game/core/TGame.h"
#include "game/core/TGameThread.h"

using VK50::TString;

namespace {

// The predicate the table's "type" names, loaded from the table; null for a
// type no predicate has.
std::unique_ptr<TAniPredicate> MakePredicate(VK50::TLuaTable* table) {
  if (table == nullptr) return nullptr;
  // A table without "type" asks the factory for an empty name; Load runs only when the factory
  // made a predicate.
  std::unique_ptr<TAniPredicate> predicate(TAniPredicateFactory::Get().Create(table->GetString("type", TString())));
  if (predicate != nullptr) predicate->Load(*table);
  return predicate;
}

}  // namespace

TAniList* GetGlobalAniList() {
  TGame* game = TGame::Get();
  // Each step is checked for null, so a game without a thread also gives null.
  TGameThread* thread = game != nullptr ? game->GetGameThread() : nullptr;
  return thread != nullptr ? &thread->GetAniList() : nullptr;
}

bool StopAniIn(TAniList* list, VK50::TLuaTable* table) {
  std::unique_ptr<TAniPredicate> predicate = MakePredicate(table);
  // Short-circuits to false for a null list or no predicate; otherwise the answer is
  // StopMatching's.
  return list != nullptr && predicate != nullptr && TAniList::StopMatching(*list, *predicate);
}

bool RemoveAniIn(TAniList* list, VK50::TLuaTable* table) {
  std::unique_ptr<TAniPredicate> predicate = MakePredicate(table);
  return list != nullptr && predicate != nullptr && TAniList::RemoveMatching(*list, *predicate);
}

bool IsAniActiveIn(TAniList* list, VK50::TLuaTable* table) {
  std::unique_ptr<TAniPredicate> predicate = MakePredicate(table);
  if (list == nullptr || predicate == nullptr) return false;
  // Only the first match is checked: when it has finished, the answer is false even if a later
  // match still runs.
  const TAni* ani = TAniList::FindFirstMatching(*predicate, *list);
  return ani != nullptr && !ani->IsFinished();
}

bool StopAni(VK50::TLuaTable* table) { return StopAniIn(GetGlobalAniList(), table); }

bool RemoveAni(VK50::TLuaTable* table) { return RemoveAniIn(GetGlobalAniList(), table); }

bool IsAniActive(VK50::TLuaTable* table) { return IsAniActiveIn(GetGlobalAniList(), table); }

void DelayedCommand(TString command, float delay) { TAniList::AddCommand(GetGlobalAniList(), delay, command); }

bool RemoveDelayedCommand(TString command) { return TAniList::RemoveCommands(command, GetGlobalAniList()); }

bool StartGlobalAction(TString name) {
  TAniList* list = GetGlobalAniList();
  // StartAction takes a reference, so the null list is rejected first.
  return list != nullptr && TAniList::StartAction(name, *list);
}
