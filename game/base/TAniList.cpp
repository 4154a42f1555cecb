/*
 * Holds owned animation commands in mAnis and runs them in passes, deferring deletion while a pass
 * runs. mBusy marks a running pass; during it, Discard moves commands to mParked, and FlushParked
 * deletes them once the pass ends or when no pass runs. mLocked keeps passes out during Save and
 * Load. mCurrent is the index under update, so Save can skip it. The slot helpers and StartAction
 * replace entries in place, and the predicate helpers stop, remove or find commands.
 */
#include "game/base/TAniList.h"

#include <algorithm>
#include <memory>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TBuffer.h"
#include "game/base/TAni.h"
#include "game/base/TAniFactory.h"
#include "game/base/TWindowRGBA.h"

using VK50::TBuffer;
using VK50::TString;

namespace {

const TString& FuncKindName() {
  static const TString name("class TAniFunc");
  return name;
}

}  // namespace

TAniList* GetSceneAniList(VK50::TWindow* window) {
  // The search starts at the parent, so the window itself is never chosen. An ancestor that casts
  // but has no list of its own is passed over.
  for (VK50::TWindow* w = window != nullptr ? window->GetParent() : nullptr; w != nullptr; w = w->GetParent()) {
    TWindowRGBA* scene = TWindowRGBA::Cast(w);
    if (TAniList* list = scene != nullptr ? scene->GetOwnAniList() : nullptr) return list;
  }
  return nullptr;
}

TAniList::~TAniList() {
  // Active entries may be null, which delete accepts.
  for (TAni* ani : mAnis) delete ani;
  for (TAni* ani : mParked) delete ani;
}

void TAniList::DeleteAll() {
  // During a pass the running command may be among them: they are deleted
  // when the pass ends.
  for (TAni* ani : mAnis) Discard(ani);
  mAnis.clear();
  // A busy list leaves the parked commands for the FlushParked at the end of Process.
  if (!mBusy) FlushParked();
}

void TAniList::Add(TAni* ani) { mAnis.push_back(ani); }

bool TAniList::IsEmpty() const {
  // A list holding only empty places, such as {null, null}, also counts as empty.
  return std::all_of(mAnis.begin(), mAnis.end(), [](const TAni* ani) { return ani == nullptr; });
}

void TAniList::Discard(TAni* ani) {
  if (ani == nullptr) return;
  if (mBusy) {
    mParked.push_back(ani);
  } else {
    delete ani;
  }
}

void TAniList::Compact() { mAnis.erase(std::remove(mAnis.begin(), mAnis.end(), nullptr), mAnis.end()); }

void TAniList::FlushParked() {
  // Swapping first means a destructor that parks more commands adds them to the emptied mParked,
  // not to the vector being iterated.
  std::vector<TAni*> parked;
  parked.swap(mParked);
  for (TAni* ani : parked) delete ani;
}

void TAniList::Process(TAniList& list, int passKind, float dt) {
  // The guard makes a nested or locked call return without touching the list.
  if (list.mLocked || list.mBusy) return;
  list.mBusy = true;
  // The entries of the pass, fixed at its start: an entry that was taken
  // out or replaced since is not updated.
  const std::vector<TAni*> pass(list.mAnis);
  for (std::size_t i = 0; i < pass.size(); ++i) {
    TAni* ani = pass[i];
    // Removal or replacement changes the slot. For example, if RemoveMatching nulled slot 2 during
    // this pass, then mAnis[2] != pass[2] and the entry is skipped.
    if (ani == nullptr || i >= list.mAnis.size() || list.mAnis[i] != ani) continue;
    if (ani->GetPassKind() != passKind || ani->IsFinished()) continue;
    // mCurrent lets Save leave out the command being updated.
    list.mCurrent = static_cast<int>(i);
    if (!ani->Update(dt)) ani->Stop();
  }
  list.mCurrent = -1;
  std::vector<TAni*> kept;
  kept.reserve(list.mAnis.size());
  // Finished entries of every pass kind are parked. The kept entries keep their order, and the
  // nulls are dropped here.
  for (TAni* ani : list.mAnis) {
    if (ani == nullptr) continue;
    if (ani->IsFinished()) {
      list.mParked.push_back(ani);
    } else {
      kept.push_back(ani);
    }
  }
  list.mAnis.swap(kept);
  list.mBusy = false;
  // The flush comes after mBusy is cleared, so Discard calls made from inside the deletes delete
  // at once.
  list.FlushParked();
}

TAni** TAniList::FindSlot(VK50::TWindow* window, TAniList& list, bool create) {
  for (TAni*& ani : list.mAnis) {
    // The first empty place wins even when a later entry targets the window. For example, {A(w1),
    // null, B(w2)} searched for w2 returns slot 1.
    if (ani == nullptr || ani->GetTarget() == window) return &ani;
  }
  if (!create) return nullptr;
  // The returned pointer points into the vector, so any later append invalidates it. Fill the slot
  // before adding anything else.
  list.mAnis.push_back(nullptr);
  return &list.mAnis.back();
}

TAni** TAniList::FindActionSlot(TAniList& list, const TString& name, bool create) {
  for (TAni*& ani : list.mAnis) {
    // Null slots cast to null and are not reused here, unlike in FindSlot.
    const TAction* action = dynamic_cast<const TAction*>(ani);
    if (action != nullptr && action->GetTableName() == name) return &ani;
  }
  if (!create) return nullptr;
  list.mAnis.push_back(nullptr);
  return &list.mAnis.back();
}

bool TAniList::StopMatching(TAniList& list, TAniPredicate& predicate) {
  bool any = false;
  for (TAni* ani : list.mAnis) {
    if (ani == nullptr || !predicate.Matches(ani)) continue;
    // A stopped command stays in the list. Only Process or a removal takes it out.
    ani->Stop();
    any = true;
  }
  return any;
}

bool TAniList::RemoveMatching(TAniList& list, TAniPredicate& predicate) {
  bool any = false;
  for (TAni*& ani : list.mAnis) {
    if (ani == nullptr || !predicate.Matches(ani)) continue;
    list.Discard(ani);
    // Nulling the slot after Discard lets a running pass see the change through its index check.
    ani = nullptr;
    any = true;
  }
  // A running pass keeps its positions; it drops the empty places itself.
  if (!list.mBusy) list.Compact();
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

namespace {

// A command that runs after the delay: its text, or the hook of that name.
void AddDelayed(TAniList* list, float delay, const TString& text, bool hook) {
  if (list == nullptr) return;
  auto* ani = new TAniCommand;
  if (hook) {
    ani->StartHookCall(delay, text);
  } else {
    ani->Start(delay, text);
  }
  ani->Resume();
  list->Add(ani);
}

}  // namespace

void TAniList::AddCommand(TAniList* list, float delay, const TString& command) {
  AddDelayed(list, delay, command, false);
}

void TAniList::AddHookCall(TAniList* list, float delay, const TString& hook) { AddDelayed(list, delay, hook, true); }

bool TAniList::StartAction(const TString& tableName, TAniList& list) {
  TAni** slot = FindActionSlot(list, tableName, false);
  // A found slot always holds a TAction, so the dereference is valid. An action that still runs
  // makes the call return false without loading.
  if (slot != nullptr && !(*slot)->IsFinished()) return false;
  auto action = std::make_unique<TAction>();
  // If loading fails, unique_ptr deletes the new action and the list stays unchanged.
  if (!action->LoadSteps(tableName)) return false;
  action->Resume();
  // The create search appends a null slot, and Discard(nullptr) returns at once.
  if (slot == nullptr) slot = FindActionSlot(list, tableName, true);
  // A finished action may be the one whose update runs: Discard keeps it
  // alive until the pass ends.
  list.Discard(*slot);
  *slot = action.release();
  return true;
}

void TAniList::Save(TBuffer& buffer, TAniList& list) {
  list.mLocked = true;
  std::int32_t count = 0;
  // This count uses the same skips as the writing loop, so it equals the number of records
  // written.
  for (std::size_t i = 0; i < list.mAnis.size(); ++i) {
    if (list.mAnis[i] != nullptr && static_cast<int>(i) != list.mCurrent) ++count;
  }
  buffer.AppendInt(count);
  for (std::size_t i = 0; i < list.mAnis.size(); ++i) {
    const TAni* ani = list.mAnis[i];
    if (ani == nullptr || static_cast<int>(i) == list.mCurrent) continue;
    const TString kind = TString("class ") + TString(ani->GetClassName());
    buffer.AppendString(kind);
    // A function command is written as its kind name only, with no record.
    if (!(kind == FuncKindName())) ani->Serialize(buffer);
  }
  list.mLocked = false;
}

bool TAniList::Load(TAniList& list, TBuffer& buffer) {
  list.mLocked = true;
  const std::int32_t count = buffer.ReadInt();
  // Each command takes at least its kind name's length word.
  const std::int32_t left = buffer.GetSize() - buffer.GetPosition();
  // For example, 20 bytes left after the count allows at most 5 commands.
  bool ok = !buffer.Failed() && count >= 0 && count <= left / 4;
  if (!ok) {
    VK50::Log(VK50::FormatString("ERROR: TAniList::Load: damaged animation list (%d commands)", count));
  }
  for (std::int32_t i = 0; ok && i < count; ++i) {
    const TString kind = buffer.ReadString();
    if (buffer.Failed()) {
      VK50::Log(VK50::FormatString("ERROR: TAniList::Load: damaged animation list at command %d", i));
      ok = false;
      break;
    }
    // A function kind has no record to read, which matches Save.
    if (kind == FuncKindName()) continue;
    std::unique_ptr<TAni> ani(TAniFactory::Get().Create(kind));
    if (ani == nullptr) {
      // Records carry no length: what follows an unknown kind cannot be
      // skipped.
      VK50::Log(VK50::FormatString("ERROR: TAniList::Load: unknown animation kind '%s'", kind));
      ok = false;
      break;
    }
    if (!ani->Deserialize(buffer)) {
      VK50::Log(VK50::FormatString("ERROR: TAniList::Load: damaged %s record", kind));
      ok = false;
      break;
    }
    // New commands go after the existing ones. On a later failure, those already added stay.
    list.Add(ani.release());
  }
  list.mLocked = false;
  return ok;
}
