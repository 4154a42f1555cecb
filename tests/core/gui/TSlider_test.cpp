// Sliders: orientation, thickness, value and thumb placement, the messages
// of presses, drags and releases, a thumb without travel, and the rail drawn
// (pixels read back).
#include "core/gui/TSlider.h"

#include <cmath>
#include <utility>

#include "WidgetTestSupport.h"
#include "core/gui/TImage.h"
#include "core/gui/TMessage.h"

namespace {

using namespace VK50;
using namespace widget_test;

class SliderTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    mParent = new TMessageLog;
    mParent->SetSize(1024, 768);
    mScreen->AddChild(mParent, false);
    Image("top.png", 10, 10, kRed);
    Image("mid.png", 10, 4, kGreen);
    Image("bot.png", 10, 10, kBlue);
    Image("thumb.png", 20, 10, kYellow);
    Image("thumbtall.png", 10, 40, kYellow);
    Image("tallhover.png", 10, 40, kGreen);
  }
  TSlider* Make(const std::string& description) {
    auto* slider = static_cast<TSlider*>(Slider());
    mParent->AddChild(slider, false);
    slider->Init(Style(description));
    return slider;
  }
  std::vector<std::string> TakeMessages() { return std::exchange(mParent->mMessages, {}); }

  TMessageLog* mParent = nullptr;
};

TEST_F(SliderTest, OrientationComesFromTheSizeOrHsliderAndSetsTheThickness) {
  struct Case {
    const char* description;
    bool horizontal;
    TRect rect;
  };
  const Case cases[] = {
      {"{ w = 200, h = 20, hslider = false }", true, TRect(0, 0, 200, 0)},
      {"{ w = 20, h = 200 }", false, TRect(0, 0, 0, 200)},
      {"{ w = 20, h = 200, hslider = true }", true, TRect(0, 0, 20, 0)},
      // Rails 10 wide at scale 2; a thumb 20 wide plus |yoffset|.
      {"{ h = 200, railmid = 'mid.png', scale = 2 }", false, TRect(0, 0, 20, 200)},
      {"{ h = 200, railmid = 'mid.png', sliderimage = 'thumb.png', yoffset = -5 }", false, TRect(0, 0, 25, 200)},
      {"{ w = 200, railmid = 'mid.png', sliderimage = 'thumb.png', yoffset = 3 }", true, TRect(0, 0, 200, 13)},
      // A scale from a script beyond the integer range: the largest thickness.
      {"{ h = 200, railmid = 'mid.png', scale = 1e30 }", false, TRect(0, 0, 2147483647, 200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    TSlider* slider = Make(c.description);
    EXPECT_EQ(slider->IsHorizontal(), c.horizontal);
    EXPECT_EQ(slider->GetRect(), c.rect);
  }
}

TEST_F(SliderTest, ValuesAreClampedAndPlaceTheThumbAndOnlyUserChangesAreAnnounced) {
  TSlider* slider = Make("{ name = 'vol', h = 200, sliderimage = 'thumbtall.png', yoffset = 2, value = 0.5 }");
  EXPECT_TRUE(TakeMessages().empty()) << "the initial value is set silently";
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
  EXPECT_EQ(slider->GetThumb()->GetRect(), TRect(2, 80, 12, 120));
  slider->SetValue(1.7f, false);
  EXPECT_FLOAT_EQ(slider->GetValue(), 1.0f);
  EXPECT_EQ(slider->GetThumb()->GetRect().top, 160);
  slider->SetValue(-0.2f, true);
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.0f);
  slider->SetValue(1.0f, true);
  slider->SetValue(std::nanf(""), true);
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.0f) << "not a number is no value: 0";
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"9:vol"});

  TSlider* wide = Make("{ name = 'h', w = 200, sliderimage = 'thumb.png', yoffset = 3, value = 0.25 }");
  EXPECT_EQ(wide->GetThumb()->GetRect(), TRect(45, 3, 65, 13));
  // Without a parent the value still changes, silently.
  mParent->RemoveChild(wide);
  wide->SetValue(0.75f, false);
  EXPECT_FLOAT_EQ(wide->GetValue(), 0.75f);
  EXPECT_TRUE(TakeMessages().empty());
  mManager->SafeDestroyWindow(wide);
}

TEST_F(SliderTest, APressOnTheRailPagesJumpsAndDragsUntilTheRelease) {
  TSlider* slider = Make("{ name = 's', h = 200, sliderimage = 'thumbtall.png', sliderrollimage = 'tallhover.png' }");
  TImage* thumb = slider->GetThumb();
  ASSERT_EQ(thumb->GetRect(), TRect(0, 0, 10, 40));

  // Below the thumb: page down, then the jump centring the thumb on 100.
  EXPECT_TRUE(slider->OnMouseDown({5, 100}));
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{"12:s", "9:s"}));
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
  EXPECT_EQ(thumb->GetRect().top, 80);
  EXPECT_TRUE(slider->IsDragging());
  // The grab point keeps its place on the thumb; past the end the value
  // stays at 1; the hover image shows while dragging.
  EXPECT_TRUE(slider->OnMouseMove({5, 130}));
  EXPECT_FLOAT_EQ(slider->GetValue(), 110.0f / 160.0f);
  EXPECT_EQ(thumb->GetTexture(), mImages[5]);
  EXPECT_TRUE(slider->OnMouseMove({5, 900}));
  EXPECT_FLOAT_EQ(slider->GetValue(), 1.0f);
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{"9:s", "9:s"}));
  EXPECT_TRUE(slider->OnMouseUp({5, 900}));
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"10:s"});
  EXPECT_FALSE(slider->IsDragging());
  EXPECT_EQ(thumb->GetTexture(), mImages[4]) << "released outside: the normal image";
  EXPECT_FALSE(slider->OnMouseUp({5, 900}));
  EXPECT_FALSE(slider->OnMouseMove({5, 50}));

  // Above the thumb pages up; a press on the thumb only grabs it.
  EXPECT_TRUE(slider->OnMouseDown({5, 10}));
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{"11:s", "9:s"}));
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.0f);
  EXPECT_TRUE(slider->OnMouseUp({5, 10}));
  TakeMessages();
  EXPECT_TRUE(slider->OnMouseDown({5, 30}));
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_TRUE(slider->OnMouseMove({5, 110}));
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
}

TEST_F(SliderTest, AThumbAsLongAsTheSliderLeavesTheValueWherePressesAndDragsFindIt) {
  // The thumb fills the 40-pixel length; a 30-wide rail leaves room beside it.
  Image("rail30.png", 30, 4, kGreen);
  TSlider* slider = Make("{ name = 's', h = 40, railmid = 'rail30.png', sliderimage = 'thumbtall.png', value = 0.5 }");
  EXPECT_EQ(slider->GetThumb()->GetRect(), TRect(0, 0, 10, 40));
  EXPECT_TRUE(slider->OnMouseDown({20, 30}));
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"12:s"}) << "the page message, but no value change";
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
  EXPECT_TRUE(slider->OnMouseMove({20, 39}));
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
  EXPECT_EQ(slider->GetThumb()->GetTexture(), mImages[4]) << "without a hover image the thumb keeps its own";
  EXPECT_TRUE(slider->OnMouseUp({20, 39}));
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"10:s"});
  EXPECT_EQ(slider->GetThumb()->GetRect(), TRect(0, 0, 10, 40));
}

TEST_F(SliderTest, DrawsTheRailCapsStretchedMiddleAndThumbInBothOrientations) {
  Make("{ x = 100, y = 100, h = 100, railtop = 'top.png', railmid = 'mid.png', railbot = 'bot.png',"
       " sliderimage = 'thumb.png', value = 0.5 }");
  Make("{ x = 100, y = 300, w = 100, railtop = 'top.png', railmid = 'mid.png', railbot = 'bot.png',"
       " sliderimage = 'thumb.png', value = 0.5 }");
  const d3d9test::Pixels pixels = Frame();
  struct Probe {
    int x, y;
    std::uint32_t color;
  };
  // Vertical: 20 thick (the thumb), the 10-wide rail centred at 105..115;
  // the thumb at 145..155. Horizontal: 10 thick, the thumb at 140..160.
  const Probe probes[] = {
      {110, 103, kRed},   {110, 120, kGreen},  {110, 185, kGreen},  {110, 196, kBlue},   {102, 120, kBlack},
      {117, 120, kBlack}, {102, 150, kYellow}, {118, 150, kYellow}, {110, 201, kBlack},  {105, 305, kRed},
      {120, 305, kGreen}, {180, 305, kGreen},  {150, 305, kYellow}, {195, 305, kBlue},   {150, 312, kBlack},
      {201, 305, kBlack},
  };
  for (const Probe& p : probes) EXPECT_EQ(pixels.At(p.x, p.y), p.color) << p.x << "," << p.y;
}

TEST_F(SliderTest, TheRailKeepsItsImageOrientationVerticalAndTransposedWhenHorizontal) {
  // A 10x10 top cap of four coloured quarters, no thumb: the rail is 10 thick.
  QuarterImage("quarters.png", 10, 10);
  Make("{ x = 100, y = 100, h = 100, railtop = 'quarters.png' }");
  Make("{ x = 100, y = 300, w = 100, railtop = 'quarters.png' }");
  const d3d9test::Pixels pixels = Frame();
  struct Probe {
    int x, y;
    std::uint32_t color;
  };
  // Horizontal: the image's x runs down and its y to the right.
  const Probe probes[] = {
      {102, 102, kRed},  {107, 102, kGreen}, {102, 107, kBlue}, {107, 107, kYellow},
      {102, 302, kRed},  {102, 307, kGreen}, {107, 302, kBlue}, {107, 307, kYellow},
  };
  for (const Probe& p : probes) EXPECT_EQ(pixels.At(p.x, p.y), p.color) << p.x << "," << p.y;
}

}  // namespace
