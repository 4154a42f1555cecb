/*
 * Draws a region of a texture into a destination rectangle through the 2D drawer. The drawer's
 * texture window and the renderer's projection offset are changed only for this one draw and put
 * back before returning.
 */
#include "game/ui/UiDraw.h"

#include "core/render/TDraw2d.h"
#include "core/render/TRenderer.h"

void DrawImageInWindow(const VK50::TRect& window, const VK50::TRect& destination,
                       const std::shared_ptr<VK50::TTexture>& texture, const VK50::TColor& colour, float u0, float v0,
                       float u1, float v1) {
  // Skips a null texture and an empty or inverted destination, such as a bar 0 pixels wide.
  if (texture == nullptr || destination.right <= destination.left || destination.bottom <= destination.top) return;
  VK50::TDraw2d& drawer = VK50::TDraw2d::GetInstance();
  VK50::TRenderer* renderer = VK50::TRenderer::GetInstance();
  // The offset shift is needed only in relative mode when the destination's top-left corner
  // differs from the window's. A draw over the whole window takes the plain path.
  const bool shift = drawer.IsRelative() && renderer != nullptr &&
                     (destination.left != window.left || destination.top != window.top);
  const VK50::TVec3 offset = shift ? renderer->GetProjectionOffset() : VK50::TVec3();
  if (shift) {
    renderer->SetProjectionOffset(offset + VK50::TVec3(static_cast<float>(destination.left - window.left),
                                                       static_cast<float>(destination.top - window.top), 0.0f));
  }
  // Only a part of the texture needs the origin and divisor settings.
  const bool whole = u0 == 0 && v0 == 0 && u1 == 1 && v1 == 1;
  if (!whole) {
    drawer.SetTexOrigin(u0, v0);
    // The divisors are the reciprocal of the span. For example, u running from 0.75 to 1 gives a
    // divisor of 4.
    drawer.SetTexDivisors(1.0f / (u1 - u0), 1.0f / (v1 - v0));
    drawer.SetWholeTexture(false);
  }
  drawer.DrawImage(destination, texture, colour);
  if (!whole) {
    drawer.SetTexOrigin(0, 0);
    drawer.SetTexDivisors(1, 1);
    drawer.SetWholeTexture(true);
  }
  if (shift) renderer->SetProjectionOffset(offset);
}
