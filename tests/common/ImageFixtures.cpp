/*
 * Builds image inputs for decoder tests: PNG through libpng from explicit sample rows, JPEG
 * through libjpeg, and JPEG 2000 files through OpenJPEG, plus pixel generators, a channel
 * comparer, helpers for hand-made PNG chunks, log marks and a scoped file-size limit. MakePng
 * fills a TPngSpec that EncodePng writes. PngChunk, FindPngChunk and the big-endian writers let
 * tests splice or patch chunks in encoded bytes. Pixels are 32-bit values with bits 16-23, 8-15,
 * 0-7 and 24-31 taken as red, green, blue and alpha, as EncodeBgraPng and EncodeJpeg read them.
 */
#include "tests/common/ImageFixtures.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>

#include "core/foundation/Log.h"

namespace {

// libpng's write callback: it appends to the std::string that EncodePng passes as the I/O pointer.
void AppendToString(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void NoFlush(png_structp) {}

// The CRC-32 of PNG chunks (ISO 3309, as zlib computes it).
std::uint32_t Crc32(const char* data, std::size_t length) {
  // Reflected CRC-32: the state starts at all ones and is inverted at the end. 0u - (crc & 1) is
  // all ones when the low bit is set and zero otherwise, so the polynomial is XORed in only for
  // odd values, without a branch.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= std::uint8_t(data[i]);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return crc ^ 0xFFFFFFFFu;
}

// Palette and grey images store one sample per pixel; bit depth is applied separately.
int SamplesPerPixel(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
  }
}

}  // namespace

TPngSpec MakePng(int width, int height, int colorType, int bitDepth, std::vector<std::uint8_t> samples,
                 std::vector<std::uint8_t> palette, std::vector<std::uint8_t> trans) {
  TPngSpec spec;
  spec.width = width;
  spec.height = height;
  spec.colorType = colorType;
  spec.bitDepth = bitDepth;
  spec.samples = std::move(samples);
  spec.palette = std::move(palette);
  spec.trans = std::move(trans);
  return spec;
}

std::string EncodePng(const TPngSpec& spec) {
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Fixture specs are all valid: a libpng error aborts the test.
  png_set_write_fn(png, &bytes, AppendToString, NoFlush);
  png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Palette bytes are read as r, g, b triples; one or two leftover bytes are ignored by the
  // division.
  if (!spec.palette.empty()) {
    std::vector<png_color> colours(spec.palette.size() / 3);
    for (std::size_t i = 0; i < colours.size(); ++i) {
      colours[i] = {spec.palette[i * 3], spec.palette[i * 3 + 1], spec.palette[i * 3 + 2]};
    }
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  }
  if (!spec.trans.empty()) {
    // For palette images the bytes are per-entry alpha values; otherwise trans[0] is the grey or
    // red key, trans[1] green and trans[2] blue, with missing ones set to 0.
    if (spec.colorType == PNG_COLOR_TYPE_PALETTE) {
      png_set_tRNS(png, info, spec.trans.data(), static_cast<int>(spec.trans.size()), nullptr);
    } else {
      png_color_16 colour{};
      colour.gray = colour.red = spec.trans[0];
      colour.green = spec.trans.size() > 1 ? spec.trans[1] : 0;
      colour.blue = spec.trans.size() > 2 ? spec.trans[2] : 0;
      png_set_tRNS(png, info, nullptr, 0, &colour);
    }
  }
  // A gamma of 0 writes no gAMA chunk.
  if (spec.gamma != 0) png_set_gAMA(png, info, spec.gamma);
  png_write_info(png, info);
  // Rounded up to whole bytes: width 5 palette at depth 2 needs (5*1*2+7)/8 = 2 bytes; width 3 RGB
  // at depth 16 needs (3*3*16+7)/8 = 18. samples must hold height rows of this size.
  const std::size_t rowBytes =
      (std::size_t(spec.width) * SamplesPerPixel(spec.colorType) * spec.bitDepth + 7) / 8;
  std::vector<png_bytep> rows(spec.height);
  for (int y = 0; y < spec.height; ++y) {
    // libpng's row type is non-const, but writing only reads the rows.
    rows[y] = const_cast<png_bytep>(spec.samples.data()) + y * rowBytes;
  }
  // Lets png_write_image produce the seven Adam7 passes from full rows.
  if (spec.interlaced) png_set_interlace_handling(png);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

std::string EncodeBgraPng(const std::vector<std::uint32_t>& pixels, int width, int height) {
  std::vector<std::uint8_t> samples;
  for (std::uint32_t p : pixels) {
    // 0x80112233 becomes the bytes 11 22 33 80, that is R, G, B, A.
    for (int shift : {16, 8, 0, 24}) samples.push_back(std::uint8_t(p >> shift));
  }
  return EncodePng(MakePng(width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8, std::move(samples)));
}

std::string EncodeJpeg(const std::vector<std::uint32_t>& pixels, int width, int height, int quality, bool grey,
                       bool progressive) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest allocates the output buffer; it is copied into the string and released with free
  // below.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = grey ? 1 : 3;
  cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  // Sized for three bytes per pixel, which also covers the one byte per pixel used for grey.
  std::vector<unsigned char> row(std::size_t(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[std::size_t(y) * width + x];
      if (grey) {
        // Grey output takes only the lowest byte of each pixel.
        row[x] = static_cast<unsigned char>(p & 0xFF);
      } else {
        row[x * 3] = static_cast<unsigned char>(p >> 16);
        row[x * 3 + 1] = static_cast<unsigned char>(p >> 8);
        row[x * 3 + 2] = static_cast<unsigned char>(p);
      }
    }
    JSAMPROW rowPointer = row.data();
    jpeg_write_scanlines(&cinfo, &rowPointer, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

bool WriteJp2File(const std::string& path, int width, int height, const std::vector<TJp2Component>& components,
                  bool grey, bool codestream) {
  std::vector<opj_image_cmptparm_t> parameters(components.size());
  for (std::size_t i = 0; i < components.size(); ++i) {
    opj_image_cmptparm_t& p = parameters[i];
    // Zeroed first so that fields not set here are zero.
    std::memset(&p, 0, sizeof p);
    p.dx = p.dy = 1;
    p.w = width;
    p.h = height;
    p.prec = components[i].precision;
    p.sgnd = 0;
  }
  opj_image_t* image = opj_image_create(static_cast<OPJ_UINT32>(components.size()), parameters.data(),
                                        grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
  if (image == nullptr) return false;
  image->x0 = image->y0 = 0;
  image->x1 = width;
  image->y1 = height;
  for (std::size_t i = 0; i < components.size(); ++i) {
    image->comps[i].alpha = components[i].alpha ? 1 : 0;
    // Copies as many samples as the component supplies; they are not checked against width*height.
    for (std::size_t s = 0; s < components[i].samples.size(); ++s) image->comps[i].data[s] = components[i].samples[s];
  }
  opj_cparameters_t options;
  opj_set_default_encoder_parameters(&options);
  options.tcp_numlayers = 1;
  options.tcp_rates[0] = 0;  // lossless
  options.cp_disto_alloc = 1;
  // Each resolution level halves the image: at most as many as the size allows.
  options.numresolution = 1;
  while (options.numresolution < 3 && (1 << options.numresolution) <= std::min(width, height)) ++options.numresolution;
  // The component colour transform is applied only to colour images with at least three
  // components.
  options.tcp_mct = components.size() >= 3 && !grey ? 1 : 0;
  opj_codec_t* codec = opj_create_compress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
  bool ok = opj_setup_encoder(codec, &options, image);
  opj_stream_t* stream = ok ? opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE) : nullptr;
  // Each step runs only if the one before succeeded; the stream, codec and image are released
  // whatever the outcome.
  ok = stream != nullptr && opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
       opj_end_compress(codec, stream);
  if (stream != nullptr) opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  return ok;
}

std::vector<std::uint32_t> Pattern(int width, int height) {
  std::vector<std::uint32_t> pixels(std::size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The first value ramps from 0 to 255 across x, the second across y. For a 3x2 image, pixel
      // (2,1) gets 2*255/2 = 255, 1*255/1 = 255 and 3*127/5 = 76. The guarded divisors keep width
      // or height 1 from dividing by zero.
      pixels[std::size_t(y) * width + x] = Bgra(x * 255 / (width > 1 ? width - 1 : 1),
                                                y * 255 / (height > 1 ? height - 1 : 1), (x + y) * 127 / (width + height));
    }
  }
  return pixels;
}

std::vector<std::uint32_t> Noise(int width, int height, std::uint32_t seed) {
  std::vector<std::uint32_t> pixels(std::size_t(width) * height);
  // A linear congruential sequence: each pixel is the next state, so the same seed gives the same
  // pixels, alpha bytes included.
  for (std::uint32_t& p : pixels) p = seed = seed * 1664525u + 1013904223u;
  return pixels;
}

int MaxChannelDifference(const std::uint32_t* a, const std::uint32_t* b, std::size_t count) {
  int worst = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // All four bytes are compared, alpha included.
    for (int shift = 0; shift < 32; shift += 8) {
      const int d = std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF));
      if (d > worst) worst = d;
    }
  }
  return worst;
}

std::string PngChunk(const char* type, const std::string& data) {
  // Layout: a 4-byte big-endian length, the 4-byte type, the data, then a CRC over type and data
  // only. 13 data bytes give a 25-byte chunk.
  std::string chunk(4, '\0');
  PutBigEndian32(chunk, 0, static_cast<std::uint32_t>(data.size()));
  chunk += std::string(type, 4) + data;
  const std::uint32_t crc = Crc32(chunk.data() + 4, chunk.size() - 4);
  chunk += std::string(4, '\0');
  PutBigEndian32(chunk, chunk.size() - 4, crc);
  return chunk;
}

std::size_t FindPngChunk(const std::string& png, const char* type) {
  // Starts past the 8-byte signature. It answers the offset of the chunk's length field, or npos;
  // the loop bound guarantees the 4 type bytes exist before they are compared.
  std::size_t offset = 8;
  while (offset + 8 <= png.size()) {
    const std::uint32_t length = std::uint32_t(std::uint8_t(png[offset])) << 24 |
                                 std::uint32_t(std::uint8_t(png[offset + 1])) << 16 |
                                 std::uint32_t(std::uint8_t(png[offset + 2])) << 8 | std::uint8_t(png[offset + 3]);
    if (png.compare(offset + 4, 4, type) == 0) return offset;
    // Each chunk takes 12 bytes of framing plus its data length.
    offset += 12 + length;
  }
  return std::string::npos;
}

void PutBigEndian32(std::string& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (24 - 8 * i));
}

void PutBigEndian16(std::string& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<char>(value >> 8);
  bytes[offset + 1] = static_cast<char>(value);
}

std::size_t LogMark() { return VK50::GetPendingLogText().size(); }

std::string LogSince(std::size_t mark) {
  const std::string text = VK50::GetPendingLogText();
  // If the log has become shorter than the mark, the whole current text is returned.
  return mark <= text.size() ? text.substr(mark) : text;
}

// Saves both limits and the old SIGXFSZ handler, then lowers only the soft limit; the destructor
// puts back both limits and the handler.
TFileSizeLimit::TFileSizeLimit(unsigned long bytes) {
  rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  mSavedCurrent = limit.rlim_cur;
  mSavedMaximum = limit.rlim_max;
  // Past the limit a write fails with EFBIG instead of raising SIGXFSZ.
  mSavedHandler = std::signal(SIGXFSZ, SIG_IGN);
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

TFileSizeLimit::~TFileSizeLimit() {
  rlimit limit;
  limit.rlim_cur = mSavedCurrent;
  limit.rlim_max = mSavedMaximum;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, mSavedHandler);
}
