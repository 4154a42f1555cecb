#include "TextEditTestSupport.h"

#include "TextTestSupport.h"
#include "core/gui/TTextEdit.h"
#include "core/gui/TTextLayout.h"

namespace gui_test {

using namespace VK50;

void TextEditTest::SetUp() {
  WidgetTest::SetUp();
  VK50::testing::RegisterBoxFont(mFontFiles);
  InstallTextGraphic(&mFonts);
  TWindowHost host;
  host.clipboardText = [this] { return TString(mClipboard.c_str()); };
  mManager->SetHost(std::move(host));
}

void TextEditTest::TearDown() {
  // Windows go before the text system they lay out with.
  delete mManager;
  mManager = nullptr;
  TTextEditService::Delete();
  VK50::testing::ResetTextSystem();
  WidgetTest::TearDown();
}

}  // namespace gui_test
