// What the fuzz targets that draw share: the headless device at 1024x768
// with the renderer's cache, viewport and clip, and text drawing through a
// process-wide font manager. Call once per process (libFuzzer runs every
// input in the same process); false when the device cannot start.
#pragma once

#include "core/render/TRenderView.h"
#include "core/render/TRenderer.h"
#include "core/text/TFontManager.h"
#include "core/text/TTextLayout.h"

namespace render_fuzz {

inline bool StartRendererWithText() {
  VK50::TDx9View* view = VK50::TDx9View::GetInstance();
  view->SetSize(1024, 768);
  if (!view->Init()) return false;
  VK50::TRenderer* renderer = VK50::TRenderer::GetInstance();
  renderer->SetOption("initcache", "1");
  renderer->SetViewport(VK50::TRect(0, 0, 1024, 768));
  renderer->SetClipRect(VK50::TRect(0, 0, 1024, 768));
  static VK50::TFontManager fonts;
  VK50::InstallTextGraphic(&fonts);
  return true;
}

}  // namespace render_fuzz
