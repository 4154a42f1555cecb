/*
 * Implements three kinds of file data: disk files through stdio, read-only views of a memory block
 * named "&address,size", and growable in-memory buffers. Mode 1 disk writes go through a
 * TWholeFile whose descriptor is duplicated into a stdio stream. Finishing flushes and closes that
 * stream, then either puts the whole file in place or discards it. The memory block and the buffer
 * share BoundedSeekPosition, which keeps seeks within 0 and the length.
 */
#include "core/foundation/TFileData.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "platform/win32.h"

namespace VK50 {

// Origin 0 is relative to the position, 1 to the start and 2 to the end; any other origin keeps
// the position. The target is held to 0..length, and clearsAtEnd tells whether it was not past the
// end. Example: position 10, length 20, offset 15, origin 0 gives 25, so clearsAtEnd is false and
// the answer is 20.
std::int32_t BoundedSeekPosition(std::int32_t position, std::int32_t length, int offset, int origin,
                                 bool* clearsAtEnd) {
  // 64-bit: an offset near the int range must not wrap into the content.
  std::int64_t target = position;
  if (origin == 0) target = static_cast<std::int64_t>(position) + offset;
  if (origin == 1) target = offset;
  if (origin == 2) target = static_cast<std::int64_t>(length) + offset;
  *clearsAtEnd = target <= length;
  if (target > length) target = length;
  if (target < 0) target = 0;
  return static_cast<std::int32_t>(target);
}

// Disk files.

TDiskFileData::~TDiskFileData() { Close(); }

bool TDiskFileData::Open(const TString& name, int mode) {
  Close();
  if (!name.HasText()) return false;
  if (mode == 1) {
    auto whole = std::make_unique<TWholeFile>(name, nullptr);
    if (!whole->IsOpen()) return false;
    // The stream gets its own copy of the descriptor, so fclose closes only that copy and leaves
    // the whole file's own descriptor open.
    const int fd = dup(whole->Descriptor());
    mFile = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (mFile == nullptr) {
      const int error = errno;
      if (fd >= 0) close(fd);
      whole->Discard(error);
      return false;
    }
    mWhole = std::move(whole);
    return true;
  }
  // Mode 2 appends, mode 3 reads and writes an existing file, and any other mode reads.
  const char16_t* modeText = mode == 2 ? u"ab" : mode == 3 ? u"rb+" : u"rb";
  mFile = _wfopen(Utf8ToWide(name).c_str(), modeText);
  // A link-related failure while writing is logged; other failed opens only answer false.
  if (mFile == nullptr && mode != 0 && (errno == ELOOP || errno == EMLINK))
    Log(FormatString("ERROR: %s cannot be written: %s", name, WriteFailureReason(errno)));
  return mFile != nullptr;
}

void TDiskFileData::Close() { Finish(); }

bool TDiskFileData::Finish() {
  bool placed = true;
  if (mFile != nullptr) {
    // The data counts as written only when the flush succeeded and the stream shows no error. The
    // errno is taken before fclose can change it.
    const bool written = std::fflush(mFile) == 0 && std::ferror(mFile) == 0;
    const int error = written ? 0 : errno;
    std::fclose(mFile);
    if (mWhole != nullptr) {
      if (written) {
        placed = mWhole->PutInPlace();
      } else {
        mWhole->Discard(error);
        placed = false;
      }
    }
  }
  mFile = nullptr;
  mWhole.reset();
  mLastByte = -1;
  return placed;
}

void TDiskFileData::Discard() {
  if (mWhole != nullptr) mWhole->Discard();
  mWhole.reset();
  Close();
}

void TDiskFileData::UngetByte() {
  if (mFile == nullptr) return;
  // Only the last byte of the latest Read is pushed back, and only once, since mLastByte is
  // cleared afterwards.
  if (mLastByte >= 0) std::ungetc(mLastByte, mFile);
  mLastByte = -1;
}

void TDiskFileData::Seek(int offset, int origin) {
  if (mFile == nullptr) return;
  const int whence = origin == 1 ? SEEK_SET : origin == 2 ? SEEK_END : SEEK_CUR;
  std::fseek(mFile, offset, whence);
}

int TDiskFileData::GetLength() {
  if (mFile == nullptr) return 0;
  const long here = std::ftell(mFile);
  std::fseek(mFile, 0, SEEK_END);
  const long end = std::ftell(mFile);
  // The current position is restored after the end is measured.
  std::fseek(mFile, here, SEEK_SET);
  if (end < 0) return 0;
  return end > INT_MAX ? INT_MAX : static_cast<int>(end);
}

int TDiskFileData::Tell() {
  if (mFile == nullptr) return 0;
  const long here = std::ftell(mFile);
  return here < 0 ? 0 : here > INT_MAX ? INT_MAX : static_cast<int>(here);
}

unsigned TDiskFileData::Read(unsigned char* buffer, unsigned count) {
  if (mFile == nullptr || count == 0) return 0;
  const std::size_t got = std::fread(buffer, 1, count, mFile);
  if (got > 0) mLastByte = buffer[got - 1];
  return static_cast<unsigned>(got);
}

unsigned TDiskFileData::Write(const unsigned char* data, unsigned count) {
  if (mFile == nullptr || count == 0) return 0;
  return static_cast<unsigned>(std::fwrite(data, 1, count, mFile));
}

bool TDiskFileData::IsEOF() { return mFile == nullptr || std::feof(mFile) != 0; }

// Memory files.

namespace {

// A decimal number of the whole text between begin and the stop character
// (or the end); false for no digits or anything else in between.
bool ParseDecimal(const char* begin, char stop, unsigned long long* value, const char** next) {
  // The first character must be a digit, which rules out the leading spaces and signs that
  // strtoull would otherwise accept.
  if (*begin < '0' || *begin > '9') return false;
  char* end = nullptr;
  errno = 0;
  *value = std::strtoull(begin, &end, 10);
  if (errno != 0 || (*end != stop && *end != '\0')) return false;
  *next = end;
  return true;
}

}  // namespace

bool TMemoryFile::Open(const TString& name, int mode) {
  Close();
  mMode = mode;
  if (mode != 0) return false;
  const char* text = name.Data();
  if (*text != '&') return false;
  unsigned long long address = 0;
  unsigned long long size = 0;
  const char* rest = nullptr;
  // The name is "&", a decimal address, ",", then a decimal size. Only mode 0 is accepted, and a
  // zero address or a size past INT32_MAX is refused. Example: "&4096,16" views 16 bytes at
  // address 4096.
  if (!ParseDecimal(text + 1, ',', &address, &rest) || address == 0 || *rest != ',') return false;
  if (!ParseDecimal(rest + 1, '\0', &size, &rest) || size > INT32_MAX) return false;
  mData = reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(address));
  mSize = static_cast<std::int32_t>(size);
  mPosition = 0;
  return true;
}

void TMemoryFile::Close() {
  mData = nullptr;
  mSize = 0;
  mPosition = 0;
}

void TMemoryFile::UngetByte() {
  // Never before the block: a read there would leave it.
  if (mPosition > 0) --mPosition;
}

void TMemoryFile::Seek(int offset, int origin) {
  bool clearsAtEnd = false;
  mPosition = BoundedSeekPosition(mPosition, mSize, offset, origin, &clearsAtEnd);
}

unsigned TMemoryFile::Read(unsigned char* buffer, unsigned count) {
  if (mData == nullptr) return 0;
  // Seek and Read keep the position within 0..mSize, so this count is never negative.
  const std::uint32_t left = static_cast<std::uint32_t>(mSize - mPosition);
  if (count > left) count = left;
  if (count > 0) std::memcpy(buffer, mData + mPosition, count);
  mPosition += static_cast<std::int32_t>(count);
  return count;
}

// In-memory buffers.

TStringFileData::~TStringFileData() { Close(); }

bool TStringFileData::Open(const TString&, int mode) {
  Close();
  mMode = mode;
  mAtEnd = false;
  return true;
}

void TStringFileData::Close() {
  delete[] mBuffer;
  mBuffer = nullptr;
  mCapacity = 0;
  mLength = 0;
  mPosition = 0;
  mMode = 0;
  mAtEnd = true;
}

void TStringFileData::UngetByte() {
  if (mPosition > 0) --mPosition;
  mAtEnd = false;
}

void TStringFileData::Seek(int offset, int origin) {
  bool clearsAtEnd = false;
  mPosition = BoundedSeekPosition(mPosition, mLength, offset, origin, &clearsAtEnd);
  // Only a seek that lands at or before the end clears the end flag; a seek clamped from past the
  // end keeps it.
  if (clearsAtEnd) mAtEnd = false;
}

unsigned TStringFileData::Read(unsigned char* buffer, unsigned count) {
  const std::uint32_t left = static_cast<std::uint32_t>(mLength - mPosition);
  // Asking for more than is left sets the end flag, even though the remaining bytes are still
  // copied.
  if (count > left) {
    mAtEnd = true;
    count = left;
  }
  if (count > 0) std::memcpy(buffer, mBuffer + mPosition, count);
  mPosition += static_cast<std::int32_t>(count);
  return count;
}

unsigned TStringFileData::Write(const unsigned char* data, unsigned count) {
  if (count == 0) return 0;
  const std::int64_t end = static_cast<std::int64_t>(mPosition) + count;
  // The counts are 32-bit: a buffer never grows past what they can hold.
  if (end > INT32_MAX) return 0;
  if (end > mCapacity) {
    // The capacity doubles, and when doubling still falls short, twice the write's count is added.
    // Example: capacity 0, writing 10 bytes at position 0 gives 0, then 20. The cap at INT32_MAX
    // still covers end, which was checked above.
    std::int64_t capacity = 2 * static_cast<std::int64_t>(mCapacity);
    if (capacity < end) capacity += 2 * static_cast<std::int64_t>(count);
    if (capacity > INT32_MAX) capacity = INT32_MAX;
    auto* grown = new unsigned char[static_cast<std::size_t>(capacity)];
    if (mLength > 0) std::memcpy(grown, mBuffer, static_cast<std::size_t>(mLength));
    delete[] mBuffer;
    mBuffer = grown;
    mCapacity = static_cast<std::int32_t>(capacity);
  }
  std::memcpy(mBuffer + mPosition, data, count);
  mPosition = static_cast<std::int32_t>(end);
  // A write after a seek back overwrites in place; the length grows only past the old end.
  if (mPosition > mLength) mLength = mPosition;
  return count;
}

}  // namespace VK50
