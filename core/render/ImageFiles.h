// Image readers and writers: PNG (libpng), JPEG (libjpeg) and JPEG-2000
// (OpenJPEG) files read into 32-bit pixel buffers, and pixel buffers written
// as PNG and JPEG files, for the texture code. Every byte goes through engine
// files (TFile.h), so images may lie in packages and memory files.
//
// Pixels: 4 bytes per pixel in the order blue, green, red, alpha (the
// little-endian word 0xAARRGGBB), rows top to bottom. Readers hand out
// tightly packed rows (width x 4 bytes); writers take a row length in bytes,
// so they can write from a locked texture whose rows are longer than the
// image.
//
// Rules:
// - Every buffer a reader hands out is made with new[]; the caller releases
//   it with delete[]. A failed read hands out no buffer (null).
// - Sizes from file headers are checked before anything is allocated for
//   them: an image wider or higher than kMaxImageSide, or with more than
//   kMaxImagePixels pixels, is refused.
// - Library errors are caught: the call logs a line and answers false, and
//   leaves no buffer, open file or library state behind. A file is written
//   whole (TFile's mode 1): a write that fails leaves what stood at the name
//   as it was.
// - Any thread, also several at once: every call keeps its state to itself,
//   so the loader thread may read while the main thread saves a screenshot.
#pragma once

#include <cstdint>

#include "core/foundation/TString.h"

namespace VK50 {

class TFile;

inline constexpr int kMaxImageSide = 16384;
// 128 MiB of pixels: a 8192 x 4096 image.
inline constexpr std::int64_t kMaxImagePixels = std::int64_t(1) << 25;

// True when an image of this size may be decoded (no side over maxSide);
// otherwise logs a line naming the reader and the file and answers false.
bool CheckImageSize(const char* reader, const TString& name, std::int64_t width, std::int64_t height,
                    int maxSide = kMaxImageSide);
// Ends a writer's file (opened in mode 1, a whole file): put in place when
// the encoder succeeded, else given up, the name keeping what it had; then
// deleted. True when the image is in place.
bool FinishImageFile(TFile* file, bool encoded);

// A PNG of any colour type and depth as 8-bit BGRA (transparency from tRNS,
// alpha 255 where the file has none, gamma corrected when the file has a
// gAMA chunk). A buffer already in pixels is released (delete[]) first.
// hasAlpha is always true: every result carries an alpha channel. A caller
// that takes no image wider or higher than maxSide passes it, so that such
// a file is refused from its header, before anything is decoded.
bool ReadPngImage(const TString& name, std::uint32_t*& pixels, int& width, int& height, bool& hasAlpha,
                  int maxSide = kMaxImageSide);
// 8-bit RGBA, not interlaced.
bool WritePngImage(const TString& name, const std::uint32_t* pixels, int width, int height, int rowBytes);

// A JPEG as BGRA with alpha 255. A file that ends early decodes as far as it
// goes (the library's warning is logged); an empty file fails. maxSide as
// for PNG files.
bool ReadJpegImage(const TString& name, std::uint32_t*& pixels, int& width, int& height,
                   int maxSide = kMaxImageSide);
// Quality: 1.0 is 100; the percentage is truncated, so 0.29f writes 28.
bool WriteJpegImage(const TString& name, const std::uint32_t* pixels, int rowBytes, int width, int height,
                    float quality);

// A JPEG-2000 file (JP2 or a bare codestream). Colour images take red,
// green and blue from their first three colour components, grey images give
// opaque grey; a component marked as opacity gives the alpha (hasAlpha),
// otherwise alpha is 255. Samples are scaled to 8 bits by shifting.
bool ReadJp2Image(const TString& name, std::uint32_t*& pixels, int& width, int& height, bool& hasAlpha);

}  // namespace VK50
