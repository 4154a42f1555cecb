// Helpers of the sound tests: Ogg Vorbis tones made with libvorbisenc, a PCM
// data source of any size that records its reads, captured log lines, and
// running one test of this executable in a child process with its own
// environment (OpenAL Soft reads its driver list and configuration once per
// process).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/render/TAssetManager.h"
#include "core/sound/TSoundDataSource.h"
#include "tests/common/LogCapture.h"

// An Ogg Vorbis file of a sine tone: frames sample frames per channel at the
// rate, amplitude as a share of full scale.
std::string MakeOggTone(int channels, int rate, int frames, double frequency = 441.0, double amplitude = 0.5);

// PCM of a given size whose bytes are a function of their position; records
// the position of every read. Set SetAvailable below the size to act as a
// damaged stream whose data gives out before its reported size.
class TTestPcmSource : public VK50::TSoundDataSource {
 public:
  TTestPcmSource(std::int64_t size, int channels = 1, int frequency = 22050);
  void SetAvailable(std::int64_t bytes) { mAvailable = bytes; }
  int Read(void* buffer, int position, int count) override;
  std::int64_t GetSize() override { return mSize; }
  int GetFrequency() override { return mFrequency; }
  int GetChannels() override { return mChannels; }
  float GetLength() override;
  std::vector<int> TakeReadPositions();

 private:
  std::int64_t mSize;
  std::int64_t mAvailable;
  int mChannels;
  int mFrequency;
  std::vector<int> mReads;
};

// An asset manager that is the application's while it lives; sounds load on
// its loader thread.
class SoundAssets {
 public:
  SoundAssets() { VK50::SetAssetManager(&mManager); }
  ~SoundAssets() { VK50::SetAssetManager(nullptr); }
  VK50::TAssetManager& Get() { return mManager; }

 private:
  VK50::TAssetManager mManager;
};


// What this process writes to its standard error (descriptor 2) goes to a
// file from construction until Take, which puts the descriptor back and
// answers the lines written (the destructor puts it back as well).
class StderrCapture {
 public:
  explicit StderrCapture(const std::string& file);
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  std::vector<std::string> Take();

 private:
  void Restore();
  std::string mFile;
  int mSaved = -1;
};

// Makes a sound manager and deletes it again, with standard error captured
// in the file; answers the lines written there (where a device that cannot
// be opened gets reported).
std::vector<std::string> StderrOfASoundManager(const std::string& file);

