// Where the flashlight's locked glide starts: from the spot once anything has
// placed it, from the pointer while nothing has (a scene opened by Continue
// before the pointer crossed it), and off the screen only when the pointer's
// place is not known either.
#include "game/fx/TFlashLight.h"

#include <gtest/gtest.h>

#include <memory>

#include "GameWindowFixture.h"
#include "core/foundation/PlatformTime.h"
#include "core/gui/TInputEvent.h"
#include "core/gui/TWindowManager.h"
#include "platform/posix/test_clock.h"

using namespace VK50;

namespace {

TEST(FlashLightStartTest, AGlideStartsAtThePlacedSpotElseAtThePointer) {
  struct Case {
    const char* name;
    bool pointerKnown;
    bool placed;
    TPoint start;
  };
  const Case cases[] = {
      {"never placed, pointer known", true, false, {300, 200}},
      {"placed by the mouse", true, true, {100, 100}},
      {"never placed, no pointer yet", false, false, {-1000, -1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform_test::SetFakeClock(100000);
    SetPlatformStartTime(100000);
    TestWindows windows;
    auto* light = new TFlashLight;
    light->SetName("it_flashlight_spot");
    light->SetSize(1024, 768);
    windows.screen->AddChild(light, false);
    if (c.pointerKnown) {
      TInputEvent move;
      move.type = 4;
      move.x = 300;
      move.y = 200;
      windows.manager->HandleInput(move);
    }
    if (c.placed) light->SetSpotFromMouse({100, 100});

    light->MoveTo({512, 560}, true);
    EXPECT_EQ(light->GetSpot(), c.start);
    platform_test::AdvanceFakeClock(3000);
    light->Update();
    EXPECT_EQ(light->GetSpot(), (TPoint{512, 560}));
    platform_test::UseRealClock();
  }
}

}  // namespace
