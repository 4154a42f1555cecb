/*
 * Tests the Ogg Vorbis data source against files written into a temporary game folder. The cases
 * cover finding a name with ".ogg" added, the format and PCM size it reports, reads clipped at the
 * end, sequential reads that need no seek, and equal output whether the file is streamed or held
 * in memory. Damaged files must either fail with a log line or give exactly what vorbisfile itself
 * decodes. The fixture captures the log so each open's messages can be checked.
 */
#include "core/sound/TOggDataSource.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/common/SoundFixtures.h"
#include "tests/common/TempGameFolder.h"

using namespace VK50;

namespace {

// What vorbisfile itself decodes from the bytes from sample 0, skipping holes.
std::string ReferenceDecode(const std::string& bytes) {
  // fmemopen needs a writable buffer; the copy lives until decoding is over.
  std::string copy = bytes;
  FILE* file = fmemopen(copy.data(), copy.size(), "rb");
  OggVorbis_File decoder;
  // A string no decode can produce, so a source that opened never matches a reference that failed.
  if (file == nullptr || ov_open(file, &decoder, nullptr, 0) < 0) return "<none>";
  ov_pcm_seek(&decoder, 0);  // as the data source starts
  std::string pcm;
  char block[4096];
  int link = 0;
  for (;;) {
    // Arguments ask for little-endian, signed 16-bit words, the same layout whose size GetSize
    // reports as frames × channels × 2.
    const long got = ov_read(&decoder, block, sizeof block, 0, 2, 1, &link);
    // A hole is passed over and reading goes on, so the source under test must skip holes in the
    // same way for the outputs to match.
    if (got == OV_HOLE) continue;
    if (got <= 0) break;
    pcm.append(block, static_cast<std::size_t>(got));
  }
  ov_clear(&decoder);
  return pcm;
}

class OggDataSource : public ::testing::Test {
 protected:
  // Gives nullptr when Open fails, so tests can check failure with a single comparison.
  std::shared_ptr<TOggDataSource> Open(const char* name, bool streaming) {
    auto source = std::make_shared<TOggDataSource>();
    if (!source->Open(name, streaming)) return nullptr;
    return source;
  }

  // Reads in 32 KiB steps, each starting where the last ended, which is a sequential pass. It
  // stops at the first read of zero or less and trims the string to the bytes actually read.
  static std::string ReadAll(TSoundDataSource& source) {
    std::string pcm(static_cast<std::size_t>(source.GetSize()), '\0');
    int done = 0;
    while (done < static_cast<int>(pcm.size())) {
      const int n = source.Read(pcm.data() + done, done, 0x8000);
      if (n <= 0) break;
      done += n;
    }
    pcm.resize(static_cast<std::size_t>(done));
    return pcm;
  }

  // Holds the assets/ folder that the files under test are written into.
  TempGameFolder mGame;
  // Collects log lines so tests can check the messages an open produces.
  LogCapture mLog;
};

TEST_F(OggDataSource, ANameWithoutExtensionFindsItsOggFile) {
  mGame.Write("assets/sounds/tone.ogg", MakeOggTone(1, 22050, 1000));
  // A bare name resolves to the .ogg file. A name that already ends in .ogg is kept as it is, and
  // a missing one yields no text.
  EXPECT_EQ(std::string(TSoundDataSource::FindSoundFile("sounds/tone").Data()), "sounds/tone.ogg");
  EXPECT_EQ(std::string(TSoundDataSource::FindSoundFile("sounds/tone.ogg").Data()), "sounds/tone.ogg");
  EXPECT_FALSE(TSoundDataSource::FindSoundFile("sounds/missing").HasText());

  auto source = TSoundDataSource::Create("sounds/tone", true);
  ASSERT_NE(source, nullptr);
  // 1000 mono frames at 2 bytes each.
  EXPECT_EQ(source->GetSize(), 2000);
  EXPECT_EQ(TSoundDataSource::Create("sounds/missing", true), nullptr);
  EXPECT_EQ(TSoundDataSource::Create("sounds/tone.wav", true), nullptr);  // no builder, no "tone.wav.ogg"
}

TEST_F(OggDataSource, ReportsChannelsRateLengthAndPcmSize) {
  const struct {
    int channels;
    int rate;
    int frames;
  } cases[] = {{1, 22050, 22050}, {2, 44100, 11025}, {1, 8000, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channels);
    mGame.Write("assets/tone.ogg", MakeOggTone(c.channels, c.rate, c.frames));
    for (bool streaming : {true, false}) {
      auto source = Open("tone.ogg", streaming);
      ASSERT_NE(source, nullptr);
      EXPECT_EQ(source->GetChannels(), c.channels);
      EXPECT_EQ(source->GetFrequency(), c.rate);
      // For example, 11025 stereo frames give 44100 bytes and a length of 0.25 s.
      EXPECT_EQ(source->GetSize(), static_cast<std::int64_t>(c.frames) * c.channels * 2);
      EXPECT_NEAR(source->GetLength(), static_cast<float>(c.frames) / c.rate, 1e-3);
    }
  }
}

TEST_F(OggDataSource, ReadsStopAtTheEnd) {
  mGame.Write("assets/tone.ogg", MakeOggTone(2, 22050, 5000));  // 20000 bytes
  auto source = Open("tone.ogg", true);
  ASSERT_NE(source, nullptr);
  std::vector<char> buffer(0x10000);
  EXPECT_EQ(source->Read(buffer.data(), 20000, 100), 0);
  // Only the 1000 bytes left after 19000 are returned.
  EXPECT_EQ(source->Read(buffer.data(), 19000, 4000), 1000);
  EXPECT_EQ(source->Read(buffer.data(), 20000, 100), 0);  // sequential, at the end
  EXPECT_EQ(source->Read(buffer.data(), 30000, 100), 0);  // past the end
  EXPECT_EQ(source->Read(buffer.data(), 0, 4000), 4000);  // and back again
}

TEST_F(OggDataSource, SequentialReadsDoNotSeek) {
  // Long enough that the first and second halves hold different parts of the tone.
  mGame.Write("assets/tone.ogg", MakeOggTone(1, 22050, 0x20000));  // 0x40000 bytes
  auto source = Open("tone.ogg", true);
  ASSERT_NE(source, nullptr);
  std::vector<char> first(0x20000), second(0x20000), again(0x20000);
  EXPECT_EQ(source->Read(first.data(), 0, 0x20000), 0x20000);
  EXPECT_EQ(source->Read(second.data(), 0x20000, 0x20000), 0x20000);
  // The second read begins where the first ended, so no seek is needed.
  EXPECT_EQ(source->GetSeekCount(), 0);
  EXPECT_EQ(source->Read(again.data(), 0, 0x20000), 0x20000);
  // Going back to 0 costs exactly one seek and gives the same bytes again.
  EXPECT_EQ(source->GetSeekCount(), 1);
  EXPECT_EQ(again, first);
  EXPECT_NE(first, second);
}

TEST_F(OggDataSource, FileAndMemoryDecodeTheSamePcm) {
  // 30000 stereo frames × 2 bytes = 120000 bytes of PCM.
  mGame.Write("assets/tone.ogg", MakeOggTone(2, 44100, 30000, 300.0));
  auto streamed = Open("tone.ogg", true);
  auto inMemory = Open("tone", false);  // ".ogg" is added when the name itself does not open
  ASSERT_NE(streamed, nullptr);
  ASSERT_NE(inMemory, nullptr);
  const std::string pcm = ReadAll(*streamed);
  EXPECT_EQ(pcm.size(), 120000u);
  EXPECT_EQ(ReadAll(*inMemory), pcm);
  // A memory source copied from another must yield the same PCM.
  TMemDataSource copy(*inMemory);
  EXPECT_EQ(copy.GetSize(), 120000);
  EXPECT_EQ(ReadAll(copy), pcm);
}

TEST_F(OggDataSource, DamagedStreamsFailCleanlyOrReadWhatDecodes) {
  // The codebooks fill the first few KiB; the damage lies in the audio after them.
  const std::string good = MakeOggTone(1, 22050, 300000);
  std::string flipped = good;
  // Inverts every 97th byte in the last third, leaving the headers intact.
  for (std::size_t i = flipped.size() * 2 / 3; i < flipped.size(); i += 97) flipped[i] = static_cast<char>(~flipped[i]);
  std::string gap = good;
  // Cuts 3000 bytes at three quarters, so a page is broken mid-way.
  gap.erase(gap.size() * 3 / 4, 3000);
  // A whole page taken out of the middle: the decoder reports a hole there.
  std::vector<std::size_t> pages;
  // Page starts are found by the "OggS" capture pattern.
  for (std::size_t at = good.find("OggS"); at != std::string::npos; at = good.find("OggS", at + 1)) pages.push_back(at);
  // With at least 4 pages, middle + 1 is still a valid index: with 4 pages, page 2 is dropped and
  // page 3 follows page 1.
  ASSERT_GE(pages.size(), 4u);
  const std::size_t middle = pages.size() / 2;
  const std::string hole = good.substr(0, pages[middle]) + good.substr(pages[middle + 1]);
  const struct {
    const char* what;
    std::string bytes;
    bool opens;
  } cases[] = {
      {"empty", "", false},
      {"not ogg", std::string(5000, 'x'), false},
      {"headers only", good.substr(0, 200), false},
      {"truncated", good.substr(0, good.size() * 3 / 4), true},
      {"flipped bytes", flipped, true},
      {"bytes missing", gap, true},
      {"page missing", hole, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mGame.Write("assets/bad.ogg", c.bytes);
    for (bool streaming : {true, false}) {
      // Clears earlier lines so the check below sees only this open's messages.
      mLog.Take();
      auto source = Open("bad.ogg", streaming);
      EXPECT_EQ(source != nullptr, c.opens);
      if (!source) {
        EXPECT_TRUE(mLog.Contains("OGG file could not be opened"));
        continue;
      }
      std::vector<char> buffer(0x20000);
      std::string pcm;
      for (;;) {
        // Each read starts at the byte count so far, which is a sequential pass.
        const int n = source->Read(buffer.data(), static_cast<int>(pcm.size()), 0x20000);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 0x20000);
        if (n <= 0) break;
        pcm.append(buffer.data(), static_cast<std::size_t>(n));
      }
      EXPECT_GT(pcm.size(), 0u);
      EXPECT_LE(static_cast<std::int64_t>(pcm.size()), source->GetSize());
      // The bytes read must equal vorbisfile's own decode from sample 0, with holes skipped.
      EXPECT_TRUE(pcm == ReferenceDecode(c.bytes));
      // After reaching the end, a read back at 0x10000 still returns the full 0x100 bytes.
      EXPECT_EQ(source->Read(buffer.data(), 0x10000, 0x100), 0x100);  // seeking back still works
    }
  }
}

TEST_F(OggDataSource, AMissingFileFailsWithoutALogLine) {
  EXPECT_EQ(Open("nothing.ogg", true), nullptr);
  // Unlike a damaged file, which logs "OGG file could not be opened", a missing file fails without
  // any log line.
  EXPECT_TRUE(mLog.Take().empty());
}

}  // namespace
