// The Ogg Vorbis data source: decodes through vorbisfile, either from the
// open engine file as the sound plays or from a copy of the whole file held
// in memory. Sequential reads continue where the decoder stopped; a read at
// another position seeks first.
//
// Rules:
// - Open once, before any other operation (the builder does it).
// - Read never answers a negative count or more than it wrote: a hole in the
//   stream is skipped a bounded number of times, an error ends the read with
//   the bytes decoded so far.
#pragma once

#include <vorbis/vorbisfile.h>

#include <memory>

#include "core/sound/TSoundDataSource.h"

namespace VK50 {

class TOggDataSource : public TSoundDataSource {
 public:
  TOggDataSource() = default;
  ~TOggDataSource() override;

  int Read(void* buffer, int position, int count) override;
  std::int64_t GetSize() override;
  int GetFrequency() override;
  int GetChannels() override;
  float GetLength() override;

  // Opens the engine file (the name, else the name + ".ogg") and the decoder
  // over it; without streaming the whole file is read into memory first.
  // False without a log line when no file opens; "OGG file could not be
  // opened" is logged when the bytes are not an Ogg Vorbis stream.
  virtual bool Open(const TString& name, bool streaming);

  // Decoder seeks done by Read so far: sequential reads do none.
  int GetSeekCount();

  TOggDataSource(const TOggDataSource&) = delete;
  TOggDataSource& operator=(const TOggDataSource&) = delete;

 private:
  std::unique_ptr<OggVorbis_File> mDecoder;  // null until opened
  int mFrequency = 0;
  int mChannels = 0;
  float mLength = 0;
  std::int64_t mSize = 0;
  int mPosition = 0;  // the byte the decoder delivers next; -1 when unknown
  int mSeekCount = 0;
};

class TOggDataSourceBuilder : public TSoundDataSourceBuilder {
 public:
  std::shared_ptr<TSoundDataSource> Create(const TString& name, bool streaming) override;
  // The one Ogg builder.
  static TOggDataSourceBuilder& Get();
  // Enters the Ogg builder under "ogg" (done before the first lookup anyway)
  // and makes the asset manager's sound names sounds (RegisterSoundKind).
  // Start-up calls it once, before the loader thread runs.
  static void Register();
};

}  // namespace VK50
