// The game's window functions: lookups, truncations and neutral answers, the
// two flag bits, the deferred "EnableWindow", depth and parent changes with
// the refused cycles, the widgets and the scene triggers.
#include "game/session/WindowFunctions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AniTestSupport.h"
#include "core/gui/TButton.h"
#include "core/gui/TSlider.h"
#include "core/gui/TText.h"
#include "core/script/LuaBinding.h"
#include "game/ui/GameWidgets.h"
#include "game/session/GameWindowTypes.h"
#include "game/base/TImageWindow.h"
#include "game/items/TGameItem.h"
#include "game/ui/TProgress.h"

using VK50::TWindow;

namespace {

// Texts passed to any TRecordingText's SetText, in call order; cleared in SetUp because the vector
// outlives each test.
std::vector<std::string> sTexts;
// The number of OnMouseLeave calls on TLeaveItem windows; reset in SetUp.
int sLeaves = 0;

class TRecordingText : public TExText {
 public:
  // The text is recorded only; it is not passed on to TExText.
  void SetText(const VK50::TString& text) override { sTexts.push_back(text.Data()); }
};
TWindow* RecordingText() { return new TRecordingText; }

class TLeaveItem : public TGameItem {
 public:
  // Counts the call and answers true.
  bool OnMouseLeave() override {
    ++sLeaves;
    return true;
  }
};
TWindow* LeaveItem() { return new TLeaveItem; }

// Visible and Enabled each test a single flag bit; IsShown, as the visibility test shows, needs
// both.
bool Visible(const TWindow* w) { return (w->GetFlags() & VK50::kWindowVisible) != 0; }
bool Enabled(const TWindow* w) { return (w->GetFlags() & VK50::kWindowEnabled) != 0; }

class WindowFunctionsTest : public AniTest {
 protected:
  void SetUp() override {
    AniTest::SetUp();
    sTexts.clear();
    sLeaves = 0;
    // Registering these creators lets description text name these window types.
    for (auto [name, creator] : {std::pair{"ImageWindow", &ImageWindow}, {"GameItem", &GameItem},
                                 {"LeaveItem", &LeaveItem}, {"ExButton", &ExButton}, {"RecordingText", &RecordingText},
                                 {"CustomTextEdit", &CustomTextEdit}, {"Progress", &Progress}}) {
      mScript->RegisterWindowType(name, creator);
    }
    StartGame(true);
  }
  // Builds the description's windows below the window.
  void Build(TWindow* parent, const std::string& text) { mManager->RunLuaWithWindow(parent, ("MakeDialog { " + text + " }").c_str()); }
  TWindow* Find(const char* name, TWindow* root = nullptr) { return TWindow::FindChild(root != nullptr ? root : mStage, name, -1); }
  // Walks the child list from its head, so names come out in list order.
  std::vector<std::string> ChildNames(TWindow* parent) {
    std::vector<std::string> names;
    VK50::TQvIterator<TWindow*> it(parent->GetChildren().Begin());
    for (; it.Value() != nullptr; it.Next()) names.push_back((*it.Value())->GetName().Data());
    return names;
  }
};

TEST_F(WindowFunctionsTest, GeometryIsTruncatedAndFoundByItsLookups) {
  Build(mGame, "Window { name = 'box', x = 10, y = 20, w = 21, h = 21 }, "
               "ImageWindow { name = 'scene', show = true, x = 100, y = 0, w = 300, h = 300, Window { name = 'door' } }");
  Build(mStage, "Window { name = 'door' }, Window { name = 'outside', x = 7 }");
  // The game sits at the stage's origin, so screen and stage coordinates agree.
  EXPECT_EQ(GetWindowCenter("box", 0), 20.5f);
  EXPECT_EQ(GetWindowCenter("box", 1), 30.5f);
  // An axis other than 0, here 7, also answers the y value.
  EXPECT_EQ(GetWindowCenter("box", 7), 30.5f);
  EXPECT_EQ(GetWindowSize("box", 0), 21.0f);
  EXPECT_EQ(GetWindowSize("box", 1), 21.0f);
  EXPECT_EQ(GetWindowCenter("missing", 0), 0.0f);
  // 'outside' sits on the stage, not below the game, so the lookup misses and answers 0.
  EXPECT_EQ(GetWindowSize("outside", 0), 0.0f) << "game-child lookup: not below the game";
  EXPECT_STREQ(GetWindowParent("door").Data(), "scene");
  EXPECT_STREQ(GetWindowParent("box").Data(), "GameField");
  EXPECT_STREQ(GetWindowParent("missing").Data(), "");

  // Through Lua, bound as the game binds it: numbers truncate towards zero.
  VK50::LuaPushClosure(Lua(), &SetWindowRect);
  // SetWindowRect is bound as a Lua global through the same closure binding the game uses.
  lua_setglobal(Lua(), "SetWindowRect");
  RunLua("SetWindowRect('box', 10.9, 20.2, 100.7, 50.5)");
  // 10.9 becomes 10, 20.2 becomes 20, 100.7 becomes 100 and 50.5 becomes 50, so the rectangle runs
  // from (10, 20) to (110, 70).
  EXPECT_EQ(Find("box")->GetRect(), (VK50::TRect{10, 20, 110, 70}));
  RunLua("SetWindowRect('box', -10.9, '3.7', 1, 1)");
  // -10.9 truncates to -10 and the string '3.7' to 3, so right is -10 + 1 = -9 and bottom is 3 + 1
  // = 4.
  EXPECT_EQ(Find("box")->GetRect(), (VK50::TRect{-10, 3, -9, 4}));
  // A prefixed name looks below its scene; the window outside keeps its place.
  SetWindowRect("scene:door", 1, 2, 3, 4);
  // A position of (1,2) with size (3,4) gives the rectangle (1,2) to (4,6).
  EXPECT_EQ(Find("door", Find("scene"))->GetRect(), (VK50::TRect{1, 2, 4, 6}));
  SetWindowRect("outside", 5, 5, 5, 5);  // plain name: the whole screen
  EXPECT_EQ(Find("outside")->GetRect(), (VK50::TRect{5, 5, 10, 10}));
  SetWindowRect("missing", 1, 1, 1, 1);
  SetWindowRect("nowhere:box", 3, 3, 3, 3);  // no such scene: below the screen
  // box moved to (3,3)-(6,6): an unknown scene prefix falls back to a search of the whole screen.
  EXPECT_EQ(Find("box")->GetRect(), (VK50::TRect{3, 3, 6, 6}));
}

TEST_F(WindowFunctionsTest, VisibilityAndEnablingTouchOneBitEach) {
  Build(mGame, "Window { name = 'w' }");
  TWindow* w = Find("w");
  ASSERT_TRUE(w->IsShown());
  SetWindowVisible("w", false);
  SetButtonEnabled("w", false);
  // Each call cleared its own bit, so both are now clear.
  EXPECT_FALSE(Visible(w) || Enabled(w));
  SetWindowVisible("w", true);
  EXPECT_FALSE(w->IsShown()) << "still disabled";
  SetButtonEnabled("w", true);
  EXPECT_TRUE(w->IsShown());
  // EnableWindow clears only the visible bit and leaves the enabled bit set.
  EnableWindow("w", false);
  EXPECT_FALSE(Visible(w));
  EXPECT_TRUE(Enabled(w));
  EnableWindow("w", true);
  EXPECT_TRUE(w->IsShown());

  Build(mGame, "Window { name = 'parent', Window { name = 'child' } }");
  // The child is found below the named parent. An unknown parent, as in the next call, changes
  // nothing.
  EnableChildWindow("parent", "child", false);
  EXPECT_FALSE(Visible(Find("child")));
  EnableChildWindow("missing", "child", true);
  EXPECT_FALSE(Visible(Find("child")));
}

TEST_F(WindowFunctionsTest, EnableWindowIsDeferredForASceneStillToBuild) {
  // childrenItems is description text that is not built until LoadChildren runs.
  Build(mGame, "ImageWindow { name = 'scene', show = true, childrenItems = \"Window { name = 'door' }\" }");
  auto* scene = TImageWindow::Cast(Find("scene"));
  EnableWindow("scene:door", false);
  // The door does not exist yet, so the call stores a deferred visibility change on the scene
  // instead.
  EXPECT_TRUE(scene->FindDeferredChange("door", TBaseDialog::kDeferVisibility, 0, false));
  scene->LoadChildren();
  TWindow* door = Find("door", scene);
  ASSERT_NE(door, nullptr);
  EXPECT_TRUE(Visible(door)) << "not applied until the scene change applies it";
  // The stored change (hidden) is applied only here.
  scene->ApplyDeferredChanges();
  EXPECT_FALSE(Visible(door));
  // Built now: at once.
  EnableWindow("scene:door", true);
  EXPECT_TRUE(Visible(door));
  // For a built child the change is immediate and nothing is stored; the applied entry is gone as
  // well.
  EXPECT_TRUE(scene->GetDeferredChanges().empty());
}

TEST_F(WindowFunctionsTest, DepthFunctionsReorderTheChildList) {
  Build(mGame, "Window { name = 'a' }, Window { name = 'b' }, Window { name = 'c' }, Window { name = 'g', Window { name = 'x' } }");
  // The head of the list is the last made, drawn last.
  ASSERT_EQ(ChildNames(mGame), (std::vector<std::string>{"g", "c", "b", "a"}));
  // 'a' is placed just before 'c' in the list, one step nearer the head.
  SetWindowDepth("a", "c");
  EXPECT_EQ(ChildNames(mGame), (std::vector<std::string>{"g", "a", "c", "b"})) << "just above the reference";
  // 'x' is a child of 'g', not a sibling of 'c', so 'c' goes to the tail of the list.
  SetWindowDepth("c", "x");
  EXPECT_EQ(ChildNames(mGame), (std::vector<std::string>{"g", "a", "b", "c"})) << "not a sibling: to the end";
  // SetForeDepth moves 'b' to the head of the list, the last place drawn.
  SetForeDepth("b");
  EXPECT_EQ(ChildNames(mGame), (std::vector<std::string>{"b", "g", "a", "c"}));
  SetWindowDepth("a", "missing");
  SetForeDepth("missing");
  EXPECT_EQ(ChildNames(mGame), (std::vector<std::string>{"b", "g", "a", "c"}));
}

TEST_F(WindowFunctionsTest, SetWindowParentMovesAWindowButNeverIntoItself) {
  Build(mGame, "Window { name = 'a', x = 5, y = 6, Window { name = 'a1', Window { name = 'a2' } } }, Window { name = 'b' }");
  TWindow* a = Find("a");
  TWindow* b = Find("b");
  SetWindowParent("a", "b");
  EXPECT_EQ(a->GetParent(), b);
  // The left edge keeps its number 5, which now counts from 'b'.
  EXPECT_EQ(a->GetRect().left, 5) << "coordinates now count from the new parent";
  EXPECT_EQ(ChildNames(b), (std::vector<std::string>{"a"}));
  const std::vector<std::string> before = ChildNames(mGame);
  // The refused targets are its current parent, an unknown name, itself, its child and its
  // grandchild; after each one both lists stay as they were.
  for (const char* parent : {"b", "missing", "a", "a1", "a2"}) {
    SCOPED_TRACE(parent);
    SetWindowParent("a", parent);  // its own parent, none, itself, descendants
    EXPECT_EQ(a->GetParent(), b);
    EXPECT_EQ(ChildNames(b), (std::vector<std::string>{"a"}));
    EXPECT_EQ(ChildNames(mGame), before);
  }
  SetWindowParent("missing", "b");
  SetWindowParent("a2", "GameField");
  EXPECT_EQ(Find("a2")->GetParent(), mGame);
  // The game is found by its name GameField, and the moved window goes to the head of its list.
  EXPECT_EQ(ChildNames(mGame).front(), "a2");
}

TEST_F(WindowFunctionsTest, WidgetFunctionsActOnTheirClassesOnly) {
  Build(mGame, "ExButton { name = 'ok', RecordingText { name = 'label' } }, Button { name = 'plain' }, "
               "RecordingText { name = 'text' }, Slider { name = 'slider' }, CustomTextEdit { name = 'edit' }, "
               "Progress { name = 'bar' }, Window { name = 'w' }");
  int clicks = 0;
  // Both buttons count clicks, so the total shows which of them PressButton reached.
  static_cast<VK50::TButton*>(Find("ok"))->SetAction([&](VK50::TButton*) { ++clicks; });
  static_cast<VK50::TButton*>(Find("plain"))->SetAction([&](VK50::TButton*) { ++clicks; });
  PressButton("ok");
  PressButton("plain");  // not the game's button
  PressButton("w");
  // Only the game's button class 'ok' is pressed; the plain Button and the Window are ignored.
  EXPECT_EQ(clicks, 1);

  SetButtonOn("ok", true);
  EXPECT_TRUE(VK50::CastToButton(Find("ok"))->IsOn());
  SetButtonOn("w", true);
  SetButtonLabel("ok", "Go");
  SetTextLabel("text", "Hello");
  SetTextLabel("ok", "not a text");
  // The label of 'ok' reaches its RecordingText child as "Go". SetTextLabel on 'ok' is ignored
  // because 'ok' is not a text.
  EXPECT_EQ(sTexts, (std::vector<std::string>{"Go", "Hello"}));
  SetTextScale("text", 2.5f);
  auto* text = VK50::CastToText(Find("text"));
  EXPECT_EQ(text->GetScale(), 2.5f);
  // SetTextScale changes the scale and leaves the draw factor at 1.
  EXPECT_EQ(text->GetDrawFactor(), 1.0f);
  SetTextColor("missing", 1, 0, 0, 1);

  auto* edit = dynamic_cast<TCustomTextEdit*>(Find("edit"));
  SetTextEditClearInit("edit", false);
  // The flag is inverted: clearing off means the initial text is kept.
  EXPECT_TRUE(edit->GetKeepInitialText());
  SetTextEditClearInit("edit", true);
  EXPECT_FALSE(edit->GetKeepInitialText());

  struct SliderCase {
    float set;
    float read;
  };
  // Slider values are clamped to the range 0 to 1.
  for (const SliderCase& c : {SliderCase{0.25f, 0.25f}, {2.0f, 1.0f}, {-1.0f, 0.0f}}) {
    SetSliderValue("slider", c.set);
    EXPECT_EQ(GetSliderValue("slider"), c.read) << c.set;
  }
  // A window that is not a slider, or a name that is not found, reads -1.
  EXPECT_EQ(GetSliderValue("ok"), -1.0f);
  EXPECT_EQ(GetSliderValue("missing"), -1.0f);

  auto* bar = TProgress::Cast(Find("bar"));
  // Progress is clamped to the range 0 to 1 as well.
  for (auto [set, read] : {std::pair{0.5f, 0.5f}, {3.0f, 1.0f}, {-2.0f, 0.0f}}) {
    SetProgress("bar", set);
    EXPECT_EQ(bar->GetProgress(), read);
  }
  SetProgress("w", 1);

  EXPECT_EQ(GetHudWidth("missing"), 0.0f);
  EXPECT_EQ(GetHudHeight("w"), 0.0f);
  // The loading progress reads 1 because no asset is waited for.
  EXPECT_EQ(GetLoadingProgress(), 1.0f) << "no asset is waited for";
  EXPECT_EQ(GetGameProgress("w"), 0.0f);
}

TEST_F(WindowFunctionsTest, MouseListenersLeaveOnlyWhenNeitherFlagIsSet) {
  Build(mGame, "LeaveItem { name = 'item' }, Window { name = 'group', LeaveItem { name = 'inner' }, Window { name = 'plain' } }");
  UpdateMouseListener("item");
  EXPECT_EQ(sLeaves, 0);
  // Clearing both the enabled and visible bits makes the next update call OnMouseLeave.
  Find("item")->SetFlags(Find("item")->GetFlags() & ~(VK50::kWindowEnabled | VK50::kWindowVisible));
  UpdateMouseListener("item");
  EXPECT_EQ(sLeaves, 1);
  // 'group' is a plain window, not a game item, so no leave is counted.
  UpdateMouseListener("group");  // not a game item
  EXPECT_EQ(sLeaves, 1);

  UpdateMouseChildListener("group", "inner");
  EXPECT_EQ(sLeaves, 1);
  // SetFlag with false clears both bits at once.
  Find("inner")->SetFlag(VK50::kWindowEnabled | VK50::kWindowVisible, false);
  UpdateMouseChildListener("group", "inner");
  EXPECT_EQ(sLeaves, 2);
  UpdateMouseChildListener("missing", "inner");
  EXPECT_EQ(sLeaves, 2);
}

TEST_F(WindowFunctionsTest, SceneTriggersThroughTheirFunctions) {
  Build(mGame, "ImageWindow { name = 'hall' }, Window { name = 'w' }");
  SetSwitchScenesTriggerAvailibility("hall", "door", true);
  // Setting a trigger that was never added changes nothing and creates no entry in the scene's
  // flag map.
  EXPECT_FALSE(GetSwitchScenesTriggerAvailibility("hall", "door")) << "never added";
  EXPECT_TRUE(TImageWindow::Cast(Find("hall"))->GetFlagMap().empty());
  AddSwitchScenesTriggerAvailibility("hall", "door", true);
  EXPECT_TRUE(GetSwitchScenesTriggerAvailibility("hall", "door"));
  SetSwitchScenesTriggerAvailibility("hall", "door", false);
  EXPECT_FALSE(GetSwitchScenesTriggerAvailibility("hall", "door"));
  // 'w' is not an image window, so the add is ignored and its trigger reads false.
  AddSwitchScenesTriggerAvailibility("w", "door", true);
  EXPECT_FALSE(GetSwitchScenesTriggerAvailibility("w", "door"));
  EXPECT_FALSE(GetSwitchScenesTriggerAvailibility("missing", "door"));
}

}  // namespace
