/*
 * Provides the sound test helpers. There are Ogg Vorbis sine tones, and a PCM source whose byte at
 * each position is known and which records read positions under a lock. StderrCapture redirects
 * descriptor 2 to a file, and StderrOfASoundManager uses it around one sound manager's lifetime.
 */
#include "tests/common/SoundFixtures.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "core/sound/TSoundManager.h"
#include "platform/posix/test_api.h"
#include "scripts/demo_assets/OggVorbisEncoder.h"

std::string MakeOggTone(int channels, int rate, int frames, double frequency, double amplitude) {
  // This is radians per sample frame: 441 Hz at 44100 gives 2 pi / 100, one cycle every 100
  // frames.
  const double step = 2 * M_PI * frequency / rate;
  return EncodeOggVorbis(channels, rate, 0.1f, frames,
                         [&](int frame) { return static_cast<float>(amplitude * std::sin(step * frame)); });
}

TTestPcmSource::TTestPcmSource(std::int64_t size, int channels, int frequency)
    : mSize(size), mAvailable(size), mChannels(channels), mFrequency(frequency) {}

int TTestPcmSource::Read(void* buffer, int position, int count) {
  VK50::TMutexLock lock(mLock);
  mReads.push_back(position);
  if (position < 0 || position >= mAvailable || count <= 0) return 0;
  // Reads stop at the available bytes: with 100 available, position 90 and count 64 give 10.
  const int n = static_cast<int>(std::min<std::int64_t>(count, mAvailable - position));
  unsigned char* out = static_cast<unsigned char*>(buffer);
  // Each byte is its position times 7, kept to 8 bits, so position 40 gives 24.
  for (int i = 0; i < n; ++i) out[i] = static_cast<unsigned char>((position + i) * 7);
  return n;
}

// The length is bytes over 2 bytes per sample, the channels and the rate, so 88200 bytes mono at
// 22050 is 2 seconds. The full size counts, not the available bytes.
float TTestPcmSource::GetLength() { return static_cast<float>(mSize) / (2.0f * mChannels * mFrequency); }

std::vector<int> TTestPcmSource::TakeReadPositions() {
  VK50::TMutexLock lock(mLock);
  std::vector<int> reads;
  reads.swap(mReads);
  return reads;
}

StderrCapture::StderrCapture(const std::string& file) : mFile(file) {
  // Text already buffered is flushed first, so it goes to the old stderr.
  std::fflush(stderr);
  const int target = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (target < 0) return;
  mSaved = dup(2);
  // Descriptor 2 keeps the file open after target is closed.
  if (mSaved >= 0) dup2(target, 2);
  close(target);
}

StderrCapture::~StderrCapture() { Restore(); }

void StderrCapture::Restore() {
  // Nothing happens when the redirection never took place or has already been undone.
  if (mSaved < 0) return;
  std::fflush(stderr);
  dup2(mSaved, 2);
  close(mSaved);
  mSaved = -1;
}

std::vector<std::string> StderrCapture::Take() {
  Restore();
  std::vector<std::string> lines;
  std::ifstream in(mFile);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> StderrOfASoundManager(const std::string& file) {
  StderrCapture captured(file);
  {
    VK50::TSoundManager manager;
    EXPECT_FALSE(manager.IsDeviceAvailable());
  }
  return captured.Take();
}

