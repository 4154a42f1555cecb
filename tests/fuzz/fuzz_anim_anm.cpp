// Feeds arbitrary bytes to the binary ".anm" reader and checks that what it
// keeps is consistent and no bigger than the input allows.
#include <cstddef>
#include <cstdint>

#include "core/sprite/AnimationFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 16)) return 0;
  VK50::TAnimatedTextureData animation;
  if (!VK50::ReadAnimationAnm(data, size, animation, {})) return 0;
  if (animation.frameCount != static_cast<std::int32_t>(animation.frames.size())) __builtin_trap();
  if (animation.frames.size() > size / VK50::kMinAnmFrameBytes + 1) __builtin_trap();
  for (const auto& frame : animation.frames) {
    if (frame.anchorCount != static_cast<std::int32_t>(frame.anchors.size())) __builtin_trap();
    if (frame.anchors.size() > size / VK50::kMinAnmAnchorBytes + 1) __builtin_trap();
  }
  return 0;
}
