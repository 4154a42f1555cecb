// Reads arbitrary bytes as a JPEG image, the way a damaged or hostile image in
// the assets folder or a package would be read.
#include "image_fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzImageReader(data, size, "fuzz.jpg", [](const VK50::TString& name, std::uint32_t*& pixels, int& w, int& h) {
    return VK50::ReadJpegImage(name, pixels, w, h);
  });
  return 0;
}
