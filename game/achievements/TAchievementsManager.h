// The achievements manager: the game's achievements, built from the global
// table "Achievements" of a Lua file (one achievement per entry, keyed by its
// id, the first entry with an id winning), driven by events (a kind and a
// text argument offered to every achievement in id order) and by direct calls
// on one achievement, and saved per player as the blob "achievements" in the
// preferences database.
//
// The blob: the tag "ACHV", the version (uint32, 1), the record count
// (uint32), then per achievement in id order its id (a string) and its state
// record (TAchievement::Serialize) as a blob (uint32 byte length, then the
// bytes). The lengths let Load skip a record whose id is no longer in the
// table, or whose length does not match what its achievement reads (an entry
// turned from plain to timed), and go on with the next. A damaged blob
// (truncated, impossible counts or lengths, no tag) ends the load with a log
// line; achievements from the first bad record on keep their table state.
//
// Lifecycle: one manager per process (Create makes it on first need); the
// player settings delete it (Destroy). The player entry points below are
// what the settings' "InitAchievements", "SetCurrentUser" and save run.
//
// Rules for callers:
// - Main thread only.
// - The script set by SetScript must outlive the manager (the achievements'
//   Lua values live in its state): destroy the manager, or SetScript(nullptr)
//   after Clear and LoadTable(nullptr), before the script.
// - Lua callbacks run inside SendEvent and an achievement's Increment or
//   SetCompleted. A callback may load, reset or clear the achievements: the
//   replaced ones are kept until the outermost such call has returned.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <lua.hpp>

#include "core/foundation/TString.h"
#include "game/achievements/TAchievement.h"

namespace VK50 {
class TBuffer;
class TLuaTable;
class TPrefsDB;
class TScript;
}  // namespace VK50

// Makes the player settings drive the manager: a change of the current user
// (SetCurrentUser), "InitAchievements" (InitAchievements) and their
// deletion (Destroy, after their database closed).
void AttachAchievementsToSettings();

class TAchievementsManager {
 public:
  static constexpr std::uint32_t kBlobVersion = 1;
  // The name of the player's blob in the preferences database (stored in
  // the settings' property-blob form).
  static constexpr const char* kBlobKey = "achievements";

  TAchievementsManager();
  virtual ~TAchievementsManager();
  TAchievementsManager(const TAchievementsManager&) = delete;
  TAchievementsManager& operator=(const TAchievementsManager&) = delete;

  // The process's manager, or null; Create makes it when there is none.
  static TAchievementsManager* Get() { return sInstance; }
  static TAchievementsManager* Create();
  static void Destroy();

  // The script in which achievement files run. The manager keeps a Lua
  // thread of its own in that script's state, anchored in the registry, and
  // holds every Lua value of the achievements through it: the coroutine that
  // happens to load a file may end long before the achievements do.
  void SetScript(VK50::TScript* script);
  VK50::TScript* GetScript() const { return mScript; }

  // Runs the file in the script and builds the achievements from its global
  // table "Achievements". False, with no achievements and no table held, when
  // the file does not run or defines no such table.
  bool LoadFile(const VK50::TString& fileName);
  // LoadTable of the script's global "Achievements" (none when it is absent
  // or not a table).
  bool LoadGlobalTable();
  // Takes the table (null: none is held afterwards, false) and builds one
  // achievement per entry. Entries that are not tables, whose "type" names
  // no builder, or whose reading raises a Lua error in a metamethod (both
  // logged) are skipped. Entries are read from plain copies, so no Lua error
  // can escape past this code.
  bool LoadTable(VK50::TLuaTable* table);
  // Clear, then LoadTable of the held table: every achievement as the table
  // defines it.
  void Reset();
  // Deletes every achievement; the held table stays.
  void Clear();

  void SendEvent(std::uint32_t kind, const VK50::TString& argument);
  TAchievement* Find(const VK50::TString& id) const;
  int GetCount() const { return static_cast<int>(mAchievements.size()); }
  bool HasTable() const { return mTable != nullptr; }

  // Appends the blob; nothing when no table is held.
  void Save(VK50::TBuffer& buffer);
  // Reads a blob from the buffer's position; nothing when no table is held.
  // False (logged) when the blob is damaged; the records before the damage
  // stay applied.
  bool Load(VK50::TBuffer& buffer);

  // The player entry points, on the current player's blob of the database
  // (a null database reads and writes nothing).
  // LoadFile, then the current player's blob; answers LoadFile's result.
  bool InitAchievements(const VK50::TString& fileName, VK50::TPrefsDB* prefs);
  // After the settings selected player index (-1 for none): every
  // achievement back to the table, then, for a player, that player's blob.
  void SetCurrentUser(int index, VK50::TPrefsDB* prefs);
  // Reads the current player's blob when it is present and not empty. A
  // damaged blob (see Load, and ReadPropertyBlob in TSettings.h) is kept
  // aside whole under the first free name "achievements_damaged",
  // "achievements_damaged2"... "achievements_damaged9" (with all nine taken,
  // the oldest copy goes and the others move down one name: AsideCopies.h)
  // before the blob takes the state read; a saved game without the blob is
  // reported as lost achievements. Both log and leave a player notice
  // (SetPlayerNotice) that says whether the copy reached the file.
  void LoadAchievements(VK50::TPrefsDB* prefs);
  // Stores Save's blob as the current player's (not committed: the caller
  // commits with the rest of its save).
  void SaveAchievements(VK50::TPrefsDB* prefs);

  // Holds the achievements alive while Lua callbacks may run (see above).
  class TBusyScope {
   public:
    explicit TBusyScope(TAchievementsManager& manager);
    ~TBusyScope();
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

   private:
    TAchievementsManager& mManager;
  };

 private:
  // A plain copy of the table's entry at the index, or null when it is not
  // a table or could not be read (logged).
  static VK50::TLuaTable* CopyEntryAt(const VK50::TLuaTable& table, std::int32_t index);
  void KeepDamagedBlobAside(VK50::TPrefsDB& prefs);
  // One record; false when the blob is damaged from here on.
  bool LoadRecord(VK50::TBuffer& buffer, std::uint32_t index);

  static TAchievementsManager* sInstance;

  std::map<VK50::TString, std::unique_ptr<TAchievement>> mAchievements;
  VK50::TScript* mScript = nullptr;
  lua_State* mAnchor = nullptr;
  int mAnchorRef = 0;
  std::unique_ptr<VK50::TLuaTable> mTable;
  // Busy depth, achievements cleared while busy, and a count of Clear calls
  // that tells a walk over the map that the map was replaced under it.
  int mBusy = 0;
  std::vector<std::unique_ptr<TAchievement>> mRetired;
  std::uint32_t mGeneration = 0;
  // Set while LoadTable reads entries; a nested load is refused.
  bool mLoading = false;
};
