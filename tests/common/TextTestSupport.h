// Shared by the laid-out text tests: the headless renderer, a font manager
// installed for laid-out text, and a bitmap test font whose glyphs are solid
// white boxes, so that layouts have round numbers and drawn glyphs show as
// exact rectangles.
//
// The font "fonts/box" at size 20: line height 20, scale 1; every glyph is
// 8 x 12 pixels, 1 pixel right of the pen and 16 pixels above the bottom of
// the line box, with an advance of 10 ("w" 9, the blank 5, the soft hyphen 6).
// Characters other than "abwxyz", "-", the blank and the soft hyphen come
// from the fallback font (DejaVu Sans in the asset folder).
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>

#include "tests/common/RenderTestSupport.h"
#include "core/text/TFontManager.h"
#include "core/text/TTextLayout.h"

namespace VK50::testing {

// Registers the box font's files as memory files; the texts stay in files,
// which must outlive the registration.
void RegisterBoxFont(std::list<std::string>& files);
// The smallest rectangle (right and bottom inclusive) of pixels with any of
// the mask's colour bits; left INT_MAX when there is none.
TRect LitRect(const d3d9test::Pixels& pixels, std::uint32_t rgbMask = 0xffffff);
// Undoes what laid-out text left behind: the installed text kind, the
// drawing context, the glyph pages and the registered files.
void ResetTextSystem();

class TextTest : public RenderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Laid-out text in the box font at size 20, white.
  std::shared_ptr<TTextLayout> Text(const char* text, int wrapWidth = 300, int boxHeight = 100, int flags = 0,
                                    const char* font = "fonts/box", int size = 20);
  // Runs draw inside a frame's 2D block on a black back buffer; answers the
  // back buffer.
  d3d9test::Pixels Render(const std::function<void()>& draw);
  static TRect Lit(const d3d9test::Pixels& pixels, std::uint32_t rgbMask = 0xffffff) {
    return LitRect(pixels, rgbMask);
  }

  TFontManager mFonts;
  std::list<std::string> mFiles;  // registered memory files stay where they are
};

// The text fixture driven from another fixture: a member of a test that
// needs text drawn beside its own set-up calls SetUp and TearDown itself.
struct TextTestHost : TextTest {
  void TestBody() override {}
  using TextTest::Lit;
  using TextTest::Render;
  using TextTest::SetUp;
  using TextTest::TearDown;
  using TextTest::Text;
};

}  // namespace VK50::testing
