// Laid-out text: a page of markup (about 2,000 characters with colours,
// links, bold and line breaks) laid out and drawn in a FreeType font (DejaVu
// Sans from the asset folder) and in a bitmap font made here, at 1024x768 on
// the headless device.
//
// Prints, in one run and per font: glyphs per second of the first layout
// (FreeType glyphs are rasterised then), of a layout again with every glyph
// cached, and of a redraw of the laid-out text (no layout, no rasterising),
// beside the same number of glyph quads drawn straight through the renderer
// with the same page texture.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GuiBenchSupport.h"
#include "core/foundation/FileSystem.h"
#include "core/render/ImageFiles.h"
#include "core/render/TAssetManager.h"
#include "core/render/TRenderer.h"
#include "core/text/TFontManager.h"
#include "core/text/TFreeTypeMvecFont.h"
#include "core/text/TTextDrawContext.h"
#include "core/text/TTextLayout.h"

namespace {

using namespace VK50;
using Clock = std::chrono::steady_clock;

using gui_bench::PerSecond;

std::string Page() {
  const char* colours[] = {"#ff8000", "#40c0ff", "#ffffff", "#a0ff60"};
  std::string page;
  for (int i = 0; page.size() < 2000; ++i) {
    page += "<font color='" + std::string(colours[i % 4]) + "'>The lantern over the mill door swung in the wind, ";
    page += "</font><b>and the</b> river ran <a id='link" + std::to_string(i) +
            "' color='#ffff00'>past the old stones</a> to the sea.";
    page += i % 3 == 2 ? "<br>" : "\n";
  }
  return page;
}

// A bitmap font of the printable ASCII characters, 8 x 12 glyphs on a white
// 256 x 256 page, registered as memory files.
void RegisterBitmapFont(std::string& fnt, std::string& png) {
  std::string glyphs;
  int count = 0;
  for (int c = 32; c < 127; ++c, ++count) {
    const int x = (count % 28) * 9, y = (count / 28) * 13;
    glyphs += "char id=" + std::to_string(c) + " x=" + std::to_string(x) + " y=" + std::to_string(y) +
              " width=8 height=12 xoffset=0 yoffset=4 xadvance=9 page=0 chnl=15\n";
  }
  fnt = "info face=\"Bench\"\ncommon lineHeight=16 base=13 scaleW=256 scaleH=256 pages=1\n"
        "page id=0 file=\"benchbox_0.png\"\nchars count=" +
        std::to_string(count) + "\n" + glyphs;
  const std::string path = "/tmp/bench_text_page_" + std::to_string(getpid()) + ".png";
  const std::vector<std::uint32_t> pixels(256 * 256, 0xffffffffu);
  WritePngImage(TString(("::" + path).c_str()), pixels.data(), 256, 256, 256 * 4);
  std::ifstream in(path, std::ios::binary);
  png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  RegisterMemoryFile("fonts/benchbox~16.fnt", fnt.data(), static_cast<unsigned long>(fnt.size()));
  RegisterMemoryFile("fonts/benchbox_0.png", png.data(), static_cast<unsigned long>(png.size()));
}

// The glyphs a layout placed, and the page texture of the first of them.
int CountGlyphs(const TTextLayout& text, std::shared_ptr<TTexture>& page) {
  int glyphs = 0;
  for (const auto& line : text.GetLines())
    for (const TTextRun& run : line->runs) {
      if (!run.font) continue;
      for (int i = run.first; i <= run.last; ++i) {
        const int index = run.font->GetGlyphIndex(text.GetText().GetChar(i));
        if (index < 0) continue;
        ++glyphs;
        if (!page) page = run.font->GetGlyph(index).page;
      }
    }
  return glyphs;
}

void Measure(const char* label, const TString& font, const TString& page) {
  TRenderer* renderer = TRenderer::GetInstance();
  const Clock::time_point start = Clock::now();
  std::shared_ptr<TTextGraphic> graphic = TTextGraphic::Create(page, 1000, 760, 0, font, 16, TColor(1, 1, 1, 1));
  const double firstSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  auto& text = dynamic_cast<TTextLayout&>(*graphic);
  std::shared_ptr<TTexture> texture;
  const int glyphs = CountGlyphs(text, texture);

  const double layouts = PerSecond([&](int) { text.Layout(); });
  // Warm the glyph pages' textures before timing draws.
  auto frame = [&](const auto& draw) {
    if (!renderer->BeginDraw()) return;
    if (renderer->Begin2d()) {
      draw();
      renderer->End2d();
    }
    renderer->EndDraw();
  };
  frame([&] { text.Draw(0, 0, 768, 1, 1, false); });
  const double redraws = PerSecond([&](int) { frame([&] { text.Draw(0, 0, 768, 1, 1, false); }); });

  std::vector<TVertex2d> quad(6);
  const double straight = PerSecond([&](int) {
    frame([&] {
      T2dEffect& effect = *renderer->GetDefaultEffect();
      effect.SetTexture(texture);
      const int blend = effect.GetBlendMode();
      effect.SetBlendMode(0);  // the text's blend mode
      for (int i = 0; i < glyphs; ++i) {
        const float x = static_cast<float>(i % 110) * 9, y = static_cast<float>(i / 110) * 16;
        const float c[6][4] = {{x, y, 0, 0},         {x + 8, y, 0.03f, 0},     {x + 8, y + 12, 0.03f, 0.05f},
                               {x, y, 0, 0},         {x + 8, y + 12, 0.03f, 0.05f}, {x, y + 12, 0, 0.05f}};
        for (int v = 0; v < 6; ++v) quad[v] = TVertex2d{c[v][0], c[v][1], 0.95f, 0xffffffffu, c[v][2], c[v][3]};
        renderer->DrawVertices(4, TVertexList(2, quad.data(), 6));
      }
      effect.SetBlendMode(blend);
    });
  });

  std::printf("%s: %d glyphs in %d lines\n", label, glyphs, text.GetLineCount());
  std::printf("  first layout:               %10.0f glyphs/s (%.2f ms)\n", glyphs / firstSeconds, firstSeconds * 1000);
  std::printf("  layout again:               %10.0f glyphs/s (%.2f ms)\n", glyphs * layouts, 1000 / layouts);
  std::printf("  redraw of the laid-out text:%10.0f glyphs/s (%.2f ms/frame)\n", glyphs * redraws, 1000 / redraws);
  std::printf("  same quads through TRenderer:%9.0f glyphs/s (%.2f ms/frame)\n", glyphs * straight, 1000 / straight);
}

}  // namespace

int main() {
  if (!gui_bench::StartRenderer()) return 1;

  // The bitmap font's page loads through the asset manager.
  auto assets = std::make_unique<TAssetManager>();
  SetAssetManager(assets.get());
  std::string fnt, png;
  RegisterBitmapFont(fnt, png);
  {
    TFontManager fonts;
    InstallTextGraphic(&fonts);
    const TString page(Page().c_str());
    std::printf("page: %d characters of markup\n", page.Length());
    Measure("FreeType (fonts/default, 16 px)", "fonts/default", page);
    Measure("bitmap font (fonts/benchbox, 16 px)", "fonts/benchbox", page);
    InstallTextGraphic(nullptr);
  }
  TTextDrawContext::Delete();
  ClearGlyphPages();
  ResetFileSystem();
  gui_bench::StopRenderer();
  SetAssetManager(nullptr);
  return 0;
}
