// Shared by the text window and scrolling text tests: the widget fixture with
// a GUI script, plus laid-out text in the box font of TextTestSupport.h
// ("fonts/box" at size 20: lines 20 pixels high, glyphs 8 x 12 white boxes).
#pragma once

#include <list>
#include <string>

#include "tests/common/TextTestSupport.h"
#include "WidgetScriptTestSupport.h"
#include "core/text/TFontManager.h"
#include "core/text/TTextLayout.h"

namespace gui_test {

class TextWindowTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    VK50::testing::RegisterBoxFont(mFiles);
    VK50::InstallTextGraphic(&mFonts);
  }
  void TearDown() override {
    // The windows hold laid-out text: they go before the fonts.
    delete mManager;
    mManager = nullptr;
    VK50::testing::ResetTextSystem();
    WidgetTest::TearDown();
  }

  VK50::TFontManager mFonts;
  std::list<std::string> mFiles;  // registered memory files stay where they are
};

}  // namespace gui_test
