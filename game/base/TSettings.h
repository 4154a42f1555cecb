// The player settings: the one holder of per-player state. It owns the
// preferences database (profiles, options, saved progress), knows which
// player ("user") is current, applies the stored display, sound and cursor
// options, and gives scripts and the game a typed property interface for
// the current user (falling back to the global values while none is
// current). Made once by the game's start (Set keeps the pointer), deleted
// by its shutdown.
//
// Blobs: a blob N is two properties of the current user, N + "_data_size"
// (the byte count) and N + "_data" (the bytes), written in one commit; it is
// present when the count is at least 1 or bytes are stored, and damaged when
// the stored bytes are not exactly the count. Without a current user there
// are none: they are neither read nor written.
//
// The custom cursor window belongs to the window manager (an overlay); the
// settings keep a pointer. Every write is committed at once, except inside a
// TPrefsCommitScope, where the writes that belong together (a player made or
// removed with its values) go in one commit. Main thread only.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <memory>

#include "core/foundation/TString.h"

namespace VK50 {
class TBuffer;
class TPrefsDB;
class TWindowManager;
}  // namespace VK50

class TCustomCursor;

// What the layers above the settings do as part of the settings' work,
// installed before the settings are made; an empty entry does nothing. The
// custom cursor is made at start-up and lets go of its sprite when the
// settings go; the achievements follow the current user, read their table
// for "InitAchievements" and are deleted after the database closed.
struct TSettingsHooks {
  // Makes the cursor into cursor, which is set before the cursor joins the
  // manager's overlays and is activated.
  void (*makeCustomCursor)(TCustomCursor*& cursor, VK50::TWindowManager& manager) = nullptr;
  void (*releaseCustomCursor)(TCustomCursor& cursor) = nullptr;
  // The current user changed (-1: none); before the commit.
  void (*currentUserChanged)(int index, VK50::TPrefsDB* prefs) = nullptr;
  void (*initAchievements)(const VK50::TString& file, VK50::TPrefsDB* prefs) = nullptr;
  // Last in the destructor but its step record.
  void (*settingsDeleted)() = nullptr;
};

// The player-settings keys the start-up and the menus use.
inline constexpr const char* kUserNameKey = "name";
inline constexpr const char* kSoundOffKey = "soundoff";
inline constexpr const char* kSoundLevelKey = "soundlevel";
inline constexpr const char* kMusicLevelKey = "musiclevel";

// The property-blob form of the preferences database: the byte count as the
// integer "<name>_data_size" and the bytes as the blob "<name>_data" of a
// player, both in one commit. A property blob is a player's: every write of
// either half goes through one writer, which refuses (false, a log line,
// nothing written anywhere) when the user argument names no player (-2
// without a current player, or no stored player's index); without a player
// every blob reads as absent. Reading answers false, with out unchanged,
// when absent (neither a count of at least 1 nor stored bytes); stored bytes
// that are not exactly the count (a count lost beside its bytes included)
// are damage: false, a log line, and *damaged set when given.
bool WritePropertyBlob(VK50::TPrefsDB& prefs, const VK50::TString& name, const VK50::TBuffer& data, int user);
bool ReadPropertyBlob(VK50::TPrefsDB& prefs, const VK50::TString& name, VK50::TBuffer& out, int user,
                      bool* damaged = nullptr);
// Whether either half of the property blob is stored, whatever it holds.
bool HasPropertyBlobPart(VK50::TPrefsDB& prefs, const VK50::TString& name, int user);
// Copies both halves as they are stored, damage included, without
// committing: an absent count becomes an empty text, absent bytes an empty
// blob. False when nothing was written (no player).
bool CopyPropertyBlobRaw(VK50::TPrefsDB& prefs, const VK50::TString& from, const VK50::TString& to, int user);
// Whether the user has a saved game of that edition, whole or damaged: its
// common blob is present in ReadPropertyBlob's sense, or a scene blob of
// the edition is (a scene saved without its common blob is a damaged save).
// The loader holds a save by the same rule.
bool IsProgressSaved(VK50::TPrefsDB& prefs, bool collectorsEdition, int user);
// Empties the common blob and every scene blob of the edition, in one
// commit, so that no saved game of it is left; false without a player.
bool ResetProgress(VK50::TPrefsDB& prefs, bool collectorsEdition, int user);

class TSettings {
 public:
  // Registers the Lua functions in the GUI script (when there is one), opens
  // the database with the settings "encryptionkey" and "installkey", and
  // selects the stored current user (none when it names no player).
  TSettings();
  // Clears the custom cursor's sprite, closes the database and deletes the
  // achievements manager (through the hooks).
  virtual ~TSettings();
  TSettings(const TSettings&) = delete;
  TSettings& operator=(const TSettings&) = delete;

  // The hooks every settings object runs; set them before making one.
  static TSettingsHooks& Hooks();

  // The object made by the game's start, or null.
  static TSettings* Get() { return sInstance; }
  static void Set(TSettings* settings) { sInstance = settings; }

  // The stored display mode, the user's volumes, then the custom cursor
  // window (made here, put in front of the overlays and activated).
  void ApplyStartupSettings();
  // The host's full-screen flag into "fullscreen", the "fullscreen" and
  // "letterbox" buttons, then "OnFullScreenToggle".
  void OnDisplayModeChanged();
  // Group volumes from "soundlevel" and "musiclevel", the master volume from
  // "soundoff".
  void ApplyUserVolumes();

  VK50::TString GetUserName(int index);
  VK50::TString GetCurrentUserName();
  bool HasCurrentUser();
  int GetCurrentUser();
  int GetUserCount();

  // Stores the buffer's bytes up to its position.
  void SetPropertyBlob(const VK50::TString& name, const VK50::TBuffer& data);
  // Reads the blob into out from its start (position 0 after); false, with
  // out unchanged, when absent or damaged (see ReadPropertyBlob).
  bool GetPropertyBlob(const VK50::TString& name, VK50::TBuffer& out, bool* damaged = nullptr);

  // The Lua functions, by their Lua names.
  bool CheatsEnabled();
  bool ToggleFullScreen();
  bool ToggleLetterbox();
  void ToggleSoundMute();
  void ToggleCustomCursor();
  bool IsCustomCursor();
  bool IsFullScreen();
  void SetCurrentGameMode(int mode);
  int GetNumUsers() { return GetUserCount(); }
  void CreateNewUser(VK50::TString name);
  // Ignored for indices not below the count and below -1; -1 selects no
  // user.
  void SetCurrentUser(int index);
  void SetCurrentLevel(int level);
  int GetCurrentLevel();
  bool SetPropertyBool(VK50::TString key, bool value);
  bool GetPropertyBool(VK50::TString key);
  bool GetPropertyBoolDefault(VK50::TString key, bool defaultValue);
  int SetPropertyInt(VK50::TString key, int value);
  int GetPropertyInt(VK50::TString key);
  int GetPropertyIntDefault(VK50::TString key, int defaultValue);
  void SetPropertyStr(VK50::TString key, VK50::TString value);
  VK50::TString GetPropertyStr(VK50::TString key);
  VK50::TString GetPropertyStrDefault(VK50::TString key, VK50::TString defaultValue);
  void ChangeCurrentUserName(VK50::TString name);
  // Keeps the current user when another one goes; when the current one goes,
  // the one before it, or the last one left.
  void DeleteUser(int index);
  bool IsNameInUse(VK50::TString name);
  void InitAchievements(VK50::TString file);
  bool IsGameProgressSaved(bool collectorsEdition);

  // "notice_profiles_backup_unkept" once while the database cannot keep its
  // backup (a rotation failed), told again after a rotation worked and
  // another failed; "" otherwise.
  VK50::TString TakeBackupNotice();

  int GetGameMode() const { return mGameMode; }
  TCustomCursor* GetCustomCursor() const { return mCustomCursor; }
  // The database, or null; the settings own it.
  VK50::TPrefsDB* GetPrefsDB() const { return mPrefsDB.get(); }
  void SetPrefsDB(std::unique_ptr<VK50::TPrefsDB> prefs);

  // The Lua names, in registration order.
  static int GetLuaFunctionCount();
  static const char* GetLuaFunctionName(int index);

 private:
  void RegisterBindings(lua_State* state);
  void CopySoundSettings(int from, int to);

  static TSettings* sInstance;

  TCustomCursor* mCustomCursor = nullptr;
  // IsCustomCursor's answer, asked every frame, kept while the database's
  // revision stands (0: none kept).
  std::uint64_t mCustomCursorRevision = 0;
  bool mCustomCursorOn = false;
  int mGameMode = 0;
  bool mBackupNoticeTold = false;
  std::unique_ptr<VK50::TPrefsDB> mPrefsDB;
};

// A line for the menu about the player's stored data, as a string-table key,
// set where its damage is found (the last one set wins). "TakePlayerNotice"
// answers it once, then "" until another is set; with none set, the
// settings' backup notice (TSettings::TakeBackupNotice).
void SetPlayerNotice(const VK50::TString& key);
VK50::TString TakePlayerNotice();

// "QuitToMainMenu": back to the bottom screen, popping modal windows while
// the top one has a parent.
void QuitToMainMenu();
