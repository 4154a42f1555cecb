// Checks on what reaches the output: OpenAL Soft's wave writer records the
// mix into a WAV file, which a child process (with its own driver and
// configuration) produces and this test reads back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/common/ChildTest.h"
#include "tests/common/SoundFixtures.h"
#include "tests/common/TempGameFolder.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundManager.h"
#include "tests/common/WaitUntil.h"

using namespace VK50;
namespace fs = std::filesystem;

namespace {

constexpr int kRate = 44100;
constexpr double kTone = 441.0;
// Each stage of the child's mix lasts at least this long in the output.
constexpr int kStageMs = 400;

struct TMix {
  int rate = 0;
  std::vector<float> samples;  // the first channel, -1..1
};

std::uint32_t Le32(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
         static_cast<std::uint8_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}
std::uint16_t Le16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8);
}

// 16-bit integer or 32-bit float WAV, plain or extensible.
TMix ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), {});
  TMix mix;
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return mix;
  int channels = 0, bits = 0;
  bool isFloat = false;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    std::size_t size = Le32(b, at + 4);
    const std::size_t body = at + 8;
    if (id == "fmt " && body + 16 <= b.size()) {
      const int tag = Le16(b, body);
      channels = Le16(b, body + 2);
      mix.rate = static_cast<int>(Le32(b, body + 4));
      bits = Le16(b, body + 14);
      isFloat = tag == 3 || (tag == 0xFFFE && body + 26 <= b.size() && Le16(b, body + 24) == 3);
    } else if (id == "data") {
      size = std::min(size, b.size() - body);  // a writer cut short leaves the size open
      const int frameBytes = channels * bits / 8;
      if (frameBytes <= 0) return mix;
      for (std::size_t f = body; f + static_cast<std::size_t>(frameBytes) <= body + size; f += frameBytes) {
        if (isFloat && bits == 32) {
          float value;
          std::memcpy(&value, b.data() + f, 4);
          mix.samples.push_back(value);
        } else if (bits == 16) {
          mix.samples.push_back(static_cast<std::int16_t>(Le16(b, f)) / 32768.0f);
        }
      }
      return mix;
    }
    at = body + size + (size & 1);
  }
  return mix;
}

double Rms(const TMix& mix, std::size_t from, std::size_t count) {
  double sum = 0;
  for (std::size_t i = from; i < from + count && i < mix.samples.size(); ++i) sum += mix.samples[i] * mix.samples[i];
  return std::sqrt(sum / static_cast<double>(count));
}

double Frequency(const TMix& mix, std::size_t from, std::size_t count) {
  int crossings = 0;
  for (std::size_t i = from + 1; i < from + count && i < mix.samples.size(); ++i) {
    if ((mix.samples[i - 1] < 0) != (mix.samples[i] < 0)) ++crossings;
  }
  return crossings / 2.0 * mix.rate / static_cast<double>(count);
}

// The WAV file the child's mix goes to, named by the parent.
constexpr const char* kWavVariable = "HM_SOUNDMIX_WAV";

std::uintmax_t FileSize(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

// The child: a tone at full volume, then its group at 0.5, then the global
// pause. Each stage lasts until the writer has put at least a stage's worth
// of samples (mono, 16-bit) into the file: the writer keeps to wall time, so
// a child held back on a busy machine still gives every stage its length.
TEST(SoundMixChild, PlaysAToneThenHalvesItThenPauses) {
  if (!child_test::InChild()) GTEST_SKIP() << "runs as the child of SoundMix";
  const char* wav = std::getenv(kWavVariable);
  ASSERT_NE(wav, nullptr);
  const std::uintmax_t stageBytes = static_cast<std::uintmax_t>(kRate) * kStageMs / 1000 * 2;
  auto stage = [&] {
    const std::uintmax_t from = FileSize(wav);
    ASSERT_TRUE(test_wait::WaitUntil([&] { return FileSize(wav) >= from + stageBytes; }));
  };
  TempGameFolder game;
  game.Write("assets/tone.ogg", MakeOggTone(1, kRate, kRate, kTone, 0.5));
  SoundAssets assets;
  TSoundManager manager;
  ASSERT_TRUE(manager.IsDeviceAvailable());
  auto sound = TSound::GetSound("tone.ogg?group=3", true);
  ASSERT_NE(sound, nullptr);
  auto instance = sound->Play(true, 0);
  ASSERT_NE(instance, nullptr);
  stage();  // twice: the sound thread starts the source after a pass of its own
  stage();
  manager.SetGroupVolume(3, 0.5f);
  stage();
  manager.SetPaused(true);
  stage();
}

// Index of the first 10 ms block at or after `from` whose level is below the
// limit; the number of blocks when there is none.
std::size_t FirstBlockBelow(const TMix& mix, std::size_t block, std::size_t from, double limit) {
  const std::size_t blocks = mix.samples.size() / block;
  for (std::size_t b = from; b < blocks; ++b)
    if (Rms(mix, b * block, block) < limit) return b;
  return blocks;
}

TEST(SoundMix, ToneGroupVolumeAndPauseReachTheOutput) {
  if (child_test::InChild()) GTEST_SKIP();
  const fs::path dir = fs::temp_directory_path() / ("soundmix-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string wav = (dir / "mix.wav").string();
  std::ofstream(dir / "alsoft.conf") << "[general]\nfrequency = 44100\nchannels = mono\nsample-type = int16\n"
                                     << "[wave]\nfile = " << wav << "\n";
  ASSERT_EQ(child_test::RunInChild("SoundMixChild.PlaysAToneThenHalvesItThenPauses",
                           {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + (dir / "alsoft.conf").string(),
                            std::string(kWavVariable) + "=" + wav}),
            "");
  const TMix mix = ReadWav(wav);
  fs::remove_all(dir);
  ASSERT_GT(mix.rate, 0);
  ASSERT_FALSE(mix.samples.empty());

  // The stages are found by their level, not by the time they began: a busy
  // machine moves the switches, never their order. Each level is measured
  // from 50 ms after its switch over 100 ms, clear of ramps.
  const std::size_t block = static_cast<std::size_t>(mix.rate) / 100;
  const std::size_t settle = 5, window = 10 * block;
  std::size_t start = 0;
  while (start < mix.samples.size() && std::fabs(mix.samples[start]) < 0.05f) ++start;
  const std::size_t toneBlock = start / block + 1;
  const double full = Rms(mix, (toneBlock + settle) * block, window);
  ASSERT_GT(full, 0.1);
  EXPECT_NEAR(Frequency(mix, (toneBlock + settle) * block, window), kTone, 5.0);

  const std::size_t halfBlock = FirstBlockBelow(mix, block, toneBlock + settle, 0.75 * full);
  const double half = Rms(mix, (halfBlock + settle) * block, window);
  EXPECT_NEAR(half / full, 0.5, 0.05);
  EXPECT_NEAR(Frequency(mix, (halfBlock + settle) * block, window), kTone, 5.0);

  const std::size_t pausedBlock = FirstBlockBelow(mix, block, halfBlock + settle, 0.25 * full);
  ASSERT_LT((pausedBlock + settle) * block + window, mix.samples.size()) << "the pause reached the output";
  EXPECT_GE(pausedBlock - halfBlock, 20u) << "the half-volume stage lasted";
  EXPECT_LT(Rms(mix, (pausedBlock + settle) * block, window), 0.01 * full);
}

}  // namespace
