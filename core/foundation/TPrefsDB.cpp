/*
 * Routes each accessor's user argument to the storage's global or per-player values, converting
 * between TString and the raw byte strings the storage keeps. The current player is resolved
 * lazily: mCurrentUser holds -2 until GetCurrentUser reads the stored "curuser", and each resolve
 * or change empties mPlayerCache, which answers repeated reads of that player's values. Every path
 * that may change an answer calls Touch so the revision moves. Commit goes to the storage unless
 * commit scopes are open, in which case ReleaseCommits makes the one held commit when the last
 * scope ends.
 */
#include "core/foundation/TPrefsDB.h"

#include <cstring>

#include "core/foundation/FileSystem.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/PlatformTime.h"

namespace VK50 {

namespace {

std::string ToBytes(const TString& text) { return std::string(text.Data(), static_cast<std::size_t>(text.ByteLength())); }

TString FromBytes(const std::string& bytes) { return TString(bytes.data(), static_cast<int>(bytes.size())); }

// The last revision handed out, by any database.
std::uint64_t sLastRevision = 0;

}  // namespace

TPrefsDB::TPrefsDB(const TString& encryptionKey, const TString& installKey) {
  if (!encryptionKey.HasText()) Log("ERROR: No encryption key set before TPrefsDB construction!");
  mStorage = std::make_unique<TPrefsStorage>(ResolvePath("user:prefsdb2.dat", false), encryptionKey, installKey);
  mCreationTime = static_cast<int>(GetPlatformTime());
  Touch();
}

// The counter is shared by all databases, so revisions never repeat: two databases touched in turn
// get 1, 2, 3, 4 and so on.
void TPrefsDB::Touch() { mRevision = ++sLastRevision; }

TPrefsDB::~TPrefsDB() {
  // Destroying the storage first lets its destructor commit pending changes while the database is
  // still whole.
  mStorage.reset();
  mPlayerCache.clear();
}

int TPrefsDB::GetCurrentUser() {
  // -2 means not yet resolved; Set puts it back after any global write, since that write may have
  // been "curuser".
  if (mCurrentUser == -2) {
    const std::string* stored = mStorage->GetGlobal(mCurrentUserKey);
    const int index = stored ? FromBytes(*stored).ToInt() : -1;
    // A stored index that names no player (a damaged or edited value, a
    // player removed by another writer) selects none: the player's values
    // must never be written to a player that is not there, nor to the
    // globals.
    mCurrentUser = index >= 0 && index < mStorage->GetUserCount() ? index : -1;
    mPlayerCache.clear();
    Touch();
  }
  return mCurrentUser;
}

void TPrefsDB::SetCurrentUser(int index) {
  if (index == -2) index = -1;
  if (index < -1) {
    Log(FormatString("Preferences database: %d is not a player index; the current player stays", index));
    return;
  }
  SetInt(mCurrentUserKey, index, -1, false);
  // The global write in SetInt reset mCurrentUser to -2; the index just stored is set directly so
  // no re-read is needed.
  mCurrentUser = index;
  mPlayerCache.clear();
  Touch();
}

void TPrefsDB::Set(int user, const TString& key, const std::string& value, bool commit, bool cache) {
  if (user < -2) return;
  Touch();
  // For user -1 the current player is not looked up, so neither player branch matches and the
  // value goes to the globals.
  const int current = user == -1 ? -1 : GetCurrentUser();
  if (user >= 0 && user != current) {
    mStorage->SetUser(user, key, value);
  } else if (IsCurrent(user, current) && current >= 0) {
    mStorage->SetUser(current, key, value);
    // SetBlob passes cache false, so blobs never enter the cache.
    if (cache) mPlayerCache[key] = FromBytes(value);
  } else {
    // Also reached for user -2 without a current player, whose value then lands in the globals.
    mCurrentUser = -2;
    mStorage->SetGlobal(key, value);
  }
  if (commit) Commit();
}

void TPrefsDB::SetString(int user, const TString& key, const TString& value, bool commit) {
  Set(user, key, ToBytes(value), commit, true);
}

TString TPrefsDB::GetString(int user, const TString& key, const TString& defaultValue) {
  if (user < -2) return defaultValue;
  const int current = user == -1 ? -1 : GetCurrentUser();
  const bool isCurrent = IsCurrent(user, current);
  // "curuser" is never answered from the cache, and a cached empty text falls through to the
  // storage.
  if (isCurrent && !(key == mCurrentUserKey)) {
    auto cached = mPlayerCache.find(key);
    if (cached != mPlayerCache.end() && cached->second.HasText()) return cached->second;
  }
  if (user >= 0 && !isCurrent) {
    const std::string* value = mStorage->GetUser(user, key);
    return value ? FromBytes(*value) : defaultValue;
  }
  if (isCurrent && current >= 0) {
    const std::string* value = mStorage->GetUser(current, key);
    // Only values found are cached: a default cached here would answer a
    // later read that passes another default.
    if (value == nullptr) return defaultValue;
    TString text = FromBytes(*value);
    mPlayerCache[key] = text;
    return text;
  }
  const std::string* value = mStorage->GetGlobal(key);
  return value ? FromBytes(*value) : defaultValue;
}

void TPrefsDB::SetInt(const TString& key, int value, int user, bool commit) {
  SetString(user, key, TString::Printf("%d", value), commit);
}

int TPrefsDB::GetInt(const TString& key, int defaultValue, int user) {
  // The default is formatted as text so an absent value parses back to it: default 5 gives "5",
  // then 5.
  return GetString(user, key, TString::Printf("%d", defaultValue)).ToInt();
}

void TPrefsDB::SetBlob(const TString& key, const void* bytes, int count, int user, bool commit) {
  if (count < 0 || (bytes == nullptr && count > 0)) return;
  // A blob of the current player is a part of a saved game: without a
  // player it is refused, as GetBlob answers none, instead of landing in
  // the install's globals where no read would find it.
  if (user == -2 && GetCurrentUser() < 0) {
    Log(TString("Preferences database: no current player; the player's value \"") + key + "\" is not written");
    return;
  }
  std::string value;
  // A count of 0 stores an empty value, which GetBlob later reports as present and copied (0), not
  // absent.
  if (count > 0) value.assign(static_cast<const char*>(bytes), static_cast<std::size_t>(count));
  Set(user, key, value, commit, false);
}

int TPrefsDB::GetBlob(const TString& key, void* buffer, int capacity, int user) {
  const std::string* value = nullptr;
  if (user == -1) {
    value = mStorage->GetGlobal(key);
  } else if (user == -2) {
    const int current = GetCurrentUser();
    if (current < 0) return -1;
    value = mStorage->GetUser(current, key);
  } else if (user >= 0) {
    value = mStorage->GetUser(user, key);
  }
  if (value == nullptr) return -1;
  const int length = static_cast<int>(value->size());
  // A 10-byte value with capacity 8 answers 10 and copies nothing; the caller can retry with a
  // 10-byte buffer.
  if (length > capacity || (buffer == nullptr && length > 0)) return length;
  if (length > 0) std::memcpy(buffer, value->data(), value->size());
  return 0;
}

std::vector<TString> TPrefsDB::GetUserKeys(int user) {
  const int index = user == -2 ? GetCurrentUser() : user;
  std::vector<TString> keys;
  for (const std::string& key : mStorage->GetUserKeys(index)) keys.push_back(FromBytes(key));
  return keys;
}

void TPrefsDB::RemoveUser(int index) {
  // Checked here so that an index naming no player neither moves the revision nor commits.
  if (index < 0 || index >= mStorage->GetUserCount()) return;
  // Not committed by the storage, so the Commit below obeys open commit scopes.
  mStorage->RemoveUser(index, false);
  Touch();
  Commit();
}

bool TPrefsDB::Commit() {
  if (mCommitHolds > 0) {
    mCommitHeld = true;
    return true;
  }
  bool committed = false;
  if (mStorage->IsOpen() && mStorage->CanWrite()) {
    committed = mStorage->Commit();
    // A commit may merge what another process wrote, so cached answers may be stale.
    Touch();
  }
  mLastCommitFailed = !committed;
  return committed;
}

void TPrefsDB::ReleaseCommits() {
  // With two nested scopes, the first release takes the count from 2 to 1 and returns; the second
  // takes it to 0 and commits only if one was asked for.
  if (mCommitHolds <= 0 || --mCommitHolds > 0 || !mCommitHeld) return;
  mCommitHeld = false;
  Commit();
}

}  // namespace VK50
