// The demo's night pond played in the whole program on the headless backend
// with the fake clock (pond.txt): the lantern's spot glides over the pond
// when the scene opens, a press there ripples the water, then the spot
// follows the pointer over the reeds, whose tip shows there and clears on
// leaving; a firefly flies its path and a star twinkles. The lit spot is
// compared in small expected pictures and read back from the flashlight
// window. While only the sky, the water and the firefly move, a frame
// redraws and presents only their rows.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DemoPlay.h"
#include "tests/common/EngineFixture.h"
#include "tests/common/ExpectedImage.h"
#include "InputScript.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/gui/TText.h"
#include "core/gui/TWindowManager.h"
#include "core/render/TRenderView.h"
#include "game/fx/TFlashLight.h"
#include "game/fx/TSky.h"
#include "game/fx/TWater.h"
#include "game/items/TGameItemEx.h"
#include "platform/d3d9/test_api.h"
#include "platform/win32/headless/test_api.h"

using namespace VK50;
using namespace demo_play;

namespace {

// Text edges and the water's sway soften a few shrunk pixels; the spot's
// place moves whole blocks, far beyond this.
constexpr TTolerance kTolerance = {6, 8};

struct TLook {
  TPicture picture;
  TPoint spot;
  bool locked = false;
  std::string tip;
  int ripples = -1;
  // The firefly on its path and the twinkling star's glow.
  std::pair<int, int> firefly{-1, -1};
  bool fireflyFlies = false;
  int starFrame = -1;
  // Rows of the back buffer the last present drew.
  int redrawnRows = -1;
};

struct TPondRecord {
  std::map<std::string, TLook> looks;
  bool sceneBuilt = false;
};

std::pair<int, int> Spot(const TLook& look) { return {look.spot.x, look.spot.y}; }

// The state at a checkpoint: the picture, the flashlight's spot and the tip.
TLook LookNow() {
  TLook look;
  const headless::Frame& frame = headless::LastFrame();
  if (frame.width == 1024 && frame.height == 768) look.picture = Shrink(frame.pixels, frame.width, frame.height);
  if (TFlashLight* light = TFlashLight::FindSpot()) {
    look.spot = light->GetSpot();
    look.locked = light->IsLocked();
  }
  if (VK50::TText* tip = VK50::CastToText(Find("tipline"))) look.tip = tip->GetText().Data();
  if (TWater* water = TWater::Cast(Find("pond_water"))) look.ripples = water->GetRippleCount();
  if (TGameItemEx* firefly = TGameItemEx::Cast(Find("pond_firefly"))) {
    look.firefly = {static_cast<int>(firefly->GetPosition().x), static_cast<int>(firefly->GetPosition().y)};
    look.fireflyFlies = firefly->IsSplinePlaying();
  }
  if (TGameItemEx* star = TGameItemEx::Cast(Find("pond_star"))) look.starFrame = star->GetFrame();
  if (TDx9View::Exists() && TDx9View::GetInstance()->GetDevice())
    look.redrawnRows = d3d9test::GetRedrawnRows(TDx9View::GetInstance()->GetDevice());
  return look;
}

bool PondBuilt() {
  return TSky::Cast(Find("pond_sky")) != nullptr && TWater::Cast(Find("pond_water")) != nullptr;
}

class DemoPondTest : public DemoPlayTest {
 protected:

  void ExpectPicture(const std::string& name) {
    const auto found = mRecord.looks.find(name);
    ASSERT_NE(found, mRecord.looks.end()) << "no look at " << name;
    const std::string mismatch =
        CompareWithExpected(std::string(HM_DEMO_TEST_DIR) + "/expected", name, found->second.picture, kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch;
  }

  TPondRecord mRecord;
};

TEST_F(DemoPondTest, TheLanternGlidesOverThePondThenFollowsThePointerOverTheReeds) {
  TPondRecord& record = mRecord;
  TPlayRun run;
  EXPECT_EQ(Play("pond.txt", run,
                 [&record](const std::string& name) {
                   record.looks[name] = LookNow();
                   record.sceneBuilt = record.sceneBuilt || PondBuilt();
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_TRUE(record.sceneBuilt);
  ExpectCleanLog();

  // The glide ended on the pond and holds the spot there.
  EXPECT_EQ(Spot(record.looks["pond_glide"]), std::make_pair(512, 560));
  EXPECT_TRUE(record.looks["pond_glide"].locked);
  EXPECT_EQ(record.looks["pond_glide"].tip, "");
  // The press went through the dark to the pond: one ripple.
  EXPECT_EQ(record.looks["pond_glide"].ripples, 0);
  EXPECT_EQ(record.looks["pond_ripple"].ripples, 1);
  // Over the reeds the spot is let go and sits on the pointer.
  EXPECT_EQ(Spot(record.looks["pond_reeds"]), std::make_pair(860, 560));
  EXPECT_FALSE(record.looks["pond_reeds"].locked);
  EXPECT_EQ(record.looks["pond_reeds"].tip, "Reeds rustle in the dark");
  // Leaving clears the tip; the spot stays where the reeds left it.
  EXPECT_EQ(record.looks["pond_left"].tip, "");
  EXPECT_EQ(Spot(record.looks["pond_left"]), std::make_pair(860, 560));
  // The inventory steers the spot only while it is not held.
  EXPECT_EQ(Spot(record.looks["pond_held"]), std::make_pair(512, 560));
  EXPECT_EQ(Spot(record.looks["pond_inventory"]), std::make_pair(320, 710));
  // The firefly is on its path's middle segment about 3.8 s in, and rests
  // at the path's end once its 6 s are over.
  const TLook& glide = record.looks["pond_glide"];
  EXPECT_TRUE(glide.fireflyFlies);
  // The sky drifts and the water sways: their rows are drawn, the bank
  // between and below them is not.
  EXPECT_GT(glide.redrawnRows, 0);
  EXPECT_LT(glide.redrawnRows, 768);
  EXPECT_GT(glide.firefly.first, 460);
  EXPECT_LT(glide.firefly.first, 620);
  EXPECT_FALSE(record.looks["pond_inventory"].fireflyFlies);
  EXPECT_EQ(record.looks["pond_inventory"].firefly, std::make_pair(760, 410));
  // The star steps through its glows on its own.
  std::set<int> starFrames;
  for (const auto& [name, look] : record.looks) starFrames.insert(look.starFrame);
  EXPECT_GE(starFrames.size(), 2u);
  EXPECT_EQ(starFrames.count(-1), 0u);
  for (const char* name : {"pond_glide", "pond_reeds"}) ExpectPicture(name);
}

}  // namespace
