// Shared by the button, loading-screen and cross-sell tests: the sprite
// tests' renderer fixture (images and animations in memory) with a window
// manager, its screen and a GUI script, widgets made from Lua description
// tables, and frames read back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/common/SpriteRenderSupport.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"

namespace gui_test {

class WidgetTest : public sprite_test::SpriteRenderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs Lua in the GUI script; fails the test on error.
  void Run(const std::string& lua);
  // Adds the window to the parent and initialises it from the Lua table
  // expression (Init, then PostChildrenInit).
  template <typename TWidget>
  TWidget* Make(TWidget* window, VK50::TWindow* parent, const std::string& description) {
    if (parent != nullptr) parent->AddChild(window, false);
    Initialise(window, description);
    return window;
  }
  void Initialise(VK50::TWindow* window, const std::string& description);
  // The modal stack drawn in one frame, read back before it is presented.
  d3d9test::Pixels Frame();
  // Engine files held in memory while the test runs.
  void AddFile(const std::string& name, const std::string& bytes) { mFiles.Add(name, bytes); }
  // Registers the image under the name for the test's duration (the asset
  // manager holds assets weakly).
  void AddImage(const char* name, const std::shared_ptr<VK50::TTexture>& image);

  VK50::TWindowManager* mManager = nullptr;
  VK50::TScreen* mScreen = nullptr;
  VK50::TWindowScript* mScript = nullptr;
  std::vector<std::shared_ptr<VK50::TTexture>> mImages;
};

}  // namespace gui_test
