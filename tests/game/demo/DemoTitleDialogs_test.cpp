// The title screen's dialogs in the whole program on the headless backend:
// titledialogs.txt opens each of them over the title (the player choice,
// the options, the credits, the 3D scene and the quit question) and the
// read-back frames show each on a backdrop of its own. Where the dialog
// draws nothing over the title's name, its panel or the night is plain,
// with no trace of the title's letters; the menu's Quit button, outside
// every panel, is dimmed by the veil or hidden by the night.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "DemoPlay.h"
#include "tests/common/EngineFixture.h"
#include "core/gui/TWindow.h"
#include "core/gui/TWindowManager.h"
#include "platform/win32/headless/test_api.h"

using namespace VK50;
using namespace demo_play;

namespace {

struct TArea {
  int left, top, right, bottom;
};

// The title's Quit button, below every dialog's panel.
constexpr TArea kQuitButton = {392, 614, 632, 660};

struct TDialogCase {
  const char* look;
  const char* window;  // a window of the dialog, to know it is open
  // Plain areas of the dialog over the letters of "Hollowmere".
  std::vector<TArea> plain;
};

const std::vector<TDialogCase> kDialogs = {
    {"players", "chooseplayer", {{300, 270, 725, 335}}},
    // Left and right of the toggles.
    {"options", "optionsdialog", {{300, 270, 355, 335}, {670, 270, 725, 335}}},
    {"credits", "credits", {{300, 270, 725, 335}}},
    // Between the cube and the page.
    {"scene3d", "demo_cube", {{450, 270, 595, 335}}},
    // The small panel's top left, above the question, over the "H".
    {"quit", "quitquestion", {{284, 282, 380, 300}}},
};

int Channel(std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xff); }

// Pixels of the area that pass the test.
template <typename Test>
int Count(const std::vector<std::uint32_t>& frame, const TArea& a, Test test) {
  int count = 0;
  for (int y = a.top; y < a.bottom; ++y)
    for (int x = a.left; x < a.right; ++x)
      if (test(frame[static_cast<std::size_t>(y) * 1024 + x])) ++count;
  return count;
}

// The title's letters and the buttons' rims.
bool Ink(std::uint32_t p) { return Channel(p, 16) > 200 && Channel(p, 8) > 180; }
bool Gold(std::uint32_t p) { return Channel(p, 16) > 180 && Channel(p, 8) > 150 && Channel(p, 0) < 150; }

// The largest spread of one colour channel over the area: a plain panel
// varies only by its grain and its gentle shading.
int Spread(const std::vector<std::uint32_t>& frame, const TArea& a) {
  int spread = 0;
  for (int shift : {0, 8, 16}) {
    int low = 255, high = 0;
    for (int y = a.top; y < a.bottom; ++y)
      for (int x = a.left; x < a.right; ++x) {
        const int c = Channel(frame[static_cast<std::size_t>(y) * 1024 + x], shift);
        low = std::min(low, c);
        high = std::max(high, c);
      }
    spread = std::max(spread, high - low);
  }
  return spread;
}

class DemoTitleDialogsTest : public DemoPlayTest {};

TEST_F(DemoTitleDialogsTest, EachDialogStandsOnItsOwnBackdropOverTheTitle) {
  std::map<std::string, std::vector<std::uint32_t>> frames;
  std::map<std::string, bool> open;
  TPlayRun run;
  const int code = Play("titledialogs.txt", run, [&](const std::string& name) {
    const headless::Frame& frame = headless::LastFrame();
    if (frame.width == 1024 && frame.height == 768) frames[name] = frame.pixels;
    for (const TDialogCase& dialog : kDialogs) {
      if (name == dialog.look) {
        open[name] = TWindow::FindChild(TWindowManager::Get()->GetScreen(), dialog.window, -1) != nullptr;
      }
    }
  });
  EXPECT_EQ(code, 0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");
  ExpectCleanLog();

  const std::vector<std::uint32_t>& title = frames["title"];
  ASSERT_EQ(title.size(), 1024u * 768u);
  // The title itself shows the Quit button's gold rim.
  EXPECT_GT(Count(title, kQuitButton, Gold), 200);
  for (const TDialogCase& dialog : kDialogs) {
    SCOPED_TRACE(dialog.look);
    EXPECT_TRUE(open[dialog.look]) << "the dialog did not open";
    const std::vector<std::uint32_t>& seen = frames[dialog.look];
    ASSERT_EQ(seen.size(), 1024u * 768u);
    for (const TArea& area : dialog.plain) {
      // The title has its letters there; the dialog's backdrop covers them.
      // Grain and shading stay within 16 levels.
      EXPECT_GT(Count(title, area, Ink), 20) << area.left << "," << area.top;
      EXPECT_EQ(Count(seen, area, Ink), 0) << area.left << "," << area.top;
      EXPECT_LE(Spread(seen, area), 16) << area.left << "," << area.top;
    }
    EXPECT_EQ(Count(seen, kQuitButton, Gold), 0) << "the menu shows through";
  }
}

}  // namespace
