// Drawing the window tree (pixels read back from the headless device),
// routing messages and dispatching input through the tree.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "tests/common/RenderTestSupport.h"
#include "core/gui/TMessage.h"
#include "core/render/TRenderer.h"
#include "core/sprite/TSprite.h"

namespace {

using namespace VK50;

// Pixel values the read-back frames are compared against; each matches one of the TColor fills
// drawn below, and kBlack is what a pixel reads where nothing was drawn.
constexpr std::uint32_t kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kBlack = 0xff000000;

// Fills its whole rectangle with one colour, within the clip rectangle the
// tree gives it (the renderer's plain fill ignores the clip rectangle).
class TFillWindow : public TWindow {
 public:
  explicit TFillWindow(const TColor& color) : mColor(color) {}
  void Draw() override {
    TRenderer* renderer = TRenderer::GetInstance();
    // The clip rectangle is turned into this window's own coordinates before the intersection, so
    // the fill never spills past the area the tree allows.
    renderer->FillRect(TRect::Intersect(GetLocalRect(), GlobalToLocal(renderer->GetClipRect())), mColor, nullptr);
  }
  TColor mColor;
};

// Each test gets a fresh manager with a 1024 by 768 screen on the headless device, and Frame draws
// the modal stack once and hands back the pixels.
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
  // Left and top are in the parent's coordinates, and position and size are set only after the
  // window has joined the parent.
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
    return DrawFrame([this] { mManager->DrawModalStack(); });
  }

  TWindowManager* mManager = nullptr;
  TScreen* mScreen = nullptr;
};

// A sprite that fills a square at its transform's position.
class TSquareSprite : public TSprite {
 public:
  void DrawSelf(const TDrawTransform& transform) override {
    // Elements 6 and 7 of the transform are read as the square's top-left corner, and the square
    // is always 40 by 40 and red.
    const int x = static_cast<int>(transform.transform[6]), y = static_cast<int>(transform.transform[7]);
    TRenderer::GetInstance()->FillRect(TRect(x, y, x + 40, y + 40), TColor(1, 0, 0, 1), nullptr);
  }
};

TEST_F(WindowDrawTest, TheScreenSpriteDrawsBeneathTheScreensChildrenAndEveryDialog) {
  const d3d9test::Pixels before = Frame();
  EXPECT_EQ(before.At(5, 5), kBlack) << "no sprite: the screen draws nothing of its own";

  mManager->SetScreenSprite(std::make_shared<TSquareSprite>());
  Fill(mScreen, 30, 30, 20, 20, TColor(0, 0, 1, 1));
  PushDialog(10, 10, 5, 5, TColor(0, 1, 0, 1));
  const d3d9test::Pixels pixels = Frame();
  // The blue child spans 30 to 49 and the green dialog 10 to 14, so 45,45 lies only in the child
  // and 55,55 in nothing.
  EXPECT_EQ(pixels.At(5, 5), kRed);
  EXPECT_EQ(pixels.At(35, 35), kBlue) << "the screen's children draw over the sprite";
  EXPECT_EQ(pixels.At(12, 12), kGreen) << "dialogs draw over the sprite";
  EXPECT_EQ(pixels.At(45, 45), kBlue);
  EXPECT_EQ(pixels.At(55, 55), kBlack);
}

TEST_F(WindowDrawTest, ChildrenDrawInTheirParentsCoordinatesClippedToTheParent) {
  TWindow* parent = Fill(mScreen, 100, 100, 50, 50, TColor(1, 0, 0, 1));
  Fill(parent, 40, 10, 30, 10, TColor(0, 1, 0, 1));
  const d3d9test::Pixels pixels = Frame();
  EXPECT_EQ(pixels.At(100, 100), kRed);
  // The child sits at parent-local 40,10, which is 140 to 169 on screen, but only 140 to 149 lie
  // inside the parent's 100 to 149, so 149 is green and 150 is black.
  EXPECT_EQ(pixels.At(145, 115), kGreen);
  EXPECT_EQ(pixels.At(149, 115), kGreen);
  EXPECT_EQ(pixels.At(150, 115), kBlack);  // outside the parent
  EXPECT_EQ(pixels.At(165, 115), kBlack);
}

TEST_F(WindowDrawTest, AHiddenParentHidesItsShownChildren) {
  TWindow* parent = Fill(mScreen, 100, 100, 50, 50, TColor(1, 0, 0, 1));
  Fill(parent, 10, 10, 10, 10, TColor(0, 1, 0, 1));
  // Only the parent's flag is cleared, and the child keeps its own visible flag yet is not drawn
  // either.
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
  // Inside the dialog at 50,50, an offset of -50,-50 lands this dialog at the screen origin so it
  // spans the whole screen; its first child is the blue fill PushDialog gave it.
  TWindow* opaque = cover->GetChildren().Front();
  opaque->SetFlag(kWindowCovers, true);
  // The child already has this size from PushDialog; setting it again after the flag comes before
  // the check that the dialog itself now carries kWindowCovers.
  opaque->SetSize(1024, 768);
  EXPECT_NE(cover->GetFlags() & kWindowCovers, 0u);
  // At 200,200 in the cover's coordinates, which start at the screen origin, this dialog fills 200
  // to 209 on screen.
  auto* top = PushDialog(200, 200, 10, 10, TColor(0, 1, 0, 1));
  (void)top;
  const d3d9test::Pixels covered = Frame();
  // Below the covering dialog nothing is drawn: the red fill and the green dialog both read blue,
  // while the dialog above the cover still draws.
  EXPECT_EQ(covered.At(5, 5), kBlue);
  EXPECT_EQ(covered.At(55, 55), kBlue);
  EXPECT_EQ(covered.At(205, 205), kGreen);

  // With top-modal-only drawing the cover is left out too, so 5,5 reads black and only the top
  // dialog shows.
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
  // Render is driven directly rather than through Frame, so the viewport and clip rectangle are
  // set to the full screen first and the back buffer is read afterwards.
  mRenderer->SetViewport(TRect(0, 0, 1024, 768));
  mRenderer->SetClipRect(TRect(0, 0, 1024, 768));
  mManager->Render();
  const d3d9test::Pixels pixels = BackBuffer();
  EXPECT_EQ(pixels.At(5, 5), kRed);
  // The overlay covering 10 to 29 lies over the red fill covering 0 to 19, and 15,15 reads blue,
  // so the overlays draw after the stack.
  EXPECT_EQ(pixels.At(15, 15), kBlue);
  EXPECT_FALSE(mManager->IsLayoutChanged());
}

}  // namespace

namespace {

using namespace VK50;

// Notes every mouse and key call with its point; answers true for the
// event types in `takes`.
class TInputWindow : public TWindow {
 public:
  // The journal belongs to the fixture, and every mouse or key call below appends one entry to it.
  TInputWindow(const char* name, std::vector<std::string>* journal) : mJournal(journal) { SetName(name); }
  bool OnMouseDown(const TPoint& p) override { return Note("down", p, 1); }
  bool OnMouseUp(const TPoint& p) override { return Note("up", p, 3); }
  bool OnMouseMove(const TPoint& p) override { return Note("move", p, 4); }
  // A leave is noted without a point and never reports itself handled, whatever mTakes holds.
  bool OnMouseLeave() override {
    mJournal->push_back(GetName().Data() + std::string(":leave"));
    return false;
  }
  // The key code is noted as x with y 0, so code 65 is journaled as key(65,0).
  bool OnKeyDown(std::uint8_t key, int) override { return Note("key", {key, 0}, 7); }

  // The bit 1 << type takes that event type, using the numbers passed to Note (1 down, 3 up, 4
  // move, 7 key), which are the same numbers Send puts in TInputEvent::type.
  int mTakes = 0;  // bit per event type
  void TakeFocus() { mFlags |= kWindowTakesFocus; }

 private:
  bool Note(const char* what, const TPoint& p, int type) {
    mJournal->push_back(GetName().Data() + std::string(":") + what + "(" + std::to_string(p.x) + "," +
                        std::to_string(p.y) + ")");
    // For example, mTakes = 1 << 1 takes presses only, while 0 returns false for every event.
    return (mTakes & (1 << type)) != 0;
  }
  std::vector<std::string>* mJournal;
};

class InputTest : public gui_test::GuiFixture {
 protected:
  TInputWindow* Add(TWindow* parent, const char* name, int left, int top, int width, int height) {
    auto* window = new TInputWindow(name, &mJournal);
    parent->AddChild(window, false);
    window->SetPosition(left, top);
    window->SetSize(width, height);
    return window;
  }
  void Send(int type, int x, int y) {
    TInputEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    mManager->HandleInput(event);
  }
  // The swap empties the journal, so each check sees only the entries made since the previous
  // call.
  std::vector<std::string> Journal() {
    std::vector<std::string> out;
    out.swap(mJournal);
    return out;
  }
  // The names of the untargeted messages delivered, through a handler.
  std::vector<std::string>* CatchMessages() {
    mManager->AddMessageHandler([this](TMessage* message) {
      mMessages.push_back(message->GetName().Data());
      return true;
    });
    return &mMessages;
  }
  std::vector<std::string> mMessages;
};

TEST_F(InputTest, APressFirstMovesTheFocusThenBubbles) {
  TInputWindow* panel = Add(mScreen, "panel", 100, 100, 200, 200);
  panel->TakeFocus();
  Add(panel, "child", 10, 10, 50, 50);
  // 120,130 is 10,20 in the child at screen 110,110 and 20,30 in the panel; this first press
  // reaches only the child and moves the focus to the panel.
  Send(1, 120, 130);
  EXPECT_EQ(Journal(), std::vector<std::string>{"child:down(10,20)"});
  EXPECT_EQ(mManager->GetFocus(), panel);
  // With the focus already on the panel, the same press bubbles from the child to the panel.
  Send(1, 120, 130);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"child:down(10,20)", "panel:down(20,30)"}));
}

TEST_F(InputTest, SmallWindowsAreHitUpToSixteenPixelsAway) {
  Add(mScreen, "button", 100, 100, 10, 10);
  // 84 is 16 pixels left of the 10-wide button and is noted as local -16, while 83 is 17 away and
  // hits nothing.
  Send(1, 84, 105);
  EXPECT_EQ(Journal(), std::vector<std::string>{"button:down(-16,5)"});
  Send(1, 83, 105);
  EXPECT_TRUE(Journal().empty());
}

TEST_F(InputTest, AnUnhandledPressReachesTheSiblingBelowBeforeTheParent) {
  TInputWindow* parent = Add(mScreen, "parent", 0, 0, 400, 400);
  Add(parent, "b", 50, 50, 100, 100);
  TInputWindow* a = Add(parent, "a", 60, 60, 100, 100);  // topmost
  Add(a, "a-child", 0, 0, 80, 80);
  // a was added last and is the topmost; the press goes down a's chain, then to the sibling b
  // beneath it (20,20 there), and only then to the parent.
  Send(1, 70, 70);
  EXPECT_EQ(Journal(),
            (std::vector<std::string>{"a-child:down(10,10)", "a:down(10,10)", "b:down(20,20)", "parent:down(70,70)"}));
}

TEST_F(InputTest, NothingBubblesOutOfADialog) {
  Add(mScreen, "under", 0, 0, 400, 400)->mTakes = 1 << 1;
  auto* dialog = new TModalWindow;
  dialog->SetSize(300, 300);
  mManager->PushModal(dialog);
  Add(dialog, "inside", 10, 10, 100, 100);
  // Nothing inside takes the press, and it stops at the dialog although under, below it, would
  // take it.
  Send(1, 20, 20);
  EXPECT_EQ(Journal(), std::vector<std::string>{"inside:down(10,10)"});
}

TEST_F(InputTest, UnhandledKeysAndReleasesBecomeScriptMessages) {
  CatchMessages();
  TWindowHost host;
  // keyName names only code -13 here; other codes give "?".
  host.keyName = [](int code) { return code == -13 ? TString("F5") : TString("?"); };
  mManager->SetHost(host);
  TInputWindow* focus = Add(mScreen, "focus", 0, 0, 10, 10);
  TInputEvent key;
  key.type = 7;
  key.code = 65;
  mManager->SetFocus(nullptr);
  mManager->HandleInput(key);  // without a focus window nothing is posted
  EXPECT_TRUE(mMessages.empty());
  mManager->SetFocus(focus);
  // The focus window is set but does not take keys, so code 65 comes out as raw:A.
  mManager->HandleInput(key);
  key.code = -13;
  // Code -13 goes through the host's keyName and comes out as key:F5.
  mManager->HandleInput(key);
  focus->mTakes = 1 << 7;
  // Now the focus window takes type 7, so this key posts nothing.
  mManager->HandleInput(key);
  // A release at 900,700 hits no window and comes out as mouse:up.
  Send(3, 900, 700);
  EXPECT_EQ(mMessages, (std::vector<std::string>{"raw:A", "key:F5", "mouse:up"}));
}

TEST_F(InputTest, ATrackedWindowGetsMovesOutsideItWhileItTracks) {
  TInputWindow* slider = Add(mScreen, "slider", 100, 100, 50, 10);
  slider->mTakes = 1 << 4;
  mScreen->TrackWindow(slider);
  Send(4, 500, 500);
  // 500,500 is far outside the slider's 100 to 149 by 100 to 109, yet it gets a leave and then the
  // move at local 400,400.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"slider:leave", "slider:move(400,400)"}));
  mScreen->UntrackWindow(slider);
  Send(4, 500, 500);
  EXPECT_TRUE(Journal().empty());
}

TEST_F(InputTest, AWindowHitBeforeItsInitLogsTheMissingBaseCall) {
  TInputWindow* window = Add(mScreen, "early", 0, 0, 100, 100);
  // Setting kWindowInitPending by hand makes the window look uninitialised when the press hits it.
  window->SetFlags(window->GetFlags() | kWindowInitPending);
  TakeLog();
  Send(1, 50, 50);
  const std::vector<std::string> log = TakeLog();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log[0].find("[early]"), std::string::npos);
  EXPECT_NE(log[0].find("being used before TWindow::Init() was called in the base class. Are you forgetting to "
                        "call the base class?"),
            std::string::npos);
  EXPECT_EQ(window->GetFlags() & kWindowInitPending, 0u);
}

}  // namespace

namespace {

using namespace VK50;

class OverlayInputTest : public InputTest {};

TEST_F(OverlayInputTest, ShownOverlaysGetMouseEventsBeforeTheTopModal) {
  Add(mScreen, "under", 0, 0, 400, 400);
  auto* overlay = new TInputWindow("overlay", &mJournal);
  overlay->SetPosition(100, 100);
  overlay->SetSize(100, 100);
  overlay->mTakes = 1 << 1;
  mManager->AddOverlay(overlay);
  Send(1, 150, 150);
  // 150,150 is 50,50 inside the overlay, which takes the press, so under never sees it.
  EXPECT_EQ(Journal(), std::vector<std::string>{"overlay:down(50,50)"});
  // The disabled overlay is passed over, and under gets the press at its own 150,150.
  overlay->SetFlag(kWindowEnabled, false);
  Send(1, 150, 150);
  EXPECT_EQ(Journal(), std::vector<std::string>{"under:down(150,150)"});
}

TEST_F(OverlayInputTest, LeavingTheHostWindowTellsEveryTrackedWindow) {
  TInputWindow* a = Add(mScreen, "a", 0, 0, 10, 10);
  TInputWindow* b = Add(mScreen, "b", 20, 0, 10, 10);
  mScreen->TrackWindow(a);
  mScreen->TrackWindow(b);
  // Type 5, the pointer leaving the host window, gives each tracked window a leave in the order
  // they were tracked.
  Send(5, 0, 0);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"a:leave", "b:leave"}));
}

}  // namespace
