// Feeds arbitrary bytes to the ".fnt" reader and to the font file-name
// reader; stops the run when a glyph names a page slot outside the pages.
#include <cstddef>
#include <cstdint>

#include "core/text/TBitmapFontDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 16)) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  VK50::TBitmapFontDescription font;
  (void)font.Parse(text, size);
  for (int i = 0; i < font.GetGlyphCount(); ++i) {
    const int page = font.GetGlyph(i).page;
    if (page < 0 || static_cast<std::size_t>(page) >= font.GetPageNames().size()) __builtin_trap();
  }
  (void)font.GetGlyphIndex(160);

  VK50::TString base;
  int fontSize = 0;
  VK50::ParseFontFileName(VK50::TString(text, static_cast<int>(size)), base, fontSize);
  return 0;
}
