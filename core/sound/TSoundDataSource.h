// Data sources: one sound file turned into decoded PCM that an OpenAL source
// reads at any byte position. PCM is interleaved 16-bit signed little-endian;
// byte positions count bytes of that PCM (a frame is channels x 2 bytes).
//
// Data sources are made by builders registered under a file extension
// (compared exactly); the Ogg builder is registered under "ogg" before the
// first lookup. Several OpenAL sources may share one data source: every
// operation of an implementation holds the data source's own lock, and each
// read states its position, so reads from the main thread and the sound
// thread never interleave.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "core/foundation/TMutex.h"
#include "core/foundation/TString.h"

namespace VK50 {

class TSoundDataSource {
 public:
  virtual ~TSoundDataSource() = default;
  // Decodes up to count bytes starting at the byte position into the buffer;
  // answers the bytes written (0 at or past the end, never negative).
  virtual int Read(void* buffer, int position, int count) = 0;
  // Total PCM bytes.
  virtual std::int64_t GetSize() = 0;
  virtual int GetFrequency() = 0;
  // 1 mono, 2 stereo.
  virtual int GetChannels() = 0;
  // Seconds.
  virtual float GetLength() = 0;

  // The name itself when that file exists, else the first name + "." +
  // extension that exists (registered extensions in map order), else empty.
  static TString FindSoundFile(const TString& name);
  // The data source the builder of the name's extension makes, or, for a
  // name without a registered extension, the builder of the first
  // registered extension whose name + "." + extension exists; null otherwise.
  static std::shared_ptr<TSoundDataSource> Create(const TString& name, bool streaming);

 protected:
  TMutex mLock;
};

class TSoundDataSourceBuilder {
 public:
  // The opened data source, or null.
  virtual std::shared_ptr<TSoundDataSource> Create(const TString& name, bool streaming) = 0;
  virtual ~TSoundDataSourceBuilder() = default;
};

// Extension -> builder. Builders are static objects that live for the run;
// registration happens before other threads look builders up.
using TSoundDataSourceBuilders = std::map<TString, TSoundDataSourceBuilder*>;
TSoundDataSourceBuilders& GetSoundDataSourceBuilders();

// Decoded PCM held whole in memory, copied from another data source.
class TMemDataSource : public TSoundDataSource {
 public:
  // Copies the format and reads the whole PCM from position 0; a source
  // larger than 2 GiB or one that decodes fewer bytes keeps what it gave.
  explicit TMemDataSource(TSoundDataSource& source);
  int Read(void* buffer, int position, int count) override;
  std::int64_t GetSize() override { return mSize; }
  int GetFrequency() override { return mFrequency; }
  int GetChannels() override { return mChannels; }
  float GetLength() override { return mLength; }

 private:
  std::unique_ptr<unsigned char[]> mPcm;
  int mSize = 0;
  int mChannels = 0;
  int mFrequency = 0;
  float mLength = 0;
};

}  // namespace VK50
