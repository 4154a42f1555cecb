// The layout codes of description tables, resolved by TWindow::Init (first
// pass) and TWindow::PostChildrenInit (second pass).
#include <limits>
#include <memory>
#include <string>

#include "GuiTestSupport.h"
#include "core/gui/TWindowStyle.h"
#include "core/script/TLuaObjectWrapper.h"

namespace {

using namespace VK50;

class WindowLayoutTest : public gui_test::GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    // The layout codes are Lua globals so the description texts can use them by name, and the
    // align bits are summed when combined.
    Run("kCenter = 80000 kMax = 160000 kHAlignCenter = 1 kHAlignRight = 2 kVAlignCenter = 4 kVAlignBottom = 8");
    // The parent spans the whole 1024 by 768 screen, so every code below resolves against those
    // extents.
    mParent = AddWindow(mScreen, 0, 0, 1024, 768);
  }

  // A new child of the parent initialised from the Lua table text.
  TWindow* Create(const std::string& description) {
    // Each call overwrites the global desc and replaces mTable and mStyle, which the second-pass
    // tests read again through PostChildrenInit.
    Run(("desc = " + description).c_str());
    mTable.reset(mScript->GetGlobalTable("desc"));
    mStyle = std::make_unique<TWindowStyle>(mTable.get());
    auto* window = new TWindow;
    // The window joins the parent before Init, so its codes resolve against the parent, whereas a
    // window with no parent keeps the raw values.
    mParent->AddChild(window, false);
    window->Init(*mStyle);
    return window;
  }

  TWindow* mParent = nullptr;
  std::unique_ptr<TLuaTable> mTable;
  std::unique_ptr<TWindowStyle> mStyle;
};

TEST_F(WindowLayoutTest, CodesResolveAgainstTheParent) {
  struct Case {
    const char* description;
    int left, width;
  };
  // Worked against width 1024: kCenter with width 200 gives (1024 - 200) / 2 = 412, kMax - 100
  // gives 924, and width kMax from x 10 gives 1014. Width -100 at x 500 runs left to 400,
  // kHAlignRight makes x the right edge (100 - 50 = 50), and -10.9 is cut towards zero to -10.
  const Case cases[] = {
      {"{ x = kCenter, w = 200 }", 412, 200},
      {"{ x = kCenter + 10, w = 200 }", 422, 200},
      {"{ x = kMax - 100, w = 100 }", 924, 100},
      {"{ x = 10, w = kMax }", 10, 1014},
      {"{ x = 10, w = kMax - 10 }", 10, 1004},
      {"{ x = 500, w = -100 }", 400, 100},
      {"{ x = kMax - 24, w = -100 }", 900, 100},
      {"{ x = kCenter, w = kMax - 10 }", 5, 1014},
      {"{ x = kCenter + 20, w = kMax - 10 }", 45, 974},
      {"{ x = kCenter - 20, w = kMax - 10 }", 5, 974},
      {"{ x = kMax - 100, w = kMax }", 924, 100},
      {"{ x = kCenter + 20, w = -kMax + 10 }", 45, 974},
      {"{ x = 100, w = 50, align = kHAlignCenter }", 75, 50},
      {"{ x = 100, w = 50, align = kHAlignRight }", 50, 50},
      {"{ x = kCenter, w = 50, align = kHAlignRight }", 487, 50},
      {"{ x = kMax, w = 50, align = kHAlignRight }", 974, 50},
      {"{ x = 10.9, w = 5 }", 10, 5},
      {"{ x = -10.9, w = 5 }", -10, 5},
      {"{ x = 300, w = -kMax }", 0, 300},
      {"{ x = 1e20, w = 100 }", 2147324671, 100},
      {"{ x = 0, w = -1e20 }", 0, 0},
      {"{ x = -1e20, w = 1e20 }", -2147483647 - 1, 0},
  };
  for (const Case& c : cases) {
    TWindow* window = Create(c.description);
    EXPECT_EQ(window->GetRect().left, c.left) << c.description;
    // A listed width of 0 leaves the width unchecked for that case.
    if (c.width != 0) {
      EXPECT_EQ(window->GetWidth(), c.width) << c.description;
    }
  }
}

TEST_F(WindowLayoutTest, VerticalCodesUseTheParentsHeight) {
  // kMax - 50 with height 50 gives 768 - 50 = 718, and kCenter with width 24 gives (1024 - 24) / 2
  // = 500.
  TWindow* window = Create("{ y = kMax - 50, h = 50, x = kCenter, w = 24 }");
  EXPECT_EQ(window->GetRect(), TRect(500, 718, 524, 768));
  // kVAlignCenter makes y the middle (100 - 25 = 75), and kHAlignRight makes x the right edge (30
  // - 10 = 20).
  window = Create("{ y = 100, h = 50, align = kVAlignCenter + kHAlignRight, x = 30, w = 10 }");
  EXPECT_EQ(window->GetRect(), TRect(20, 75, 30, 125));
  window = Create("{ y = 100, h = 50, align = kVAlignBottom }");
  EXPECT_EQ(window->GetRect().top, 50);
}

TEST_F(WindowLayoutTest, ACentredWindowWithoutSizeWaitsForTheSecondPass) {
  TWindow* window = Create("{ x = kCenter, y = kCenter }");
  EXPECT_EQ(window->GetRect(), TRect(0, 0, 0, 0));
  window->SetSize(100, 100);
  window->PostChildrenInit(*mStyle);
  // The second pass centres the new size: (1024 - 100) / 2 = 462 and (768 - 100) / 2 = 334.
  EXPECT_EQ(window->GetRect(), TRect(462, 334, 562, 434));
}

TEST_F(WindowLayoutTest, AParentWithoutWidthDefersToTheSecondPass) {
  mParent->SetSize(0, 768);
  TWindow* window = Create("{ x = kCenter, w = 200, y = 10, h = 20 }");
  EXPECT_EQ(window->GetRect(), TRect(0, 10, 0, 30)) << "only the vertical axis is placed";
  mParent->SetSize(1024, 768);
  // With the width restored, the left edge becomes (1024 - 200) / 2 = 412.
  window->PostChildrenInit(*mStyle);
  EXPECT_EQ(window->GetRect(), TRect(412, 10, 612, 30));

  mParent->SetSize(600, 768);
  window->PostChildrenInit(*mStyle);
  EXPECT_EQ(window->GetRect().left, 412) << "a left already set is kept";
}

TEST_F(WindowLayoutTest, AWindowWithoutParentTakesItsValuesAsTheyAre) {
  Run("desc = { x = kCenter, w = 200 }");
  std::unique_ptr<TLuaTable> table(mScript->GetGlobalTable("desc"));
  TWindowStyle style(table.get());
  TWindow root;
  root.Init(style);
  // Without a parent, kCenter stays the plain number 80000 and the width 200 is added to it.
  EXPECT_EQ(root.GetRect(), TRect(80000, 0, 80200, 0));
}

}  // namespace

namespace {

using namespace VK50;

// Extreme codes and extents resolve without overflowing (the sanitizers of
// the test build stop on signed overflow) and points stay in range.
TEST(WindowLayoutLimitsTest, ExtremeValuesStayInTheIntegerRange) {
  const std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();
  // Both integer ends and values on each side of several boundaries, each tried as a position and
  // as a size.
  const std::int32_t values[] = {kMin, kMin + 1, -160000, -120000, -119999, -1, 0, 1,
                                 39999, 40000, 80000, 119999, 120000, 160000, kMaxInt};
  // The parent extents give no room, ordinary room and the largest room.
  for (std::int32_t extent : {0, 1024, kMaxInt}) {
    TWindow parent;
    parent.SetSize(extent, extent);
    auto* window = new TWindow;
    parent.AddChild(window, false);
    for (std::int32_t p : values) {
      for (std::int32_t s : values) {
        for (int align = 0; align < 16; ++align) {
          std::int32_t position = p, size = s;
          window->ResolveAxis(position, size, align, 1, 2, true);
          // The resolved values feed both axes of the window, so the conversions below run on
          // every extreme outcome.
          window->SetPosition(position, position);
          window->SetSize(size, size);
          // The original pair p, s serves as a screen point, and each conversion's result feeds
          // the next.
          const TPoint local = window->ScreenToLocal({p, s});
          window->LocalToScreen(local);
          window->LocalToParent(window->ParentToLocal(local));
          window->GetVisibleScreenRect();
        }
      }
    }
  }
}

}  // namespace
