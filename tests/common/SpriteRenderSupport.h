// Shared by the tests that draw sprites and animated textures: the renderer
// fixture with the animated texture installed, images made in memory and
// registered under the names the animation loads, and pixel read-back.
//
// The door animation (anim/door.xml over anim/door.png, 64 x 64) has these
// frames, each a rectangle of one colour:
//   0  (0, 0, 40, 60)  reg (10, 20)   red
//   1  (40, 0, 4, 4)   matrix (2, 0, 0, 2, 5, 0)   green
//   2  (44, 0, 4, 4)   alpha 0.5      white
//   3..6 (48 + 4k, 0, 4, 4)           grey, yellow, blue, cyan
// and the timeline "walk" (frames 3 then 5, 50 ms each).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tests/common/RenderTestSupport.h"
#include "tests/common/SpriteTestSupport.h"
#include "core/render/TSurfaceTexture.h"

namespace sprite_test {

inline constexpr std::uint32_t kRed = 0xffff0000u, kGreen = 0xff00ff00u, kWhite = 0xffffffffu,
                               kGrey = 0xff808080u, kYellow = 0xffffff00u, kBlue = 0xff0000ffu,
                               kCyan = 0xff00ffffu;

class SpriteRenderTest : public VK50::testing::RenderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A loaded texture of w x h whose pixels the function gives.
  std::shared_ptr<VK50::TSurfaceTexture> Image(int w, int h, const std::function<std::uint32_t(int, int)>& pixel);
  std::shared_ptr<VK50::TSurfaceTexture> Solid(int w, int h, std::uint32_t argb) {
    return Image(w, h, [argb](int, int) { return argb; });
  }
  // Adds anim/door.xml and its image, registered under imageKey (the name
  // the animation asks for).
  void AddDoor(const std::string& imageKey = "anim/door.png?noqueue");
  // Runs draw inside a frame's 2D block and answers the back buffer.
  d3d9test::Pixels Render(const std::function<void()>& draw);
  // The smallest rectangle holding every pixel of about that colour (RGB).
  static VK50::TRect Covered(const d3d9test::Pixels& pixels, std::uint32_t rgb);

  MemoryFiles mFiles;
  std::shared_ptr<VK50::TSurfaceTexture> mDoorImage;
};

}  // namespace sprite_test
