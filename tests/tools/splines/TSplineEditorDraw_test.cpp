// The spline editor's picture read back in pixels: veil, points, handles
// and curve, the timing labels, the toolbar with its slider knob and
// buttons (and without them once hidden), and the info panel's lines.
#include <gtest/gtest.h>

#include <algorithm>

#include "SplineEditorTestSupport.h"
#include "core/foundation/FormatString.h"

using spline_test::DrawnTexts;
using spline_test::SplineEditorTest;

namespace {

using E = TSplineEditor;

// An arch: up from (100, 500) to (500, 500) and on to (900, 500), never
// reaching its end (no acceleration).
const char* const kArch =
    "<Spline><AnchorPoint x='0' y='0'/><MoveType type='Default'/><SplineLenght value='0'/><MaxTime value='0'/>"
    "<Basepoints>"
    "<Basepoint x='100' y='500' vx1='100' vy1='300'/>"
    "<Basepoint x='500' y='500' vx1='500' vy1='300' vx2='500' vy2='700'/>"
    "<Basepoint x='900' y='500' vx1='900' vy1='300'/>"
    "</Basepoints></Spline>";

std::uint8_t Red(std::uint32_t c) { return static_cast<std::uint8_t>(c >> 16); }
std::uint8_t Green(std::uint32_t c) { return static_cast<std::uint8_t>(c >> 8); }
std::uint8_t Blue(std::uint32_t c) { return static_cast<std::uint8_t>(c); }

// The colour without the back buffer's alpha.
std::uint32_t Rgb(std::uint32_t c) { return c & 0xFFFFFFu; }

bool Drawn(const std::string& text) {
  return std::find(DrawnTexts().begin(), DrawnTexts().end(), text) != DrawnTexts().end();
}

class SplineEditorDrawTest : public SplineEditorTest {
 protected:
  TSplineEditor* MakeArch() {
    mFolder->Write("desktop/walk.xml", kArch);
    return MakeWithItem();
  }
  d3d9test::Pixels Frame(TSplineEditor& editor) {
    DrawnTexts().clear();
    return DrawFrame([&] { editor.Draw(); });
  }
  // Whether some pixel within one of (x, y) is white.
  static bool WhiteNear(const d3d9test::Pixels& px, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (px.At(x + dx, y + dy) == 0xFFFFFFFF) return true;
      }
    }
    return false;
  }
};

TEST_F(SplineEditorDrawTest, VeilPointsHandlesAndCurve) {
  TSplineEditor* editor = MakeArch();
  Key(*editor, E::kKeyTab);
  Key(*editor, E::kKeyTab);  // point 1 as a whole
  const auto px = Frame(*editor);
  // The veil: white at alpha 30 over black.
  EXPECT_EQ(Rgb(px.At(600, 700)), 0x1E1E1Eu);
  // The selected point in full green (beside the curve through it), the
  // others translucent green.
  EXPECT_EQ(Rgb(px.At(503, 497)), 0x00FF00u);
  EXPECT_GT(Green(px.At(100, 500)), 120);
  EXPECT_LT(Green(px.At(100, 500)), 255);
  EXPECT_LT(Red(px.At(100, 500)), 40);
  // Its two handles: cyan discs at (500, 300) and (500, 700), joined by
  // blue lines.
  for (const int y : {300, 700}) {
    SCOPED_TRACE(y);
    EXPECT_GE(Green(px.At(500, y)), 90);
    EXPECT_GE(Blue(px.At(500, y)), 90);
    EXPECT_LT(Red(px.At(500, y)), 60);
  }
  EXPECT_EQ(Blue(px.At(500, 400)), 0xFF);
  EXPECT_EQ(Red(px.At(500, 400)), 0);
  // The curve is white: B(0.5) is (300, 350) on segment 0 and (700, 500)
  // on segment 1.
  EXPECT_TRUE(WhiteNear(px, 300, 350));
  EXPECT_TRUE(WhiteNear(px, 700, 500));
  // Hidden curve and points: the veil only.
  PressButton(*editor, E::kButtonSpline);
  Key(*editor, 'B');
  const auto bare = Frame(*editor);
  EXPECT_FALSE(WhiteNear(bare, 300, 350));
  EXPECT_EQ(Rgb(bare.At(100, 500)), 0x1E1E1Eu);
}

TEST_F(SplineEditorDrawTest, SpeedAndTimeLabelsAndTheInfoPanelLines) {
  TSplineEditor* editor = MakeArch();
  PressButton(*editor, E::kButtonSpeedAndTime);
  ASSERT_TRUE(editor->AreLabelsShown());
  Key(*editor, E::kKeyTab);
  Key(*editor, E::kKeyTab, E::kModShift);  // the last point
  const auto px = Frame(*editor);
  // The last point shows its small label box and the large one.
  EXPECT_TRUE(Drawn("dt: ---"));
  EXPECT_EQ(std::count(DrawnTexts().begin(), DrawnTexts().end(), "V: 0.00"), 4);
  EXPECT_TRUE(Drawn("t: 0.000"));
  EXPECT_TRUE(Drawn("t: 0.00"));
  // The large box is pale green with a black outline.
  EXPECT_EQ(Rgb(px.At(900 - 30, 500 - 12)), 0xC8FFC8u);
  // The end is never reached.
  EXPECT_TRUE(Drawn("time = 0.0000 [infinite]"));
  const auto length = std::find_if(DrawnTexts().begin(), DrawnTexts().end(),
                                   [](const std::string& t) { return t.rfind("Spline lenght = 105", 0) == 0; });
  EXPECT_NE(length, DrawnTexts().end()) << ::testing::PrintToString(DrawnTexts());
  EXPECT_TRUE(Drawn("Frame = none"));
  EXPECT_TRUE(Drawn("Spline Editor active."));
  EXPECT_TRUE(Drawn(" 'p' - play/stop"));
  // An unreachable next point: the selected first point's step is unknown.
  Key(*editor, E::kKeyTab);
  Frame(*editor);
  EXPECT_TRUE(Drawn("dt: ???"));
  // Without the info panel none of its lines.
  Key(*editor, 'I');
  Frame(*editor);
  EXPECT_FALSE(Drawn("Spline Editor active."));
}

TEST_F(SplineEditorDrawTest, TheSliderKnobFollowsTheTimeAndTheToolbarHidesWhole) {
  TSplineEditor* editor = MakeWithItem();
  const VK50::TRect slider = editor->GetSliderRect();
  const int middle = (slider.top + slider.bottom) / 2;
  editor->SetCurrentTime(editor->GetSpline().maxTime);
  auto px = Frame(*editor);
  // The knob (blue) sits on the right edge; the left end shows the slider.
  EXPECT_GT(Blue(px.At(slider.right, middle)), 200);
  EXPECT_EQ(Rgb(px.At(slider.left + 20, middle)), 0xE3A600u);
  EXPECT_TRUE(Drawn("time = " + std::string(VK50::FormatString("%.4f [%.4f]", static_cast<double>(editor->GetSpline().maxTime),
                                                               static_cast<double>(editor->GetSpline().maxTime)).Data())));
  // The buttons are drawn from their pictures: EditParam is off (grey).
  const auto& edit = editor->GetButton(E::kButtonEditParam)->GetTransform().transform;
  EXPECT_EQ(Rgb(px.At(static_cast<int>(edit[6]) - 14, static_cast<int>(edit[7]) - 14)), 0x8C8C8Cu);

  // "M": no toolbar, no slider, no buttons, and nothing to press there.
  Key(*editor, 'M');
  px = Frame(*editor);
  EXPECT_EQ(Rgb(px.At(slider.left + 20, middle)), 0x1E1E1Eu);
  EXPECT_EQ(Rgb(px.At(static_cast<int>(edit[6]) - 14, static_cast<int>(edit[7]) - 14)), 0x1E1E1Eu);
  PressButton(*editor, E::kButtonEditParam);
  EXPECT_FALSE(editor->IsParamPanelShown());
  Press(*editor, slider.left + 20, slider.top + 1);
  EXPECT_EQ(editor->GetCurrentTime(), editor->GetSpline().maxTime);
}

TEST_F(SplineEditorDrawTest, ParameterPanelWithAndWithoutASelection) {
  TSplineEditor* editor = MakeArch();
  PressButton(*editor, E::kButtonEditParam);
  auto px = Frame(*editor);
  EXPECT_TRUE(Drawn("NOT SELECTED"));
  Key(*editor, E::kKeyTab);
  const VK50::TRect box = editor->GetBox(E::kBoxMorphTime).GetRect();
  Press(*editor, box.left + 50, box.top + 10);
  px = Frame(*editor);
  EXPECT_TRUE(Drawn("Point parameters [ 0 ]"));
  EXPECT_TRUE(Drawn("Angle morph"));
  // The focused box is pale green and shows its cursor.
  EXPECT_EQ(Rgb(px.At(box.right - 5, box.bottom - 5)), 0x96FF96u);
  EXPECT_TRUE(Drawn("0|"));
  const VK50::TRect other = editor->GetBox(E::kBoxAcceleration).GetRect();
  EXPECT_EQ(Rgb(px.At(other.right - 5, other.bottom - 5)), 0xFFFFFFu);
}

}  // namespace
