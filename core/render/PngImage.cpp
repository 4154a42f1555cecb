// The PNG reader and writer over libpng. libpng reports errors by calling
// the error function, which jumps back to the setjmp of the call; the frames
// it skips (the library's and the callbacks') hold no C++ object, and the
// frame it lands in keeps what the clean-up needs in the call record.
#include <png.h>

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <new>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TFile.h"
#include "core/render/ImageFiles.h"

namespace VK50 {

namespace {

// The state of one read or write, reached from libpng's callbacks through
// its error and I/O pointers. Nothing is shared between calls, so reads and
// writes may run on several threads at once. The fields the clean-up reads
// after a jump are stored through this escaped record before the library
// call that may jump, so they hold their last values.
struct TPngCall {
  const TString* name = nullptr;
  int maxSide = kMaxImageSide;
  TFile* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_bytep* rows = nullptr;
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  char error[256] = {};
};

void PngError(png_structp png, png_const_charp message) {
  auto* call = static_cast<TPngCall*>(png_get_error_ptr(png));
  std::fprintf(stderr, "libpng error: %s\n", message);
  std::snprintf(call->error, sizeof call->error, "%s", message);
  png_longjmp(png, 1);
}

void PngRead(png_structp png, png_bytep data, png_size_t length) {
  auto* call = static_cast<TPngCall*>(png_get_io_ptr(png));
  if (length > UINT_MAX || call->file->Read(data, static_cast<unsigned>(length)) != length) {
    png_error(png, "Read Error");
  }
}

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* call = static_cast<TPngCall*>(png_get_io_ptr(png));
  if (length > UINT_MAX || call->file->Write(data, static_cast<unsigned>(length)) != length) {
    png_error(png, "Write Error");
  }
}

void PngFlush(png_structp) {}

// The library structures of a call, with the engine's error function.
bool CreatePngStructures(TPngCall* call, bool write) {
  call->png = write ? png_create_write_struct(PNG_LIBPNG_VER_STRING, call, PngError, nullptr)
                    : png_create_read_struct(PNG_LIBPNG_VER_STRING, call, PngError, nullptr);
  if (call->png != nullptr) call->info = png_create_info_struct(call->png);
  return call->info != nullptr;
}

// Only plain data lives in this frame: the jump back skips no destructor.
bool DecodePng(TPngCall* call) {
  if (!CreatePngStructures(call, false)) return false;
  if (setjmp(png_jmpbuf(call->png))) return false;

  png_structp png = call->png;
  png_infop info = call->info;
  png_set_read_fn(png, call, PngRead);
  png_set_sig_bytes(png, 8);
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (!CheckImageSize("ReadPngImage", *call->name, width, height, call->maxSide)) png_error(png, "image too large");

  const int depth = png_get_bit_depth(png, info);
  const int type = png_get_color_type(png, info);
  if (depth == 16) png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_PALETTE || depth < 8 || png_get_valid(png, info, PNG_INFO_tRNS)) png_set_expand(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_RGB || type == PNG_COLOR_TYPE_PALETTE) {
    // Ignored by libpng when tRNS already gave the rows an alpha channel.
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  }
  png_set_bgr(png);
  double fileGamma = 0;
  if (png_get_gAMA(png, info, &fileGamma)) png_set_gamma(png, 2.2, fileGamma);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_channels(png, info) != 4 || png_get_rowbytes(png, info) != std::size_t(width) * 4) {
    png_error(png, "unexpected row layout");
  }

  call->pixels = new (std::nothrow) std::uint32_t[std::size_t(width) * height];
  if (call->pixels == nullptr) png_error(png, "Visual PNG: out of memory");
  call->rows = new (std::nothrow) png_bytep[height];
  if (call->rows == nullptr) png_error(png, "Visual PNG: out of memory");
  for (png_uint_32 y = 0; y < height; ++y) call->rows[y] = reinterpret_cast<png_bytep>(call->pixels + y * width);
  png_read_image(png, call->rows);
  png_read_end(png, nullptr);
  call->width = static_cast<int>(width);
  call->height = static_cast<int>(height);
  return true;
}

bool EncodePng(TPngCall* call, const std::uint32_t* pixels, int width, int height, int rowBytes) {
  if (!CreatePngStructures(call, true)) return false;
  if (setjmp(png_jmpbuf(call->png))) return false;

  png_structp png = call->png;
  png_infop info = call->info;
  png_set_write_fn(png, call, PngWrite, PngFlush);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  call->rows = new (std::nothrow) png_bytep[height];
  if (call->rows == nullptr) png_error(png, "Visualpng: Out of memory");
  // libpng copies each row before transforming it: the pixels stay unchanged.
  auto* first = reinterpret_cast<png_bytep>(const_cast<std::uint32_t*>(pixels));
  for (int y = 0; y < height; ++y) call->rows[y] = first + std::size_t(y) * rowBytes;
  png_write_image(png, call->rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool ReadPngImage(const TString& name, std::uint32_t*& pixels, int& width, int& height, bool& hasAlpha,
                  int maxSide) {
  delete[] pixels;
  pixels = nullptr;
  hasAlpha = true;
  TPngCall call;
  call.name = &name;
  call.maxSide = maxSide;
  call.file = OpenFile(name, 0);
  if (call.file == nullptr) {
    Log(FormatString("ReadPngImage: cannot open %s", name));
    return false;
  }
  unsigned char signature[8];
  bool ok = call.file->Read(signature, 8) == 8 && png_sig_cmp(signature, 0, 8) == 0;
  if (!ok) {
    std::snprintf(call.error, sizeof call.error, "not a PNG file");
  } else {
    ok = DecodePng(&call);
  }
  png_destroy_read_struct(&call.png, &call.info, nullptr);
  delete[] call.rows;
  CloseFile(call.file);
  if (!ok) {
    delete[] call.pixels;
    Log(FormatString("ReadPngImage: %s: %s", name, call.error));
    return false;
  }
  pixels = call.pixels;
  width = call.width;
  height = call.height;
  return true;
}

bool WritePngImage(const TString& name, const std::uint32_t* pixels, int width, int height, int rowBytes) {
  if (pixels == nullptr || width <= 0 || height <= 0 || width > PNG_USER_WIDTH_MAX / 4 ||
      rowBytes / 4 < width) {
    Log(FormatString("WritePngImage: %s: nothing to write (%d x %d, row %d bytes)", name, width, height, rowBytes));
    return false;
  }
  TPngCall call;
  call.name = &name;
  call.file = OpenFile(name, 1);
  if (call.file == nullptr) {
    Log(FormatString("WritePngImage: cannot open %s", name));
    return false;
  }
  const bool encoded = EncodePng(&call, pixels, width, height, rowBytes);
  png_destroy_write_struct(&call.png, &call.info);
  delete[] call.rows;
  if (!encoded) Log(FormatString("WritePngImage: %s: %s", name, call.error));
  return FinishImageFile(call.file, encoded);
}

}  // namespace VK50
