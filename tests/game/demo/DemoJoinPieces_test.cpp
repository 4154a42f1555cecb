// The picture puzzle in the whole program on the headless backend:
// joinpieces.txt drags the moon's piece into the frame by hand. Once it has
// settled, the piece shows the picture's own colours (its placed look), not
// a tint over them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "DemoPlay.h"
#include "tests/common/EngineFixture.h"
#include "core/gui/TWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/render/ImageFiles.h"
#include "game/items/TGameItem.h"
#include "platform/win32/headless/test_api.h"

using namespace VK50;
using namespace demo_play;

namespace {

int Channel(std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xff); }

// The largest difference of the three colour channels.
int Difference(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int shift : {0, 8, 16}) most = std::max(most, std::abs(Channel(a, shift) - Channel(b, shift)));
  return most;
}

class DemoJoinPiecesTest : public DemoPlayTest {};

TEST_F(DemoJoinPiecesTest, APieceDroppedHomeKeepsThePicturesColours) {
  std::vector<std::uint32_t> frame;
  bool snapped = false;
  TPlayRun run;
  EXPECT_EQ(Play("joinpieces.txt", run, [&](const std::string&) {
              const headless::Frame& last = headless::LastFrame();
              if (last.width == 1024 && last.height == 768) frame = last.pixels;
              TGameItem* piece = TGameItem::Cast(TWindow::FindChild(TWindowManager::Get()->GetScreen(), "piece2", -1));
              snapped = piece != nullptr && piece->GetRect().left == 512 && piece->GetRect().top == 230;
            }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");
  ExpectCleanLog();
  ASSERT_TRUE(snapped) << "the piece is not home";
  ASSERT_EQ(frame.size(), 1024u * 768u);

  std::uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  bool alpha = false;
  const std::string file = "::" + Path("game/assets/images/items/piece2_set.png");
  ASSERT_TRUE(ReadPngImage(TString(file.c_str()), pixels, width, height, alpha));
  const std::vector<std::uint32_t> placed(pixels, pixels + width * height);
  delete[] pixels;
  // The moon and the sky of the piece, home at (512, 230). Drawing rounds
  // each channel a little.
  for (auto [x, y] : {std::pair{50, 44}, {10, 10}, {100, 70}}) {
    const std::uint32_t seen = frame[static_cast<std::size_t>(230 + y) * 1024 + 512 + x];
    EXPECT_LE(Difference(seen, placed[static_cast<std::size_t>(y) * width + x]), 6)
        << x << "," << y << ": " << std::hex << seen;
  }
}

}  // namespace
