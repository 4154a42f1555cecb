/*
 * Owns the animation commands of one list and carries out the list-wide operations on them:
 * adding, finding actions by table name, stopping, removing and searching by predicate, and saving
 * and loading. Every removal goes through Discard, so a command taken out while the list is busy
 * is parked in the removed list rather than deleted, and FlushRemoved or the destructor deletes it
 * later. Saving writes a count and then, per command, its kind name and a blob; loading reads them
 * back in the same order.
 */
#include "game/core/TAniList.h"

#include <algorithm>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TBuffer.h"
#include "game/core/TAni.h"
#include "game/core/TAniFactory.h"

using VK50::TBuffer;
using VK50::TString;

// If the list is still busy, DeleteAll parks every command in the removed list rather than
// deleting it, so the loop below is what frees them.
TAniList::~TAniList() {
  DeleteAll();
  for (TAni* ani : mRemoved) delete ani;
}

void TAniList::DeleteAll() {
  for (TAni* ani : mAnis) Discard(ani);
  mAnis.clear();
}

void TAniList::Add(TAni* ani) { mAnis.push_back(ani); }

void TAniList::Discard(TAni* ani) {
  if (ani == nullptr) return;
  if (mBusy) {
    mRemoved.push_back(ani);
  } else {
    delete ani;
  }
}

void TAniList::FlushRemoved() {
  if (mBusy) return;
  for (TAni* ani : mRemoved) delete ani;
  mRemoved.clear();
}

TAni** TAniList::FindAction(const TString& tableName, bool addSlot) {
  for (TAni*& ani : mAnis) {
    const TAction* action = dynamic_cast<const TAction*>(ani);
    if (action != nullptr && action->GetTableName() == tableName) return &ani;
  }
  if (!addSlot) return nullptr;
  // The caller must fill this null place. Any later growth of the vector invalidates the returned
  // pointer, so it has to be used before anything else is added.
  mAnis.push_back(nullptr);
  return &mAnis.back();
}

bool TAniList::StopMatching(TAniList& list, TAniPredicate& predicate) {
  bool any = false;
  // Matching commands only become finished. They stay in the list and keep their places.
  for (TAni* ani : list.mAnis) {
    if (ani == nullptr || !predicate.Matches(ani)) continue;
    ani->Stop();
    any = true;
  }
  return any;
}

bool TAniList::RemoveMatching(TAniList& list, TAniPredicate& predicate) {
  bool any = false;
  std::vector<TAni*> kept;
  kept.reserve(list.mAnis.size());
  // Null places fail the match and are kept, so the list's layout changes only by the commands
  // taken out.
  for (TAni* ani : list.mAnis) {
    if (ani != nullptr && predicate.Matches(ani)) {
      list.Discard(ani);
      any = true;
    } else {
      kept.push_back(ani);
    }
  }
  // The swap replaces the vector in one step. While busy, the discarded commands now sit in the
  // removed list.
  list.mAnis.swap(kept);
  return any;
}

TAni* TAniList::FindFirstMatching(TAniPredicate& predicate, TAniList& list) {
  for (TAni* ani : list.mAnis) {
    if (ani != nullptr && predicate.Matches(ani)) return ani;
  }
  return nullptr;
}

bool TAniList::RemoveCommands(const TString& command, TAniList* list) {
  if (list == nullptr) return false;
  TNamedAniPredicate<TAniCommand> predicate;
  predicate.SetName(command);
  return RemoveMatching(*list, predicate);
}

void TAniList::AddCommand(TAniList* list, float delay, const TString& command) {
  if (list == nullptr) return;
  auto* ani = new TAniCommand;
  ani->SetDelay(delay);
  ani->SetCommand(command);
  ani->Resume();
  list->Add(ani);
}

bool TAniList::StartAction(const TString& tableName, TAniList& list) {
  TAni** place = list.FindAction(tableName, false);
  if (place != nullptr) {
    // A running action is left alone and reported with false.
    if (!(*place)->IsFinished()) return false;
    list.Discard(*place);
    *place = nullptr;
  }
  auto* action = new TAction;
  action->SetTableName(tableName);
  action->Resume();
  // Reusing the place keeps the action at its old position in the run order.
  if (place != nullptr) {
    *place = action;
  } else {
    list.Add(action);
  }
  return true;
}

void TAniList::Serialize(TBuffer& buffer) const {
  std::int32_t count = 0;
  // Null places are not written, so the count equals the number of entries that follow.
  for (const TAni* ani : mAnis) count += ani != nullptr ? 1 : 0;
  buffer.AppendInt(count);
  for (const TAni* ani : mAnis) {
    if (ani == nullptr) continue;
    buffer.AppendString(TString("class ") + TString(ani->GetClassName()));
    // Each command goes into its own buffer. As a blob, its length comes first, so a reader can
    // step over a kind it cannot make.
    TBuffer data(new TBuffer::TChunkGrowthStrategy(128));
    ani->Serialize(data);
    buffer.AppendBlob(data);
  }
}

bool TAniList::Deserialize(TBuffer& buffer) {
  // Clearing first means that on failure the list is left empty rather than half replaced.
  DeleteAll();
  const std::int32_t count = buffer.ReadInt();
  // Each command takes at least its two length words.
  const std::int32_t left = buffer.GetSize() - buffer.GetPosition();
  // For example, with 40 bytes left no more than 5 commands can fit, so a larger count is rejected
  // before any allocation.
  bool ok = !buffer.Failed() && count >= 0 && count <= kMaxSavedCommands && count <= left / 8;
  for (std::int32_t i = 0; ok && i < count; ++i) {
    const TString kind = buffer.ReadString();
    TBuffer data(new TBuffer::TChunkGrowthStrategy(128));
    ok = buffer.ReadBlob(data) && !buffer.Failed();
    if (!ok) break;
    TAni* ani = TAniFactory::Get().Create(kind);
    // An unknown kind has already had its blob read, so the next entry still starts at the right
    // position.
    if (ani == nullptr) continue;
    if (!ani->Deserialize(data)) {
      delete ani;
      ok = false;
      break;
    }
    Add(ani);
  }
  if (!ok) {
    VK50::Log(VK50::FormatString("ERROR: TAniList::Deserialize: damaged animation list (%d commands)", count));
    DeleteAll();
  }
  return ok;
}
