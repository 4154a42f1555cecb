#include "game/achievements/TAchievementsManager.h"

#include <cstring>
#include <utility>

#include "core/app/StepRecorder.h"
#include "core/foundation/AsideCopies.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TBuffer.h"
#include "core/foundation/TPrefsDB.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/ScriptValueLog.h"
#include "core/script/LuaStack.h"
#include "core/script/TLuaObjectWrapper.h"
#include "core/script/TScript.h"
#include "game/base/TSettings.h"

using VK50::FormatString;
using VK50::Log;
using VK50::TBuffer;
using VK50::TString;

namespace {

constexpr char kBlobTag[4] = {'A', 'C', 'H', 'V'};
// The current player in the preferences database's accessors.
constexpr int kCurrentPlayer = -2;

// The keys an entry is read by (TAchievement::Load, TTimedAchievement::Load
// and the manager's "type").
const char* const kEntryKeys[] = {
    "type", "id", "count", "maxCount", "defaultTextId", "progressTextId", "completedTextId",
    "alertProgressTextId", "alertCompletedTextId", "onIncrement", "onComplete", "globalLogic",
    "maxTime", "maxEventsCount",
};

// Pushes a plain copy of the entry at the index of the achievements table
// at tableIndex, or nil when it is not a table. Indexing a script's table
// may run its metamethods: every read goes through the protected access, and
// a failure goes to the caller's scope. The copy has no metatable, so
// reading it later runs no Lua at all. "events" is copied with raw
// traversal.
void PushEntryCopy(lua_State* state, int tableIndex, std::int32_t index) {
  lua_pushinteger(state, index);
  VK50::LuaProtectedGetTable(state, tableIndex);
  if (!lua_istable(state, -1)) {
    lua_pop(state, 1);
    lua_pushnil(state);
    return;
  }
  const int entry = lua_gettop(state);
  lua_newtable(state);
  const int copy = entry + 1;
  for (const char* key : kEntryKeys) {
    VK50::LuaProtectedGetField(state, entry, key);
    VK50::LuaRawSetField(state, copy, key);
  }
  VK50::LuaProtectedGetField(state, entry, "events");
  if (lua_istable(state, -1)) {
    const int events = lua_gettop(state);
    lua_newtable(state);
    lua_pushnil(state);
    while (VK50::LuaProtectedNext(state, events)) {
      lua_pushvalue(state, -2);
      lua_insert(state, -2);
      lua_rawset(state, events + 1);
    }
    lua_replace(state, events);
  }
  VK50::LuaRawSetField(state, copy, "events");
  lua_remove(state, entry);
}

}  // namespace

TAchievementsManager* TAchievementsManager::sInstance = nullptr;

TAchievementsManager* TAchievementsManager::Create() {
  if (sInstance == nullptr) {
    sInstance = new TAchievementsManager;
    VK50::RecordStep("TAchievementsManager");
  }
  return sInstance;
}

void TAchievementsManager::Destroy() {
  delete sInstance;
  sInstance = nullptr;
}

void AttachAchievementsToSettings() {
  TSettingsHooks& hooks = TSettings::Hooks();
  hooks.currentUserChanged = [](int index, VK50::TPrefsDB* prefs) {
    TAchievementsManager::Create()->SetCurrentUser(index, prefs);
  };
  hooks.initAchievements = [](const TString& file, VK50::TPrefsDB* prefs) {
    TAchievementsManager::Create()->InitAchievements(file, prefs);
  };
  hooks.settingsDeleted = &TAchievementsManager::Destroy;
}

TAchievementsManager::TAchievementsManager() = default;

TAchievementsManager::~TAchievementsManager() {
  mAchievements.clear();
  mRetired.clear();
  mTable.reset();
  SetScript(nullptr);
}

void TAchievementsManager::SetScript(VK50::TScript* script) {
  if (mAnchor != nullptr) luaL_unref(mAnchor, LUA_REGISTRYINDEX, mAnchorRef);
  mAnchor = nullptr;
  mScript = script;
  if (script == nullptr) return;
  lua_State* state = script->GetState();
  mAnchor = lua_newthread(state);
  mAnchorRef = luaL_ref(state, LUA_REGISTRYINDEX);
}

TAchievementsManager::TBusyScope::TBusyScope(TAchievementsManager& manager) : mManager(manager) {
  ++mManager.mBusy;
}

TAchievementsManager::TBusyScope::~TBusyScope() {
  if (--mManager.mBusy == 0) mManager.mRetired.clear();
}

void TAchievementsManager::Clear() {
  ++mGeneration;
  if (mBusy > 0) {
    for (auto& entry : mAchievements) mRetired.push_back(std::move(entry.second));
  }
  mAchievements.clear();
}

bool TAchievementsManager::LoadFile(const TString& fileName) {
  if (mLoading) {
    Log(FormatString("ERROR: TAchievementsManager::LoadFile: %s asked for while a table loads", fileName));
    return false;
  }
  Clear();
  mTable.reset();
  if (mScript == nullptr || !mScript->RunFile(fileName)) return false;
  return LoadGlobalTable();
}

bool TAchievementsManager::LoadGlobalTable() {
  if (mAnchor == nullptr) return LoadTable(nullptr);
  lua_State* state = mAnchor;
  const int top = lua_gettop(state);
  VK50::LuaRawGetGlobal(state, "Achievements");
  VK50::TLuaTable* table = nullptr;
  if (lua_istable(state, -1)) table = new VK50::TLuaTable(state);
  lua_settop(state, top);
  return LoadTable(table);
}

bool TAchievementsManager::LoadTable(VK50::TLuaTable* table) {
  if (mLoading) {
    // The entries of the outer load are being read: it keeps its table.
    Log("ERROR: TAchievementsManager::LoadTable: asked for while a table loads");
    if (table != mTable.get()) delete table;
    return false;
  }
  Clear();
  if (table != mTable.get()) mTable.reset(table);
  if (table == nullptr) return false;

  mLoading = true;
  TBusyScope busy(*this);
  TAchievementsFactory factory;
  // The length is read again before every entry, as reading an entry may
  // run Lua (metamethods) that changes the table.
  for (std::int32_t i = 1; i <= table->GetLength(); ++i) {
    std::unique_ptr<VK50::TLuaTable> entry{CopyEntryAt(*table, i)};
    if (!entry) continue;
    const TString type = entry->GetString("type", "Achievement");
    std::unique_ptr<TAchievement> achievement{factory.Create(type)};
    if (!achievement) {
      Log(FormatString("ERROR: TAchievementsManager: entry %d has the unknown type %s; skipped", i, type));
      continue;
    }
    achievement->Load(*entry);
    // The first entry with an id wins.
    const TString id = achievement->GetId();
    mAchievements.try_emplace(id, std::move(achievement));
  }
  mLoading = false;
  return true;
}

VK50::TLuaTable* TAchievementsManager::CopyEntryAt(const VK50::TLuaTable& table, std::int32_t index) {
  lua_State* state = table.GetLuaState();
  const int top = lua_gettop(state);
  // The reads' failures come here: an entry that does not read is skipped.
  VK50::TLuaScriptErrorScope scope(state);
  table.Push();
  PushEntryCopy(state, lua_gettop(state), index);
  VK50::TLuaTable* entry = nullptr;
  if (scope.Failed()) {
    Log(FormatString("ERROR: TAchievementsManager: entry %d could not be read: %s", index,
                     VK50::MessageForLog(scope.Message())));
  } else if (lua_istable(state, -1)) {
    entry = new VK50::TLuaTable(state);
  }
  lua_settop(state, top);
  return entry;
}

void TAchievementsManager::Reset() {
  Clear();
  if (mTable) LoadTable(mTable.get());
}

void TAchievementsManager::SendEvent(std::uint32_t kind, const TString& argument) {
  TBusyScope busy(*this);
  const std::uint32_t generation = mGeneration;
  for (auto& entry : mAchievements) {
    entry.second->HandleEvent(kind, argument);
    // A callback replaced the achievements: the walk ends with the old map.
    if (mGeneration != generation) break;
  }
}

TAchievement* TAchievementsManager::Find(const TString& id) const {
  const auto found = mAchievements.find(id);
  return found != mAchievements.end() ? found->second.get() : nullptr;
}

void TAchievementsManager::Save(TBuffer& buffer) {
  if (!mTable) return;
  buffer.AppendBytes(kBlobTag, sizeof(kBlobTag));
  buffer.AppendInt(static_cast<std::int32_t>(kBlobVersion));
  buffer.AppendInt(static_cast<std::int32_t>(mAchievements.size()));
  for (auto& [id, achievement] : mAchievements) {
    buffer.AppendString(id);
    TBuffer record(new TBuffer::TChunkGrowthStrategy(256));
    achievement->Serialize(record);
    buffer.AppendBlob(record);
  }
}

bool TAchievementsManager::Load(TBuffer& buffer) {
  if (!mTable) return true;
  char tag[sizeof(kBlobTag)] = {};
  buffer.ReadBytes(tag, sizeof(tag));
  const auto version = static_cast<std::uint32_t>(buffer.ReadInt());
  const auto count = static_cast<std::uint32_t>(buffer.ReadInt());
  if (buffer.Failed() || std::memcmp(tag, kBlobTag, sizeof(tag)) != 0) {
    Log("ERROR: TAchievementsManager::Load: not an achievements blob; the table's state stays");
    return false;
  }
  if (version != kBlobVersion) {
    Log(FormatString("ERROR: TAchievementsManager::Load: blob version %u is not known; the table's state stays",
                     version));
    return false;
  }
  // Each record takes at least its two length words.
  const auto left = static_cast<std::uint32_t>(buffer.GetSize() - buffer.GetPosition());
  if (count > left / 8) {
    Log(FormatString("ERROR: TAchievementsManager::Load: %u records cannot fit the blob", count));
    return false;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!LoadRecord(buffer, i)) {
      Log(FormatString("ERROR: TAchievementsManager::Load: record %u of the blob is damaged; it and the "
                       "records after it are not read",
                       i));
      return false;
    }
  }
  return true;
}

bool TAchievementsManager::LoadRecord(TBuffer& buffer, std::uint32_t index) {
  const TString id = buffer.ReadString();
  TBuffer record(new TBuffer::TChunkGrowthStrategy(256));
  if (buffer.Failed() || !buffer.ReadBlob(record)) return false;
  TAchievement* achievement = Find(id);
  if (achievement == nullptr) {
    Log(FormatString("TAchievementsManager::Load: record %u names no achievement of the table; skipped", index));
  } else if (!achievement->Deserialize(record)) {
    Log(FormatString("TAchievementsManager::Load: record %u does not match its achievement; skipped", index));
  }
  return true;
}

bool TAchievementsManager::InitAchievements(const TString& fileName, VK50::TPrefsDB* prefs) {
  const bool loaded = LoadFile(fileName);
  LoadAchievements(prefs);
  return loaded;
}

void TAchievementsManager::SetCurrentUser(int index, VK50::TPrefsDB* prefs) {
  Reset();
  if (index >= 0) LoadAchievements(prefs);
}

void TAchievementsManager::LoadAchievements(VK50::TPrefsDB* prefs) {
  if (prefs == nullptr || !mTable) return;
  TBuffer buffer(new TBuffer::TChunkGrowthStrategy(1024));
  bool damaged = false;
  if (ReadPropertyBlob(*prefs, kBlobKey, buffer, kCurrentPlayer, &damaged)) {
    if (Load(buffer)) return;
    damaged = true;
  }
  if (damaged) {
    KeepDamagedBlobAside(*prefs);
    return;
  }
  // Every save writes the achievements with the saved game: a saved game
  // without them means they were lost.
  for (const bool collectorsEdition : {false, true}) {
    if (!IsProgressSaved(*prefs, collectorsEdition, kCurrentPlayer)) continue;
    Log("ERROR: TAchievementsManager: the player has a saved game but no saved achievements; they start again");
    SetPlayerNotice("notice_achievements_missing");
    return;
  }
}

void TAchievementsManager::KeepDamagedBlobAside(VK50::TPrefsDB& prefs) {
  // The copies, oldest first: "achievements_damaged", "achievements_damaged2"
  // ... by the rule of AsideCopies.h, so that the newest damage is always
  // kept.
  const auto asideName = [](int n) {
    return TString(kBlobKey) + "_damaged" + (n > 1 ? TString::Printf("%d", n) : TString());
  };
  // Both halves as they are, so that nothing of the damaged blob is lost;
  // the blob itself then holds the state read, in the same commit, asked
  // for also when the state read could not be written.
  VK50::TAsideName aside;
  bool copied = false;
  {
    const VK50::TPrefsCommitScope step(&prefs);
    aside = VK50::TakeAsideName([&](int n) { return HasPropertyBlobPart(prefs, asideName(n), kCurrentPlayer); },
                                [&](int from, int to) {
                                  return CopyPropertyBlobRaw(prefs, asideName(from), asideName(to), kCurrentPlayer);
                                });
    copied = aside.name > 0 && CopyPropertyBlobRaw(prefs, kBlobKey, asideName(aside.name), kCurrentPlayer);
    SaveAchievements(&prefs);
    prefs.Commit();
  }
  // The copy was kept when it was written and the scope's commit is made by
  // now, or still held by an outer scope, which counts as made (as Commit
  // answers there).
  const TString name = asideName(aside.name > 0 ? aside.name : VK50::kAsideCopies);
  if (copied && (prefs.IsCommitHeld() || !prefs.LastCommitFailed())) {
    Log(FormatString("ERROR: TAchievementsManager: the saved achievements are damaged; they were kept aside as %s%s",
                     name, aside.droppedOldest ? TString(", the oldest copy kept aside went") : TString()));
    SetPlayerNotice("notice_achievements_damaged");
  } else {
    Log(FormatString("ERROR: TAchievementsManager: the saved achievements are damaged; they could not be kept aside"
                     " as %s",
                     name));
    SetPlayerNotice("notice_achievements_damaged_unkept");
  }
}

void TAchievementsManager::SaveAchievements(VK50::TPrefsDB* prefs) {
  // Without a table there is nothing to save, and an empty blob would wipe
  // the progress the player has stored.
  if (prefs == nullptr || !mTable) return;
  TBuffer buffer(new TBuffer::TChunkGrowthStrategy(1024));
  Save(buffer);
  if (buffer.Failed()) {
    Log("ERROR: TAchievementsManager: the achievements could not be written; the stored ones stay");
    return;
  }
  WritePropertyBlob(*prefs, kBlobKey, buffer, kCurrentPlayer);
}
