// The preferences database: everything that survives between runs and
// belongs to the player (options, profiles, the current player, saved
// progress), as text or bytes under string keys, globally or per player, in
// "user:prefsdb2.dat" (TPrefsStorage.h for the file).
//
// The user argument of every accessor: -2 the current player (the globals
// when there is none, except for blobs, which are then neither read nor
// written), -1 the globals of this install, 0 or
// more an explicit player index; below -2 getters answer the default (-1 for
// blobs) and setters change nothing.
//
// Rules:
// - The key is the setting "encryptionkey", passed in by the caller (this
//   layer cannot read the settings map); the install key likewise is the
//   setting "installkey". Neither is ever logged.
// - Changes stay in memory until a setter with commit set, Commit, a
//   player's removal or the destruction. While a TPrefsCommitScope is open,
//   those commits are held back and the outermost scope makes one at its
//   end, so that values that belong together reach the file together or not
//   at all.
// - A commit that fails (full disk, unwritable folder, the file's lock kept
//   by another process) leaves the file as it was, with one log line; the
//   values stay in memory and the next commit tries again. The caller learns
//   it from Commit's answer, or, for a commit held back by a scope, from
//   LastCommitFailed once the scope has ended.
// - Values of the current player read or written are cached until the
//   current user is read again or changed; absent values are not cached.
// - The revision moves on everything that may change an answer (see
//   GetRevision), so a caller that reads a value every frame can keep it
//   while the revision stands.
// - Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/foundation/TPrefsStorage.h"
#include "core/foundation/TString.h"

namespace VK50 {

class TPrefsDB {
 public:
  TPrefsDB(const TString& encryptionKey, const TString& installKey);
  ~TPrefsDB();
  TPrefsDB(const TPrefsDB&) = delete;
  TPrefsDB& operator=(const TPrefsDB&) = delete;

  // The current player index, -1 for none; a stored "curuser" that names no
  // player counts as none.
  int GetCurrentUser();
  // -2 is taken as -1; stored as the global "curuser" without committing.
  // An index below -2 is refused with a log line.
  void SetCurrentUser(int index);

  void SetString(int user, const TString& key, const TString& value, bool commit);
  TString GetString(int user, const TString& key, const TString& defaultValue);
  void SetInt(const TString& key, int value, int user, bool commit);
  int GetInt(const TString& key, int defaultValue, int user);
  // User -2 without a current player writes nothing (a log line): a
  // player's blob never goes to the globals.
  void SetBlob(const TString& key, const void* bytes, int count, int user, bool commit);
  // -1 when absent; 0 when copied; else the value's length, when it does not
  // fit the capacity (nothing is copied).
  int GetBlob(const TString& key, void* buffer, int capacity, int user);
  // The keys of a player's values (-2: the current player), in the order
  // they were first stored; none without such a player.
  std::vector<TString> GetUserKeys(int user);

  // Later players move down by one index; commits.
  void RemoveUser(int index);
  // Held back while a commit scope is open (see TPrefsCommitScope); that
  // answers true. False when the values did not reach the file, also when
  // the database cannot write at all.
  bool Commit();
  // Whether the latest commit made (by Commit, a setter, a removal or the
  // end of a commit scope) failed.
  bool LastCommitFailed() const { return mLastCommitFailed; }
  // Whether a commit was asked for inside the open commit scopes; the
  // outermost scope makes it at its end.
  bool IsCommitHeld() const { return mCommitHeld; }

  int GetUserCount() const { return mStorage->GetUserCount(); }
  bool CanWrite() const { return mStorage->CanWrite(); }
  // The file did not read and its backup, one save older, was used.
  bool UsedBackup() const { return mStorage->UsedBackup(); }
  // Something other than a file stood at the file's names and was moved
  // aside, with no generation left to read: the profiles began anew.
  bool StartedAnew() const { return mStorage->StartedAnew(); }
  // False while commits cannot keep the previous generation as the backup
  // (a rotation failed; true again once one works).
  bool IsBackupKept() const { return mStorage->IsBackupKept(); }
  const TString& GetInstallIdentity() const { return mStorage->GetInstallIdentity(); }
  int GetCreationTime() const { return mCreationTime; }

  // Moves on every write, change or reload of the current player, removal
  // and commit (a commit merges what another process wrote). Revisions are
  // unique across databases: one made later never repeats an earlier one's.
  std::uint64_t GetRevision() const { return mRevision; }

 private:
  // Is the user the current player (given as -2 or by index)?
  bool IsCurrent(int user, int current) const { return user == -2 || (user >= 0 && user == current); }
  void Set(int user, const TString& key, const std::string& value, bool commit, bool cache);
  void Touch();

  friend class TPrefsCommitScope;
  void HoldCommits() { ++mCommitHolds; }
  void ReleaseCommits();

  // Open commit scopes, and whether a commit was asked for inside them.
  int mCommitHolds = 0;
  bool mCommitHeld = false;
  bool mLastCommitFailed = false;
  int mCreationTime = 0;
  std::uint64_t mRevision = 0;
  std::unique_ptr<TPrefsStorage> mStorage;
  TString mCurrentUserKey = "curuser";
  int mCurrentUser = -2;
  std::map<TString, TString> mPlayerCache;
};

// One step's writes as one commit: while the scope lives, the database's
// commits are only noted; the outermost scope commits once at its end when
// any was asked for. Scopes nest. A null database makes it do nothing.
class TPrefsCommitScope {
 public:
  explicit TPrefsCommitScope(TPrefsDB* prefs) : mPrefs(prefs) {
    if (mPrefs != nullptr) mPrefs->HoldCommits();
  }
  ~TPrefsCommitScope() {
    if (mPrefs != nullptr) mPrefs->ReleaseCommits();
  }
  TPrefsCommitScope(const TPrefsCommitScope&) = delete;
  TPrefsCommitScope& operator=(const TPrefsCommitScope&) = delete;

 private:
  TPrefsDB* mPrefs;
};

}  // namespace VK50
