/*
 * Each open hands the name to one data object, chosen by the resolved path's first character: "@"
 * gives a flat-file slice, "&" a memory block, and anything else a disk file. The literal name
 * "buffer:" gets a growable in-memory buffer and skips resolution. Every open first closes what
 * was open, so a TFile holds at most one data object. The free functions wrap a heap TFile, and
 * the chunk functions read scripts one byte at a time through it.
 */
#include "core/foundation/TFile.h"

#include "core/foundation/FileSystem.h"
#include "core/foundation/TFlatFile.h"

namespace VK50 {

TFile::~TFile() { Close(); }

bool TFile::Open(const TString& name, int mode) {
  Close();
  if (name == TString("buffer:")) {
    mData = new TStringFileData;
    // The buffer's Open ignores the name and always succeeds, so this branch never fails.
    mData->Open(TString(), mode);
    return true;
  }
  // Reading checks hidden names and access; writing does not.
  const TString path = ResolvePath(name, mode == 0);
  if (!path.HasText()) return false;
  return OpenResolved(path, mode);
}

bool TFile::OpenOutside(const TString& name, int mode) {
  Close();
  // The check runs first, so a refused name never reaches resolution.
  return CheckOutsideName(name) && Open(name, mode);
}

bool TFile::OpenResolved(const TString& path, int mode) {
  Close();
  const char first = path.Data()[0];
  TFileData* data;
  if (first == '@') {
    data = new TFlatFile;
  } else if (first == '&') {
    data = new TMemoryFile;
  } else {
    // Modes 1, 2 and 3 write, so the path's folders are made before the disk file opens.
    if (mode == 1 || mode == 2 || mode == 3) CreateMissingFolders(path);
    data = new TDiskFileData;
  }
  if (!data->Open(path, mode)) {
    delete data;
    return false;
  }
  mData = data;
  return true;
}

bool TFile::Close() {
  // A closed file counts as placed. Otherwise Finish decides, and the data object is deleted
  // whatever Finish answers.
  const bool placed = mData == nullptr || mData->Finish();
  delete mData;
  mData = nullptr;
  return placed;
}

void TFile::Discard() {
  if (mData != nullptr) mData->Discard();
  Close();
}

unsigned TFile::Read(void* buffer, unsigned count) {
  return mData != nullptr ? mData->Read(static_cast<unsigned char*>(buffer), count) : 0;
}

unsigned TFile::Write(const void* data, unsigned count) {
  return mData != nullptr ? mData->Write(static_cast<const unsigned char*>(data), count) : 0;
}

void TFile::Seek(int offset, int origin) {
  if (mData != nullptr) mData->Seek(offset, origin);
}

int TFile::Tell() { return mData != nullptr ? mData->Tell() : -1; }

int TFile::GetLength() { return mData != nullptr ? mData->GetLength() : 0; }

bool TFile::IsEOF() { return mData == nullptr || mData->IsEOF(); }

void TFile::UngetByte() {
  if (mData != nullptr) mData->UngetByte();
}

const unsigned char* TFile::GetBuffer() { return mData != nullptr ? mData->GetBuffer() : nullptr; }

TFile* OpenFile(const TString& name, int mode) {
  auto* file = new TFile;
  if (file->Open(name, mode)) return file;
  delete file;
  return nullptr;
}

TFile* OpenFile(const char* name, int mode) { return OpenFile(TString(name), mode); }

void CloseFile(TFile* file) { delete file; }

TFile* OpenChunkFile(const char* name) { return OpenFile(name, 0); }

int ReadChunkByte(TFile* file) {
  unsigned char byte = 0;
  // A null file and a read that yields no byte both give -1.
  if (file == nullptr || file->Read(&byte, 1) != 1) return -1;
  return byte;
}

bool IsChunkFileAtEnd(TFile* file) { return file == nullptr || file->IsEOF(); }

bool IsChunkFileClosed(TFile* file) { return file == nullptr || !file->IsOpen(); }

void CloseChunkFile(TFile* file) { CloseFile(file); }

}  // namespace VK50
