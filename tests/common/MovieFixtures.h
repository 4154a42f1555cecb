// Test movies made with libavcodec and libavformat, once per test process, in
// a temporary folder removed at exit. Every picture is one solid grey whose
// level encodes its index (index x 4), so a test reads the frame shown from
// any pixel. Movies run at 25 pictures per second in Matroska, whose
// millisecond timestamps hold 40 ms steps exactly.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int kFixtureFrames = 60;
inline constexpr int kFixtureRate = 25;

struct MovieFixtures {
  // Engine file names ("::" and the absolute path).
  std::string movie320;     // 320x240 MPEG-4, no B-frames
  std::string movie322;     // 322x240 MPEG-4, no B-frames
  std::string bFrames;      // 320x240 MPEG-4 with two B-frames between references
  std::string bFramesWithSound;  // bFrames with a PCM sound track that ends after the pictures
  std::string audioOnly;    // WAV with PCM sound only
  std::string empty;        // no bytes
  std::string wide;         // 2056x16, three pictures
  std::string tall;         // 16x2056, three pictures
  std::string truncated;    // the first 40% of movie320's bytes
  std::string folder;       // the temporary folder (a real path)

  static const MovieFixtures& Get();
};

// Writes a movie of solid-colour pictures at rate pictures per second; false
// (with a message on stderr) when the encoder or muxer fails.
bool WriteColourMovie(const std::string& path, int width, int height, int frames, int bFrames,
                      bool withSound = false, int rate = kFixtureRate);
// The picture index a BGRA pixel's colour encodes.
int FrameIndexOfPixel(std::uint32_t pixel);
// The whole content of a real file.
std::string ReadRealFile(const std::string& path);
