// Image files for the reader and writer tests, made by the libraries' own
// encoders (libpng, libjpeg, OpenJPEG) from small sample arrays, and helpers
// that patch, compare and watch what the readers do with them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A PNG as libpng writes it: samples are the rows exactly as the file holds
// them (packed bits below 8, big-endian pairs at 16).
struct TPngSpec {
  int width = 1;
  int height = 1;
  int colorType = 0;  // PNG_COLOR_TYPE_*
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<std::uint8_t> samples;
  std::vector<std::uint8_t> palette;  // r, g, b triples
  std::vector<std::uint8_t> trans;    // palette alphas, or one grey / RGB sample as 16-bit values
  double gamma = 0;                   // a gAMA chunk when not 0
};
TPngSpec MakePng(int width, int height, int colorType, int bitDepth, std::vector<std::uint8_t> samples,
                 std::vector<std::uint8_t> palette = {}, std::vector<std::uint8_t> trans = {});
std::string EncodePng(const TPngSpec& spec);
// An 8-bit RGBA PNG of BGRA pixels.
std::string EncodeBgraPng(const std::vector<std::uint32_t>& pixels, int width, int height);

// A JPEG of BGRA pixels (alpha ignored), baseline unless progressive.
std::string EncodeJpeg(const std::vector<std::uint32_t>& pixels, int width, int height, int quality,
                       bool grey = false, bool progressive = false);

struct TJp2Component {
  std::vector<int> samples;
  int precision = 8;
  bool alpha = false;
};
// A lossless JPEG-2000 file (JP2, or a bare codestream) written to a path.
bool WriteJp2File(const std::string& path, int width, int height, const std::vector<TJp2Component>& components,
                  bool grey, bool codestream = false);

// A smooth BGRA test pattern with every alpha 255.
std::vector<std::uint32_t> Pattern(int width, int height);
// Pixels that do not compress (a linear congruential sequence).
std::vector<std::uint32_t> Noise(int width, int height, std::uint32_t seed);
// 0xAARRGGBB.
inline std::uint32_t Bgra(int r, int g, int b, int a = 255) {
  return std::uint32_t(a) << 24 | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}
// The largest difference of any channel of any pixel.
int MaxChannelDifference(const std::uint32_t* a, const std::uint32_t* b, std::size_t count);

// A PNG chunk (length, type, data, CRC) and the offset of a chunk by type.
std::string PngChunk(const char* type, const std::string& data);
std::size_t FindPngChunk(const std::string& png, const char* type);
// The big-endian 32-bit value at an offset.
void PutBigEndian32(std::string& bytes, std::size_t offset, std::uint32_t value);
void PutBigEndian16(std::string& bytes, std::size_t offset, std::uint16_t value);

// The engine log lines since the mark (lines are held in memory while no log
// file is open, as in the tests).
std::size_t LogMark();
std::string LogSince(std::size_t mark);

// Lets this process write files of at most `bytes` bytes (as a full disk
// would) until it goes out of scope.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(unsigned long bytes);
  ~TFileSizeLimit();
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  unsigned long mSavedCurrent;
  unsigned long mSavedMaximum;
  void (*mSavedHandler)(int);
};
