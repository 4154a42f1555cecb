// Small expected pictures of the demo's play tests: a frame read back from
// the headless backend is shrunk to a quarter of its width and height (the
// mean of each 4x4 block, which keeps the layout and colours while text
// edges soften) and compared with a PNG beside the tests. On a mismatch the
// shrunk picture is written next to the expected one as "<name>.actual.png";
// with HM_UPDATE_EXPECTED=1 in the environment the expected picture is
// (re)written instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demo_play {

struct TPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// How far a picture may stray: a pixel counts as different when a colour
// channel differs by more than `channel`; at most `pixels` may differ.
struct TTolerance {
  int channel = 0;
  int pixels = 0;
};

TPicture Shrink(const std::vector<std::uint32_t>& pixels, int width, int height);
// The mean of each block x block square.
TPicture ShrinkBy(const std::vector<std::uint32_t>& pixels, int width, int height, int block);
// Pixels beyond the tolerance's channel difference.
int CountDifferent(const TPicture& a, const TPicture& b, int channel);
bool WritePicture(const std::string& path, const TPicture& picture);
bool ReadPicture(const std::string& path, TPicture& picture);

// Compares with "<folder>/<name>.png"; an empty answer is a match, else it
// says what differed and where the actual picture went.
std::string CompareWithExpected(const std::string& folder, const std::string& name, const TPicture& actual,
                                const TTolerance& tolerance);

}  // namespace demo_play
