#include "core/sound/TFFMpegVideoDecoderData.h"
#include "core/foundation/FileSystem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/common/MovieFixtures.h"
#include "platform/posix/test_api.h"

using namespace VK50;

namespace {

constexpr float kFrameStep = 1.0f / kFixtureRate;
// A step a little under the frame time: the clock is a float sum, and steps
// of exactly one frame time pass a picture now and then.
constexpr float kPlayStep = kFrameStep * 0.999f;

// A frame target in memory that remembers the pictures written into it.
class MemoryTarget : public TVideoFrameTarget {
 public:
  MemoryTarget(int width, int height) : mWidth(width), mHeight(height) {}
  int GetWidth() const override { return mWidth; }
  int GetHeight() const override { return mHeight; }
  bool WritePixels(int width, int height, const std::uint32_t* pixels) override {
    mPixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
    mShown.push_back(FrameIndexOfPixel(pixels[0]));
    return true;
  }
  // Every pixel of the last picture encodes the same index, or -1.
  int ShownIndex() const {
    if (mPixels.empty()) return -1;
    const int index = FrameIndexOfPixel(mPixels[0]);
    for (std::uint32_t pixel : mPixels) {
      if (FrameIndexOfPixel(pixel) != index) return -1;
    }
    return index;
  }
  const std::vector<int>& Shown() const { return mShown; }

 private:
  int mWidth;
  int mHeight;
  std::vector<std::uint32_t> mPixels;
  std::vector<int> mShown;
};

std::string Joined(const std::vector<int>& values) {
  std::string text;
  for (int value : values) text += std::to_string(value) + " ";
  return text;
}

const MovieFixtures& Movies() { return MovieFixtures::Get(); }

struct OpenCase {
  const char* label;
  std::string MovieFixtures::*movie;
  int width;
  int height;
  std::int64_t scalerFlags;
};

void PrintTo(const OpenCase& c, std::ostream* out) { *out << c.label; }

class OpenedMovie : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenedMovie, SizeScalerFlagsRateAndFirstPictureComeFromTheFile) {
  const OpenCase& c = GetParam();
  TFFMpegVideoDecoderData data;
  ASSERT_TRUE(data.Open((Movies().*c.movie).c_str()));
  EXPECT_EQ(data.GetWidth(), c.width);
  EXPECT_EQ(data.GetHeight(), c.height);
  EXPECT_EQ(data.GetScalerFlags(), c.scalerFlags);
  EXPECT_FLOAT_EQ(data.GetFrameRate(), static_cast<float>(kFixtureRate));
  EXPECT_EQ(data.GetFrameIndex(), 0);
  EXPECT_EQ(data.GetFrameTime(), 0.0f);
  MemoryTarget target(c.width, c.height);
  ASSERT_TRUE(data.UploadFrame(&target));
  EXPECT_EQ(target.ShownIndex(), 0);
}

// Point scaling alone when both sides are multiples of 8, with accurate
// rounding otherwise.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, OpenedMovie,
    ::testing::Values(OpenCase{"w320", &MovieFixtures::movie320, 320, 240, 0x10},
                      OpenCase{"w322", &MovieFixtures::movie322, 322, 240, 0x40010},
                      OpenCase{"bframes", &MovieFixtures::bFrames, 320, 240, 0x10}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.label); });

struct PlayCase {
  const char* label;
  std::string MovieFixtures::*movie;
};

void PrintTo(const PlayCase& c, std::ostream* out) { *out << c.label; }

class PlayedMovie : public ::testing::TestWithParam<PlayCase> {};

// Played in steps of one frame time, every picture is shown once, in order,
// at its own time, and the end comes only after the last one (for the B-frame
// movies: after the pictures the decoder still held when the file ended, also
// when the file ends with packets of another stream).
TEST_P(PlayedMovie, EveryPictureIsShownInOrderBeforeTheEnd) {
  TFFMpegVideoDecoderData data;
  ASSERT_TRUE(data.Open((Movies().*GetParam().movie).c_str()));
  MemoryTarget target(data.GetWidth(), data.GetHeight());
  ASSERT_TRUE(data.UploadFrame(&target));
  std::vector<float> times{data.GetFrameTime()};
  while (data.DecodeFrame(kPlayStep, &target)) times.push_back(data.GetFrameTime());

  std::vector<int> expected;
  for (int i = 0; i < kFixtureFrames; ++i) expected.push_back(i);
  EXPECT_EQ(Joined(target.Shown()), Joined(expected));
  ASSERT_EQ(times.size(), static_cast<size_t>(kFixtureFrames));
  for (int i = 0; i < kFixtureFrames; ++i) EXPECT_NEAR(times[i], i * kFrameStep, 1e-4) << "frame " << i;
  EXPECT_EQ(data.GetFrameIndex(), kFixtureFrames - 1);
  EXPECT_EQ(target.ShownIndex(), kFixtureFrames - 1);
  // The last picture stays current after the end.
  target = MemoryTarget(data.GetWidth(), data.GetHeight());
  EXPECT_TRUE(data.UploadFrame(&target));
  EXPECT_EQ(target.ShownIndex(), kFixtureFrames - 1);
  EXPECT_FALSE(data.DecodeFrame(kFrameStep, &target));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PlayedMovie,
                         ::testing::Values(PlayCase{"plain", &MovieFixtures::movie320},
                                           PlayCase{"bframes", &MovieFixtures::bFrames},
                                           PlayCase{"bframes_sound", &MovieFixtures::bFramesWithSound}),
                         [](const ::testing::TestParamInfo<PlayCase>& info) { return std::string(info.param.label); });

// The picture shown is the first whose time is not below the clock.
TEST(FFMpegVideoDecoderData, PicturesStillDueAreNotDecodedAndLateOnesAreSkippedUnwritten) {
  TFFMpegVideoDecoderData data;
  ASSERT_TRUE(data.Open(Movies().movie320.c_str()));
  MemoryTarget target(320, 240);
  EXPECT_TRUE(data.DecodeFrame(0.0f, &target));
  EXPECT_EQ(data.GetFrameIndex(), 0);
  EXPECT_TRUE(target.Shown().empty());
  EXPECT_TRUE(data.DecodeFrame(kFrameStep / 2, &target));
  EXPECT_EQ(data.GetFrameIndex(), 1);
  EXPECT_TRUE(data.DecodeFrame(kFrameStep / 4, &target));
  EXPECT_EQ(data.GetFrameIndex(), 1);
  // Frames 2 to 4 are decoded and passed over; 5 is written.
  EXPECT_TRUE(data.DecodeFrame(4 * kFrameStep, &target));
  EXPECT_EQ(data.GetFrameIndex(), 5);
  EXPECT_EQ(target.Shown(), (std::vector<int>{1, 5}));
}

TEST(FFMpegVideoDecoderData, SeekingToTheCurrentFrameAnswersFalseAndChangesNothing) {
  TFFMpegVideoDecoderData data;
  ASSERT_TRUE(data.Open(Movies().movie320.c_str()));
  MemoryTarget target(320, 240);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(data.DecodeFrame(kPlayStep, &target));
  const float clock = data.GetClock();
  ASSERT_EQ(data.GetFrameIndex(), 3);

  EXPECT_FALSE(data.SeekToFrame(3));
  EXPECT_EQ(data.GetFrameIndex(), 3);
  EXPECT_EQ(data.GetClock(), clock);
  ASSERT_TRUE(data.DecodeFrame(kPlayStep, &target));
  EXPECT_EQ(target.ShownIndex(), 4);
}

TEST(FFMpegVideoDecoderData, SeekingForwardThenBackToTheStartReopensTheFile) {
  TFFMpegVideoDecoderData data;
  ASSERT_TRUE(data.Open(Movies().movie320.c_str()));
  ASSERT_TRUE(data.SeekToFrame(50));
  EXPECT_EQ(data.GetFrameIndex(), 50);
  EXPECT_NEAR(data.GetClock(), 50 * kFrameStep, 1e-4);
  MemoryTarget target(320, 240);
  ASSERT_TRUE(data.UploadFrame(&target));
  EXPECT_EQ(target.ShownIndex(), 50);

  ASSERT_TRUE(data.SeekToFrame(0));
  EXPECT_EQ(data.GetFrameIndex(), 0);
  EXPECT_EQ(data.GetClock(), 0.0f);
  ASSERT_TRUE(data.UploadFrame(&target));
  EXPECT_EQ(target.ShownIndex(), 0);
  // Playback goes on from the start.
  ASSERT_TRUE(data.DecodeFrame(kFrameStep, &target));
  EXPECT_EQ(target.ShownIndex(), 1);

  // A seek past the end answers false with the clock at 0.
  EXPECT_FALSE(data.SeekToFrame(kFixtureFrames + 5));
  EXPECT_EQ(data.GetClock(), 0.0f);
}

// The movie is read through the engine's files: a block of memory entered
// under an asset name plays like a file on disk.
TEST(FFMpegVideoDecoderData, AMovieInAMemoryFilePlays) {
  const std::string bytes = ReadRealFile(Movies().folder + "/movie322.mkv");
  RegisterMemoryFile("movies/intro.mkv", bytes.data(), bytes.size());
  {
    TFFMpegVideoDecoderData data;
    ASSERT_TRUE(data.Open("movies/intro.mkv"));
    EXPECT_EQ(data.GetWidth(), 322);
    ASSERT_TRUE(data.SeekToFrame(30));
    ASSERT_TRUE(data.SeekToFrame(2));
    MemoryTarget target(322, 240);
    ASSERT_TRUE(data.UploadFrame(&target));
    EXPECT_EQ(target.ShownIndex(), 2);
  }
  RegisterMemoryFile("movies/intro.mkv", bytes.data(), 0);
}

// Seeking back opens the file again by its name: a file replaced meanwhile
// is what plays from then on.
TEST(FFMpegVideoDecoderData, SeekingBackReadsTheFileAgainByName) {
  const std::string path = Movies().folder + "/replaced.mkv";
  std::ofstream(path, std::ios::binary) << ReadRealFile(Movies().folder + "/movie320.mkv");
  TFFMpegVideoDecoderData data;
  ASSERT_TRUE(data.Open(("::" + path).c_str()));
  ASSERT_TRUE(data.SeekToFrame(50));
  std::ofstream(path, std::ios::binary | std::ios::trunc) << ReadRealFile(Movies().folder + "/movie322.mkv");
  ASSERT_TRUE(data.SeekToFrame(0));
  EXPECT_EQ(data.GetWidth(), 322);
}

TEST(FFMpegVideoDecoderData, FilesWithoutAVideoPictureFailToOpen) {
  for (const std::string& name :
       {Movies().audioOnly, Movies().empty, Movies().movie320 + ".missing", std::string("::") + Movies().folder}) {
    TFFMpegVideoDecoderData data;
    EXPECT_FALSE(data.Open(name.c_str())) << name;
    EXPECT_FALSE(data.IsOpen());
    EXPECT_EQ(data.GetWidth(), 0);
    EXPECT_EQ(data.GetFrameIndex(), -1);
    MemoryTarget target(320, 240);
    EXPECT_FALSE(data.UploadFrame(&target));
    EXPECT_FALSE(data.DecodeFrame(kFrameStep, &target));
    EXPECT_FALSE(data.SeekToFrame(0));
  }
}

TEST(FFMpegVideoDecoderData, AStreamLargerThanTheLargestTextureIsRefusedBeforeDecoding) {
  platform_test::CaptureDebugOutput(true);
  platform_test::TakeDebugOutput();
  for (const std::string& name : {Movies().wide, Movies().tall}) {
    TFFMpegVideoDecoderData data;
    EXPECT_FALSE(data.Open(name.c_str())) << name;
    EXPECT_FALSE(data.IsOpen());
    EXPECT_EQ(data.GetFrameIndex(), -1);
    const std::vector<std::string> lines = platform_test::TakeDebugOutput();
    ASSERT_EQ(lines.size(), 1u) << name;
    EXPECT_NE(lines[0].find("is larger than 2048x2048"), std::string::npos) << lines[0];
  }
  platform_test::CaptureDebugOutput(false);
}

TEST(FFMpegVideoDecoderData, ATruncatedMovieEndsEarlyAndRewinds) {
  TFFMpegVideoDecoderData data;
  ASSERT_TRUE(data.Open(Movies().truncated.c_str()));
  MemoryTarget target(320, 240);
  ASSERT_TRUE(data.UploadFrame(&target));
  while (data.DecodeFrame(kFrameStep, &target)) {
  }
  EXPECT_GT(data.GetFrameIndex(), 5);
  EXPECT_LT(data.GetFrameIndex(), kFixtureFrames - 1);
  ASSERT_TRUE(data.SeekToFrame(0));
  ASSERT_TRUE(data.UploadFrame(&target));
  EXPECT_EQ(target.ShownIndex(), 0);
}

TEST(FFMpegVideoDecoderData, ATargetOfAnotherSizeIsNotWritten) {
  TFFMpegVideoDecoderData data;
  ASSERT_TRUE(data.Open(Movies().movie320.c_str()));
  MemoryTarget smaller(160, 120);
  EXPECT_FALSE(data.UploadFrame(&smaller));
  EXPECT_TRUE(smaller.Shown().empty());
}

// A manifest inside a movie file cannot make the reader open the files it names.
TEST(FFMpegVideoDecoderData, AManifestNamingAnotherMovieDoesNotOpenIt) {
  const std::string manifest = Movies().folder + "/manifest.mpd";
  const std::string segment = Movies().folder + "/segment.mp4";
  std::ofstream(segment, std::ios::binary) << ReadRealFile(Movies().folder + "/movie320.mkv");
  std::ofstream(manifest)
      << "<?xml version=\"1.0\"?>\n"
         "<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" mediaPresentationDuration=\"PT2.4S\" "
         "minBufferTime=\"PT1S\" profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\">\n"
         "<Period><AdaptationSet mimeType=\"video/x-matroska\"><Representation id=\"1\" bandwidth=\"100000\" "
         "width=\"320\" height=\"240\"><BaseURL>"
      << segment << "</BaseURL></Representation></AdaptationSet></Period></MPD>\n";
  TFFMpegVideoDecoderData data;
  EXPECT_FALSE(data.Open(("::" + manifest).c_str()));
}

}  // namespace
