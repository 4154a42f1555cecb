// Shared by the widget tests: the headless renderer with a window manager
// and a screen, a Lua state for description tables, textures of plain
// colours registered under image names, and a parent window that records the
// messages its children send up.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/RenderTestSupport.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TSurfaceTexture.h"
#include "core/script/TLuaObjectWrapper.h"
#include "core/script/TScript.h"

namespace widget_test {

constexpr std::uint32_t kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kBlack = 0xff000000,
                        kYellow = 0xffffff00;

// Consumes every message that reaches it, noting "<type>:<name>".
class TMessageLog : public VK50::TWindow {
 public:
  bool OnMessage(VK50::TMessage* message) override;
  std::vector<std::string> mMessages;
};

class WidgetTest : public VK50::testing::RenderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A texture of the size registered under the name; the left `split`
  // columns have the first colour, the rest the second.
  std::shared_ptr<VK50::TSurfaceTexture> Image(const char* name, int width, int height, std::uint32_t left,
                                               std::uint32_t right = 0, int split = -1, bool alpha = false);
  // A texture whose pixel (x, y) has the colour the function gives.
  std::shared_ptr<VK50::TSurfaceTexture> PatternImage(const char* name, int width, int height,
                                                      const std::function<std::uint32_t(int, int)>& colour,
                                                      bool alpha = false);
  // Four colours in the quarters: red, green (top), blue, yellow (bottom).
  std::shared_ptr<VK50::TSurfaceTexture> QuarterImage(const char* name, int width, int height);
  // The style of the description table the Lua expression gives.
  VK50::TWindowStyle& Style(const std::string& table);
  // One frame of the manager's drawing on black, read back.
  d3d9test::Pixels Frame();

  VK50::TWindowManager* mManager = nullptr;
  VK50::TScreen* mScreen = nullptr;
  VK50::TScript* mScript = nullptr;
  std::unique_ptr<VK50::TLuaTable> mTable;
  std::unique_ptr<VK50::TWindowStyle> mStyle;
  std::vector<std::shared_ptr<VK50::TSurfaceTexture>> mImages;
};

}  // namespace widget_test
