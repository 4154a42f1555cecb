/*
 * Builds the box font in memory and the text fixture around it. BoxFont writes a BMFont-style text
 * description, and WhitePng produces its one page by writing a PNG to a temporary file and reading
 * it back. RegisterBoxFont keeps both byte strings in a caller-owned list and registers them as
 * memory files. SetUp starts the renderer, sets the viewport and clip to the 1024 x 768 screen,
 * registers the font and installs the font manager. TearDown resets the text system before the
 * base teardown.
 */
#include "tests/common/TextTestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/foundation/FileSystem.h"
#include "core/render/ImageFiles.h"
#include "core/render/TRenderView.h"
#include "core/text/TFreeTypeMvecFont.h"
#include "core/text/TTextDrawContext.h"

namespace VK50::testing {

namespace {

const TRect kScreen(0, 0, 1024, 768);

// Every glyph is 8 x 12 at x 0 of the page with offset (1, 4); only the id and the advance vary.
std::string GlyphLine(int id, int advance) {
  return "char id=" + std::to_string(id) + " x=0 y=0 width=8 height=12 xoffset=1 yoffset=4 xadvance=" +
         std::to_string(advance) + " page=0 chnl=15\n";
}

std::string BoxFont() {
  const char plain[] = "abxyz-";
  std::string glyphs;
  // Six glyphs at advance 10, then w at 9, the soft hyphen 0xAD at 6, and the blank (id 32) at 5
  // with no box.
  for (const char* c = plain; *c != '\0'; ++c) glyphs += GlyphLine(*c, 10);
  glyphs += GlyphLine('w', 9);
  glyphs += GlyphLine(0xAD, 6);
  glyphs += "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=5 page=0 chnl=15\n";
  // The count is the number of char lines, which is nine here.
  return "info face=\"Box\"\ncommon lineHeight=20 base=16 scaleW=16 scaleH=16 pages=1\n"
         "page id=0 file=\"box_0.png\"\nchars count=" +
         std::to_string(std::count(glyphs.begin(), glyphs.end(), '\n')) + "\n" + glyphs;
}

// A white 16 x 16 PNG, written through the image writer and read back.
std::string WhitePng() {
  const std::string path = "/tmp/text_test_page_" + std::to_string(getpid()) + ".png";
  const std::vector<std::uint32_t> pixels(16 * 16, 0xffffffffu);
  // If writing fails, an empty string is returned as the page bytes.
  if (!WritePngImage(TString(("::" + path).c_str()), pixels.data(), 16, 16, 16 * 4)) return std::string();
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return bytes;
}

}  // namespace

void RegisterBoxFont(std::list<std::string>& files) {
  for (const auto& [name, bytes] : {std::pair<const char*, std::string>{"fonts/box~20.fnt", BoxFont()},
                                    {"fonts/box_0.png", WhitePng()}}) {
    // push_back into a list never moves earlier elements, so the pointers given to
    // RegisterMemoryFile stay valid.
    files.push_back(bytes);
    RegisterMemoryFile(name, files.back().data(), static_cast<unsigned long>(files.back().size()));
  }
}

void ResetTextSystem() {
  InstallTextGraphic(nullptr);
  TTextDrawContext::Delete();
  ClearGlyphPages();
  ResetFileSystem();
}

void TextTest::SetUp() {
  Start();
  mRenderer->SetViewport(kScreen);
  mRenderer->SetClipRect(kScreen);
  RegisterBoxFont(mFiles);
  InstallTextGraphic(&mFonts);
}

void TextTest::TearDown() {
  ResetTextSystem();
  RenderTest::TearDown();
}

std::shared_ptr<TTextLayout> TextTest::Text(const char* text, int wrapWidth, int boxHeight, int flags,
                                            const char* font, int size) {
  return std::dynamic_pointer_cast<TTextLayout>(
      TTextGraphic::Create(text, wrapWidth, boxHeight, flags, font, size, TColor(1, 1, 1, 1)));
}

TRect LitRect(const d3d9test::Pixels& pixels, std::uint32_t rgbMask) {
  // Unlike Covered, right and bottom are the last lit pixel, not one past it. One lit pixel at (3,
  // 4) gives (3, 4, 3, 4). With nothing lit, the INT_MAX/-1 starting box is returned unchanged.
  TRect b(INT_MAX, INT_MAX, -1, -1);
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x)
      if ((pixels.At(x, y) & rgbMask) != 0) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

d3d9test::Pixels TextTest::Render(const std::function<void()>& draw) {
  d3d9test::Pixels pixels;
  if (!mRenderer->BeginDraw()) return pixels;
  mRenderer->FillRect(kScreen, TColor(0, 0, 0, 1), nullptr);
  if (mRenderer->Begin2d()) {
    draw();
    // Flushes inside the 2D block as well as after it, so the text draws are submitted before
    // End2d.
    mRenderer->Flush();
    mRenderer->End2d();
  }
  mRenderer->Flush();
  pixels = BackBuffer();
  mRenderer->EndDraw();
  return pixels;
}

}  // namespace VK50::testing
