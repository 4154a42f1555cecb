#include "TextEditTestSupport.h"

#include "tests/common/TextTestSupport.h"
#include "core/gui/TTextEdit.h"
#include "core/text/TTextLayout.h"
#include "platform/posix/test_clock.h"

namespace gui_test {

using namespace VK50;

void TextEditTest::SetUp() {
  // The blink follows the edit's clock, which runs on the platform time: a
  // still fake clock keeps the time a test sets however slow the machine.
  platform_test::SetFakeClock(100000);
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
  platform_test::UseRealClock();
}

}  // namespace gui_test
