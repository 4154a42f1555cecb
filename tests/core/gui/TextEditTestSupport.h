// Shared by the text edit and console tests: the GUI script's widget fixture
// (renderer, window manager, screen, GUI script) with laid-out text in the
// box font and the fallback font, and a clipboard that the manager's host
// reads.
#pragma once

#include <list>
#include <string>

#include "WidgetScriptTestSupport.h"
#include "core/text/TFontManager.h"

namespace gui_test {

class TextEditTest : public WidgetTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  VK50::TFontManager mFonts;
  std::list<std::string> mFontFiles;
  std::string mClipboard;
};

}  // namespace gui_test
