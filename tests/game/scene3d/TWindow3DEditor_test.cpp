// The 3D quad editor: boxes following the quad, typed values moving it, the
// wheel's move, scale, rotate and depth forms with the held keys, the "R",
// "M" and "S" keys, and an editor without a quad doing nothing.
#include "game/scene3d/TWindow3DEditor.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Scene3DFixture.h"
#include "core/gui/TTextEdit.h"

using VK50::TString;
using VK50::TVec3;

namespace {

// Holding this key makes every wheel step fine: scaling by 1.01 instead of 1.1, box steps of 1
// instead of 5, and depth steps of 1 instead of 5.
constexpr std::uint8_t kControl = 0x11;
// Button codes that OnMouseButton takes as the wheel; code 1 is not handled.
constexpr int kWheelUp = 6, kWheelDown = 7;

// A full-screen quad with a Window3DEditor child.
class Window3DEditorTest : public Scene3DTest {
 protected:
  // A quad over the screen with an editor whose grid cells are 60 x 20:
  // boxes at x = 70, 140, 210 and rows every 24 pixels.
  void SetUp() override {
    // Builds the quad and finds its editor by type among its children. The editor's target must be
    // that parent quad.
    Scene3DTest::SetUp();
    mQuad = TWindow3D::Cast(MakeDialog("Window3D { name = 'quad', image = 'images/red.png',"
                                       " Window3DEditor { name = 'editor', x = 5, y = 5, w = 60, h = 20 } }",
                                       "quad"));
    ASSERT_NE(mQuad, nullptr);
    for (VK50::TWindow* child : Children(mQuad)) {
      if (child->IsA(TWindow3DEditor::TypeIdentity())) mEditor = static_cast<TWindow3DEditor*>(child);
    }
    ASSERT_NE(mEditor, nullptr);
    ASSERT_EQ(mEditor->GetTarget(), mQuad);
    mEditor->Update();  // the first run fills the boxes
  }
  // Copies a window's child list through the container's iterator into a vector, so tests can use
  // range-for.
  static std::vector<VK50::TWindow*> Children(VK50::TWindow* window) {
    std::vector<VK50::TWindow*> out;
    VK50::TQvIterator<VK50::TWindow*> it(window->GetChildren().Begin());
    VK50::TQvIterator<VK50::TWindow*> end(window->GetChildren().End());
    for (; !it.Equals(end); it.Next()) out.push_back(*it.Value());
    return out;
  }
  // Boxes 0 to 11 hold x, y, z of the corners in the order LU, RU, RD, LD. Boxes 12 to 14 hold the
  // rotation axes X, Y, Z.
  std::string Box(int i) { return mEditor->GetBox(i)->GetText().Data(); }
  // Puts the pointer over a point: a press and release there.
  void PointAt(int x, int y) {
    EXPECT_TRUE(mEditor->OnMouseDown({x, y}));
    EXPECT_TRUE(mEditor->OnMouseUp({x, y}));
  }
  void Wheel(int code) { EXPECT_TRUE(mEditor->OnMouseButton({0, 0}, code)); }

  TWindow3D* mQuad = nullptr;
  TWindow3DEditor* mEditor = nullptr;
};

TEST_F(Window3DEditorTest, TheEditorCoversTheScreenAndItsBoxesFollowTheQuad) {
  // The script's x = 5, y = 5 are ignored: the editor covers the full screen like its quad.
  EXPECT_EQ(mEditor->GetRect(), VK50::TRect(0, 0, 1024, 768));
  const char* const expected[12] = {"0.00", "0.00", "0.00", "1024.00", "0.00", "0.00",
                                    "1024.00", "768.00", "0.00", "0.00", "768.00", "0.00"};
  // Each coordinate box shows two decimals: RU is (1024, 0, 0) and LD is (0, 768, 0).
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Box(i), expected[i]) << i;
  EXPECT_EQ(Box(12), "X");
  EXPECT_EQ(Box(14), "Z");
  // Box 13, the Y axis, is disabled.
  EXPECT_EQ(mEditor->GetBox(13)->GetFlags() & VK50::kWindowEnabled, 0u);
  // Box i sits at x = 70 + 70 * (i % 3), y = 24 * (i / 3): box 4 is row 1, column 1, i.e. (140,
  // 24), 60 x 20.
  EXPECT_EQ(mEditor->GetBox(4)->GetRect(), VK50::TRect(140, 24, 200, 44));
  // Label 5 starts at row 5, so its top is 24 * 5 = 120.
  EXPECT_EQ(mEditor->GetLabel(5)->GetRect().top, 120);
  EXPECT_NE(mEditor->GetFlags() & VK50::kWindowTakesFocus, 0u);
}

TEST_F(Window3DEditorTest, TypedValuesMoveTheCornersAtTheNextUpdate) {
  // Box 3 is RU's x. The unparsable text in box 5 (RU's z) leaves z at 0.
  mEditor->GetBox(3)->SetText("500");
  mEditor->GetBox(5)->SetText("not a number");
  mEditor->Update();
  // Typed text only takes effect when Update runs.
  ExpectVec(mQuad->GetVertex(1), TVec3(500, 0, 0), "RU");
}

TEST_F(Window3DEditorTest, ADragMovesTheWholeQuad) {
  // Dragging from (300, 300) to (310, 295) shifts every corner by (10, -5). RD goes from (1024,
  // 768) to (1034, 763), and box 0 (LU's x) reads 10.00.
  EXPECT_TRUE(mEditor->OnMouseDown({300, 300}));
  EXPECT_TRUE(mEditor->OnMouseMove({310, 295}));
  ExpectVec(mQuad->GetVertex(2), TVec3(1034, 763, 0), "RD");
  EXPECT_EQ(Box(0), "10.00");
  // Leaving the window ends the drag, so the next move is not handled.
  EXPECT_TRUE(mEditor->OnMouseLeave());
  EXPECT_FALSE(mEditor->OnMouseMove({400, 400})) << "released";
}

TEST_F(Window3DEditorTest, TheWheelOverACoordinateBoxStepsItsValue) {
  // Point (145, 30) falls in box 4, RU's y.
  PointAt(145, 30);  // box 4: RU y
  // A plain wheel-up steps the value by 5: 0 becomes 5, both in the box and on the vertex.
  Wheel(kWheelUp);
  EXPECT_EQ(Box(4), "5.00");
  ExpectVec(mQuad->GetVertex(1), TVec3(1024, 5, 0), "RU");
  // Control stays held, so the wheel-down step is 1: 5 becomes 4.
  mEditor->OnKeyDown(kControl, 0);
  Wheel(kWheelDown);
  EXPECT_EQ(Box(4), "4.00");
  ExpectVec(mQuad->GetVertex(1), TVec3(1024, 4, 0), "RU");
}

TEST_F(Window3DEditorTest, TheWheelOverARotationBoxTurnsAboutTheScreensTopLeftCorner) {
  // Point (215, 100) falls in box 14 (row 4, column 2, at 210..270 x 96..116).
  PointAt(215, 100);  // box 14: "Z", row 4
  Wheel(kWheelUp);
  // One wheel step turns RU, at (1024, 0), by 2 degrees about LU at the origin. Its length stays
  // 1024 and only the size of the angle is checked; box 3 then shows the new x.
  const TVec3 ru = mQuad->GetVertex(1);
  EXPECT_NEAR(ru.Length(), 1024, 1e-2);
  EXPECT_NEAR(std::fabs(std::atan2(ru.y, ru.x)), 2 * 3.1415927f / 180, 1e-5);
  ExpectVec(mQuad->GetVertex(0), TVec3(0, 0, 0), "the turning point stays");
  EXPECT_EQ(Box(3), TString::Printf("%.2f", static_cast<double>(ru.x)).Data());
}

TEST_F(Window3DEditorTest, TheWheelElsewhereScalesAboutTheOriginOrPushesInDepth) {
  // (600, 600) lies on no box, so the wheel acts on the whole quad.
  PointAt(600, 600);
  const struct {
    std::uint8_t held[2];
    int code;
    TVec3 rd;
  } cases[] = {
      {{0, 0}, kWheelUp, TVec3(1024 * 1.1f, 768 * 1.1f, 0)},
      {{0, 0}, kWheelDown, TVec3(1024 * 0.9f, 768 * 0.9f, 0)},
      {{kControl, 0}, kWheelUp, TVec3(1024 * 1.01f, 768 * 1.01f, 0)},
      {{'X', 0}, kWheelUp, TVec3(1024 * 1.1f, 768, 0)},
      {{'Y', 0}, kWheelUp, TVec3(1024, 768 * 1.1f, 0)},
      {{'X', 'Y'}, kWheelUp, TVec3(1024, 768, 0)},
      {{'Z', 0}, kWheelUp, TVec3(1024, 768, 5)},
      {{'Z', kControl}, kWheelDown, TVec3(1024, 768, -1)},
  };
  for (const auto& c : cases) {
    // R puts the quad back at full screen before each case, so each scale starts from 1024 x 768
    // instead of compounding.
    mEditor->OnKeyUp('R');
    for (std::uint8_t key : c.held) {
      if (key != 0) {
        EXPECT_TRUE(mEditor->OnKeyDown(key, 0));
      }
    }
    Wheel(c.code);
    ExpectVec(mQuad->GetVertex(2), c.rd, "RD", 1e-2f);
    for (std::uint8_t key : c.held) {
      if (key != 0) {
        // Key releases of held keys report false.
        EXPECT_FALSE(mEditor->OnKeyUp(key));
      }
    }
  }
  // Button 1 is not a wheel and is not handled.
  EXPECT_FALSE(mEditor->OnMouseButton({0, 0}, 1));
}

TEST_F(Window3DEditorTest, RRestoresTheFullScreenAndMTogglesThe3dMode) {
  // The corners are moved directly, bypassing the boxes; R still restores all twelve values and
  // the boxes.
  mQuad->SetVertex(0, TVec3(5, 6, 7));
  mQuad->SetVertex(2, TVec3(-5, 60, 70));
  // R's release restores the corners but reports false.
  EXPECT_FALSE(mEditor->OnKeyUp('R'));
  const char* const expected[12] = {"0.00", "0.00", "0.00", "1024.00", "0.00", "0.00",
                                    "1024.00", "768.00", "0.00", "0.00", "768.00", "0.00"};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Box(i), expected[i]) << i;
  ExpectVec(mQuad->GetVertex(0), TVec3(0, 0, 0), "LU");
  ExpectVec(mQuad->GetVertex(2), TVec3(1024, 768, 0), "RD");
  EXPECT_FALSE(mQuad->Is3dMode());
  // Each release of M flips the quad's 3D mode.
  mEditor->OnKeyUp('M');
  EXPECT_TRUE(mQuad->Is3dMode());
  mEditor->OnKeyUp('M');
  EXPECT_FALSE(mQuad->Is3dMode());
}

TEST_F(Window3DEditorTest, SLogsTheQuadsKeysIn27Lines) {
  // The typed "12.5" is not applied by an Update, yet S logs it as typed, so S writes the boxes'
  // texts.
  mEditor->GetBox(0)->SetText("12.5");
  // Empties the log so that only S's lines are counted.
  mLog.Take();
  mEditor->OnKeyUp('S');
  const std::vector<std::string> lines = mLog.Take();
  // 27 lines: one name line, then a mode line and twelve corner values for the start, and the same
  // thirteen for the finish.
  ASSERT_EQ(lines.size(), 27u);
  EXPECT_EQ(lines[0], "TWindow3D: quad");
  EXPECT_EQ(lines[1], "mode3d = false,");
  EXPECT_EQ(lines[2], "startLUX = 12.5,");
  EXPECT_EQ(lines[5], "startRUX = 1024.00,");
  EXPECT_EQ(lines[13], "startLDZ = 0.00,");
  EXPECT_EQ(lines[14], "mode3d = false,");
  EXPECT_EQ(lines[15], "finishLUX = 12.5,");
  EXPECT_EQ(lines[26], "finishLDZ = 0.00,");
  for (int i = 0; i < 12; ++i) {
    // Removes the "start" and "finish" prefixes, so each pair of start and finish values must
    // match.
    const std::string start = lines[2 + i].substr(5), finish = lines[15 + i].substr(6);
    EXPECT_EQ(start, finish) << i;
  }
}

TEST_F(Window3DEditorTest, WithoutAQuadTheEditorDoesNothing) {
  TWindow3DEditor* lone = nullptr;
  // An editor inside a plain Window has no quad to target.
  RunLua("MakeDialog { Window { name = 'plain', Window3DEditor { name = 'lone', w = 60, h = 20 } } }");
  for (VK50::TWindow* child : Children(VK50::TWindow::FindChild(mWindows->screen, "plain", -1))) {
    if (child->IsA(TWindow3DEditor::TypeIdentity())) lone = static_cast<TWindow3DEditor*>(child);
  }
  ASSERT_NE(lone, nullptr);
  EXPECT_EQ(lone->GetTarget(), nullptr);
  // With no target, every handler reports false, and neither S nor R writes to the log.
  EXPECT_FALSE(lone->Update());
  EXPECT_FALSE(lone->OnMouseDown({1, 1}));
  EXPECT_FALSE(lone->OnMouseMove({5, 5}));
  EXPECT_FALSE(lone->OnMouseButton({1, 1}, kWheelUp));
  EXPECT_FALSE(lone->OnKeyDown('Z', 0));
  mLog.Take();
  EXPECT_FALSE(lone->OnKeyUp('S'));
  lone->OnKeyUp('R');
  EXPECT_TRUE(mLog.Take().empty());
}

}  // namespace
