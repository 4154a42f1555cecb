// The demo's 3D scene data that the generator writes and its play test
// checks: the cube texture's quarters (top left, top right, bottom left,
// bottom right) and the page picture's size and colours (0xAARRGGBB).
#pragma once

#include <cstdint>

namespace demo_scene3d {

inline constexpr int kCubeTextureSize = 8;
inline constexpr std::uint32_t kCubeQuarters[4] = {0xFFC8963Cu, 0xFF3C8CA0u, 0xFF9A3C5Au, 0xFF5A9A46u};
inline constexpr int kPageWidth = 64;
inline constexpr int kPageHeight = 80;
inline constexpr std::uint32_t kPagePaper = 0xFFEADBB4u;
inline constexpr std::uint32_t kPageFrame = 0xFF7A5A34u;

}  // namespace demo_scene3d
