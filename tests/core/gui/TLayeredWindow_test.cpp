/*
 * Tests how a layered window shows and hides its children by layer. A child added while a layer is
 * selected joins that layer, and selecting a layer shows only its members. Selecting -1 puts later
 * children in every layer, reselecting the current layer changes nothing, and out-of-range layers
 * are logged and ignored. SetUp places one TLayeredWindow under the screen, and Child adds plain
 * windows to it, so each child's layer depends on which layer is current when Child runs.
 */
#include "core/gui/TLayeredWindow.h"

#include "GuiTestSupport.h"
#include "core/gui/TButton.h"

namespace {

using namespace VK50;

class LayeredWindowTest : public gui_test::GuiFixture {
 protected:
  // The new window joins whichever layer is selected at the moment of the call.
  TWindow* Child(const char* name) {
    auto* w = new TWindow;
    w->SetName(name);
    mLayered->AddChild(w, false);
    return w;
  }
  // Reads only the visible bit, which SelectLayer sets and clears; other flags play no part.
  static bool Shown(const TWindow* w) { return (w->GetFlags() & kWindowVisible) != 0; }

  void SetUp() override {
    GuiFixture::SetUp();
    mLayered = new TLayeredWindow;
    mScreen->AddChild(mLayered, false);
  }
  TLayeredWindow* mLayered = nullptr;
};

TEST_F(LayeredWindowTest, EachSelectionShowsOnlyItsLayer) {
  TWindow* a = Child("a");
  TWindow* b = Child("b");
  mLayered->SelectLayer(1);
  TWindow* c = Child("c");
  mLayered->SelectLayer(0);
  EXPECT_TRUE(Shown(a) && Shown(b));
  EXPECT_FALSE(Shown(c));
  mLayered->SelectLayer(1);
  EXPECT_FALSE(Shown(a) || Shown(b));
  EXPECT_TRUE(Shown(c));
  // -1 shows layer 0 and puts later children in every layer.
  mLayered->SelectLayer(-1);
  EXPECT_TRUE(Shown(a) && Shown(b));
  EXPECT_FALSE(Shown(c));
  TWindow* d = Child("d");
  // d was added after SelectLayer(-1), so it belongs to all kLayerCount layers, not just the one
  // shown.
  for (int layer = 0; layer < TLayeredWindow::kLayerCount; ++layer) EXPECT_TRUE(mLayered->IsInLayer(d, layer));
  // Removal takes the child out of every layer.
  EXPECT_TRUE(mLayered->RemoveChild(d));
  for (int layer = 0; layer < TLayeredWindow::kLayerCount; ++layer) EXPECT_FALSE(mLayered->IsInLayer(d, layer));
  // Once removed, d has no parent to delete it, so the test hands it to the manager.
  mManager->SafeDestroyWindow(d);
}

TEST_F(LayeredWindowTest, ReselectingTheCurrentLayerLeavesTheFlagsAlone) {
  TWindow* a = Child("a");
  a->SetFlag(kWindowVisible, false);  // hidden by a script
  // Clears the flag first, so that IsLayoutChanged below reports only what SelectLayer(0) did.
  mManager->ClearLayoutChanged();
  mLayered->SelectLayer(0);
  EXPECT_FALSE(Shown(a));
  EXPECT_FALSE(mManager->IsLayoutChanged());
}

TEST_F(LayeredWindowTest, ALayerOutsideTheFourIsLoggedAndIgnored) {
  TWindow* a = Child("a");
  mLayered->SetName("layers");
  // 4 is one past the last of the four layers, -2 is below the special -1, and 1000 is far out;
  // each must leave layer 0 and its visibility untouched.
  for (int bad : {4, -2, 1000}) {
    // Drops earlier log lines, so the count below is exactly what this SelectLayer call wrote.
    TakeLog();
    mLayered->SelectLayer(bad);
    EXPECT_EQ(TakeLog().size(), 1u) << bad;
    EXPECT_EQ(mLayered->GetCurrentLayer(), 0);
    EXPECT_TRUE(Shown(a));
  }
}

TEST_F(LayeredWindowTest, AButtonIsALayeredWindowWithTheButtonIdentity) {
  auto* button = new TButton;
  mScreen->AddChild(button, false);
  EXPECT_EQ(CastToButton(button), button);
  EXPECT_TRUE(button->IsA(TypeIdentityOf(&LayeredWindow)));
  EXPECT_TRUE(button->IsA(TypeIdentityOf(&Window)));
  // CastToButton gives null both for a layered window that is not a button and for a null pointer.
  EXPECT_EQ(CastToButton(mLayered), nullptr);
  EXPECT_EQ(CastToButton(nullptr), nullptr);
}

}  // namespace
