// A small stream over plain disk files, for the developer tools that read
// source files and write generated Lua text: real paths only (no packages,
// no path roots, no asset variants), through the platform layer's file
// calls. Free functions answer questions about disk paths.
//
// Block format (ReadBlock, WriteBlock): a little-endian 32-bit byte count,
// then that many bytes; WriteBlock counts and writes the text's terminating
// zero byte too.
//
// Failed opens leave no handle; reads and writes without one answer 0.
// Nothing is logged but why a whole file could not be written. One thread at a time per stream.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/FormatString.h"
#include "core/foundation/TString.h"
#include "core/foundation/WholeFile.h"
#include "platform/win32_system.h"

// The stream interface: read, write and the two block forms.
class fStream {
 public:
  virtual ~fStream() = default;
  virtual int Read(void* buffer, int count) = 0;
  virtual int Write(const void* data, int count) = 0;
  // Reads a block into a buffer of capacity bytes.
  virtual int ReadBlock(void* buffer, int capacity) = 0;
  virtual int WriteBlock(const VK50::TString& text) = 0;
};

class File : public fStream {
 public:
  // Bit of the mode: opened for writing (Read then skips instead).
  static constexpr std::int32_t kWriteMode = 4;

  File() = default;
  ~File() override { Close(); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // A whole file for writing (core/foundation/WholeFile.h), put in place by
  // Close; others read the old file meanwhile.
  bool OpenWrite(const VK50::TString& path);
  // An existing file, for reading.
  bool OpenRead(const VK50::TString& path);
  // An existing file, for writing, without truncating it.
  bool OpenExisting(const VK50::TString& path);
  bool IsOpen() const { return mHandle != INVALID_HANDLE_VALUE || mWhole != nullptr; }
  std::int32_t GetMode() const { return mMode; }

  // Reads up to count bytes and answers how many; in write mode, or without
  // a buffer, moves on by count bytes and answers the new position.
  int Read(void* buffer, int count) override;
  int Write(const void* data, int count) override;
  // The stored count, then that many bytes; answers the bytes read in all.
  // A negative count, or one above capacity, is refused: nothing is read
  // (the position stays before the count) and 0 is answered.
  int ReadBlock(void* buffer, int capacity) override;
  // The count (the text's length plus 1), then the text with its zero byte;
  // answers the bytes written in all.
  int WriteBlock(const VK50::TString& text) override;
  // The text, then "\r\n" when newLine is set; an empty text writes nothing
  // (not even the line end). Answers the bytes of the text written.
  int WriteString(const VK50::TString& text, bool newLine);
  // The arguments formatted by the typed formatter (any length, never cut
  // short); a null format gives the empty text. An empty result writes
  // nothing. Answers the bytes written.
  template <typename... Args>
  int Printf(const char* format, const Args&... args) {
    if (format == nullptr) return 0;
    if constexpr (sizeof...(Args) == 0) {
      // Still formatted, so "%%" gives "%"; a directive without its
      // argument gives the empty text.
      return WriteFormatted(VK50::FormatString(VK50::TString(format), VK50::TString()));
    } else {
      return WriteFormatted(VK50::FormatString(VK50::TString(format), args...));
    }
  }
  // Moves to the end; answers the file's size.
  int SeekEnd();
  // Moves by count bytes; answers the new position.
  int Skip(int count);
  void Close();

 private:
  bool Open(const VK50::TString& path, DWORD access, DWORD disposition, std::int32_t mode);
  int WriteFormatted(const VK50::TString& text);
  // The whole file's position (lseek's whence); answers the new position.
  int Seek(int offset, int whence);

  HANDLE mHandle = INVALID_HANDLE_VALUE;
  std::unique_ptr<VK50::TWholeFile> mWhole;
  std::int32_t mMode = 0;
};

// The size of an existing file; 0 when it cannot be opened.
int GetFileSizeByName(const VK50::TString& path);
// The file can be opened for reading.
bool DiskFileExists(const VK50::TString& path);
// The path exists and is a folder.
bool IsDirectory(const VK50::TString& path);
