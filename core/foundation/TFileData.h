// The data objects behind a TFile: one family answering the same operations,
// so readers never know where their bytes come from. The kind is chosen by
// the resolved name (TFile::Open): a disk file, a read-only block of memory
// ("&" names), a growable in-memory buffer (the name "buffer:") or a slice of
// a package file ("@" names, TFlatFile.h).
//
// Rules:
// - An object is used by one thread at a time.
// - Modes: 0 read ("rb"), 1 write ("wb"), 2 append ("ab"), 3 read and update
//   ("rb+"). Seek origins: 0 from the current position, 1 from the start,
//   2 from the end.
// - A disk file in mode 1 is a whole file (WholeFile.h): written beside its
//   name and put in its place by Close, unless a write failed or Discard was
//   called. Modes 2 and 3 refuse a link at the name (the platform's rule).
// - Opening again closes first. Failures answer false, fewer bytes or 0;
//   only a disk file logs, and only why it could not be written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "core/foundation/TString.h"
#include "core/foundation/WholeFile.h"

namespace VK50 {

class TFileData {
 public:
  virtual ~TFileData() = default;
  virtual bool Open(const TString& name, int mode) = 0;
  virtual void Close() = 0;
  // Moves back one byte so that the last byte read is read again.
  virtual void UngetByte() = 0;
  virtual void Seek(int offset, int origin) = 0;
  virtual int GetLength() = 0;
  virtual int Tell() = 0;
  virtual unsigned Read(unsigned char* buffer, unsigned count) = 0;
  virtual unsigned Write(const unsigned char* data, unsigned count) = 0;
  virtual bool IsEOF() = 0;
  // The bytes of an in-memory buffer; null for every other kind.
  virtual const unsigned char* GetBuffer() { return nullptr; }
  // Closes, leaving a whole file being written unwritten.
  virtual void Discard() { Close(); }
  // Closes; false when a whole file being written could not be put in place
  // (logged).
  virtual bool Finish() {
    Close();
    return true;
  }
};

// A file on disk, opened by its UTF-16 name through the Win32 layer.
class TDiskFileData : public TFileData {
 public:
  ~TDiskFileData() override;
  bool Open(const TString& name, int mode) override;
  void Close() override;
  void UngetByte() override;
  void Seek(int offset, int origin) override;
  int GetLength() override;
  int Tell() override;
  unsigned Read(unsigned char* buffer, unsigned count) override;
  unsigned Write(const unsigned char* data, unsigned count) override;
  bool IsEOF() override;
  void Discard() override;
  bool Finish() override;

 private:
  FILE* mFile = nullptr;
  // Mode 1: the whole file that Close puts in place.
  std::unique_ptr<TWholeFile> mWhole;
  int mLastByte = -1;  // the last byte Read delivered, for UngetByte
};

// A read-only window on a block of memory that someone else owns and keeps
// alive (a registered memory file). The name is "&" + address + "," + size,
// both decimal, as memory registration stores it.
class TMemoryFile : public TFileData {
 public:
  ~TMemoryFile() override = default;
  bool Open(const TString& name, int mode) override;
  void Close() override;
  void UngetByte() override;
  void Seek(int offset, int origin) override;
  int GetLength() override { return mSize; }
  int Tell() override { return mPosition; }
  unsigned Read(unsigned char* buffer, unsigned count) override;
  unsigned Write(const unsigned char*, unsigned) override { return 0; }
  bool IsEOF() override { return mPosition == mSize; }

 private:
  const unsigned char* mData = nullptr;
  std::int32_t mPosition = 0;
  std::int32_t mSize = 0;
  std::int32_t mMode = 0;
};

// A growable buffer in memory that it owns; every open starts it empty.
class TStringFileData : public TFileData {
 public:
  ~TStringFileData() override;
  bool Open(const TString& name, int mode) override;
  void Close() override;
  void UngetByte() override;
  void Seek(int offset, int origin) override;
  int GetLength() override { return mLength; }
  int Tell() override { return mPosition; }
  unsigned Read(unsigned char* buffer, unsigned count) override;
  unsigned Write(const unsigned char* data, unsigned count) override;
  bool IsEOF() override { return mAtEnd; }
  const unsigned char* GetBuffer() override { return mBuffer; }
  int GetCapacity() const { return mCapacity; }

 private:
  std::int32_t mMode = 0;
  unsigned char* mBuffer = nullptr;
  std::int32_t mCapacity = 0;
  std::int32_t mLength = 0;
  std::int32_t mPosition = 0;
  bool mAtEnd = true;
};

// The position a seek gives in a content of the given length, bounded to
// [0, length]. clearsAtEnd is set when the position did not pass the length
// (the at-end state is then cleared; at the bound it stays as it was). An
// unknown origin keeps the position.
std::int32_t BoundedSeekPosition(std::int32_t position, std::int32_t length, int offset, int origin,
                                 bool* clearsAtEnd);

}  // namespace VK50
