// Effect windows made by their descriptions, with the renderer running: an
// image file in a throw-away game folder, the window manager and the GUI
// script, and windows made with MakeDialog and found by name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "GameWindowFixture.h"
#include "tests/common/ImageFixtures.h"
#include "tests/common/RenderTestSupport.h"
#include "tests/common/TempGameFolder.h"

class FxScriptTest : public VK50::testing::RenderTest {
 protected:
  // Writes the image as "assets/<name>", then starts the renderer and the
  // windows.
  void StartWith(const std::string& name, const std::vector<std::uint32_t>& pixels, int width, int height) {
    mFolder.Write("assets/" + name, EncodeBgraPng(pixels, width, height));
    Start();
    mWindows = std::make_unique<TestWindows>();
  }
  void TearDown() override {
    mWindows.reset();
    RenderTest::TearDown();
  }
  // Runs "MakeDialog { <type> { name = '<name>', <keys> } }" and answers the
  // window of that name.
  VK50::TWindow* MakeByScript(const std::string& type, const std::string& name, const std::string& keys) {
    RunLuaText(mWindows->script->GetState(),
               "MakeDialog { " + type + " { name = '" + name + "', " + keys + " } }");
    return VK50::TWindow::FindChild(mWindows->screen, name.c_str(), -1);
  }

  TempGameFolder mFolder;
  std::unique_ptr<TestWindows> mWindows;
};
