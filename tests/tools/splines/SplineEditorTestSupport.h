// The spline editor's fixture: a throw-away game folder (with the editor's
// toolbar images copied from the demo data and the spline "walk.xml" in its
// "desktop:"), the renderer, the window manager with its screen and GUI
// script, a "GameField" holding the preview item "mover" (a spline-moving
// item playing "walk.xml"), and every text the 2D drawer writes, recorded.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "GameWindowFixture.h"
#include "tests/common/RenderTestSupport.h"
#include "tests/common/TempGameFolder.h"
#include "core/gui/TInputEvent.h"
#include "core/render/TTextGraphic.h"
#include "core/render/TTexture.h"
#include "core/sprite/TSprite.h"
#include "game/items/SplineFile.h"
#include "game/items/TGameItemEx.h"
#include "tools/splines/TSplineEditor.h"

namespace spline_test {

// Texts drawn since the last clear.
inline std::vector<std::string>& DrawnTexts() {
  static auto* texts = new std::vector<std::string>;
  return *texts;
}

class TTextRecorder : public VK50::TTextGraphic {
 public:
  void Layout() override {}
  void Draw(float, float, int, float, float, bool) override { DrawnTexts().emplace_back(GetText().Data()); }
};

// A straight path right from (100, 300) through (400, 300) to (700, 300),
// evenly spaced handles, accelerating at 20 px/s² on the first segment.
inline const char* const kWalk =
    "<Spline><AnchorPoint x='0' y='0'/><MoveType type='Default'/><SplineLenght value='0'/><MaxTime value='0'/>"
    "<Basepoints>"
    "<Basepoint type='Bezier' x='100' y='300' vx1='200' vy1='300' vx2='0' vy2='300' Acceleration='20' "
    "AngleFactor='1'/>"
    "<Basepoint type='Bezier' x='400' y='300' vx1='300' vy1='300' vx2='500' vy2='300' AngleFactor='1'/>"
    "<Basepoint type='Corner' x='700' y='300' vx1='600' vy1='300' vx2='800' vy2='300' AngleFactor='1'/>"
    "</Basepoints></Spline>";

class SplineEditorTest : public VK50::testing::RenderTest {
 protected:
  void SetUp() override {
    // The editor's pictures, from the demo data, into the game folder.
    std::map<std::string, std::string> images;
    for (const auto& entry : std::filesystem::directory_iterator("assets/splines/Editor")) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      images[entry.path().filename().string()] = bytes.str();
    }
    mFolder = std::make_unique<TempGameFolder>();
    for (const auto& [name, bytes] : images) mFolder->Write("assets/splines/Editor/" + name, bytes);
    mFolder->Write("desktop/walk.xml", kWalk);
    mFolder->Write("assets/splines/walk.xml", kWalk);
    DrawnTexts().clear();
    VK50::TTextGraphic::SetFactory([]() -> std::shared_ptr<VK50::TTextGraphic> {
      return std::make_shared<TTextRecorder>();
    });
    VK50::RegisterTextureKind();
    Start();
    mWindows = std::make_unique<TestWindows>();
    mWindows->script->RegisterWindowType("SplineEditor", &SplineEditor);
  }
  void TearDown() override {
    mWindows.reset();
    VK50::TTextGraphic::SetFactory(nullptr);
    RenderTest::TearDown();
    mFolder.reset();
  }

  VK50::TWindow* AddField() {
    auto* field = new VK50::TWindow;
    field->SetName("GameField");
    field->SetSize(1024, 768);
    mWindows->screen->AddChild(field, false);
    return field;
  }
  TGameItemEx* AddItem(VK50::TWindow* field, const char* spline = "walk.xml") {
    auto* item = new TGameItemEx;
    item->SetName("mover");
    field->AddChild(item, false);
    item->SetSpline(spline);
    return item;
  }
  // The editor made from the description's keys (Lua text).
  TSplineEditor* Make(const std::string& keys = "gameitem = 'mover'") {
    RunLuaText(mWindows->script->GetState(), "MakeDialog { SplineEditor { name = 'ed', " + keys + " } }");
    return TSplineEditor::Cast(VK50::TWindow::FindChild(mWindows->screen, "SplineEditor", -1));
  }
  // A field, the item and the editor over them.
  TSplineEditor* MakeWithItem() {
    mItem = AddItem(AddField());
    return Make();
  }

  static void Key(TSplineEditor& editor, int key, int modifiers = 0) {
    EXPECT_TRUE(editor.OnKeyDown(static_cast<std::uint8_t>(key), modifiers));
  }
  static void Press(TSplineEditor& editor, int x, int y) {
    EXPECT_TRUE(editor.OnMouseDown(VK50::TPoint{x, y}));
    editor.OnMouseUp(VK50::TPoint{x, y});
  }
  static void Drag(TSplineEditor& editor, int x, int y, int toX, int toY) {
    editor.OnMouseDown(VK50::TPoint{x, y});
    editor.OnMouseMove(VK50::TPoint{toX, toY});
    editor.OnMouseUp(VK50::TPoint{toX, toY});
  }
  // A press on the middle of a toolbar button (a sprite's position is the
  // centre of its picture).
  static void PressButton(TSplineEditor& editor, int button) {
    const auto& transform = editor.GetButton(button)->GetTransform().transform;
    Press(editor, static_cast<int>(transform[6]), static_cast<int>(transform[7]));
  }

  std::unique_ptr<TempGameFolder> mFolder;
  std::unique_ptr<TestWindows> mWindows;
  TGameItemEx* mItem = nullptr;
  LogCapture mLog;
};

}  // namespace spline_test
