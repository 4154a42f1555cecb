// Drawing a part of an image into a part of a window: the front-end
// windows' one helper over the 2D drawer. The destination is given on the
// screen, like the window's rectangle; in the drawer's relative mode (the
// window's own coordinates) the image is moved to the destination's place
// inside the window through the projection offset. The texture coordinates
// run from (u0, v0) to (u1, v1); the drawer's settings and the offset are
// put back afterwards. Main thread, inside a window's Draw.
#pragma once

#include <memory>

#include "core/foundation/TColor.h"
#include "core/foundation/TRect.h"

namespace VK50 {
class TTexture;
}

void DrawImageInWindow(const VK50::TRect& window, const VK50::TRect& destination,
                       const std::shared_ptr<VK50::TTexture>& texture, const VK50::TColor& colour, float u0, float v0,
                       float u1, float v1);
