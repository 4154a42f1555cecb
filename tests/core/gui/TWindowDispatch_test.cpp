// Drawing the window tree (pixels read back from the headless device),
// routing messages and dispatching input through the tree.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "RenderTestSupport.h"
#include "core/gui/TMessage.h"
#include "core/render/TRenderer.h"

namespace {

using namespace VK50;

constexpr std::uint32_t kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kBlack = 0xff000000;

// Fills its whole rectangle with one colour, within the clip rectangle the
// tree gives it (the renderer's plain fill ignores the clip rectangle).
class TFillWindow : public TWindow {
 public:
  explicit TFillWindow(const TColor& color) : mColor(color) {}
  void Draw() override {
    TRenderer* renderer = TRenderer::GetInstance();
    renderer->FillRect(TRect::Intersect(GetLocalRect(), GlobalToLocal(renderer->GetClipRect())), mColor, nullptr);
  }
  TColor mColor;
};

class WindowDrawTest : public VK50::testing::RenderTest {
 protected:
  void SetUp() override {
    Start();
    mManager = new TWindowManager;
    mScreen = new TScreen;
    mScreen->SetSize(1024, 768);
    mManager->SetScreen(mScreen);
  }
  void TearDown() override {
    delete mManager;
    RenderTest::TearDown();
  }
  TFillWindow* Fill(TWindow* parent, int left, int top, int width, int height, const TColor& color) {
    auto* window = new TFillWindow(color);
    parent->AddChild(window, false);
    window->SetPosition(left, top);
    window->SetSize(width, height);
    return window;
  }
  // A modal window filled with the colour, pushed on the stack.
  TModalWindow* PushDialog(int left, int top, int width, int height, const TColor& color) {
    auto* dialog = new TModalWindow;
    dialog->SetPosition(left, top);
    dialog->SetSize(width, height);
    mManager->PushModal(dialog);
    Fill(dialog, 0, 0, width, height, color);
    return dialog;
  }
  // One frame of the manager's drawing, read back before it is presented.
  d3d9test::Pixels Frame() {
    EXPECT_EQ(TDx9View::GetInstance()->CheckDevice(), D3D_OK);
    mRenderer->SetViewport(TRect(0, 0, 1024, 768));
    mRenderer->SetClipRect(TRect(0, 0, 1024, 768));
    EXPECT_TRUE(mRenderer->BeginDraw());
    mRenderer->FillRect(TRect(0, 0, 1024, 768), TColor(0, 0, 0, 1), nullptr);
    mManager->DrawModalStack();
    mRenderer->Flush();
    d3d9test::Pixels pixels = BackBuffer();
    mRenderer->EndDraw();
    return pixels;
  }

  TWindowManager* mManager = nullptr;
  TScreen* mScreen = nullptr;
};

TEST_F(WindowDrawTest, ChildrenDrawInTheirParentsCoordinatesClippedToTheParent) {
  TWindow* parent = Fill(mScreen, 100, 100, 50, 50, TColor(1, 0, 0, 1));
  Fill(parent, 40, 10, 30, 10, TColor(0, 1, 0, 1));
  const d3d9test::Pixels pixels = Frame();
  EXPECT_EQ(pixels.At(100, 100), kRed);
  EXPECT_EQ(pixels.At(145, 115), kGreen);
  EXPECT_EQ(pixels.At(149, 115), kGreen);
  EXPECT_EQ(pixels.At(150, 115), kBlack);  // outside the parent
  EXPECT_EQ(pixels.At(165, 115), kBlack);
}

TEST_F(WindowDrawTest, AHiddenParentHidesItsShownChildren) {
  TWindow* parent = Fill(mScreen, 100, 100, 50, 50, TColor(1, 0, 0, 1));
  Fill(parent, 10, 10, 10, 10, TColor(0, 1, 0, 1));
  parent->SetFlag(kWindowVisible, false);
  const d3d9test::Pixels pixels = Frame();
  EXPECT_EQ(pixels.At(100, 100), kBlack);
  EXPECT_EQ(pixels.At(115, 115), kBlack);
}

TEST_F(WindowDrawTest, AFullScreenOpaqueDialogHidesTheStackBelowIt) {
  Fill(mScreen, 0, 0, 20, 20, TColor(1, 0, 0, 1));
  PushDialog(50, 50, 20, 20, TColor(0, 1, 0, 1));
  const d3d9test::Pixels both = Frame();
  EXPECT_EQ(both.At(5, 5), kRed);
  EXPECT_EQ(both.At(55, 55), kGreen);

  // A dialog with an opaque child covering the screen gets 0x1000: only it
  // and what is above it are drawn. Dialogs lie in the coordinates of the
  // dialog below them.
  TModalWindow* cover = PushDialog(-50, -50, 1024, 768, TColor(0, 0, 1, 1));
  TWindow* opaque = cover->GetChildren().Front();
  opaque->SetFlag(kWindowCovers, true);
  opaque->SetSize(1024, 768);
  EXPECT_NE(cover->GetFlags() & kWindowCovers, 0u);
  auto* top = PushDialog(200, 200, 10, 10, TColor(0, 1, 0, 1));
  (void)top;
  const d3d9test::Pixels covered = Frame();
  EXPECT_EQ(covered.At(5, 5), kBlue);
  EXPECT_EQ(covered.At(55, 55), kBlue);
  EXPECT_EQ(covered.At(205, 205), kGreen);

  mManager->SetTopModalOnly(true);
  const d3d9test::Pixels onlyTop = Frame();
  EXPECT_EQ(onlyTop.At(5, 5), kBlack);
  EXPECT_EQ(onlyTop.At(205, 205), kGreen);
}

TEST_F(WindowDrawTest, RenderDrawsTheStackAndTheOverlaysInOneFrame) {
  Fill(mScreen, 0, 0, 20, 20, TColor(1, 0, 0, 1));
  auto* overlay = new TFillWindow(TColor(0, 0, 1, 1));
  overlay->SetPosition(10, 10);
  overlay->SetSize(20, 20);
  mManager->AddOverlay(overlay);
  mRenderer->SetViewport(TRect(0, 0, 1024, 768));
  mRenderer->SetClipRect(TRect(0, 0, 1024, 768));
  mManager->Render();
  const d3d9test::Pixels pixels = BackBuffer();
  EXPECT_EQ(pixels.At(5, 5), kRed);
  EXPECT_EQ(pixels.At(15, 15), kBlue);
  EXPECT_FALSE(mManager->IsLayoutChanged());
}

}  // namespace
