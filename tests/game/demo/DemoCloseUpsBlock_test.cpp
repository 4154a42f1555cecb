// Close-ups and scenes block what lies beneath them, in the whole program
// on the headless backend (closeups_block.txt): over the shelf's close-up,
// the chest's lock, the picture puzzle, the writing desk and the night pond
// a press on a room hot spot beside them (the wall's picture, the window, the
// desk) opens nothing, and Escape then leaves that close-up; over the title,
// the 3D scene keeps a press on Play from starting a game.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "DemoPlay.h"
#include "core/gui/TWindowManager.h"
#include "core/script/TScript.h"

using namespace VK50;
using namespace demo_play;

namespace {

class DemoCloseUpsBlockTest : public DemoPlayTest {};

// The close-ups, scenes and screens that may show at a checkpoint.
const char* const kWindows[] = {"MainGameScene", "CloseUpShelf", "ChestWheels", "JoinPictureArea", "ISpyDesk",
                                "NightPond",     "demo_cube",    "GameField"};

TEST_F(DemoCloseUpsBlockTest, APressBesideACloseUpOrSceneReachesNothingBelowIt) {
  std::map<std::string, std::set<std::string>> shown;
  TPlayRun run;
  EXPECT_EQ(Play("closeups_block.txt", run,
                 [&](const std::string& name) {
                   // The lock opens as the whole key, used on the chest, opens it.
                   if (name == "lock_opened") DoLuaString(TWindowManager::Get()->GetScript(), "Room_OpenWheels()");
                   for (const char* window : kWindows) {
                     TWindow* found = Find(window);
                     if (found != nullptr && found->IsShown()) shown[name].insert(window);
                   }
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");
  using Set = std::set<std::string>;
  const Set room = {"GameField", "MainGameScene"};
  const struct {
    const char* look;
    Set expected;
  } kCases[] = {
      {"shelf_picture", {"GameField", "MainGameScene", "CloseUpShelf"}},
      {"shelf_window", {"GameField", "MainGameScene", "CloseUpShelf"}},
      {"shelf_desk", {"GameField", "MainGameScene", "CloseUpShelf"}},
      {"shelf_left", room},
      {"lock_opened", {"GameField", "MainGameScene", "ChestWheels"}},
      {"lock_window", {"GameField", "MainGameScene", "ChestWheels"}},
      {"lock_left", room},
      {"picture_window", {"GameField", "MainGameScene", "JoinPictureArea"}},
      {"picture_left", room},
      {"desk_window", {"GameField", "ISpyDesk"}},
      {"desk_left", room},
      {"pond_desk", {"GameField", "NightPond"}},
      {"pond_left", room},
      {"scene3d_play", {"demo_cube"}},
      {"title", {}},
  };
  for (const auto& c : kCases) EXPECT_EQ(shown[c.look], c.expected) << c.look;
  ExpectCleanLog();
}

}  // namespace
