/*
 * Wraps a disk file for the developer tools in one of two forms: a platform handle opened for
 * reading or in-place writing, or a whole-file writer for OpenWrite that Close puts in place.
 * Every open first closes what is held, and the write bit is kept in mMode only when the open
 * succeeded. Writes and seeks branch on which form is held, and the lseek-based Seek is reached
 * only with the whole-file form.
 */
#include "game/base/FileStream.h"

#include <unistd.h>

#include <cstring>
#include <string>

using VK50::TString;

namespace {

// The UTF-8 path is widened for CreateFileW; other openers may read the file meanwhile but not
// write it.
HANDLE OpenHandle(const TString& path, DWORD access, DWORD disposition) {
  const std::u16string wide = VK50::Utf8ToWide(path);
  return CreateFileW(wide.c_str(), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool File::Open(const TString& path, DWORD access, DWORD disposition, std::int32_t mode) {
  Close();
  mHandle = OpenHandle(path, access, disposition);
  // A failed open leaves mode 0 as well as no handle.
  mMode = IsOpen() ? mode : 0;
  return IsOpen();
}

bool File::OpenWrite(const TString& path) {
  Close();
  // The whole file is kept only when it opened, so a failed OpenWrite leaves the stream closed.
  auto whole = std::make_unique<VK50::TWholeFile>(path, nullptr);
  if (!whole->IsOpen()) return false;
  mWhole = std::move(whole);
  mMode = kWriteMode;
  return true;
}
bool File::OpenRead(const TString& path) { return Open(path, GENERIC_READ, OPEN_EXISTING, 0); }
bool File::OpenExisting(const TString& path) { return Open(path, GENERIC_WRITE, OPEN_EXISTING, kWriteMode); }

void File::Close() {
  if (mHandle != INVALID_HANDLE_VALUE) CloseHandle(mHandle);
  mHandle = INVALID_HANDLE_VALUE;
  // The written whole file is put in place before it is released.
  if (mWhole != nullptr) mWhole->PutInPlace();
  mWhole.reset();
  mMode = 0;
}

int File::Read(void* buffer, int count) {
  // Here the count becomes a move: Read(nullptr, 10) skips 10 bytes and answers the new position,
  // not a byte count.
  if ((mMode & kWriteMode) != 0 || buffer == nullptr) return Skip(count);
  if (!IsOpen() || count <= 0) return 0;
  DWORD read = 0;
  // A failed ReadFile answers 0, the same as end of file.
  if (!ReadFile(mHandle, buffer, static_cast<DWORD>(count), &read, nullptr)) return 0;
  return static_cast<int>(read);
}

int File::Write(const void* data, int count) {
  if (!IsOpen() || data == nullptr || count <= 0) return 0;
  // The whole file writes all or nothing, so the answer is count or 0.
  if (mWhole != nullptr) return mWhole->Write(data, static_cast<std::size_t>(count)) ? count : 0;
  DWORD written = 0;
  if (!WriteFile(mHandle, data, static_cast<DWORD>(count), &written, nullptr)) return 0;
  return static_cast<int>(written);
}

int File::ReadBlock(void* buffer, int capacity) {
  unsigned char bytes[4] = {0, 0, 0, 0};
  const int countRead = Read(bytes, 4);
  if (countRead != 4) return countRead;
  // Little-endian: the bytes 05 00 00 00 give a count of 5.
  const std::int32_t count = static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) |
                                                       static_cast<std::uint32_t>(bytes[1]) << 8 |
                                                       static_cast<std::uint32_t>(bytes[2]) << 16 |
                                                       static_cast<std::uint32_t>(bytes[3]) << 24);
  // A count the buffer cannot take is not part of the format: leave it
  // unread rather than overrun the caller.
  if (count < 0 || count > capacity || (count > 0 && buffer == nullptr)) {
    // Steps back over the four count bytes just read.
    Skip(-4);
    return 0;
  }
  // A short body read still adds 4: with count 6 fully read the answer is 10.
  return countRead + Read(buffer, count);
}

int File::WriteBlock(const TString& text) {
  // The zero byte is counted: "abc" stores 4, then 4 bytes, 8 in all.
  const int length = text.ByteLength() + 1;
  const unsigned char bytes[4] = {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
                                  static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};
  const int countWritten = Write(bytes, 4);
  return countWritten + Write(text.Data(), length);
}

int File::WriteString(const TString& text, bool newLine) {
  if (!text.HasText()) return 0;
  const int written = Write(text.Data(), text.ByteLength());
  // The line end's two bytes are not counted in the answer.
  if (newLine) Write("\r\n", 2);
  return written;
}

int File::WriteFormatted(const TString& text) {
  if (!text.HasText()) return 0;
  return Write(text.Data(), text.ByteLength());
}

int File::SeekEnd() {
  if (!IsOpen()) return 0;
  if (mWhole != nullptr) return Seek(0, SEEK_END);
  const DWORD position = SetFilePointer(mHandle, 0, nullptr, FILE_END);
  return position == INVALID_SET_FILE_POINTER ? 0 : static_cast<int>(position);
}

int File::Skip(int count) {
  if (!IsOpen()) return 0;
  if (mWhole != nullptr) return Seek(count, SEEK_CUR);
  const DWORD position = SetFilePointer(mHandle, count, nullptr, FILE_CURRENT);
  return position == INVALID_SET_FILE_POINTER ? 0 : static_cast<int>(position);
}

int File::Seek(int offset, int whence) {
  // Only reached with a whole file held; a failing lseek answers 0.
  const off_t position = lseek(mWhole->Descriptor(), offset, whence);
  return position < 0 ? 0 : static_cast<int>(position);
}

int GetFileSizeByName(const TString& path) {
  File file;
  return file.OpenRead(path) ? file.SeekEnd() : 0;
}

bool DiskFileExists(const TString& path) {
  File file;
  return file.OpenRead(path);
}

bool IsDirectory(const TString& path) {
  const std::u16string wide = VK50::Utf8ToWide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // The invalid value is checked first, as its bits include the directory bit.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
