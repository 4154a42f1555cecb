// Every saved float of the item records (a picture item with an animation,
// a fade and its own geometry; a path item on a spline with its motion
// records; an animation list with one command of each kind) damaged in
// place: each is refused with the record's line, and its range's bounds load
// and are played and drawn with no sanitizer report (SavedNumbers.h).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GameWindowFixture.h"
#include "SavedNumbers.h"
#include "SolidTexture.h"
#include "tests/common/RenderTestSupport.h"
#include "tests/common/TempGameFolder.h"
#include "core/foundation/TBuffer.h"
#include "core/render/TTexture.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game/base/TAni.h"
#include "game/base/TAniFactory.h"
#include "game/base/TAniList.h"
#include "game/items/TGameItem.h"
#include "game/items/TGameItemEx.h"
#include "game/items/WindowTreeState.h"
#include "game/session/TGame.h"
#include "platform/posix/test_clock.h"

using namespace VK50;

namespace {

const char* const kSpline =
    "<Spline><MaxTime value='30'/><Basepoints>"
    "<P type='Corner' x='100' y='200' vx1='100' vy1='200' vx2='100' vy2='200' Time='0'/>"
    "<P type='Corner' x='300' y='400' vx1='300' vy1='400' vx2='300' vy2='400' Time='20'/>"
    "</Basepoints></Spline>";

class SavedItemNumbersTest : public VK50::testing::RenderTest {
 protected:
  void SetUp() override {
    platform_test::SetFakeClock(100000);
    Start();
    mFolder = std::make_unique<TempGameFolder>();
    mFolder->Write("assets/splines/walk.xml", kSpline);
    mFolder->Write("assets/anim/lamp.xml",
                   "<lamp><img name='lamp.png' w='12' h='4'/><framelist><frame x='0' y='0' w='4' h='4'/>"
                   "<frame x='4' y='0' w='4' h='4'/><frame x='8' y='0' w='4' h='4'/></framelist>"
                   "<timeline name='glow' frametime='50'><keyframe frame='0'/><keyframe frame='2'/></timeline>"
                   "</lamp>");
    mFolder->Write("assets/anim/lamp.png", "image bytes are not read here");
    mImages.push_back(RegisterSolidTexture(*mAssets, "anim/lamp.png?noqueue", 12, 4, 0xffff0000u));
    mImages.push_back(RegisterSolidTexture(*mAssets, "img/white", 8, 8, 0xffffffffu));
    mWindows = std::make_unique<TestWindows>();
    mWindows->script->RegisterWindowType("GameItem", &GameItem);
    mWindows->script->RegisterWindowType("GameItemEx", &GameItemEx);
    // The game in the tree: commands find their targets below it.
    mGame = new TGame;
    mGame->SetName("game");
    mWindows->screen->AddChild(mGame, false);
    mGame->Update();
  }
  void TearDown() override {
    mLoadedList.reset();
    mWindows.reset();
    mFolder.reset();
    mImages.clear();
    RenderTest::TearDown();
    platform_test::UseRealClock();
  }
  lua_State* Lua() { return mWindows->script->GetState(); }
  // A window of the type from the keys, in a dialog below the parent (the
  // screen when none).
  TWindow* Make(const char* type, const char* name, const std::string& keys, TWindow* parent = nullptr) {
    // An earlier window of the name steps aside, so that the name finds the
    // new one.
    if (TWindow* old = TWindow::FindChild(mWindows->screen, name, -1)) {
      old->SetName("spent");
      old->SetFlag(kWindowVisible, false);
    }
    const std::string text = std::string("MakeDialog { ") + type + " { name = '" + name + "', " + keys + " } }";
    mWindows->manager->RunLuaWithWindow(parent != nullptr ? parent : mWindows->screen, text.c_str());
    return TWindow::FindChild(mWindows->screen, name, -1);
  }
  std::unique_ptr<TLuaTable> Table(const std::string& expression) {
    EXPECT_EQ(luaL_dostring(Lua(), ("gTable = " + expression).c_str()), 0);
    lua_getglobal(Lua(), "gTable");
    return std::make_unique<TLuaTable>(Lua());
  }
  // Steps the clock and the window's own task, then draws it.
  void Play(TWindow* window) {
    for (int step = 0; step < 3; ++step) {
      platform_test::AdvanceFakeClock(20);
      mGame->Update();
      window->Update();
      DrawFrame([&] { window->DrawTree(); });
    }
  }
  // A record kind kept in a window-tree state: the window made by make,
  // read back into a fresh one, refused with the tree's line.
  saved_numbers::TRecord TreeRecord(const char* kind, const std::string& name, std::function<TWindow*()> make) {
    auto loaded = std::make_shared<TWindow*>(nullptr);
    return {kind,
            [make](TBuffer& buffer) { SerializeWindowTree(buffer, make(), true); },
            [this, make, loaded](TBuffer& buffer) {
              *loaded = make();
              return DeserializeWindowTree(buffer, mGame, *loaded, true) != 0;
            },
            [this, loaded] { Play(*loaded); }, "ERROR: [Deserialize] damaged saved state of " + name};
  }

  std::unique_ptr<TempGameFolder> mFolder;
  std::vector<std::shared_ptr<TTexture>> mImages;
  std::unique_ptr<TestWindows> mWindows;
  TGame* mGame = nullptr;
  std::unique_ptr<TAniList> mLoadedList;
  LogCapture mLog;
};

TEST_F(SavedItemNumbersTest, EverySavedFloatIsHeldInItsRange) {
  const auto item = [this] {
    TGameItem* item = TGameItem::Cast(Make("GameItem", "lamp", "x = 10, y = 10, w = 8, h = 8, morphPhase = 0"));
    item->SetAnimationAsset("anim/lamp", 500, true, "glow");
    item->SetAge(0.75f);
    item->SetAngle(0.5f);
    item->SetOriginOffset({3, 4});
    item->FadeTo(0.5f, 2.0f);
    return item;
  };
  const auto pathItem = [this] {
    TGameItemEx* item =
        TGameItemEx::Cast(Make("GameItemEx", "walker", "image = 'img/white', spline = 'walk.xml', hFlip = true"));
    item->StartSplineMove();
    item->SetSplineTime(12);
    item->UpdateSplinePosition();
    item->SetAngle(0.25f);
    return item;
  };
  // One command of each kind with a record, on an item of the scene (the
// fade's is the item's own).
  const auto list = [this](TAniList& list) {
    Make("GameItem", "cup", "x = 50, y = 50, w = 8, h = 8, image = 'img/white'", mGame);
    luaL_dostring(Lua(), "Intro = { { time = 1 }, { time = 2 } }");
    const char* const descriptions[] = {
        "{ type = 'rotate', target = 'cup', angle = 90, time = -2 }",
        "{ type = 'zoom', target = 'cup', zoom = 2, time = 2, acc = 1 }",
        "{ type = 'scale', target = 'cup', scale = 2, time = 2, acc = true }",
        "{ type = 'move', target = 'cup', pos = { x = 100, y = 40 }, time = 2 }",
        "{ type = 'shake', target = 'cup', rx = 4, ry = 4, speed = 10 }",
        "{ type = 'pathMove', target = 'cup', path = { { x = 1, y = 1, time = 1 }, { x = 9, y = 5, time = 1 } } }",
        "{ type = 'command', command = 'x = 1', time = 3 }",
        "{ type = 'action', table = 'Intro' }"};
    for (const char* d : descriptions) {
      auto table = Table(d);
      TAni* ani = TAniFactory::Get().Create(table->GetString("type", ""));
      ASSERT_NE(ani, nullptr) << d;
      EXPECT_TRUE(ani->Load(*table)) << d;
      ani->Resume();
      ani->Update(0.5f);
      list.Add(ani);
    }
  };
  const saved_numbers::TRecord records[] = {
      TreeRecord("item", "lamp", item),
      TreeRecord("path item", "walker", pathItem),
      {"animation list",
       [&](TBuffer& buffer) {
         TAniList saved;
         list(saved);
         TAniList::Save(buffer, saved);
       },
       [&](TBuffer& buffer) {
         mLoadedList = std::make_unique<TAniList>();
         Make("GameItem", "cup", "x = 50, y = 50, w = 8, h = 8, image = 'img/white'", mGame);
         return TAniList::Load(*mLoadedList, buffer);
       },
       [&] {
         for (int step = 0; step < 3; ++step) TAniList::Process(*mLoadedList, 0, 0.02f);
         Play(TWindow::FindChild(mWindows->screen, "cup", -1));
       },
       "ERROR: TAniList::Load: damaged"},
  };
  for (const saved_numbers::TRecord& record : records) {
    const auto fields = saved_numbers::Check(record, mLog);
    EXPECT_FALSE(fields.empty()) << record.kind;
  }
}

}  // namespace
