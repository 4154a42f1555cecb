// Set-up and checks shared by the image readers' fuzz targets (each includes
// this once): the log goes nowhere, the input is read as an image file in
// memory, and a decoded image must have an allowed size and a buffer that
// holds every pixel.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/foundation/FileSystem.h"
#include "core/foundation/Log.h"
#include "core/render/ImageFiles.h"

// Sends the log to /dev/null. Without an open file the log keeps its lines
// in memory, and libFuzzer then runs a leak scan after nearly every input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/tmp/fuzz_image_XXXXXX";
  if (mkdtemp(folder) == nullptr) return 0;
  const std::string link = std::string(folder) + "/logfile.txt";
  if (symlink("/dev/null", link.c_str()) == 0) {
    VK50::OpenLogFile(folder);
    unlink(link.c_str());
  }
  rmdir(folder);
  return 0;
}

// Registers the bytes as the memory file `name` for the length of the read.
template <class Read>
void FuzzImageReader(const std::uint8_t* data, std::size_t size, const char* name, Read read) {
  if (size == 0 || size > (1 << 20)) return;
  VK50::RegisterMemoryFile(name, data, size);
  std::uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  if (read(VK50::TString(name), pixels, width, height)) {
    if (pixels == nullptr || !VK50::CheckImageSize("fuzz", name, width, height)) __builtin_trap();
    // ASan reports a buffer shorter than the image.
    volatile std::uint32_t last = pixels[std::size_t(width) * height - 1];
    (void)last;
  } else if (pixels != nullptr) {
    __builtin_trap();
  }
  delete[] pixels;
  VK50::RegisterMemoryFile(name, nullptr, 0);
}
