#include "core/foundation/TPrefsStorage.h"

#include <errno.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "core/foundation/FileSystem.h"
#include "core/foundation/Log.h"
#include "core/foundation/TFile.h"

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

bool ReadWholeFile(const std::string& path, std::string& bytes, bool& exists) {
  exists = false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  exists = true;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kMaxPrefsFileBytes) {
    close(fd);
    return false;
  }
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  close(fd);
  bytes.resize(done);
  return done == static_cast<std::size_t>(st.st_size);
}

bool WriteAndSync(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  const bool ok = done == bytes.size() && fsync(fd) == 0;
  return close(fd) == 0 && ok;
}

bool SyncFolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string ToBytes(const TString& text) { return std::string(text.Data(), static_cast<std::size_t>(text.ByteLength())); }

}  // namespace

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
    : mPath(path.Data()), mKey(key) {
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

bool TPrefsStorage::ReadGeneration(const std::string& path, TPrefsData& data, bool& exists) const {
  std::string bytes;
  std::string plain;
  return ReadWholeFile(path, bytes, exists) &&
         OpenPrefsFile(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), mKey, plain) &&
         ParsePrefsData(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), data);
}

bool TPrefsStorage::Load() {
  bool mainExists = false;
  if (ReadGeneration(mPath, mData, mainExists)) {
    mMainIsGood = true;
    return true;
  }
  if (mainExists) Log("Preferences database: the file does not decipher (wrong key or damaged); trying the backup");
  bool bakExists = false;
  if (ReadGeneration(mPath + ".bak", mData, bakExists)) {
    return !mainExists || MoveAside();
  }
  if (!mainExists && !bakExists) return true;
  Log("Preferences database: no readable copy; the files are left untouched and nothing will be saved");
  return false;
}

// Renames the file that did not decipher to the first free ".bad" name, so
// that it survives for inspection and the next commit writes a fresh file.
bool TPrefsStorage::MoveAside() {
  for (int n = 1; n <= 100; ++n) {
    const std::string bad = mPath + (n == 1 ? std::string(".bad") : ".bad" + std::to_string(n));
    struct stat st;
    if (lstat(bad.c_str(), &st) == 0) continue;
    if (rename(mPath.c_str(), bad.c_str()) != 0) break;
    SyncFolderOf(mPath);
    Log(TString("Preferences database: the unreadable file was moved aside to ") + TString(bad.c_str()) +
        "; the backup is used");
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

bool TPrefsStorage::Commit() {
  if (!mOpened || !mWritable) return false;
  // Nothing changed since the file was read or written: it already holds
  // this content, and rewriting it would push the real previous generation
  // out of the backup.
  if (!mDirty && mMainIsGood) return true;
  const std::string bytes = SealPrefsFile(SerializePrefsData(mData), mKey);
  const std::string temporary = mPath + ".tmp";
  CreateMissingFolders(TString(mPath.c_str()));
  std::string back;
  bool exists = false;
  if (!WriteAndSync(temporary, bytes) || !ReadWholeFile(temporary, back, exists) || back != bytes) {
    Log("Preferences database: the new file could not be written; the old one is kept");
    unlink(temporary.c_str());
    return false;
  }
  if (mMainIsGood) {
    // The current file becomes the backup by a second name, so there is
    // never a moment without a complete file under the main name.
    const std::string bakTemporary = mPath + ".bak.tmp";
    unlink(bakTemporary.c_str());
    if (link(mPath.c_str(), bakTemporary.c_str()) != 0 || rename(bakTemporary.c_str(), (mPath + ".bak").c_str()) != 0) {
      unlink(bakTemporary.c_str());
      Log("Preferences database: the backup could not be rotated; the older backup is kept");
    }
  }
  if (rename(temporary.c_str(), mPath.c_str()) != 0) {
    Log("Preferences database: the new file could not replace the old one");
    unlink(temporary.c_str());
    return false;
  }
  SyncFolderOf(mPath);
  mMainIsGood = true;
  mDirty = false;
  return true;
}

int TPrefsStorage::GetUserCount() const { return static_cast<int>(mData.installs[mInstall].users.size()); }

const std::string* TPrefsStorage::GetGlobal(const TString& key) const {
  return FindPrefsValue(mData.installs[mInstall].globals, ToBytes(key));
}

const std::string* TPrefsStorage::GetUser(int index, const TString& key) const {
  if (index < 0 || index >= GetUserCount()) return nullptr;
  return FindPrefsValue(mData.installs[mInstall].users[static_cast<std::size_t>(index)], ToBytes(key));
}

void TPrefsStorage::SetGlobal(const TString& key, const std::string& value) {
  mDirty = true;
  SetPrefsValue(mData.installs[mInstall].globals, ToBytes(key), value);
}

void TPrefsStorage::SetUser(int index, const TString& key, const std::string& value) {
  if (index < 0) return;
  mDirty = true;
  std::vector<TPrefsView>& users = mData.installs[mInstall].users;
  if (static_cast<std::size_t>(index) >= users.size()) users.resize(static_cast<std::size_t>(index) + 1);
  SetPrefsValue(users[static_cast<std::size_t>(index)], ToBytes(key), value);
}

void TPrefsStorage::RemoveUser(int index) {
  std::vector<TPrefsView>& users = mData.installs[mInstall].users;
  if (index < 0 || static_cast<std::size_t>(index) >= users.size()) return;
  users.erase(users.begin() + index);
  mDirty = true;
  if (mOpened && mWritable) Commit();
}

}  // namespace VK50
