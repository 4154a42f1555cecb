// The 3D windows made by their descriptions, with the renderer running: a
// throw-away game folder holding the textured cube model
// ("models/cube.p3d<cube>", texture colour kCubeColour) and two plain
// images, the window manager and GUI script, a game window (the 3D items'
// Lua functions look below it), and the 3D window types registered.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GameWindowFixture.h"
#include "tests/common/ImageFixtures.h"
#include "tests/common/RenderTestSupport.h"
#include "tests/common/TempGameFolder.h"
#include "core/foundation/TMat.h"
#include "core/model3d/TContainerFile.h"
#include "core/render/AssetKinds.h"
#include "game/session/TGame.h"
#include "game/items/TGameItem.h"
#include "game/scene3d/CubeModel.h"
#include "game/scene3d/TGameItem3D.h"
#include "game/scene3d/TScene3D.h"
#include "game/scene3d/TWindow3D.h"
#include "game/scene3d/TWindow3DEditor.h"

inline constexpr std::uint32_t kCubeColour = 0xFF2080C0u;
inline constexpr std::uint32_t kRedColour = 0xFFE02020u;
inline constexpr std::uint32_t kBlueColour = 0xFF2020E0u;

class Scene3DTest : public VK50::testing::RenderTest {
 protected:
  void SetUp() override {
    mFolder.Write("assets/models/cube.p3d", CubeFileBytes("cube.png"));
    mFolder.Write("assets/models/cube.png", EncodeBgraPng(std::vector<std::uint32_t>(16, kCubeColour), 4, 4));
    mFolder.Write("assets/images/red.png", EncodeBgraPng(std::vector<std::uint32_t>(16, kRedColour), 4, 4));
    // Left half blue, right half red: the flat and 3D pictures must agree.
    std::vector<std::uint32_t> halves(64 * 64);
    for (std::size_t i = 0; i < halves.size(); ++i) halves[i] = i % 64 < 32 ? kBlueColour : kRedColour;
    mFolder.Write("assets/images/halves.png", EncodeBgraPng(halves, 64, 64));
    Start();
    VK50::RegisterContainerKinds();
    mWindows = std::make_unique<TestWindows>();
    mGame = new TGame;
    mGame->SetName("GameField");
    mGame->SetSize(1024, 768);
    mGame->SetFlag(VK50::kWindowVisible, true);
    mWindows->screen->AddChild(mGame, false);
    VK50::TWindowScript* script = mWindows->script;
    script->RegisterWindowType("GameItem3D", &GameItem3D);
    script->RegisterWindowType("Scene3D", &Scene3D);
    script->RegisterWindowType("Window3D", &Window3D);
    script->RegisterWindowType("Window3DEditor", &Window3DEditor);
    script->RegisterWindowType("GameItem", &GameItem);
  }
  void TearDown() override {
    mWindows.reset();
    VK50::SetAssetKind("p3d", nullptr);
    VK50::SetAssetKind("dae", nullptr);
    RenderTest::TearDown();
  }

  lua_State* Lua() { return mWindows->script->GetState(); }
  void RunLua(const std::string& text) { RunLuaText(Lua(), text); }
  // Runs "MakeDialog { <description> }" and answers the window of the name.
  VK50::TWindow* MakeDialog(const std::string& description, const char* name) {
    RunLua("MakeDialog { " + description + " }");
    return VK50::TWindow::FindChild(mWindows->screen, name, -1);
  }

  static void ExpectMatrix(const VK50::TMat4& actual, const VK50::TMat4& expected, const char* what) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5) << what << " element " << i;
  }
  static void ExpectVec(const VK50::TVec3& actual, const VK50::TVec3& expected, const char* what, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
  }

  LogCapture mLog;
  TempGameFolder mFolder;
  std::unique_ptr<TestWindows> mWindows;
  TGame* mGame = nullptr;
};
