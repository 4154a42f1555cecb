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
#include "quiet_log.h"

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
