// The game dialog base, through the scene window built from Lua: children
// built on demand, show and hide, deferred changes and their saved form, the
// skip family on the fake clock, the click hooks and "LoadSceneImages".
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AniTestSupport.h"
#include "SavedNumbers.h"
#include "tests/common/TempGameFolder.h"
#include "core/foundation/TBuffer.h"
#include "game/session/DialogFunctions.h"
#include "game/scene3d/TScene3D.h"
#include "game/ui/TProgress.h"
#include "game/fx/TFxEmitter.h"
#include "game/session/GameWindowTypes.h"
#include "game/base/TAni.h"
#include "game/base/TBaseDialog.h"
#include "game/base/TImageWindow.h"
#include "game/items/TGameItem.h"
#include "game/items/TGameItemEx.h"
#include "game/minigames/TGameJoinPieces.h"

using VK50::TBuffer;
using VK50::TWindow;

namespace {

// Tests the visible bit of the window's flags.
bool Visible(const TWindow* w) { return (w->GetFlags() & VK50::kWindowVisible) != 0; }

class BaseDialogTest : public AniTest {
 protected:
  void SetUp() override {
    AniTest::SetUp();
    mScript->RegisterWindowType("ImageWindow", &ImageWindow);
    mScript->RegisterWindowType("GameItem", &GameItem);
    mScript->RegisterWindowType("GameItemEx", &GameItemEx);
    mScript->RegisterWindowType("FxEmitter", &FxEmitter);
    mScript->RegisterWindowType("Progress", &Progress);
    // Note appends to gLog; Log() reads the notes and clears them.
    RunLua("gLog = {} function Note(s) table.insert(gLog, s) end");
  }

  // A scene window made from the description's fields under the parent (the
  // stage by default).
  TImageWindow* MakeScene(const std::string& fields, TWindow* parent = nullptr) {
    // Builds the scene, a 200 by 100 window named 'scene', under the given parent, then finds it
    // again by name. The result is null if the found child is not an image window.
    mManager->RunLuaWithWindow(parent != nullptr ? parent : mStage,
                               ("MakeDialog { ImageWindow { name = 'scene', w = 200, h = 100, " + fields + " } }").c_str());
    return TImageWindow::Cast(TWindow::FindChild(parent != nullptr ? parent : mStage, "scene", 1));
  }
  // Joins the notes with single spaces and empties gLog, so each check sees only the notes made
  // since the previous one.
  std::string Log() {
    lua_State* state = Lua();
    luaL_dostring(state, "return table.concat(gLog, ' ')");
    std::string text = lua_tostring(state, -1);
    lua_pop(state, 1);
    RunLua("gLog = {}");
    return text;
  }
  // Runs the dialog's update after each 20 ms step of the game's frame.
  void Run(TBaseDialog* dialog, int ms) {
    // Steps come in whole 20 ms units, so 260 ms is 13 steps and 1040 ms is 52.
    for (int t = 0; t < ms; t += 20) {
      Step(20);
      dialog->Update();
    }
  }
};

TEST_F(BaseDialogTest, ChildrenAreBuiltOnceFromTheirTextWithTheBackgroundImageFound) {
  TempGameFolder folder;
  struct Case {
    const char* file;  // the only image file there is
    const char* image;  // the background item's image
  };
  const Case cases[] = {
      {"assets/images/room.jpg", "images/room"},
      {"assets/images/room.png", "images/room"},
      {"assets/images/room.pvr", "images/room"},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file != nullptr ? c.file : "none");
    // All three extensions are removed, so only the case's own file exists.
    for (const char* ext : {".jpg", ".png", ".pvr"}) std::remove(folder.Path(std::string("assets/images/room") + ext).c_str());
    if (c.file != nullptr) folder.Write(c.file, "x");
    TImageWindow* scene = MakeScene("image = 'images/room', childrenItems = \"GameItem { name = 'door' }\"");
    ASSERT_NE(scene, nullptr);
    EXPECT_FALSE(scene->AreChildrenLoaded());
    EXPECT_EQ(scene->GetChildren().GetCount(), 0u);
    scene->LoadChildren();
    // The second call builds nothing, so there are two children: background_fake and door.
    scene->LoadChildren();  // built once
    EXPECT_TRUE(scene->AreChildrenLoaded());
    ASSERT_EQ(scene->GetChildren().GetCount(), 2u);
    auto* background = TGameItem::Cast(TWindow::FindChild(scene, "background_fake", 1));
    ASSERT_NE(background, nullptr);
    // Whichever of the three extensions exists, the image name is the path without it. With no
    // file at all, the name is empty.
    EXPECT_STREQ(background->GetImageName().Data(), c.image);
    EXPECT_EQ(background->GetWidth(), 200);
    EXPECT_EQ(background->GetHeight(), 100);
    EXPECT_FALSE(background->IsSerializable());
    EXPECT_NE(TWindow::FindChild(scene, "door", 1), nullptr);
    // Each case unloads, detaches and destroys its scene, so the next case can make another window
    // named 'scene'.
    scene->UnloadChildren();
    EXPECT_FALSE(scene->AreChildrenLoaded());
    EXPECT_EQ(scene->GetChildren().GetCount(), 0u);
    mManager->DestroyPendingWindows();
    mStage->RemoveChild(scene);
    mManager->SafeDestroyWindow(scene);
    mManager->DestroyPendingWindows();
  }

  // This scene has no childrenItems, so nothing is built, it does not count as loaded, and no
  // change can be queued on it.
  TImageWindow* bare = MakeScene("");
  bare->LoadChildren();
  EXPECT_FALSE(bare->AreChildrenLoaded());
  EXPECT_EQ(bare->GetChildren().GetCount(), 0u);
  EXPECT_FALSE(bare->QueueDeferredChange("door", TBaseDialog::kDeferVisibility, 0, true));
}

TEST_F(BaseDialogTest, Scenes3DCountTheirObjectsAgainOnceTheChildrenAreBuilt) {
  mScript->RegisterWindowType("Scene3D", &Scene3D);
  TImageWindow* scene = MakeScene("childrenItems = \"Window { name = 'w', Scene3D { name = 's3d' } }\"");
  auto* outside = new TScene3D;
  mStage->AddChild(outside, false);
  outside->SetObjectCount(5);
  scene->LoadChildren();
  // The children's load does not recount a Scene3D that lies outside the dialog.
  EXPECT_EQ(outside->GetObjectCount(), 5) << "not below the dialog";
  // The scene window names itself "Scene3D" whatever its description says.
  auto* s3d = TScene3D::Cast(TWindow::FindChild(scene, "Scene3D", -1));
  ASSERT_NE(s3d, nullptr);
  s3d->SetObjectCount(3);
  // The count set by hand is replaced by the one CollectScene3DObjects finds, here 0.
  CollectScene3DObjects(scene);
  EXPECT_EQ(s3d->GetObjectCount(), 0);
}

TEST_F(BaseDialogTest, RunOnLoadedCallsTheFunctionWhenThereIsOne) {
  TImageWindow* scene = MakeScene("OnLoaded = function() Note('loaded') end");
  scene->RunOnLoaded();
  // OnLoaded runs on every call, not only the first.
  scene->RunOnLoaded();
  EXPECT_EQ(Log(), "loaded loaded");
  mStage->RemoveChild(scene);
  mManager->SafeDestroyWindow(scene);
  mManager->DestroyPendingWindows();
  // A string in place of a function runs nothing and notes nothing.
  MakeScene("OnLoaded = 'not a function'")->RunOnLoaded();
  EXPECT_EQ(Log(), "");
}

TEST_F(BaseDialogTest, AnImageNameIsQuotedAsData) {
  TempGameFolder folder;
  // The file name contains a double quote, which must reach the background item unchanged.
  folder.Write("assets/images/a\"b.png", "x");
  TImageWindow* scene = MakeScene("image = 'images/a\"b', childrenItems = \"GameItem { name = 'door' }\"");
  scene->LoadChildren();
  auto* background = TGameItem::Cast(TWindow::FindChild(scene, "background_fake", 1));
  ASSERT_NE(background, nullptr);
  EXPECT_STREQ(background->GetImageName().Data(), "images/a\"b");
}

TEST_F(BaseDialogTest, ShowAndHideFadeAndRunTheirTextsOnceEach) {
  StartGame();
  TImageWindow* scene = MakeScene("showTime = 0.5, OnShow = \"Note('show')\", OnHide = \"Note('hide')\"");
  // A scene described without show or enabled starts hidden.
  EXPECT_FALSE(Visible(scene)) << "hidden without show or enabled";
  // OnShow runs at once, and the fade starts from alpha 0. With showTime 0.5, 260 ms gives about
  // 0.26 / 0.5 = 0.52, and 560 ms reaches 1.
  scene->ShowDialog(true);
  EXPECT_EQ(Log(), "show");
  EXPECT_TRUE(Visible(scene));
  EXPECT_EQ(scene->GetAlpha(), 0.0f);
  Run(scene, 260);
  EXPECT_NEAR(scene->GetAlpha(), 0.5f, 0.05f);
  Run(scene, 300);
  EXPECT_EQ(scene->GetAlpha(), 1.0f);
  EXPECT_EQ(Log(), "");

  // On hide, the alpha starts at 1. OnHide runs only when the fade has ended and the scene is
  // hidden.
  scene->ShowDialog(false);
  EXPECT_EQ(scene->GetAlpha(), 1.0f);
  Run(scene, 260);
  EXPECT_EQ(Log(), "");
  Run(scene, 300);
  EXPECT_EQ(scene->GetAlpha(), 0.0f);
  EXPECT_FALSE(Visible(scene));
  EXPECT_EQ(Log(), "hide");

  // While the game saves or loads, at once.
  mGame->SetSaveState(2);
  scene->ShowDialog(true);
  EXPECT_TRUE(Visible(scene));
  EXPECT_EQ(scene->GetAlpha(), 1.0f);
  EXPECT_EQ(scene->GetFade(), nullptr);
  scene->ShowDialog(true);
  EXPECT_EQ(Log(), "show");
  scene->ShowDialog(false);
  scene->ShowDialog(false);
  EXPECT_FALSE(Visible(scene));
  EXPECT_EQ(scene->GetAlpha(), 0.0f);
  EXPECT_EQ(Log(), "hide");

  // A hide that interrupts a running show fade goes on from where it is.
  mGame->SetSaveState(0);
  scene->ShowDialog(true);
  // 100 ms into the 0.5 s show, the alpha is about 0.2, and the hide fades down from there.
  Run(scene, 100);
  const float reached = scene->GetAlpha();
  scene->ShowDialog(false);
  EXPECT_EQ(scene->GetAlpha(), reached);
  Run(scene, 600);
  EXPECT_EQ(Log(), "show hide");
}

TEST_F(BaseDialogTest, DeferredChangesQueueFindNewestFirstAndApplyInOrder) {
  TImageWindow* scene = MakeScene(
      "childrenItems = \"GameItem { name = 'door' }, GameItem { name = 'key', alpha = 0 }, "
      "Window { name = 'sign' }, FxEmitter { name = 'fx' }, GameItemEx { name = 'ex' }\"");
  // The children are not built yet, so every change is queued.
  EXPECT_TRUE(scene->QueueDeferredChange("door", TBaseDialog::kDeferState, itHidden | itTrigger, true));
  EXPECT_TRUE(scene->QueueDeferredChange("door", TBaseDialog::kDeferState, itTrigger, false));
  EXPECT_TRUE(scene->QueueDeferredChange("sign", TBaseDialog::kDeferVisibility, 0, true));
  EXPECT_TRUE(scene->QueueDeferredChange("sign", TBaseDialog::kDeferVisibility, 0, false));
  EXPECT_TRUE(scene->QueueDeferredChange("key", TBaseDialog::kDeferAppearance, 0, true));
  EXPECT_TRUE(scene->QueueDeferredChange("fx", TBaseDialog::kDeferVisibility, 0, true));
  EXPECT_TRUE(scene->QueueDeferredChange("ex", TBaseDialog::kDeferState, 0x30, true));
  EXPECT_TRUE(scene->QueueDeferredChange("ex", TBaseDialog::kDeferState, 0x10, false));

  struct Query {
    const char* child;
    std::int32_t kind;
    std::int32_t bits;
    bool flag;
    bool found;
  };
  // The kinds 1, 2 and 3 stand for visibility, state and appearance, as queued above. A state
  // query matches if it shares a bit, a visibility query only if the bits are equal, and the flag
  // must always match.
  const Query queries[] = {
      {"door", 2, itHidden, true, true},     // shares a bit
      {"door", 2, itAvailable, true, false},  // shares none
      {"door", 2, itTrigger, false, true},
      {"Door", 2, itHidden, true, false},     // exact names
      {"sign", 1, 0, true, true},             // equal bits
      {"sign", 1, 1, true, false},
      {"key", 3, 0, false, false},            // no entry of that flag
  };
  for (const Query& q : queries) {
    EXPECT_EQ(scene->FindDeferredChange(q.child, q.kind, q.bits, q.flag), q.found) << q.child << " " << q.kind;
  }

  scene->LoadChildren();
  // Once the children exist, a change is refused rather than queued.
  EXPECT_FALSE(scene->QueueDeferredChange("door", TBaseDialog::kDeferState, itHidden, true)) << "children exist";
  // Changes are applied in queue order. The door gets hidden and trigger set and then trigger
  // cleared, which leaves hidden. The sign is shown and then hidden. The ex item gets 0x30 set and
  // then 0x10 cleared, which leaves 0x20.
  scene->ApplyDeferredChanges();
  EXPECT_TRUE(scene->GetDeferredChanges().empty());
  auto* door = TGameItem::Cast(TWindow::FindChild(scene, "door", 1));
  EXPECT_EQ(door->GetState() & (itHidden | itTrigger), itHidden);
  EXPECT_FALSE(Visible(TWindow::FindChild(scene, "sign", 1))) << "the last of two wins";
  auto* key = TGameItem::Cast(TWindow::FindChild(scene, "key", 1));
  EXPECT_EQ(key->GetAlpha(), 1.0f);
  EXPECT_TRUE(Visible(key));
  auto* fx = TFxEmitter::Cast(TWindow::FindChild(scene, "fx", 1));
  EXPECT_NE(fx->GetFx(), nullptr);
  EXPECT_TRUE(fx->IsActive());
  auto* ex = TGameItemEx::Cast(TWindow::FindChild(scene, "ex", 1));
  EXPECT_EQ(ex->GetState(), 0x20u);
}

TEST_F(BaseDialogTest, DeferredChangesSaveByteForByteAndRefuseADamagedList) {
  TImageWindow* scene = MakeScene("childrenItems = \"Window { name = 'sign' }\"");
  // 0x104 is written little-endian as 4, 1, 0, 0 in the set field. The second entry, with flag
  // false and bits 0, saves zeros throughout.
  scene->QueueDeferredChange("ab", TBaseDialog::kDeferState, 0x104, true);
  scene->QueueDeferredChange("c", TBaseDialog::kDeferAppearance, 0, false);
  TBuffer buffer;
  scene->SaveDeferredChanges(buffer);
  const std::vector<std::uint8_t> expected = {
      2, 0, 0, 0,                                             // count
      2, 0, 0, 0, 'a', 'b', 2, 0, 0, 0, 4, 1, 0, 0, 0, 0, 0, 0, 1,  // name, kind, set, clear, flag
      1, 0, 0, 0, 'c', 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  };
  ASSERT_EQ(buffer.GetSize(), static_cast<std::int32_t>(expected.size()));
  EXPECT_EQ(std::memcmp(buffer.GetData(), expected.data(), expected.size()), 0);

  TImageWindow* other = MakeScene("childrenItems = \"Window { name = 'sign' }\"", mScreen);
  other->QueueDeferredChange("old", TBaseDialog::kDeferVisibility, 0, true);
  buffer.SetPosition(0);
  // Loading replaces the queued 'old' entry with the two saved ones.
  ASSERT_TRUE(other->LoadDeferredChanges(buffer));
  ASSERT_EQ(other->GetDeferredChanges().size(), 2u) << "loading replaces the list";
  // 4 shares a bit with the saved 0x104, so the entry is found.
  EXPECT_TRUE(other->FindDeferredChange("ab", 2, 4, true));
  EXPECT_TRUE(other->FindDeferredChange("c", 3, 0, false));

  struct Bad {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  // Each damaged buffer is refused, the list is emptied (even of the 'old' entry queued just
  // before), and an error is logged.
  const Bad bad[] = {
      {"empty", {}},
      {"negative count", {0xff, 0xff, 0xff, 0xff}},
      {"count beyond the bytes", {0xff, 0xff, 0xff, 0x7f, 1, 0, 0, 0}},
      {"name length beyond the bytes", {1, 0, 0, 0, 0xff, 0xff, 0, 0, 'a', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"negative name length", {1, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff, 'a', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"cut short", std::vector<std::uint8_t>(expected.begin(), expected.end() - 1)},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    TBuffer damaged;
    damaged.AppendBytes(b.bytes.data(), static_cast<std::int32_t>(b.bytes.size()));
    damaged.SetPosition(0);
    other->QueueDeferredChange("old", TBaseDialog::kDeferVisibility, 0, true);
    EXPECT_FALSE(other->LoadDeferredChanges(damaged));
    EXPECT_TRUE(other->GetDeferredChanges().empty());
    EXPECT_TRUE(mLog.Contains("ERROR: TBaseDialog: damaged deferred changes of scene"));
  }
}

class SkipTest : public BaseDialogTest {
 protected:
  void SetUp() override {
    BaseDialogTest::SetUp();
    StartGame(true);
    // The skip family lives anywhere on screen, here beside the game.
    mManager->RunLuaWithWindow(mStage,
                               "MakeDialog { Window { name = 'skip_scene' }, Window { name = 'skip_dis_scene' }, "
                               "Progress { name = 'skip_prog_scene' }, Window { name = 'GameInfo_scene' }, "
                               "Window { name = 'GameInfo_dis_scene' } }");
    mSkip = TWindow::FindChild(mStage, "skip_scene", 1);
    mTwin = TWindow::FindChild(mStage, "skip_dis_scene", 1);
    mProgress = TProgress::Cast(TWindow::FindChild(mStage, "skip_prog_scene", 1));
    ASSERT_NE(mProgress, nullptr);
  }
  // A shown scene with its children, below the game window.
  TImageWindow* ShownScene() {
    // The scene is shown, placed below the game window, and its children are already built.
    TImageWindow* scene = MakeScene("show = true, childrenItems = \"Window { name = 'x' }\"", mGame);
    scene->LoadChildren();
    return scene;
  }

  TWindow* mSkip = nullptr;
  TWindow* mTwin = nullptr;
  TProgress* mProgress = nullptr;
};

TEST_F(SkipTest, TheSkipButtonComesAfterTheDelayCountedWhileTheTwinShows) {
  RunLua("skipTime = 2");
  TImageWindow* scene = ShownScene();
  EXPECT_FALSE(Visible(mSkip));
  EXPECT_FALSE(Visible(mTwin));
  EXPECT_FALSE(IsSkipButtonShown("scene"));
  // Showing the button holds the skip and makes the button, its twin and the progress visible.
  ShowSkipButton("scene");
  EXPECT_TRUE(scene->IsSkipHeld());
  EXPECT_TRUE(Visible(mSkip) && Visible(mTwin) && Visible(mProgress));
  EXPECT_TRUE(IsSkipButtonShown("scene"));
  // While held, the 2 s delay is read but no time is counted, and the twin stands in for the
  // button.
  Run(scene, 20);
  EXPECT_EQ(scene->GetSkipDelay(), 2.0f);
  EXPECT_FALSE(Visible(mSkip)) << "held: the twin stands in";
  EXPECT_TRUE(Visible(mTwin));
  EXPECT_EQ(scene->GetSkipElapsed(), 0.0f);

  // Once enabled, the time counts: 1000 ms gives about 1 s, and the progress is 1 / 2 = 0.5.
  EnableSkipButton("scene", true);
  Run(scene, 1000);
  EXPECT_NEAR(scene->GetSkipElapsed(), 1.0f, 0.021f);
  EXPECT_NEAR(mProgress->GetProgress(), 0.5f, 0.011f);
  EXPECT_FALSE(Visible(mSkip));

  // Disabled: the count freezes; enabled again it resumes.
  EnableSkipButton("scene", false);
  const float frozen = scene->GetSkipElapsed();
  Run(scene, 1000);
  EXPECT_EQ(scene->GetSkipElapsed(), frozen);
  EnableSkipButton("scene", true);
  // Re-enabled, 1 s plus 1040 ms passes the 2 s delay, so the button appears, the twin goes and
  // the progress is full.
  Run(scene, 1040);
  EXPECT_TRUE(Visible(mSkip));
  EXPECT_FALSE(Visible(mTwin));
  EXPECT_EQ(mProgress->GetProgress(), 1.0f);
  EXPECT_TRUE(IsSkipButtonShown("scene"));

  // Disabled while available: the twin comes back on the next update.
  EnableSkipButton("scene", false);
  // Disabling clears the enabled flag at once; the visibility swap waits for the next update.
  EXPECT_FALSE(mSkip->GetFlags() & VK50::kWindowEnabled);
  Run(scene, 20);
  EXPECT_FALSE(Visible(mSkip));
  EXPECT_TRUE(Visible(mTwin));

  RemoveSkipButton("scene");
  EXPECT_FALSE(Visible(mSkip) || Visible(mTwin) || Visible(mProgress));
  EXPECT_FALSE(IsSkipButtonShown("scene"));
  // Only a scene window has a skip button, and a missing name has none.
  EXPECT_FALSE(IsSkipButtonShown("stage")) << "not a scene window";
  EXPECT_FALSE(IsSkipButtonShown("missing"));
}

TEST_F(SkipTest, AMissingOrZeroDelayMakesTheButtonAvailableAtOnce) {
  for (const char* setting : {"skipTime = nil", "skipTime = 0"}) {
    SCOPED_TRACE(setting);
    RunLua(setting);
    TImageWindow* scene = ShownScene();
    // The twin is forced visible, so the update has to swap it for the button.
    mTwin->SetFlag(VK50::kWindowVisible, true);
    Run(scene, 20);
    EXPECT_EQ(scene->GetSkipDelay(), 0.0f);
    EXPECT_TRUE(Visible(mSkip));
    EXPECT_FALSE(Visible(mTwin));
    EXPECT_EQ(mProgress->GetProgress(), 1.0f);
    mGame->RemoveChild(scene);
    mManager->SafeDestroyWindow(scene);
    mManager->DestroyPendingWindows();
  }
}

// The dialog keeps its button lookups between updates: a destroyed button
// is never touched again, and one made later is found at the next update.
TEST_F(SkipTest, TheKeptButtonsFollowTheWindowTree) {
  RunLua("skipTime = 0");
  TImageWindow* scene = ShownScene();
  mTwin->SetFlag(VK50::kWindowVisible, true);
  Run(scene, 20);
  EXPECT_TRUE(Visible(mSkip));
  EXPECT_FALSE(Visible(mTwin));

  // After the button is destroyed, updates leave the twin visible.
  TWindow* parent = mSkip->GetParent();
  ASSERT_TRUE(parent->RemoveChild(mSkip));
  mManager->SafeDestroyWindow(mSkip);
  mManager->DestroyPendingWindows();
  mSkip = nullptr;
  mTwin->SetFlag(VK50::kWindowVisible, true);
  Run(scene, 20);
  EXPECT_TRUE(Visible(mTwin)) << "no button to swap with";

  // A new window with the button's name is found at the next update and swapped in.
  auto* fresh = new TWindow;
  fresh->SetName("skip_scene");
  fresh->SetFlag(VK50::kWindowVisible, false);
  parent->AddChild(fresh, false);
  Run(scene, 20);
  EXPECT_TRUE(Visible(fresh));
  EXPECT_FALSE(Visible(mTwin));
}

TEST_F(SkipTest, TheGameInfoPairShowsHidesAndEnables) {
  ShownScene();
  TWindow* info = TWindow::FindChild(mStage, "GameInfo_scene", 1);
  TWindow* twin = TWindow::FindChild(mStage, "GameInfo_dis_scene", 1);
  EXPECT_FALSE(Visible(info) || Visible(twin));
  ShowGameInfoButton("scene");
  EXPECT_TRUE(Visible(info) && Visible(twin));
  EnableGameInfoButton("scene", true);
  EXPECT_TRUE(info->GetFlags() & VK50::kWindowEnabled);
  EnableGameInfoButton("scene", false);
  EXPECT_FALSE(info->GetFlags() & VK50::kWindowEnabled);
  HideGameInfoButton("scene");
  EXPECT_FALSE(Visible(info) || Visible(twin));
}

TEST_F(SkipTest, TheSkipStateIsSavedOnlyForSerializableDialogs) {
  for (bool serializable : {true, false}) {
    SCOPED_TRACE(serializable);
    TImageWindow* scene = ShownScene();
    scene->SetSerializable(serializable);
    // The copy is never held after loading, whether or not the original was serializable.
    scene->SetSkipHeld(true);
    RunLua("skipTime = 10");
    EnableSkipButton("scene", true);
    mTwin->SetFlag(VK50::kWindowVisible, true);
    Run(scene, 500);
    ASSERT_GT(scene->GetSkipElapsed(), 0.0f);
    TBuffer buffer;
    scene->Serialize(buffer);
    TImageWindow* copy = MakeScene("", mScreen);
    copy->SetSerializable(serializable);
    buffer.SetPosition(0);
    ASSERT_TRUE(copy->Deserialize(buffer));
    // The whole buffer is read in both cases; only the elapsed skip time depends on serializable.
    EXPECT_EQ(buffer.GetPosition(), buffer.GetSize());
    EXPECT_EQ(copy->IsSkipHeld(), false);
    EXPECT_EQ(copy->GetSkipElapsed(), serializable ? scene->GetSkipElapsed() : 0.0f);
    mGame->RemoveChild(scene);
    mManager->SafeDestroyWindow(scene);
    mScreen->RemoveChild(copy);
    mManager->SafeDestroyWindow(copy);
    mManager->DestroyPendingWindows();
  }
}

// The colour and the skip time of a serializable dialog: each damaged in
// place is refused; each at its bounds loads and runs (SavedNumbers.h).
TEST_F(SkipTest, EverySavedFloatIsHeldInItsRange) {
  TImageWindow* scene = ShownScene();
  scene->SetSerializable(true);
  RunLua("skipTime = 10");
  EnableSkipButton("scene", true);
  mTwin->SetFlag(VK50::kWindowVisible, true);
  // Half a second of counting gives the saved skip time a value other than 0.
  Run(scene, 500);
  TImageWindow* copy = MakeScene("", mScreen);
  copy->SetSerializable(true);
  const saved_numbers::TRecord record{"dialog", [&](TBuffer& buffer) { scene->Serialize(buffer); },
                                      [&](TBuffer& buffer) { return copy->Deserialize(buffer); },
                                      [&] { Run(copy, 100); }, ""};
  EXPECT_FALSE(saved_numbers::Check(record, mLog).empty());
}

TEST_F(SkipTest, SkipSectionMovesTheActionToTheEndOfItsStep) {
  // ActiveGameScene names the scene whose list SkipSection works on. Intro has steps of 1 s and 2
  // s.
  RunLua("ActiveGameScene = 'scene' Intro = { { time = 1 }, { time = 2 } }");
  EXPECT_FALSE(SkipSection("Intro")) << "no scene yet";
  TImageWindow* scene = ShownScene();
  ASSERT_TRUE(TAniList::StartAction("Intro", scene->GetAniList()));
  auto* action = dynamic_cast<TAction*>(scene->GetAniList().GetAnis()[0]);
  // 1.5 s is past the first 1 s step, so the action is on step 1.
  TAniList::Process(scene->GetAniList(), 0, 1.5f);
  ASSERT_EQ(action->GetCurrentStep(), 1);
  EXPECT_TRUE(SkipSection("Intro"));
  // Skipping moves the action to the end of step 1, at 1 + 2 = 3 s elapsed.
  EXPECT_EQ(action->GetElapsed(), 3.0f);
  EXPECT_FALSE(SkipSection("Missing")) << "no such table";
  RunLua("Other = {}");
  // A table that exists but has no running action still answers true.
  EXPECT_TRUE(SkipSection("Other")) << "true without such an action";

  // Without an active scene, the main scene's list.
  RunLua("ActiveGameScene = ''");
  // With no active scene, the window named MainGameScene is used instead.
  EXPECT_FALSE(SkipSection("Intro"));
  scene->SetName("MainGameScene");
  EXPECT_TRUE(SkipSection("Intro"));
}

TEST_F(SkipTest, SkipGameSkipsScenesAndSolvesMiniGamesOnce) {
  TImageWindow* scene = MakeScene("OnSkipGame = \"Note('skipped')\"", mGame);
  mSkip->SetFlag(VK50::kWindowVisible, true);
  // OnSkipGame runs once even though SkipGame is called twice. Skipping holds the skip and hides
  // the button.
  SkipGame("scene");
  SkipGame("scene");
  EXPECT_EQ(Log(), "skipped");
  EXPECT_TRUE(scene->IsSkipHeld());
  EXPECT_FALSE(Visible(mSkip));
  auto* pieces = new TGameJoinPieces;
  pieces->SetName("pieces");
  mGame->AddChild(pieces, false);
  // Skipping a mini-game marks it done; a missing name and a window that is not a scene are passed
  // over.
  SkipGame("pieces");
  EXPECT_TRUE(pieces->IsDone());
  SkipGame("missing");
  SkipGame("GameInfo_scene");
}

TEST_F(BaseDialogTest, APressRunsTheHooksInOrderWithTheNameQuoted) {
  RunLua("GameInfo = { gameItemPostClick = function() Note('post') end, gameItemPreClick = function() Note('pre') end } "
         "function Common_WindowClick(name) Note('click:' .. name) end");
  // The name holds both an apostrophe and double quotes, and it reaches Common_WindowClick intact.
  mManager->RunLuaWithWindow(mStage, "MakeDialog { ImageWindow { name = \"it's \\\"x\\\"\", OnLocate = \"Note('locate')\" } }");
  auto* scene = TImageWindow::Cast(TWindow::FindChild(mStage, "it's \"x\"", 1));
  ASSERT_NE(scene, nullptr);
  EXPECT_TRUE(scene->OnMouseDown({1, 1}));
  // The hooks run in this order: post-click, OnLocate, the window click, then pre-click.
  EXPECT_EQ(Log(), "post locate click:it's \"x\" pre");
  EXPECT_TRUE(scene->OnMouseUp({1, 1}));
}

TEST_F(BaseDialogTest, LoadSceneImagesReloadsItemsAndTheItemsBelowThem) {
  TImageWindow* scene = MakeScene(
      "childrenItems = \"GameItem { name = 'a', GameItem { name = 'b' } }, Window { name = 'w', GameItem { name = 'c' } }\"");
  scene->LoadChildren();
  auto loads = [&](const char* name) { return TGameItem::Cast(TWindow::FindChild(scene, name, -1))->GetImageLoadCount(); };
  const int a = loads("a"), b = loads("b"), c = loads("c");
  // Game items below game items are reloaded; a game item below a plain window is not, and a
  // missing scene name does nothing.
  RunLua("LoadSceneImages('scene') LoadSceneImages('missing')");
  EXPECT_EQ(loads("a"), a + 1);
  EXPECT_EQ(loads("b"), b + 1);
  EXPECT_EQ(loads("c"), c) << "not below a plain window";
}

}  // namespace
