// The JPEG reader and writer over libjpeg, with source and destination
// managers over engine files. The library's fatal errors jump back to the
// setjmp of the call through the error record; the frames the jump skips
// (the library's and the managers') hold no C++ object, and what the
// clean-up needs is kept in the call record.
#include <cstdio>  // before jpeglib.h, which uses FILE and size_t

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <new>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TFile.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/render/ImageFiles.h"

namespace VK50 {

namespace {

constexpr unsigned kJpegBufferSize = 4096;
// Bound on the library's own working memory (progressive coefficients ...).
constexpr long kJpegMemoryLimit = 16777216;

// The library's error manager followed by the jump back into the call.
struct TJpegError {
  jpeg_error_mgr manager;  // first: libjpeg hands back its address
  std::jmp_buf jump;
};

void JpegOutputMessage(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  Log(FormatString("%s", text));
}

void JpegErrorExit(j_common_ptr cinfo) {
  (*cinfo->err->output_message)(cinfo);
  std::longjmp(reinterpret_cast<TJpegError*>(cinfo->err)->jump, 1);
}

void UseEngineErrors(jpeg_common_struct* cinfo, TJpegError* error) {
  cinfo->err = jpeg_std_error(&error->manager);
  error->manager.output_message = JpegOutputMessage;
  error->manager.error_exit = JpegErrorExit;
}

struct TJpegSource {
  jpeg_source_mgr manager;
  TFile* file;
  JOCTET* buffer;
  boolean atStart;
};

void InitSource(j_decompress_ptr cinfo) { reinterpret_cast<TJpegSource*>(cinfo->src)->atStart = TRUE; }

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  auto* source = reinterpret_cast<TJpegSource*>(cinfo->src);
  unsigned count = source->file->Read(source->buffer, kJpegBufferSize);
  if (count == 0) {
    if (source->atStart) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    // A file that ends early decodes as far as it goes.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    source->buffer[0] = 0xFF;
    source->buffer[1] = JPEG_EOI;
    count = 2;
  }
  source->manager.next_input_byte = source->buffer;
  source->manager.bytes_in_buffer = count;
  source->atStart = FALSE;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* source = cinfo->src;
  while (count > static_cast<long>(source->bytes_in_buffer)) {
    count -= static_cast<long>(source->bytes_in_buffer);
    FillInputBuffer(cinfo);
  }
  source->next_input_byte += count;
  source->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void TermSource(j_decompress_ptr) {}

void UseEngineSource(j_decompress_ptr cinfo, TFile* file) {
  auto* source = static_cast<TJpegSource*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(TJpegSource)));
  source->buffer = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kJpegBufferSize));
  source->file = file;
  source->atStart = TRUE;
  source->manager.init_source = InitSource;
  source->manager.fill_input_buffer = FillInputBuffer;
  source->manager.skip_input_data = SkipInputData;
  source->manager.resync_to_restart = jpeg_resync_to_restart;
  source->manager.term_source = TermSource;
  source->manager.next_input_byte = nullptr;
  source->manager.bytes_in_buffer = 0;
  cinfo->src = &source->manager;
}

struct TJpegDestination {
  jpeg_destination_mgr manager;
  TFile* file;
  JOCTET* buffer;
};

void InitDestination(j_compress_ptr cinfo) {
  auto* destination = reinterpret_cast<TJpegDestination*>(cinfo->dest);
  destination->buffer = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kJpegBufferSize));
  destination->manager.next_output_byte = destination->buffer;
  destination->manager.free_in_buffer = kJpegBufferSize;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  auto* destination = reinterpret_cast<TJpegDestination*>(cinfo->dest);
  if (destination->file->Write(destination->buffer, kJpegBufferSize) != kJpegBufferSize) {
    ERREXIT(cinfo, JERR_FILE_WRITE);
  }
  destination->manager.next_output_byte = destination->buffer;
  destination->manager.free_in_buffer = kJpegBufferSize;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  auto* destination = reinterpret_cast<TJpegDestination*>(cinfo->dest);
  const unsigned used = kJpegBufferSize - static_cast<unsigned>(destination->manager.free_in_buffer);
  if (used != 0 && destination->file->Write(destination->buffer, used) != used) ERREXIT(cinfo, JERR_FILE_WRITE);
}

void UseEngineDestination(j_compress_ptr cinfo, TFile* file) {
  auto* destination = static_cast<TJpegDestination*>((*cinfo->mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(TJpegDestination)));
  destination->file = file;
  destination->buffer = nullptr;
  destination->manager.init_destination = InitDestination;
  destination->manager.empty_output_buffer = EmptyOutputBuffer;
  destination->manager.term_destination = TermDestination;
  cinfo->dest = &destination->manager;
}

// The state of one read; zero-initialised, so destroying a decompressor that
// was never created is harmless.
struct TJpegRead {
  jpeg_decompress_struct cinfo;
  TJpegError error;
  const TString* name;
  int maxSide;
  TFile* file;
  std::uint32_t* pixels;
  int width;
  int height;
};

// Only plain data lives in this frame: the jump back skips no destructor.
bool DecodeJpeg(TJpegRead* read) {
  j_decompress_ptr cinfo = &read->cinfo;
  UseEngineErrors(reinterpret_cast<j_common_ptr>(cinfo), &read->error);
  if (setjmp(read->error.jump)) return false;
  jpeg_create_decompress(cinfo);
  cinfo->mem->max_memory_to_use = kJpegMemoryLimit;
  UseEngineSource(cinfo, read->file);
  jpeg_read_header(cinfo, TRUE);
  if (!CheckImageSize("ReadJpegImage", *read->name, cinfo->image_width, cinfo->image_height, read->maxSide)) {
    return false;
  }
  // libjpeg-turbo writes blue, green, red and an opaque alpha byte itself.
  cinfo->out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(cinfo);
  const JDIMENSION width = cinfo->output_width;
  if (cinfo->output_components != 4 || width != cinfo->image_width || cinfo->output_height != cinfo->image_height) {
    return false;
  }
  read->pixels = new (std::nothrow) std::uint32_t[std::size_t(width) * cinfo->output_height];
  if (read->pixels == nullptr) {
    Log(FormatString("ReadJpegImage: %s: out of memory", *read->name));
    return false;
  }
  while (cinfo->output_scanline < cinfo->output_height) {
    auto row = reinterpret_cast<JSAMPROW>(read->pixels + std::size_t(cinfo->output_scanline) * width);
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return false;
  }
  jpeg_finish_decompress(cinfo);
  read->width = static_cast<int>(width);
  read->height = static_cast<int>(cinfo->output_height);
  return true;
}

struct TJpegWrite {
  jpeg_compress_struct cinfo;
  TJpegError error;
  TFile* file;
};

bool EncodeJpeg(TJpegWrite* write, const std::uint32_t* pixels, int rowBytes, int width, int height, int scale) {
  j_compress_ptr cinfo = &write->cinfo;
  UseEngineErrors(reinterpret_cast<j_common_ptr>(cinfo), &write->error);
  if (setjmp(write->error.jump)) return false;
  jpeg_create_compress(cinfo);
  cinfo->image_width = static_cast<JDIMENSION>(width);
  cinfo->image_height = static_cast<JDIMENSION>(height);
  // libjpeg-turbo reads blue, green, red and a skipped byte itself.
  cinfo->input_components = 4;
  cinfo->in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(cinfo);
  // Both standard tables scaled by the percentage, limited to baseline values.
  jpeg_set_linear_quality(cinfo, scale, TRUE);
  UseEngineDestination(cinfo, write->file);
  jpeg_start_compress(cinfo, TRUE);
  // The library only reads the rows.
  auto* first = reinterpret_cast<JSAMPLE*>(const_cast<std::uint32_t*>(pixels));
  while (cinfo->next_scanline < cinfo->image_height) {
    JSAMPROW row = first + std::size_t(cinfo->next_scanline) * rowBytes;
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

// libjpeg's quality scaling of a quality given as a fraction, the percentage
// truncated (in double, so 0.29f, which lies just below 0.29, gives 28).
int JpegQualityScale(float quality) {
  const double percent = static_cast<double>(quality) * 100.0;
  if (!(percent >= 1.0)) return 5000;  // also NaN
  if (percent >= 101.0) return 0;
  const int q = TruncateToInt32(percent);
  if (q > 100) return 0;
  if (q < 50) return 5000 / q;
  return 200 - 2 * q;
}

}  // namespace

bool ReadJpegImage(const TString& name, std::uint32_t*& pixels, int& width, int& height, int maxSide) {
  pixels = nullptr;
  auto* read = new TJpegRead{};
  read->name = &name;
  read->maxSide = maxSide;
  read->file = OpenFile(name, 0);
  if (read->file == nullptr) {
    Log(FormatString("ReadJpegImage: cannot open %s", name));
    delete read;
    return false;
  }
  const bool ok = DecodeJpeg(read);
  jpeg_destroy_decompress(&read->cinfo);
  CloseFile(read->file);
  if (ok) {
    pixels = read->pixels;
    width = read->width;
    height = read->height;
  } else {
    delete[] read->pixels;
    Log(FormatString("ReadJpegImage: %s could not be read", name));
  }
  delete read;
  return ok;
}

bool WriteJpegImage(const TString& name, const std::uint32_t* pixels, int rowBytes, int width, int height,
                    float quality) {
  if (pixels == nullptr || width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION ||
      rowBytes / 4 < width) {
    Log(FormatString("WriteJpegImage: %s: nothing to write (%d x %d, row %d bytes)", name, width, height,
                     rowBytes));
    return false;
  }
  auto* write = new TJpegWrite{};
  write->file = OpenFile(name, 1);
  if (write->file == nullptr) {
    Log(FormatString("WriteJpegImage: cannot open %s", name));
    delete write;
    return false;
  }
  const bool encoded = EncodeJpeg(write, pixels, rowBytes, width, height, JpegQualityScale(quality));
  jpeg_destroy_compress(&write->cinfo);
  TFile* file = write->file;
  delete write;
  if (!encoded) Log(FormatString("WriteJpegImage: %s could not be written", name));
  return FinishImageFile(file, encoded);
}

}  // namespace VK50
