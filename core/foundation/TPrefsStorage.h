// The storage under the preferences database (TPrefsDB.h): its views held in
// memory, and the enciphered file they are kept in.
//
// Views: "metaglobals" (key -> bytes, shared by every install identity; the
// row "lastkey" names the identity of the latest run) and "install", one row
// per install identity with its "globals" (key -> bytes) and its "users", one
// view of key -> bytes per player in player-index order.
//
// File: "HMPREFS1", a 24-byte nonce, then the views enciphered and
// authenticated with XChaCha20-Poly1305 under a key derived from the
// "encryptionkey" text with BLAKE2b. A commit writes the new file beside the
// old one through the one writer of whole files
// (platform_posix::FileReplacement: "<file>.tmp.<pid>.<n>"), reads it back,
// keeps the previous file as "<file>.bak" (one generation, by a second
// name), then syncs the new file, renames it over the old one and syncs the
// folder, so a crash at any moment leaves the old or the new content.
//
// Other processes (a second installation, a tool) may commit the same file;
// two games never do at once (the game locks its data folder at start). A
// commit holds an exclusive lock on "<file>.lock" across read, merge and
// write; when the file changed since this process last read or wrote it, the
// commit reads it again and applies on top only this process's own changes
// since its last commit: global values set, players added and removed, and
// each player it changed, whole. A player's values are one saved game, so
// two processes' values are never mixed within a player: the later commit's
// player replaces the earlier one's. Players are matched by an identity kept
// in a hidden row of each player's view; a player that another process
// removed stays removed.
//
// Rules:
// - A file that does not decipher (wrong key, damage) or is larger than
//   kMaxPrefsFileBytes is never overwritten: the
//   ".bak" is tried; when it reads, the bad file is renamed aside ("<file>.bad",
//   "<file>.bad2", ... "<file>.bad9", the oldest going once all are taken:
//   AsideCopies.h) and logged. A
//   missing file whose ".bak" reads is logged too. When no generation
//   reads, or the key is empty, the storage works in memory only and refuses
//   to commit.
// - Only regular files are read and kept at the file's names. Under the
//   lock (at the opening and at each commit), anything else at "<file>",
//   "<file>.bak" or a temporary name (a folder, FIFO, socket, device or
//   symbolic link, whatever it leads to) is moved aside as a damaged file is,
//   with a log line naming what it is; the file it led to is left as it was.
//   A generation found so is gone: the backup is used in place of the file
//   (UsedBackup), and with neither left the profiles begin anew and saves go
//   on (StartedAnew). Without the lock nothing is moved aside: a folder,
//   FIFO or device at the file's name is refused and nothing is saved.
// - Temporary files are made afresh, never opened through a link left at
//   their names; one found under the lock was left by a commit that died and
//   is removed.
// - The lock is waited for a bounded time (platform/posix/FileLock.h): a
//   commit that cannot take it fails with a log line; opening reads the
//   file without it. Once a wait has run out, later commits try the lock
//   once without waiting, until they find it free.
// - Every length and count in a file is checked before it is used. A commit
//   whose file would be larger than kMaxPrefsFileBytes fails with a log
//   line: the next start would not read it.
// - A value set to what it holds changes nothing, so a run that changes
//   nothing writes nothing. A backup that cannot be rotated is logged once
//   (and told by IsBackupKept).
// - The key text is never logged.
// - Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/foundation/TString.h"

namespace platform_posix {
class FileLock;
}

namespace VK50 {

struct TPrefsRow {
  std::string key;
  std::string value;
};
using TPrefsView = std::vector<TPrefsRow>;

struct TPrefsInstall {
  std::string key;
  TPrefsView globals;
  std::vector<TPrefsView> users;
};

struct TPrefsData {
  TPrefsView metaglobals;
  std::vector<TPrefsInstall> installs;
};

// The largest file read or written: many times what the game's saves come
// to (tens of kB for a profile, a few hundred kB for a long game), so that
// a larger file can only be damage (or not the game's) and is refused
// before anything is read, as a file that does not decipher is.
inline constexpr std::size_t kMaxPrefsFileBytes = 16u * 1024u * 1024u;

// The plain bytes of the views.
std::string SerializePrefsData(const TPrefsData& data);
// False (and a log line) when the bytes are not exactly one set of views.
bool ParsePrefsData(const unsigned char* bytes, std::size_t size, TPrefsData& data);
// The file bytes of the plain bytes under the key text.
std::string SealPrefsFile(const std::string& plain, const TString& key);
// False when the bytes are not a file of this format sealed under the key.
bool OpenPrefsFile(const unsigned char* bytes, std::size_t size, const TString& key, std::string& plain);

// The value of a row, or null.
const std::string* FindPrefsValue(const TPrefsView& view, const std::string& key);
// Replaces the row with the key or appends one.
void SetPrefsValue(TPrefsView& view, const std::string& key, const std::string& value);

// The hidden row holding a player's identity (a key no text key can equal).
extern const std::string kPrefsPlayerIdKey;

// kNotRegular: a FIFO, device or folder at the name, already logged by the
// reader; otherwise it counts as kUnreadable.
enum class TPrefsFileRead { kRead, kMissing, kUnreadable, kNotRegular };

class TPrefsStorage {
 public:
  // Reads the file at the real path under the key; the install identity is
  // taken from the asset "install.txt", else from installKey (the setting
  // "installkey").
  TPrefsStorage(const TString& path, const TString& key, const TString& installKey);
  // Commits when the file can be written.
  ~TPrefsStorage();
  TPrefsStorage(const TPrefsStorage&) = delete;
  TPrefsStorage& operator=(const TPrefsStorage&) = delete;

  bool IsOpen() const { return mOpened; }
  // The main file was there but did not read (damaged, too large, not a
  // regular file) and its backup, one save older, was read instead.
  bool UsedBackup() const { return mUsedBackup; }
  // Something other than a file stood at the file's names and was moved
  // aside, and no generation was left to read: the storage began empty and
  // writes as usual.
  bool StartedAnew() const { return mStartedAnew; }
  // False when the file did not decipher or there is no key.
  bool CanWrite() const { return mWritable; }
  // False from a commit whose backup could not be rotated (the ".bak" then
  // holds an older generation than the one before the file) until a
  // rotation works again.
  bool IsBackupKept() const { return !mRotationFailed; }
  // False, with one log line, when the file was not written (the lock not
  // taken, the file changed into one that does not read, a write or rename
  // that failed); false without one when the storage cannot write at all.
  bool Commit();

  const TString& GetInstallIdentity() const { return mIdentity; }
  int GetUserCount() const;

  const std::string* GetGlobal(const TString& key) const;
  // Null for an index outside the players.
  const std::string* GetUser(int index, const TString& key) const;
  // The keys of the player's values, the hidden identity row left out; none
  // for an index outside the players.
  std::vector<std::string> GetUserKeys(int index) const;
  void SetGlobal(const TString& key, const std::string& value);
  // An index at or beyond the number of players first appends empty players.
  void SetUser(int index, const TString& key, const std::string& value);
  // Ignores indices outside the players; with commit set, commits when the
  // file can be written.
  void RemoveUser(int index, bool commit = true);

 private:
  // A change of this process since its last commit.
  struct TChange {
    enum TKind { kSetGlobal, kSetUser, kAddUser, kRemoveUser } kind;
    std::string player;  // the player's identity, for the player changes
    std::string key;
    std::string value;
  };

  bool Load();
  // read: whether the file was there and could be read; digest: of its
  // bytes when it could.
  bool ReadGeneration(const std::string& path, TPrefsData& data, TPrefsFileRead& read, std::string* digest) const;
  // Moves the file that did not read aside, so that it survives for
  // inspection and the next commit writes a fresh file.
  bool MoveAside();
  // Moves what is at the name (any of the file's names) to the first free of
  // "<file>.bad", "<file>.bad2" .. "<file>.bad9", the oldest going once all
  // are taken (AsideCopies.h). The name taken, or empty; droppedOldest: the
  // oldest went.
  std::string SetAside(const std::string& name, bool& droppedOldest) const;
  TString FindIdentity(const TString& installKey) const;
  // Under the lock: when the file is not the one last read or written, its
  // content with this process's changes on top becomes the views. False
  // when it changed into something that does not read.
  bool MergeChangedFile();
  void ApplyChanges(TPrefsData& data) const;
  // Whether the next taking of the lock waits: not while a process that
  // kept it for a whole wait may still hold it (see mLockKeptElsewhere).
  bool WaitsForLock() const { return !mLockKeptElsewhere; }
  void NoteLock(const platform_posix::FileLock& lock);
  void LogLockNotTaken(const platform_posix::FileLock& lock, bool waited, const char* consequence) const;
  // Which generations' names held something other than a file.
  struct TStrays {
    bool main = false;
    bool backup = false;
  };
  // Under the lock: removes every temporary file of the file's names
  // ("<file>.tmp.<pid>[.<n>]", "<file>.bak.tmp.<pid>"): commits make and
  // rename them only while they hold the lock, so any that is there was left
  // by a commit that died (a kill, a crash), whatever its number (a process
  // number is no proof: a later process may have it). Moves anything that is
  // not a regular file at the file's names aside (SetAside), logged.
  TStrays TidyNames() const;
  const std::string& PlayerId(int index) const;
  void Record(TChange change);

  bool mOpened = false;
  bool mWritable = false;
  // The file at mPath is one that read or that a commit wrote; only such a
  // file becomes the ".bak".
  bool mMainIsGood = false;
  // The views differ from what the file at mPath holds.
  bool mDirty = false;
  bool mUsedBackup = false;
  bool mStartedAnew = false;
  // A rotation of the backup failed, which was logged; not again until one
  // works.
  bool mRotationFailed = false;
  // A wait for the lock ran out: another process keeps it (a hung game, a
  // tool). Later takings try once instead of costing every save the whole
  // wait, until the lock is taken again.
  bool mLockKeptElsewhere = false;
  std::string mPath;
  TString mKey;
  TString mIdentity;
  TPrefsData mData;
  std::size_t mInstall = 0;
  std::vector<TChange> mChanges;
  // BLAKE2b of the file bytes last read or written; empty while there was
  // no file.
  std::string mFileDigest;
};

}  // namespace VK50
