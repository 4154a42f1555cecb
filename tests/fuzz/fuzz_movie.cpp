// Reads arbitrary bytes as a movie file through the engine's files: open,
// a few decode steps with uploads, and a seek back to the start.
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "core/foundation/FileSystem.h"
#include "core/sound/TFFMpegVideoDecoderData.h"

using namespace VK50;

namespace {

class SizedTarget : public TVideoFrameTarget {
 public:
  SizedTarget(int width, int height) : mWidth(width), mHeight(height) {}
  int GetWidth() const override { return mWidth; }
  int GetHeight() const override { return mHeight; }
  bool WritePixels(int width, int height, const std::uint32_t* pixels) override {
    // Touches the first and last pixel, so a short image shows up.
    mSum += pixels[0] + pixels[static_cast<std::size_t>(width) * height - 1];
    return true;
  }

 private:
  int mWidth;
  int mHeight;
  std::uint32_t mSum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1 << 20)) return 0;
  RegisterMemoryFile("fuzz.mkv", data, size);
  {
    TFFMpegVideoDecoderData movie;
    av_log_set_level(AV_LOG_QUIET);
    if (movie.Open("fuzz.mkv")) {
      SizedTarget target(movie.GetWidth(), movie.GetHeight());
      movie.UploadFrame(&target);
      for (int i = 0; i < 8 && movie.DecodeFrame(0.1f, &target); ++i) {
      }
      if (movie.SeekToFrame(0)) movie.UploadFrame(&target);
      movie.DecodeFrame(0.05f, &target);
    }
  }
  RegisterMemoryFile("fuzz.mkv", data, 0);
  return 0;
}
