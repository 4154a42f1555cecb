// Reads arbitrary bytes as a JPEG-2000 image (JP2 or a bare codestream), the
// way a damaged or hostile image in the assets folder would be read.
#include "image_fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzImageReader(data, size, "fuzz.jp2", [](const VK50::TString& name, std::uint32_t*& pixels, int& w, int& h) {
    bool hasAlpha = false;
    return VK50::ReadJp2Image(name, pixels, w, h, hasAlpha);
  });
  return 0;
}
