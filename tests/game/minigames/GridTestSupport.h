// Fixtures of the grid tests: the light window fixture with the grid types
// (TNodeGrid under the test's own name "NodeGrid"), and the renderer fixture
// with textures whose pixels a test chooses, for weights and read-back
// pixels.
#pragma once

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GameWindowFixture.h"
#include "tests/common/LogCapture.h"
#include "tests/common/RenderTestSupport.h"
#include "core/render/TTexture.h"
#include "game/minigames/TCellGrid.h"
#include "game/minigames/TFillableGrid.h"
#include "game/minigames/TNodeGrid.h"

// Makes the grid types known to the script and builds grids from their keys.
inline void RegisterGridTypes(VK50::TWindowScript* script) {
  script->RegisterWindowType("NodeGrid", &NodeGrid);
  script->RegisterWindowType("FillableGrid", &FillableGrid);
  script->RegisterWindowType("CellGrid", &CellGrid);
}

inline VK50::TWindow* MakeGrid(TestWindows& windows, const std::string& type, const std::string& name,
                               const std::string& keys) {
  lua_State* state = windows.script->GetState();
  const std::string text = "MakeDialog { " + type + " { name = '" + name + "', " + keys + " } }";
  EXPECT_EQ(luaL_dostring(state, text.c_str()), 0) << lua_tostring(state, -1);
  return VK50::TWindow::FindChild(windows.screen, name.c_str(), -1);
}

class GridTest : public GameWindowTest {
 protected:
  void SetUp() override { RegisterGridTypes(mScript); }
  template <typename G>
  G* Make(const std::string& type, const std::string& name, const std::string& keys) {
    return G::Cast(MakeGrid(mWindows, type, name, keys));
  }
};

class GridRenderTest : public VK50::testing::RenderTest {
 protected:
  void SetUp() override {
    Start();
    mWindows = std::make_unique<TestWindows>();
    RegisterGridTypes(mWindows->script);
  }
  void TearDown() override {
    mWindows.reset();
    mImages.clear();
    RenderTest::TearDown();
  }
  // A w x h texture under the name whose pixel (x, y) is argb(x, y).
  std::shared_ptr<VK50::TTexture> Image(const char* name, int w, int h,
                                        const std::function<std::uint32_t(int, int)>& argb) {
    std::shared_ptr<VK50::TTexture> texture = VK50::TTexture::CreateTexture(w, h, true, 0);
    std::uint32_t* pixels = nullptr;
    int pitch = 0;
    EXPECT_TRUE(texture->Lock(pixels, pitch, 2));
    if (pixels != nullptr) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[y * pitch + x] = argb(x, y);
      texture->Unlock();
    }
    mAssets->RegisterAsset(name, false, texture);
    mImages.push_back(texture);
    return texture;
  }
  template <typename G>
  G* Make(const std::string& type, const std::string& name, const std::string& keys) {
    return G::Cast(MakeGrid(*mWindows, type, name, keys));
  }

  LogCapture mLog;
  std::unique_ptr<TestWindows> mWindows;
  std::vector<std::shared_ptr<VK50::TTexture>> mImages;
};
