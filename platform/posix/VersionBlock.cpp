// The version block: a self-describing byte block of our own layout that
// GetFileVersionInfoW copies out and VerQueryValueW reads back.
//   "HMVB", DWORD total size, DWORD entry count, then per entry:
//   WORD key units, WORD value units (both with their NUL), key, value.
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/posix/Text.h"
#include "platform/posix/VersionBlock.h"
#include "platform/posix/test_api.h"
#include "product.h"

namespace platform_posix {
namespace {

// The values the block is built from. present false means there is no block at all, and an empty
// optional leaves that one entry out.
struct VersionValues {
  bool present = true;
  std::optional<std::string> productName = std::string(HM_PRODUCT_NAME);
  std::optional<std::string> productVersion = std::string(HM_PRODUCT_VERSION);
};

// Guards versionValues, which the test setters may change from any thread.
std::mutex versionLock;
VersionValues versionValues;

constexpr char kMagic[4] = {'H', 'M', 'V', 'B'};
// The magic takes 4 bytes, and the total size and the entry count take 4 bytes each.
constexpr std::size_t kHeaderSize = 12;
// The prefix that a VerQueryValueW path must carry before the value name.
const std::u16string kStringTable = u"\\StringFileInfo\\040904b0\\";

// Copies the values under the lock, so the block is then built without holding it.
VersionValues CurrentValues() {
  std::lock_guard<std::mutex> hold(versionLock);
  return versionValues;
}

void AppendBytes(std::vector<unsigned char>& block, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  block.insert(block.end(), bytes, bytes + size);
}

std::vector<unsigned char> BuildBlock() {
  const VersionValues values = CurrentValues();
  std::vector<unsigned char> block;
  // No block gives an empty vector, which the callers turn into ERROR_RESOURCE_TYPE_NOT_FOUND.
  if (!values.present) return block;
  std::vector<std::pair<std::u16string, std::u16string>> entries;
  if (values.productName) entries.emplace_back(u"ProductName", ToUtf16(*values.productName));
  if (values.productVersion) entries.emplace_back(u"ProductVersion", ToUtf16(*values.productVersion));

  // The header space is reserved first and filled last, because the total size is only known once
  // the entries are written.
  block.resize(kHeaderSize);
  for (auto& [key, value] : entries) {
    // Lengths count UTF-16 units including the NUL, which c_str supplies for the copies below.
    const WORD lengths[2] = {static_cast<WORD>(key.size() + 1), static_cast<WORD>(value.size() + 1)};
    AppendBytes(block, lengths, sizeof lengths);
    AppendBytes(block, key.c_str(), lengths[0] * sizeof(WCHAR));
    AppendBytes(block, value.c_str(), lengths[1] * sizeof(WCHAR));
  }
  // A ProductName entry with the value 1.0 takes 4 + 12 * 2 + 4 * 2 = 36 bytes, so a block holding
  // only that entry has a total of 48.
  const DWORD header[2] = {static_cast<DWORD>(block.size()), static_cast<DWORD>(entries.size())};
  std::memcpy(block.data(), kMagic, 4);
  std::memcpy(block.data() + 4, header, sizeof header);
  return block;
}

// Folds ASCII letters only, so the table prefix and value names match in any ASCII case.
bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string ProductName() {
  const VersionValues values = CurrentValues();
  return (values.present && values.productName) ? *values.productName : std::string();
}

}  // namespace platform_posix

// The file name is ignored. Every caller gets this process's block, built afresh from the current
// values.
DWORD GetFileVersionInfoSizeW(LPCWSTR, LPDWORD handle) {
  if (handle != nullptr) *handle = 0;
  const auto block = platform_posix::BuildBlock();
  if (block.empty()) SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return static_cast<DWORD>(block.size());
}

BOOL GetFileVersionInfoW(LPCWSTR, DWORD, DWORD length, LPVOID data) {
  const auto block = platform_posix::BuildBlock();
  if (block.empty()) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  // Copies only when the whole block fits, and writes nothing otherwise.
  if (data == nullptr || length < block.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(data, block.data(), block.size());
  return TRUE;
}

BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT length) {
  if (block == nullptr || subBlock == nullptr || buffer == nullptr) return FALSE;
  const auto* bytes = static_cast<const unsigned char*>(block);
  // Only a block that starts with the magic is read. The total from the header bounds the walk
  // below.
  if (std::memcmp(bytes, platform_posix::kMagic, 4) != 0) return FALSE;
  DWORD header[2];
  std::memcpy(header, bytes + 4, sizeof header);
  const std::size_t total = header[0];

  const std::u16string_view wanted(subBlock);
  const std::u16string_view table(platform_posix::kStringTable);
  // The path must be the string table prefix, in any ASCII case, followed by a non-empty value
  // name.
  if (wanted.size() <= table.size() || !platform_posix::SameIgnoringCase(wanted.substr(0, table.size()), table))
    return FALSE;
  const std::u16string_view key = wanted.substr(table.size());

  std::size_t offset = platform_posix::kHeaderSize;
  for (DWORD i = 0; i < header[1]; ++i) {
    WORD lengths[2];
    // Each lengths pair, and each entry's end, is checked against the header's total before it is
    // used.
    if (offset + sizeof lengths > total) return FALSE;
    std::memcpy(lengths, bytes + offset, sizeof lengths);
    offset += sizeof lengths;
    const std::size_t keyOffset = offset;
    const std::size_t valueOffset = keyOffset + lengths[0] * sizeof(WCHAR);
    offset = valueOffset + lengths[1] * sizeof(WCHAR);
    // A zero length is refused because the key copy below takes lengths[0] - 1 units.
    if (offset > total || lengths[0] == 0 || lengths[1] == 0) return FALSE;
    std::u16string entryKey(lengths[0] - 1, u'\0');
    std::memcpy(entryKey.data(), bytes + keyOffset, entryKey.size() * sizeof(WCHAR));
    if (platform_posix::SameIgnoringCase(entryKey, key)) {
      *buffer = const_cast<unsigned char*>(bytes + valueOffset);
      if (length != nullptr) *length = lengths[1];
      return TRUE;
    }
  }
  // No entry has that name, which is also the answer for a value left out by SetVersionBlock.
  return FALSE;
}

namespace platform_test {

void SetVersionBlock(const char* productName, const char* productVersion) {
  std::lock_guard<std::mutex> hold(platform_posix::versionLock);
  platform_posix::versionValues.present = true;
  platform_posix::versionValues.productName =
      productName ? std::optional<std::string>(productName) : std::nullopt;
  platform_posix::versionValues.productVersion =
      productVersion ? std::optional<std::string>(productVersion) : std::nullopt;
}

// Keeps the stored values and only switches the block off, so SetVersionBlock or
// UseProductVersionBlock brings one back.
void RemoveVersionBlock() {
  std::lock_guard<std::mutex> hold(platform_posix::versionLock);
  platform_posix::versionValues.present = false;
}

// Restores the defaults: the product's own values, with the block present.
void UseProductVersionBlock() {
  std::lock_guard<std::mutex> hold(platform_posix::versionLock);
  platform_posix::versionValues = platform_posix::VersionValues{};
}

}  // namespace platform_test
