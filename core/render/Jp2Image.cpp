// The JPEG-2000 reader over OpenJPEG, with a stream over an engine file.
// OpenJPEG reports errors through return values, so no jump is involved.
#include <openjpeg.h>

#include <cstring>
#include <new>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TFile.h"
#include "core/render/ImageFiles.h"

namespace VK50 {

namespace {

// Size of the stream's internal buffer, and also the most that one read callback hands back at a
// time.
constexpr OPJ_SIZE_T kJp2StreamChunk = 65536;
// Decoded samples are 32-bit in OpenJPEG: bound all components together.
constexpr std::int64_t kMaxJp2Samples = 4 * kMaxImagePixels;

// Read callback: returns the bytes read, or (OPJ_SIZE_T)-1, which OpenJPEG takes as the end of the
// stream, when nothing could be read or no file is given.
OPJ_SIZE_T Jp2Read(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* file = static_cast<TFile*>(user);
  if (file == nullptr) return static_cast<OPJ_SIZE_T>(-1);
  if (count > kJp2StreamChunk) count = kJp2StreamChunk;
  const unsigned read = file->Read(buffer, static_cast<unsigned>(count));
  return read == 0 ? static_cast<OPJ_SIZE_T>(-1) : read;
}

// Moves to an absolute position; false (staying inside the file) outside it.
bool MoveTo(TFile* file, std::int64_t position) {
  const std::int64_t length = file->GetLength();
  // A position equal to the length is accepted, since it is the end of the file.
  if (position < 0 || position > length) {
    file->Seek(position < 0 ? 0 : static_cast<int>(length), 1);
    return false;
  }
  file->Seek(static_cast<int>(position), 1);
  return true;
}

// Skip callback: moves relative to the current position, negative counts included; it answers the
// count, or -1 when the target lies outside the file, in which case the file is left at its nearer
// end.
OPJ_OFF_T Jp2Skip(OPJ_OFF_T count, void* user) {
  auto* file = static_cast<TFile*>(user);
  if (file == nullptr) return -1;
  return MoveTo(file, std::int64_t(file->Tell()) + count) ? count : -1;
}

// Seek callback to an absolute position; OPJ_FALSE when there is no file or the position lies
// outside it.
OPJ_BOOL Jp2Seek(OPJ_OFF_T position, void* user) {
  auto* file = static_cast<TFile*>(user);
  return file != nullptr && MoveTo(file, position) ? OPJ_TRUE : OPJ_FALSE;
}

// The user pointer is the image name given in ReadJp2Image; trailing line breaks are dropped so
// the logged line ends only once.
void Jp2Error(const char* message, void* user) {
  std::size_t length = std::strlen(message);
  while (length > 0 && (message[length - 1] == '\n' || message[length - 1] == '\r')) --length;
  Log(FormatString("ReadJp2Image: %s: %s", *static_cast<const TString*>(user), TString(message, int(length))));
}

// Warning and info messages are dropped.
void Jp2Quiet(const char*, void*) {}

// A JP2 file starts with its signature box, a bare codestream with SOC and SIZ.
bool FindJp2Format(const unsigned char* head, unsigned length, OPJ_CODEC_FORMAT& format) {
  static const unsigned char kJp2Signature[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  static const unsigned char kCodestream[4] = {0xFF, 0x4F, 0xFF, 0x51};
  // The longer signature is checked first; a head shorter than 12 bytes can still match the 4-byte
  // codestream start.
  if (length >= 12 && std::memcmp(head, kJp2Signature, 12) == 0) {
    format = OPJ_CODEC_JP2;
    return true;
  }
  if (length >= 4 && std::memcmp(head, kCodestream, 4) == 0) {
    format = OPJ_CODEC_J2K;
    return true;
  }
  return false;
}

// Refuses an image before decoding: only precisions 1 to 31 pass, which keeps the offset and
// shifts in FillLane within 64 bits; the sum of w*h over all components must not exceed
// kMaxJp2Samples, which bounds the decoded data.
bool CheckComponents(const TString& name, const opj_image_t* image) {
  if (image->numcomps == 0 || image->comps == nullptr) return false;
  std::int64_t samples = 0;
  for (OPJ_UINT32 i = 0; i < image->numcomps; ++i) {
    const opj_image_comp_t& comp = image->comps[i];
    if (comp.prec == 0 || comp.prec > 31) {
      Log(FormatString("ReadJp2Image: %s: component precision %d refused", name, comp.prec));
      return false;
    }
    samples += std::int64_t(comp.w) * comp.h;
  }
  if (samples > kMaxJp2Samples) {
    Log(FormatString("ReadJp2Image: %s: %d samples refused", name, samples));
    return false;
  }
  return true;
}

// The component's samples scaled to 8 bits (wider ones shifted right,
// narrower ones left) into byte `lane` of every pixel. A component smaller
// than the image (subsampled) is stretched over it.
bool FillLane(unsigned char* out, int width, int height, const opj_image_comp_t& comp, int lane) {
  if (comp.data == nullptr || comp.w == 0 || comp.h == 0) return false;
  const int precision = static_cast<int>(comp.prec);
  // Signed samples are raised by half their range so the lowest maps to 0; for example, 8-bit
  // signed -128 becomes 0 and 127 becomes 255.
  const std::int64_t offset = comp.sgnd ? std::int64_t(1) << (precision - 1) : 0;
  for (int y = 0; y < height; ++y) {
    // This picks the nearest lower component row: a component of height 5 in a 10-row image maps
    // y=7 to 7*5/10=3.
    const std::int64_t cy = comp.h == OPJ_UINT32(height) ? y : std::int64_t(y) * comp.h / height;
    const OPJ_INT32* row = comp.data + cy * comp.w;
    unsigned char* pixel = out + std::size_t(y) * width * 4 + lane;
    for (int x = 0; x < width; ++x, pixel += 4) {
      const std::int64_t cx = comp.w == OPJ_UINT32(width) ? x : std::int64_t(x) * comp.w / width;
      std::int64_t v = row[cx] + offset;
      // For example, a 12-bit 4095 becomes 4095>>4=255, and a 1-bit 1 becomes 1<<7=128; the clamp
      // below catches values outside the declared precision.
      v = precision > 8 ? v >> (precision - 8) : v << (8 - precision);
      *pixel = static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
  return true;
}

// Red, green, blue from the first three colour components (grey from the
// first), alpha from the first opacity component.
bool ConvertJp2(const opj_image_t* image, int width, int height, std::uint32_t* pixels, bool& hasAlpha) {
  // Holds the indices of up to three non-opacity components in file order (-1 where missing) and
  // the first component flagged as alpha.
  int colour[3] = {-1, -1, -1};
  int colours = 0;
  int alpha = -1;
  for (OPJ_UINT32 i = 0; i < image->numcomps; ++i) {
    if (image->comps[i].alpha != 0) {
      if (alpha < 0) alpha = static_cast<int>(i);
    } else if (colours < 3) {
      colour[colours++] = static_cast<int>(i);
    }
  }
  // The image is grey when the colour space says so, or when it is unspecified or unknown with
  // fewer than three colour components; a declared colour space with two components takes the
  // colour path.
  const bool grey = image->color_space == OPJ_CLRSPC_GRAY ||
                    ((image->color_space == OPJ_CLRSPC_UNSPECIFIED || image->color_space == OPJ_CLRSPC_UNKNOWN) &&
                     colours < 3);
  auto* bytes = reinterpret_cast<unsigned char*>(pixels);
  const std::size_t count = std::size_t(width) * height;
  if (grey) {
    // An image made only of opacity components keeps zero colour; its alpha is filled below.
    std::memset(pixels, 0, count * 4);
    if (colour[0] >= 0) {
      for (int lane = 0; lane < 3; ++lane) {
        if (!FillLane(bytes, width, height, image->comps[colour[0]], lane)) return false;
      }
      // Opaque, unless an alpha component overwrites byte 3 below.
      for (std::size_t i = 0; i < count; ++i) bytes[i * 4 + 3] = 255;
    }
  } else {
    // Opaque black is set before the lanes, so a missing colour component leaves its lane at this
    // start value.
    for (std::size_t i = 0; i < count; ++i) pixels[i] = 0xFF000000u;
    // Bytes in memory: blue, green, red.
    for (int c = 0; c < 3; ++c) {
      if (colour[c] >= 0 && !FillLane(bytes, width, height, image->comps[colour[c]], 2 - c)) return false;
    }
  }
  hasAlpha = alpha >= 0;
  // Alpha is filled last, so it replaces the opaque byte set above.
  if (hasAlpha && !FillLane(bytes, width, height, image->comps[alpha], 3)) return false;
  return true;
}

}  // namespace

// On true, pixels holds a new width*height array for the caller; on false, pixels is null and
// hasAlpha false; width and height are set only on success.
bool ReadJp2Image(const TString& name, std::uint32_t*& pixels, int& width, int& height, bool& hasAlpha) {
  pixels = nullptr;
  hasAlpha = false;
  TFile* file = OpenFile(name, 0);
  if (file == nullptr) {
    Log(FormatString("ReadJp2Image: cannot open %s", name));
    return false;
  }
  unsigned char head[12];
  // Up to 12 head bytes are read for format detection; the seek back to the start lets the stream
  // decode from the first byte.
  const unsigned headLength = file->Read(head, sizeof head);
  file->Seek(0, 1);
  OPJ_CODEC_FORMAT format = OPJ_CODEC_UNKNOWN;
  if (!FindJp2Format(head, headLength, format)) {
    Log(FormatString("ReadJp2Image: %s is not a JPEG-2000 file", name));
    CloseFile(file);
    return false;
  }

  opj_codec_t* codec = opj_create_decompress(format);
  opj_stream_t* stream = opj_stream_create(kJp2StreamChunk, OPJ_TRUE);
  opj_image_t* image = nullptr;
  std::uint32_t* result = nullptr;
  // Each later step runs only while ok holds; the clean-up below runs on every path after the file
  // is opened.
  bool ok = codec != nullptr && stream != nullptr;
  if (ok) {
    // The name reaches Jp2Error as its user pointer and is only read there.
    void* user = const_cast<TString*>(&name);
    opj_set_error_handler(codec, Jp2Error, user);
    opj_set_warning_handler(codec, Jp2Quiet, nullptr);
    opj_set_info_handler(codec, Jp2Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_stream_set_read_function(stream, Jp2Read);
    opj_stream_set_skip_function(stream, Jp2Skip);
    opj_stream_set_seek_function(stream, Jp2Seek);
    opj_stream_set_user_data(stream, file, nullptr);
    // Giving the stream length tells OpenJPEG where the data ends.
    opj_stream_set_user_data_length(stream, static_cast<OPJ_UINT64>(file->GetLength()));
    ok = opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &image) && image != nullptr;
  }
  if (ok) {
    // The extent on the reference grid, computed in 64 bits so the difference cannot wrap before
    // the checks.
    const std::int64_t w = std::int64_t(image->x1) - image->x0;
    const std::int64_t h = std::int64_t(image->y1) - image->y0;
    // The size and component checks come before opj_decode, so a refused image is never decoded;
    // the && chain stops at the first failure.
    ok = CheckImageSize("ReadJp2Image", name, w, h) && CheckComponents(name, image) &&
         opj_decode(codec, stream, image) && opj_end_decompress(codec, stream);
    if (ok) {
      // With nothrow, a failed allocation makes ok false instead of throwing.
      result = new (std::nothrow) std::uint32_t[std::size_t(w) * h];
      ok = result != nullptr && ConvertJp2(image, int(w), int(h), result, hasAlpha);
    }
    if (ok) {
      width = static_cast<int>(w);
      height = static_cast<int>(h);
    }
  }
  opj_image_destroy(image);
  if (stream != nullptr) opj_stream_destroy(stream);
  if (codec != nullptr) opj_destroy_codec(codec);
  CloseFile(file);
  // result is freed on failure, also when ConvertJp2 fails after the allocation.
  if (!ok) {
    delete[] result;
    hasAlpha = false;
    Log(FormatString("ReadJp2Image: %s could not be read", name));
    return false;
  }
  pixels = result;
  return true;
}

}  // namespace VK50
