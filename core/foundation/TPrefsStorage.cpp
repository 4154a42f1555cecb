#include "core/foundation/TPrefsStorage.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>

#include "core/foundation/AsideCopies.h"
#include "core/foundation/FileSystem.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TFile.h"
#include "core/foundation/WholeFile.h"
#include "platform/posix/FileLock.h"
#include "platform/posix/SafeFiles.h"

namespace VK50 {

namespace {

constexpr char kMagic[8] = {'H', 'M', 'P', 'R', 'E', 'F', 'S', '1'};
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kHeaderBytes = sizeof(kMagic) + kNonceBytes;
// Separates this use of the key text from any other hash of it.
constexpr char kKeyContext[] = "hollowmere preferences file key";
// "install.txt" holds a short name; anything longer is not one.
constexpr int kMaxInstallFileBytes = 64 * 1024;

void EnsureSodium() {
  static const bool ready = sodium_init() >= 0;
  (void)ready;
}

void DeriveKey(const TString& key, unsigned char out[kKeyBytes]) {
  EnsureSodium();
  crypto_generichash(out, kKeyBytes, reinterpret_cast<const unsigned char*>(key.Data()),
                     static_cast<unsigned long long>(key.ByteLength()),
                     reinterpret_cast<const unsigned char*>(kKeyContext), sizeof(kKeyContext) - 1);
}

void PutU32(std::string& out, std::uint32_t v) {
  const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
  out.append(b, 4);
}

void PutBytes(std::string& out, const std::string& bytes) {
  PutU32(out, static_cast<std::uint32_t>(bytes.size()));
  out += bytes;
}

void PutView(std::string& out, const TPrefsView& view) {
  PutU32(out, static_cast<std::uint32_t>(view.size()));
  for (const TPrefsRow& row : view) {
    PutBytes(out, row.key);
    PutBytes(out, row.value);
  }
}

// Reads the plain bytes front to back; every read checks what is left.
class TReader {
 public:
  TReader(const unsigned char* bytes, std::size_t size) : mBytes(bytes), mLeft(size) {}

  bool U32(std::uint32_t& v) {
    if (mLeft < 4) return false;
    v = static_cast<std::uint32_t>(mBytes[0]) | static_cast<std::uint32_t>(mBytes[1]) << 8 |
        static_cast<std::uint32_t>(mBytes[2]) << 16 | static_cast<std::uint32_t>(mBytes[3]) << 24;
    mBytes += 4;
    mLeft -= 4;
    return true;
  }
  // A count of items of at least minItemBytes each, checked against what is left.
  bool Count(std::uint32_t& n, std::size_t minItemBytes) { return U32(n) && n <= mLeft / minItemBytes; }
  bool Bytes(std::string& out) {
    std::uint32_t n = 0;
    if (!U32(n) || n > mLeft) return false;
    out.assign(reinterpret_cast<const char*>(mBytes), n);
    mBytes += n;
    mLeft -= n;
    return true;
  }
  bool View(TPrefsView& view) {
    std::uint32_t n = 0;
    if (!Count(n, 8)) return false;
    view.resize(n);
    for (TPrefsRow& row : view)
      if (!Bytes(row.key) || !Bytes(row.value)) return false;
    return true;
  }
  bool AtEnd() const { return mLeft == 0; }

 private:
  const unsigned char* mBytes;
  std::size_t mLeft;
};

// Reads a whole file that is a regular file (a FIFO or device at its name
// must not block the game or feed it without end) of a size that can be a
// preferences file.
TPrefsFileRead ReadWholeFile(const std::string& path, std::string& bytes) {
  switch (platform_posix::ReadRegularFile(path, kMaxPrefsFileBytes, bytes)) {
    case platform_posix::ReadResult::kRead:
      return TPrefsFileRead::kRead;
    case platform_posix::ReadResult::kMissing:
      return TPrefsFileRead::kMissing;
    case platform_posix::ReadResult::kFailed:
      if (errno == ENXIO || errno == EISDIR) {
        Log(FormatString("Preferences database: %s is not a regular file; it is not read", path.c_str()));
        return TPrefsFileRead::kNotRegular;
      }
      return TPrefsFileRead::kUnreadable;
    case platform_posix::ReadResult::kTooLarge:
      Log(FormatString("Preferences database: %s is larger than any save (over %d bytes); it counts as damaged",
                       path.c_str(), static_cast<int>(kMaxPrefsFileBytes)));
      break;
  }
  return TPrefsFileRead::kUnreadable;
}

// What stands at one of the file's names in place of a file, for the log.
const char* StrayKind(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "a device";
}

// Whether the name is one of the temporaries of the file's names:
// "<base>.tmp.<n>[.<n>]" (the new file of a commit) or "<base>.bak.tmp.<n>"
// (the backup's second name), n a number.
bool IsTemporaryName(const std::string& name, const std::string& base) {
  for (const std::string& prefix : {base + ".tmp.", base + ".bak.tmp."}) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = name.substr(prefix.size());
    const std::size_t dot = rest.find('.');
    if (rest.find_first_not_of("0123456789.") != std::string::npos || dot == 0) continue;
    if (dot == std::string::npos || (dot + 1 < rest.size() && rest.find('.', dot + 1) == std::string::npos)) return true;
  }
  return false;
}

using platform_posix::SyncFolderOf;

std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string ToBytes(const TString& text) { return std::string(text.Data(), static_cast<std::size_t>(text.ByteLength())); }

std::string Digest(const std::string& bytes) {
  EnsureSodium();
  unsigned char out[crypto_generichash_BYTES];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr, 0);
  return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

std::string NewPlayerId() {
  EnsureSodium();
  unsigned char raw[8];
  randombytes_buf(raw, sizeof raw);
  static const char kHex[] = "0123456789abcdef";
  std::string id;
  for (unsigned char b : raw) {
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

// Players of a file written before identities were kept get one from their
// position, the same in every process that reads that file.
void AssignPlayerIds(TPrefsData& data) {
  for (TPrefsInstall& install : data.installs)
    for (std::size_t i = 0; i < install.users.size(); ++i)
      if (FindPrefsValue(install.users[i], kPrefsPlayerIdKey) == nullptr)
        install.users[i].push_back({kPrefsPlayerIdKey, "legacy:" + std::to_string(i)});
}

// The index of the player with the identity, or the number of players.
std::size_t FindPlayer(const std::vector<TPrefsView>& users, const std::string& id) {
  for (std::size_t i = 0; i < users.size(); ++i) {
    const std::string* own = FindPrefsValue(users[i], kPrefsPlayerIdKey);
    if (own != nullptr && *own == id) return i;
  }
  return users.size();
}

}  // namespace

const std::string kPrefsPlayerIdKey("\0player", 7);

std::string SerializePrefsData(const TPrefsData& data) {
  std::string out;
  PutView(out, data.metaglobals);
  PutU32(out, static_cast<std::uint32_t>(data.installs.size()));
  for (const TPrefsInstall& install : data.installs) {
    PutBytes(out, install.key);
    PutView(out, install.globals);
    PutU32(out, static_cast<std::uint32_t>(install.users.size()));
    for (const TPrefsView& user : install.users) PutView(out, user);
  }
  return out;
}

bool ParsePrefsData(const unsigned char* bytes, std::size_t size, TPrefsData& data) {
  data = TPrefsData();
  TReader in(bytes, size);
  std::uint32_t installs = 0;
  // An install row is at least its key length and two counts.
  bool ok = in.View(data.metaglobals) && in.Count(installs, 12);
  if (ok) data.installs.resize(installs);
  for (std::size_t i = 0; ok && i < data.installs.size(); ++i) {
    TPrefsInstall& install = data.installs[i];
    std::uint32_t users = 0;
    ok = in.Bytes(install.key) && in.View(install.globals) && in.Count(users, 4);
    if (ok) install.users.resize(users);
    for (std::size_t u = 0; ok && u < install.users.size(); ++u) ok = in.View(install.users[u]);
  }
  if (ok && in.AtEnd()) return true;
  Log("Preferences database: the deciphered views are malformed");
  data = TPrefsData();
  return false;
}

std::string SealPrefsFile(const std::string& plain, const TString& key) {
  unsigned char k[kKeyBytes];
  DeriveKey(key, k);
  std::string out(kHeaderBytes + plain.size() + kTagBytes, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  std::memcpy(o, kMagic, sizeof(kMagic));
  randombytes_buf(o + sizeof(kMagic), kNonceBytes);
  unsigned long long sealed = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(o + kHeaderBytes, &sealed,
                                             reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), o,
                                             sizeof(kMagic), nullptr, o + sizeof(kMagic), k);
  sodium_memzero(k, sizeof(k));
  out.resize(kHeaderBytes + sealed);
  return out;
}

bool OpenPrefsFile(const unsigned char* bytes, std::size_t size, const TString& key, std::string& plain) {
  plain.clear();
  if (size < kHeaderBytes + kTagBytes || std::memcmp(bytes, kMagic, sizeof(kMagic)) != 0) return false;
  unsigned char k[kKeyBytes];
  DeriveKey(key, k);
  plain.resize(size - kHeaderBytes - kTagBytes);
  unsigned long long opened = 0;
  const int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(
      reinterpret_cast<unsigned char*>(plain.data()), &opened, nullptr, bytes + kHeaderBytes, size - kHeaderBytes,
      bytes, sizeof(kMagic), bytes + sizeof(kMagic), k);
  sodium_memzero(k, sizeof(k));
  if (rc != 0) {
    plain.clear();
    return false;
  }
  plain.resize(opened);
  return true;
}

const std::string* FindPrefsValue(const TPrefsView& view, const std::string& key) {
  for (const TPrefsRow& row : view)
    if (row.key == key) return &row.value;
  return nullptr;
}

void SetPrefsValue(TPrefsView& view, const std::string& key, const std::string& value) {
  for (TPrefsRow& row : view)
    if (row.key == key) {
      row.value = value;
      return;
    }
  view.push_back({key, value});
}

TPrefsStorage::TPrefsStorage(const TString& path, const TString& key, const TString& installKey)
    : mPath(ToNativePath(path.Data())), mKey(key) {
  // The user folder is named the Windows way ("...\Publisher\Game"); the file
  // is read and written with POSIX calls, which need the native separators.
  if (!key.HasText())
    Log("Preferences database: no encryption key; changes are kept in memory only");
  else if (mPath.empty())
    Log("Preferences database: the user folder is not known; changes are kept in memory only");
  else
    mWritable = Load();

  mIdentity = FindIdentity(installKey);
  const std::string id = ToBytes(mIdentity);
  const std::string lastKey = id + std::string(1, '\0');
  const std::string* previous = FindPrefsValue(mData.metaglobals, "lastkey");
  if (previous == nullptr || *previous != lastKey) mDirty = true;
  SetPrefsValue(mData.metaglobals, "lastkey", lastKey);

  AssignPlayerIds(mData);
  mInstall = mData.installs.size();
  for (std::size_t i = 0; i < mData.installs.size(); ++i)
    if (mData.installs[i].key == id) mInstall = i;
  mOpened = true;
  if (mInstall == mData.installs.size()) {
    mData.installs.push_back({id, {}, {}});
    mDirty = true;
    if (mWritable) Commit();
  }
}

TPrefsStorage::~TPrefsStorage() {
  if (mOpened && mWritable) Commit();
}

bool TPrefsStorage::ReadGeneration(const std::string& path, TPrefsData& data, TPrefsFileRead& read,
                                   std::string* digest) const {
  std::string bytes;
  std::string plain;
  read = ReadWholeFile(path, bytes);
  if (read != TPrefsFileRead::kRead) return false;
  if (digest != nullptr) *digest = Digest(bytes);
  return OpenPrefsFile(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), mKey, plain) &&
         ParsePrefsData(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), data);
}

bool TPrefsStorage::Load() {
  // Another process may be in the middle of a commit (or of moving a bad
  // file aside). One that keeps the lock past the bound does not hold the
  // game: the file is read without it (a commit replaces the file whole, so
  // it reads as the old or the new one), but nothing is moved aside.
  CreateMissingFolders(TString(mPath.c_str()));
  const bool wait = WaitsForLock();
  const platform_posix::FileLock lock(mPath + ".lock", wait);
  NoteLock(lock);
  TStrays strays;
  if (lock.Held())
    strays = TidyNames();
  else
    LogLockNotTaken(lock, wait, "the file is read without it");
  TPrefsFileRead main = TPrefsFileRead::kMissing;
  std::string digest;
  if (ReadGeneration(mPath, mData, main, &digest)) {
    mMainIsGood = true;
    mFileDigest = digest;
    return true;
  }
  if (main == TPrefsFileRead::kRead)
    Log("Preferences database: the file does not decipher (wrong key or damaged); trying the backup");
  else if (main == TPrefsFileRead::kUnreadable)
    Log("Preferences database: the file cannot be read; trying the backup");
  TPrefsFileRead bak = TPrefsFileRead::kMissing;
  if (ReadGeneration(mPath + ".bak", mData, bak, nullptr)) {
    if (strays.main) {
      // The thing at the file's name, already moved aside, was its damage.
      Log("Preferences database: the backup is used");
      mUsedBackup = true;
      return true;
    }
    if (main == TPrefsFileRead::kMissing) {
      Log("Preferences database: the file is missing; its backup is used");
      return true;
    }
    if (lock.Held()) {
      mUsedBackup = MoveAside();
      return mUsedBackup;
    }
    Log("Preferences database: the unreadable file cannot be moved aside without the lock; nothing will be saved");
    return false;
  }
  if (main == TPrefsFileRead::kMissing && bak == TPrefsFileRead::kMissing) {
    if (strays.main || strays.backup) {
      Log("Preferences database: no generation is left to read; the profiles begin anew");
      mStartedAnew = true;
    }
    return true;
  }
  Log("Preferences database: no readable copy; the files are left untouched and nothing will be saved");
  return false;
}

std::string TPrefsStorage::SetAside(const std::string& name, bool& droppedOldest) const {
  const auto bad = [this](int n) { return platform_posix::AsideName(mPath, n); };
  const TAsideName aside = TakeAsideName(
      [&](int n) {
        struct stat st;
        return lstat(bad(n).c_str(), &st) == 0;
      },
      [&](int from, int to) { return platform_posix::MoveOver(bad(from), bad(to)); });
  droppedOldest = aside.droppedOldest;
  if (aside.name == 0 || !platform_posix::MoveOver(name, bad(aside.name))) return std::string();
  SyncFolderOf(mPath);
  return bad(aside.name);
}

bool TPrefsStorage::MoveAside() {
  bool dropped = false;
  const std::string aside = SetAside(mPath, dropped);
  if (!aside.empty()) {
    Log(TString("Preferences database: the unreadable file was moved aside to ") + TString(aside.c_str()) +
        (dropped ? "; the oldest copy kept aside went" : "") + "; the backup is used");
    return true;
  }
  Log("Preferences database: the unreadable file could not be moved aside; nothing will be saved");
  return false;
}

TString TPrefsStorage::FindIdentity(const TString& installKey) const {
  TFile file;
  if (file.Open("install.txt", 0)) {
    const int length = file.GetLength();
    if (length > 0 && length <= kMaxInstallFileBytes) {
      std::string text(static_cast<std::size_t>(length), '\0');
      text.resize(file.Read(text.data(), static_cast<unsigned>(length)));
      text = AsciiLower(text);
      return TString(text.data(), static_cast<int>(text.size()));
    }
    if (length > kMaxInstallFileBytes) Log("Preferences database: \"install.txt\" is too long to be an identity");
    const std::string* last = FindPrefsValue(mData.metaglobals, "lastkey");
    if (last == nullptr) return "unknown";
    // Stored with a terminating zero byte; the identity ends there.
    return TString(last->c_str());
  }
  std::string key = AsciiLower(ToBytes(installKey));
  if (key.empty()) return "unknown";
  return TString(key.data(), static_cast<int>(key.size()));
}

TPrefsStorage::TStrays TPrefsStorage::TidyNames() const {
  const std::size_t slash = mPath.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "./" : mPath.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? mPath : mPath.substr(slash + 1);
  std::vector<std::string> names = {mPath, mPath + ".bak"};
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir))
      if (IsTemporaryName(entry->d_name, base)) names.push_back(folder + entry->d_name);
    closedir(dir);
  }
  TStrays strays;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    struct stat info;
    if (lstat(name.c_str(), &info) != 0) continue;
    if (S_ISREG(info.st_mode)) {
      // A temporary file is one a commit that died left.
      if (i >= 2) unlink(name.c_str());
      continue;
    }
    bool dropped = false;
    const std::string aside = SetAside(name, dropped);
    if (aside.empty()) {
      Log(FormatString("Preferences database: %s is %s, not a file, and could not be moved aside", name.c_str(),
                       StrayKind(info.st_mode)));
      continue;
    }
    Log(FormatString("Preferences database: %s is %s, not a file; it was moved aside to %s%s", name.c_str(),
                     StrayKind(info.st_mode), aside.c_str(),
                     dropped ? "; the oldest copy kept aside went" : ""));
    if (i == 0) strays.main = true;
    if (i == 1) strays.backup = true;
  }
  return strays;
}

void TPrefsStorage::ApplyChanges(TPrefsData& data) const {
  const std::string id = ToBytes(mIdentity);
  SetPrefsValue(data.metaglobals, "lastkey", id + std::string(1, '\0'));
  std::size_t at = data.installs.size();
  for (std::size_t i = 0; i < data.installs.size(); ++i)
    if (data.installs[i].key == id) at = i;
  if (at == data.installs.size()) data.installs.push_back({id, {}, {}});
  TPrefsInstall& install = data.installs[at];
  for (const TChange& change : mChanges) {
    switch (change.kind) {
      case TChange::kSetGlobal:
        SetPrefsValue(install.globals, change.key, change.value);
        break;
      case TChange::kAddUser:
        if (FindPlayer(install.users, change.player) == install.users.size())
          install.users.push_back({{kPrefsPlayerIdKey, change.player}});
        break;
      case TChange::kSetUser:
        break;  // below, whole players
      case TChange::kRemoveUser: {
        const std::size_t player = FindPlayer(install.users, change.player);
        if (player < install.users.size()) install.users.erase(install.users.begin() + static_cast<long>(player));
        break;
      }
    }
  }
  // A player's values are one saved game (its scene blobs and common blob,
  // which refer to each other, its achievements): a player this process
  // changed is written whole, as this process holds it, and never key by key
  // over what another process saved for that player. A player the other
  // process removed stays removed.
  const std::vector<TPrefsView>& own = mData.installs[mInstall].users;
  // One save leaves a change per key: each player is copied once.
  std::set<std::string> copied;
  for (const TChange& change : mChanges) {
    if (change.kind != TChange::kSetUser || !copied.insert(change.player).second) continue;
    const std::size_t player = FindPlayer(install.users, change.player);
    const std::size_t mine = FindPlayer(own, change.player);
    if (player < install.users.size() && mine < own.size()) install.users[player] = own[mine];
  }
}

bool TPrefsStorage::MergeChangedFile() {
  std::string bytes;
  const TPrefsFileRead read = ReadWholeFile(mPath, bytes);
  if (read == TPrefsFileRead::kMissing) {
    // Gone (removed by hand): the views in memory are all there is.
    mMainIsGood = false;
    return true;
  }
  if (read == TPrefsFileRead::kRead && Digest(bytes) == mFileDigest) return true;
  std::string plain;
  TPrefsData fresh;
  if (read != TPrefsFileRead::kRead ||
      !OpenPrefsFile(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), mKey, plain) ||
      !ParsePrefsData(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), fresh)) {
    Log("Preferences database: the file was changed by another writer and does not read; it is left untouched");
    return false;
  }
  AssignPlayerIds(fresh);
  ApplyChanges(fresh);
  mData = std::move(fresh);
  const std::string id = ToBytes(mIdentity);
  for (std::size_t i = 0; i < mData.installs.size(); ++i)
    if (mData.installs[i].key == id) mInstall = i;
  mMainIsGood = true;
  return true;
}

void TPrefsStorage::NoteLock(const platform_posix::FileLock& lock) {
  if (lock.Held())
    mLockKeptElsewhere = false;
  else if (lock.TimedOut())
    mLockKeptElsewhere = true;
}

void TPrefsStorage::LogLockNotTaken(const platform_posix::FileLock& lock, bool waited, const char* consequence) const {
  TString cause("the lock file could not be taken");
  if (lock.TimedOut() && waited)
    cause = FormatString("another process kept the lock file for %d ms; it is not waited for again until it is free",
                         static_cast<int>(platform_posix::LockWaitLimitMs()));
  else if (lock.TimedOut())
    cause = "another process kept the lock file past an earlier wait and still holds it";
  Log(FormatString("Preferences database: %s; %s", cause, consequence));
}

bool TPrefsStorage::Commit() {
  if (!mOpened || !mWritable) return false;
  // Nothing changed since the file was read or written: it already holds
  // this content, and rewriting it would push the real previous generation
  // out of the backup.
  if (!mDirty && mMainIsGood) return true;
  CreateMissingFolders(TString(mPath.c_str()));
  const bool wait = WaitsForLock();
  const platform_posix::FileLock lock(mPath + ".lock", wait);
  NoteLock(lock);
  if (!lock.Held()) {
    LogLockNotTaken(lock, wait, "the file is left as it is");
    return false;
  }
  // Something put at a name since the opening would stop this commit and
  // every later one.
  TidyNames();
  if (!MergeChangedFile()) return false;
  const std::string bytes = SealPrefsFile(SerializePrefsData(mData), mKey);
  if (bytes.size() > kMaxPrefsFileBytes) {
    Log(FormatString("Preferences database: the new file would be %d bytes, over the %d that are read; the old one "
                     "is kept",
                     static_cast<int>(std::min<std::size_t>(bytes.size(), 0x7fffffff)),
                     static_cast<int>(kMaxPrefsFileBytes)));
    return false;
  }
  // The new file must read back as written before the backup rotates: a
  // file that does not never takes the place of one that does.
  // TidyNames above removed every temporary of the file's own names.
  platform_posix::FileReplacement file(mPath, 0600, false);
  std::string back;
  if (!file.Write(bytes.data(), bytes.size()) ||
      ReadWholeFile(file.TemporaryPath(), back) != TPrefsFileRead::kRead || back != bytes) {
    Log(TString("Preferences database: the new file could not be written (") +
        (file.Error() != 0 ? WriteFailureReason(file.Error()) : TString("it did not read back as written")) +
        "); the old one is kept");
    return false;
  }
  if (mMainIsGood) {
    // The current file becomes the backup by a second name, so there is
    // never a moment without a complete file under the main name.
    if (!platform_posix::LinkOver(mPath, mPath + ".bak")) {
      if (!mRotationFailed)
        Log("Preferences database: the backup could not be rotated; the older backup is kept (not logged again "
            "until a rotation works)");
      mRotationFailed = true;
    } else {
      mRotationFailed = false;
    }
  }
  if (!file.PutInPlace()) {
    Log(TString("Preferences database: the new file could not replace the old one (") +
        WriteFailureReason(file.Error()) + ")");
    return false;
  }
  mMainIsGood = true;
  mDirty = false;
  mFileDigest = Digest(bytes);
  mChanges.clear();
  return true;
}

void TPrefsStorage::Record(TChange change) {
  // Without a file to commit to, there is nothing to replay.
  if (!mWritable) return;
  // A value set again replaces its earlier change, unless the player was
  // added or removed in between.
  if (change.kind == TChange::kSetGlobal || change.kind == TChange::kSetUser) {
    for (auto it = mChanges.rbegin(); it != mChanges.rend(); ++it) {
      if (it->player != change.player) continue;
      if (it->kind != change.kind) break;
      if (it->key == change.key) {
        it->value = std::move(change.value);
        return;
      }
    }
  }
  mChanges.push_back(std::move(change));
}

const std::string& TPrefsStorage::PlayerId(int index) const {
  return *FindPrefsValue(mData.installs[mInstall].users[static_cast<std::size_t>(index)], kPrefsPlayerIdKey);
}

int TPrefsStorage::GetUserCount() const { return static_cast<int>(mData.installs[mInstall].users.size()); }

const std::string* TPrefsStorage::GetGlobal(const TString& key) const {
  return FindPrefsValue(mData.installs[mInstall].globals, ToBytes(key));
}

const std::string* TPrefsStorage::GetUser(int index, const TString& key) const {
  if (index < 0 || index >= GetUserCount()) return nullptr;
  return FindPrefsValue(mData.installs[mInstall].users[static_cast<std::size_t>(index)], ToBytes(key));
}

std::vector<std::string> TPrefsStorage::GetUserKeys(int index) const {
  std::vector<std::string> keys;
  if (index < 0 || index >= GetUserCount()) return keys;
  for (const TPrefsRow& row : mData.installs[mInstall].users[static_cast<std::size_t>(index)])
    if (row.key != kPrefsPlayerIdKey) keys.push_back(row.key);
  return keys;
}

void TPrefsStorage::SetGlobal(const TString& key, const std::string& value) {
  // A value set to what it holds changes nothing: no commit rewrites the
  // file (and pushes the real previous generation out of the backup) for it.
  const std::string* held = GetGlobal(key);
  if (held != nullptr && *held == value) return;
  mDirty = true;
  SetPrefsValue(mData.installs[mInstall].globals, ToBytes(key), value);
  Record({TChange::kSetGlobal, std::string(), ToBytes(key), value});
}

void TPrefsStorage::SetUser(int index, const TString& key, const std::string& value) {
  if (index < 0) return;
  const std::string* held = GetUser(index, key);
  if (held != nullptr && *held == value) return;
  mDirty = true;
  std::vector<TPrefsView>& users = mData.installs[mInstall].users;
  while (static_cast<std::size_t>(index) >= users.size()) {
    users.push_back({{kPrefsPlayerIdKey, NewPlayerId()}});
    Record({TChange::kAddUser, *FindPrefsValue(users.back(), kPrefsPlayerIdKey), {}, {}});
  }
  SetPrefsValue(users[static_cast<std::size_t>(index)], ToBytes(key), value);
  Record({TChange::kSetUser, PlayerId(index), ToBytes(key), value});
}

void TPrefsStorage::RemoveUser(int index, bool commit) {
  std::vector<TPrefsView>& users = mData.installs[mInstall].users;
  if (index < 0 || static_cast<std::size_t>(index) >= users.size()) return;
  Record({TChange::kRemoveUser, PlayerId(index), {}, {}});
  users.erase(users.begin() + index);
  mDirty = true;
  if (commit && mOpened && mWritable) Commit();
}

}  // namespace VK50
