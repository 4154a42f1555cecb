// Lays out arbitrary bytes as markup in a FreeType font (DejaVu Sans) at a
// size and wrap width taken from the first bytes, asks the measuring and
// link operations, and draws the text on the headless device. Stops the run
// when a run's character range leaves the text or a line holds no run.
#include <cstddef>
#include <cstdint>

#include "core/render/TRenderView.h"
#include "core/render/TRenderer.h"
#include "core/text/TFontManager.h"
#include "core/text/TFreeTypeMvecFont.h"
#include "core/text/TTextDrawContext.h"
#include "core/text/TTextLayout.h"
#include "quiet_log.h"
#include "render_fuzz_support.h"

namespace {

const char kFont[] = "::/usr/share/fonts/truetype/dejavu/DejaVuSans";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = render_fuzz::StartRendererWithText();
  if (!started || size < 3 || size > 4096) return 0;
  const int fontSize = 4 + data[0] % 60;
  const int wrap = data[1] * 4;
  const int flags = data[2] & 63;
  const VK50::TString text(reinterpret_cast<const char*>(data + 3), static_cast<int>(size - 3));
  auto graphic = VK50::TTextGraphic::Create(text, wrap, 200, flags, kFont, fontSize, VK50::TColor(1, 1, 1, 1));
  auto* layout = dynamic_cast<VK50::TTextLayout*>(graphic.get());
  if (layout == nullptr) __builtin_trap();
  const int length = text.Length();
  for (const auto& line : layout->GetLines()) {
    if (line->runs.empty()) __builtin_trap();
    for (const VK50::TTextRun& run : line->runs)
      if (run.first < 0 || run.last >= length || run.last < run.first - 1) __builtin_trap();
  }
  (void)layout->GetTextRect(1.0f);
  (void)layout->GetScrollLimit(0.5f);
  const VK50::TVec2 point(static_cast<float>(data[1]), static_cast<float>(data[2]));
  layout->UpdateHover(&point);
  layout->SetOutlineSize(static_cast<float>(data[0] % 4));
  layout->SetFirstLine(static_cast<float>(data[2] % 8) * 0.5f);
  layout->SetRotation(10, 10, static_cast<float>(data[1]));

  VK50::TRenderer* renderer = VK50::TRenderer::GetInstance();
  if (renderer->BeginDraw()) {
    if (renderer->Begin2d()) {
      layout->Draw(10, 10, 768, 1.0f, 1.0f, true);
      renderer->End2d();
    }
    renderer->EndDraw();
  }
  return 0;
}
