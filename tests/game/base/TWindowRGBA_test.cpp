// The game window base: immediate and timed fades (clamping, hiding at 0,
// one OnFadeFinished), the own timer and covering, the effective alpha
// through the window chain, the description keys, the saved colour and fade,
// and window keys.
#include "game/base/TWindowRGBA.h"

#include <string>

#include "AniTestSupport.h"
#include "core/foundation/TBuffer.h"
#include "core/foundation/TMD5.h"
#include "game/base/TAni.h"

using namespace VK50;

namespace {

// Counts each OnFadeFinished call, so the tests can check that a fade reports its end exactly
// once.
class TCountingWindow : public TWindowRGBA {
 public:
  void OnFadeFinished() override { ++finished; }
  int finished = 0;
};

// Factory registered with the script as "Counting", so a Lua description can build TCountingWindow
// instances.
TWindow* CountingWindow() { return new TCountingWindow; }

bool Visible(const TWindow* window) { return (window->GetFlags() & kWindowVisible) != 0; }

class WindowRGBATest : public AniTest {};

// Each case uses a fresh window, so a count of 1 means the zero-duration fade called
// OnFadeFinished once and the cancelled 5-second fade did not call it. Alpha is stored as given,
// even -1 or 3: only 0 and below hide the window.
TEST_F(WindowRGBATest, AnImmediateFadeSetsTheAlphaUnclampedAndShowsOrHides) {
  const struct {
    float alpha;
    bool visible;
  } cases[] = {{0.5f, true}, {0.0f, false}, {-1.0f, false}, {3.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alpha);
    auto* window = Add<TCountingWindow>(mStage, "w");
    window->FadeTo(1, 5);  // a running fade is cancelled
    window->FadeTo(c.alpha, 0);
    EXPECT_EQ(window->GetFade(), nullptr);
    EXPECT_EQ(window->GetAlpha(), c.alpha);
    EXPECT_EQ(Visible(window), c.visible);
    EXPECT_EQ(window->finished, 1);
  }
}

TEST_F(WindowRGBATest, ATimedFadeRunsOnTheGameFrameTimeAndEndsOnce) {
  StartGame();
  auto* window = Add<TCountingWindow>(mStage, "w");
  window->SetFlag(kWindowVisible, false);
  window->SetAlpha(0);
  window->FadeTo(2, 1);  // the target is clamped to 1
  // A timed fade shows a window that was hidden, even one that starts at alpha 0.
  EXPECT_TRUE(Visible(window));
  ASSERT_NE(window->GetFade(), nullptr);
  EXPECT_EQ(window->GetFade()->GetTargetAlpha(), 1.0f);
  // The animation task runs every 20 ms from now.
  EXPECT_EQ(window->GetAnim()->GetPeriod(), 20);
  EXPECT_EQ(window->GetAnim()->GetTimeSinceDue(), -20);
  // Half of a 1-second fade from 0 towards the clamped target 1 gives 0.5.
  Step(500);
  window->Update();
  EXPECT_NEAR(window->GetAlpha(), 0.5f, 1e-4);

  window->FadeTo(0, 0.25f);  // the same fade, from the current alpha
  // From 0.5 to 0 over 0.25 s is 2 per second. Twelve 20 ms steps (0.24 s) leave 0.5 - 0.48 = 0.02
  // with the fade still running and no callback yet.
  for (int i = 0; i < 12; ++i) {
    Step(20);
    EXPECT_TRUE(window->Update());
  }
  EXPECT_NEAR(window->GetAlpha(), 0.02f, 1e-3);
  EXPECT_EQ(window->finished, 0);
  // The thirteenth step reaches 0.26 s, past the end. Alpha lands exactly on 0, the window hides,
  // the fade is released and the callback runs once.
  Step(20);
  window->Update();
  EXPECT_EQ(window->GetAlpha(), 0.0f);
  EXPECT_FALSE(Visible(window));
  EXPECT_EQ(window->GetFade(), nullptr);
  EXPECT_EQ(window->finished, 1);
  // Once no fade remains, Update still returns true and does not call the callback again.
  Step(20);
  EXPECT_TRUE(window->Update());
  EXPECT_EQ(window->finished, 1);
}

TEST_F(WindowRGBATest, ACoveredOwnTimerHoldsTheFadeWhileTheGameRuns) {
  StartGame();
  auto* window = Add<TWindowRGBA>(mStage, "w");
  window->SetOwnTimer(true);
  EXPECT_TRUE(window->HasOwnTimer());
  // Resetting just before the fade means the own timer's first elapsed time is only the 100 ms
  // step: 1 - 0.1 = 0.9.
  window->ResetOwnTimer();
  window->FadeTo(0, 1);
  Step(100);
  window->Update();
  EXPECT_NEAR(window->GetLastElapsed(), 0.1f, 1e-4);
  EXPECT_NEAR(window->GetAlpha(), 0.9f, 1e-4);
  // While the window is covered, its own timer holds the fade even though the game's frame delta
  // keeps growing.
  window->SetCovered(true);
  for (int i = 0; i < 10; ++i) {
    Step(100);
    window->Update();
  }
  EXPECT_GT(mGame->GetFrameDelta(), 0.0f);
  EXPECT_NEAR(window->GetAlpha(), 0.9f, 1e-4);
  window->SetCovered(false);
  // After uncovering, only the next 100 ms counts (0.9 to 0.8), so the covered second is never
  // added later.
  Step(100);
  window->Update();
  EXPECT_NEAR(window->GetAlpha(), 0.8f, 1e-4);
  // Turning the own timer off unregisters exactly one game timer.
  const int registered = TGameTimer::GetRegisteredCount();
  window->SetOwnTimer(false);
  EXPECT_EQ(TGameTimer::GetRegisteredCount(), registered - 1);
}

// The child's 0.5 times the parent's 0.5 gives 0.25. The top window's 0.1 is never applied,
// because the plain TWindow between them ends the chain.
TEST_F(WindowRGBATest, EffectiveAlphaStopsAtTheFirstPlainWindow) {
  auto* top = Add<TWindowRGBA>(mStage, "top");
  top->SetAlpha(0.1f);
  TWindow* plain = Add<TWindow>(top, "plain");
  auto* parent = Add<TWindowRGBA>(plain, "parent");
  auto* child = Add<TWindowRGBA>(parent, "child");
  parent->SetAlpha(0.5f);
  child->SetColor(TColor(0.25f, 0.5f, 0.75f, 0.5f));
  EXPECT_FLOAT_EQ(child->GetEffectiveAlpha(), 0.25f);
  // The effective colour keeps the child's own r, g and b and replaces only a with the effective
  // alpha.
  const TColor color = child->GetEffectiveColor();
  EXPECT_EQ(color.r, 0.25f);
  EXPECT_EQ(color.b, 0.75f);
  EXPECT_FLOAT_EQ(color.a, 0.25f);
}

TEST_F(WindowRGBATest, DescriptionKeysAndTheKeyComputedOnce) {
  mScript->RegisterWindowType("Counting", &CountingWindow);
  RunLua("MakeDialog { Window { name = 'scene', Counting { name = 'item', serializable = false, own_timer = true, "
         "color = { 0.5, 0.25, 1, 0.75 } }, Counting { name = 'faint', alpha = 0.3 } } }");
  auto* item = dynamic_cast<TWindowRGBA*>(TWindow::FindChild(mScreen, "item", -1));
  auto* faint = dynamic_cast<TWindowRGBA*>(TWindow::FindChild(mScreen, "faint", -1));
  ASSERT_NE(item, nullptr);
  ASSERT_NE(faint, nullptr);
  EXPECT_FALSE(item->IsSerializable());
  EXPECT_TRUE(faint->IsSerializable());
  EXPECT_TRUE(item->HasOwnTimer());
  EXPECT_FALSE(faint->HasOwnTimer());
  EXPECT_EQ(item->GetColor().g, 0.25f);
  // The colour's fourth component becomes the window's alpha.
  EXPECT_EQ(item->GetAlpha(), 0.75f);
  EXPECT_FLOAT_EQ(faint->GetAlpha(), 0.3f);
  // The window that gives only an alpha keeps the default colour, whose r is 1.
  EXPECT_EQ(faint->GetColor().r, 1.0f);

  // The digest of the names joined from the window up, computed once.
  std::string path = "item";
  for (TWindow* w = item->GetParent(); w != nullptr; w = w->GetParent()) path += w->GetName().Data();
  const TMD5Key expected = TMD5(TString(path.c_str())).GetDigest();
  ASSERT_TRUE(item->GetStoredKey().valid);
  EXPECT_TRUE(SameWindowKey(item->GetKey(), expected));
  // After a rename, GetKey and GetWindowKey still return the digest stored earlier, while
  // MakeWindowKey recomputes it from the new name and so differs.
  item->SetName("renamed");
  EXPECT_TRUE(SameWindowKey(item->GetKey(), expected));
  EXPECT_TRUE(SameWindowKey(GetWindowKey(item), expected));
  EXPECT_FALSE(SameWindowKey(MakeWindowKey(item), expected));
}

TEST_F(WindowRGBATest, KeysJoinNamesWithoutASeparator) {
  TWindow* bc = Add<TWindow>(mScreen, "bc");
  TWindow* c = Add<TWindow>(mScreen, "c");
  auto* a = Add<TWindowRGBA>(bc, "a");
  // A window built in C++ has no stored key, yet GetKey still yields the digest of the joined
  // names.
  EXPECT_FALSE(a->GetStoredKey().valid);
  // "a" + "bc" and "ab" + "c", each followed by the same screen name, join to the same text, so
  // the two digests match.
  EXPECT_TRUE(SameWindowKey(a->GetKey(), MakeWindowKey(Add<TWindow>(c, "ab"))));
  EXPECT_TRUE(SameWindowKey(GetWindowKey(a), MakeWindowKey(a)));
}

TEST_F(WindowRGBATest, ColourAndARunningFadeSurviveASave) {
  StartGame();
  auto* saved = Add<TWindowRGBA>(mStage, "door");
  saved->SetColor(TColor(0.1f, 0.2f, 0.3f, 1.0f));
  saved->FadeTo(0, 1);
  Step(250);
  saved->Update();
  TBuffer buffer;
  saved->Serialize(buffer);
  EXPECT_EQ(buffer.GetSize(), 16 + 1 + 4 * 4 + 2 + 4 + 4 + 17 + 8);

  auto* fresh = Add<TWindowRGBA>(mStage, "copy");
  buffer.SetPosition(0);
  // The second that passes before loading is not counted: the restored fade keeps its saved
  // progress of 0.25.
  Step(1000);
  ASSERT_TRUE(fresh->Deserialize(buffer));
  EXPECT_EQ(fresh->GetColor().g, 0.2f);
  EXPECT_NEAR(fresh->GetAlpha(), 0.75f, 1e-4);
  ASSERT_NE(fresh->GetFade(), nullptr);
  EXPECT_EQ(fresh->GetFade()->GetTarget(), fresh);
  EXPECT_NEAR(fresh->GetFade()->GetProgress(), 0.25f, 1e-4);
  // After loading, the animation task is next due 20 ms later, as for a fade started fresh.
  EXPECT_EQ(fresh->GetAnim()->GetTimeSinceDue(), -20);
  Step(20);
  fresh->Update();
  // The fade runs from 1 to 0 over 1 s, so one 20 ms step moves 0.75 to 0.73.
  EXPECT_NEAR(fresh->GetAlpha(), 0.73f, 1e-4);

  // A damaged fade record changes nothing.
  auto* other = Add<TWindowRGBA>(mStage, "other");
  TBuffer cut;
  // Dropping the last three bytes leaves the buffer short. Deserialize then fails, and even the
  // colour stays at the default, where g is 1.
  cut.AppendBytes(buffer.GetData(), buffer.GetSize() - 3);
  cut.SetPosition(0);
  EXPECT_FALSE(other->Deserialize(cut));
  EXPECT_EQ(other->GetColor().g, 1.0f);
  EXPECT_EQ(other->GetFade(), nullptr);
}

}  // namespace
