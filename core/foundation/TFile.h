// TFile: the handle through which every caller opens, reads and writes data
// by engine file name (FileSystem.h for the names). It holds one data object
// (TFileData.h) chosen by what the name resolves to, and deletes it when it
// closes.
//
// Rules:
// - A TFile is used by one thread at a time; different TFiles may be used by
//   different threads at once.
// - Reading (mode 0) refuses hidden and unreadable names; writing does not,
//   and creates the missing folders of a path under a folder root first.
// - Mode 1 writes a whole file through the one writer (WholeFile.h): never
//   through a link, never a half-written file at the name.
// - Names built from outside text (a save's or a profile's name, a file named
//   in data) are opened with OpenOutside, never with Open.
// - Every operation on a closed TFile answers a fixed value (see below).
#pragma once

#include "core/foundation/TFileData.h"
#include "core/foundation/TString.h"

namespace VK50 {

class TFile {
 public:
  TFile() = default;
  ~TFile();
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  bool Open(const TString& name, int mode);
  // Open for a name built from outside text: "::" raw paths and ".."
  // components are refused (with a log line).
  bool OpenOutside(const TString& name, int mode);
  // Opens an already resolved path or slice name, without resolution.
  bool OpenResolved(const TString& path, int mode);
  // A file opened in mode 1 is put in place here (TFileData.h); false when
  // it could not be (logged, the name keeping what it had).
  bool Close();
  // Closes; a file opened in mode 1 is left unwritten, its name keeping
  // what it had. For a writer that failed in its own way (an encoder).
  void Discard();
  bool IsOpen() const { return mData != nullptr; }

  // 0 when closed.
  unsigned Read(void* buffer, unsigned count);
  // 0 when closed.
  unsigned Write(const void* data, unsigned count);
  void Seek(int offset, int origin);
  void Rewind() { Seek(0, 1); }
  // -1 when closed.
  int Tell();
  // 0 when closed.
  int GetLength();
  // True when closed.
  bool IsEOF();
  void UngetByte();
  // The bytes of a "buffer:" file; null otherwise or when closed.
  const unsigned char* GetBuffer();

 private:
  TFileData* mData = nullptr;
};

// A new TFile opened on the name, or null (nothing left allocated).
TFile* OpenFile(const TString& name, int mode);
TFile* OpenFile(const char* name, int mode);
// Closes and deletes; null is allowed.
void CloseFile(TFile* file);

// The byte reader under Lua's chunk loading: scripts are read through the
// file layer, never through the runtime library.
TFile* OpenChunkFile(const char* name);
// The next byte, or -1 when nothing is open, at the end or when reading fails.
int ReadChunkByte(TFile* file);
// True at the end and when nothing is open.
bool IsChunkFileAtEnd(TFile* file);
bool IsChunkFileClosed(TFile* file);
void CloseChunkFile(TFile* file);

}  // namespace VK50
