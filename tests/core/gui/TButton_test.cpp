/*
 * Tests TButton built from Lua description strings over 20x20 solid images. A button's look is
 * read as the colour at its centre in a rendered frame. The tests cover one image per state,
 * toggles and radio groups, mask hit tests, close buttons that queue messages and set
 * gReturnValue, sounds played on state changes, and GetButtonName. ButtonSoundTest adds a tone
 * file, a clickable mask and a sound manager whose playing count the sound tests compare before
 * and after each step.
 */
#include "core/gui/TButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/SoundFixtures.h"
#include "WidgetScriptTestSupport.h"
#include "core/sound/TSoundManager.h"

namespace {

using namespace VK50;
using sprite_test::kBlue;
using sprite_test::kGreen;
using sprite_test::kRed;

class ButtonTest : public gui_test::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // a.png is red, b.png green and c.png blue, so each look maps to one colour.
    for (const auto& [name, colour] : {std::pair{"a.png", kRed}, {"b.png", kGreen}, {"c.png", kBlue}})
      AddImage(name, Solid(20, 20, colour));
  }
  TButton* MakeButton(const std::string& description, TWindow* parent = nullptr) {
    // Without a parent, the button goes on the screen.
    return Make(new TButton, parent != nullptr ? parent : mScreen, description);
  }
  // The colour at the button's centre in a frame.
  std::uint32_t Shown(TButton* button) {
    const TRect r = button->GetScreenRect();
    return Frame().At((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
};

TEST_F(ButtonTest, APushButtonShowsOneImagePerLook) {
  // The size comes from the images: 100 + 20 by 50 + 20.
  TButton* button = MakeButton("{ x = 100, y = 50, graphics = { 'a.png', 'b.png', 'c.png' } }");
  EXPECT_EQ(button->GetRect(), TRect(100, 50, 120, 70)) << "sized to its images";
  const struct {
    int state;
    std::uint32_t colour;
  } looks[] = {{TButton::kUp, kRed}, {TButton::kPressed, kGreen}, {TButton::kRollover, kBlue}, {TButton::kUp, kRed}};
  for (const auto& look : looks) {
    button->SetState(look.state);
    EXPECT_EQ(Shown(button), look.colour) << look.state;
  }
}

TEST_F(ButtonTest, ATwoImageToggleShowsItsOnImageInBothRolloverLooks) {
  // a: off, b: on; the two rollover layers repeat the last image given.
  TButton* toggle = MakeButton("{ type = 1, graphics = { 'a.png', 'b.png' } }");
  // When on, the toggle swaps its images: up shows b and pressed shows a. Both rollover looks show
  // b, the last image given.
  const struct {
    bool on;
    int state;
    std::uint32_t colour;
  } looks[] = {
      {false, TButton::kUp, kRed},  {false, TButton::kPressed, kGreen}, {false, TButton::kRollover, kGreen},
      {true, TButton::kUp, kGreen}, {true, TButton::kPressed, kRed},    {true, TButton::kRollover, kGreen},
  };
  for (const auto& look : looks) {
    // Toggle is called only when the state differs, so each row starts from the wanted on/off
    // state.
    if (toggle->IsOn() != look.on) toggle->Toggle();
    toggle->SetState(look.state);
    EXPECT_EQ(Shown(toggle), look.colour) << look.on << " " << look.state;
  }
  // A click flips it and answers true: it stays in the top modal window.
  toggle->SetState(TButton::kPressed);
  const bool wasOn = toggle->IsOn();
  EXPECT_TRUE(toggle->Click());
  EXPECT_NE(toggle->IsOn(), wasOn);
}

TEST_F(ButtonTest, AClickTurnsAToggleOverBeforeItsActionAndTheStateTheActionSetsStays) {
  // a: off, b: on. The action works as an option box does: it turns a
  // stored setting over, then shows the stored setting.
  TButton* toggle = MakeButton("{ type = 1, graphics = { 'a.png', 'b.png' } }");
  bool stored = false;
  std::vector<bool> seen;
  // The action sees the button already turned over. From off, it sees true first, then sets the
  // stored setting back to the same value.
  toggle->SetAction([&](TButton* button) {
    seen.push_back(button->IsOn());
    stored = !stored;
    button->SetOn(stored);
  });
  // Each down/up pair is one click, and the state the action sets is the one kept and shown.
  for (bool on : {true, false, true}) {
    EXPECT_TRUE(toggle->OnMouseDown({5, 5}));
    EXPECT_TRUE(toggle->OnMouseUp({5, 5}));
    EXPECT_EQ(toggle->IsOn(), on);
    EXPECT_EQ(Shown(toggle), on ? kGreen : kRed);
  }
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
}

TEST_F(ButtonTest, DarkMaskPixelsAreHoles) {
  // Left half (20, 0, 0), right half (19, 19, 19), stretched over 20 x 20.
  AddImage("mask.png", Image(2, 1, [](int x, int) { return x == 0 ? 0xff140000u : 0xff131313u; }));
  TButton* masked = MakeButton("{ graphics = { 'a.png' }, mask = 'mask.png' }");
  TButton* plain = MakeButton("{ graphics = { 'a.png' } }");
  const struct {
    TPoint point;
    bool maskedHit, plainHit;
  } cases[] = {
      {{0, 0}, true, true},   {{9, 19}, true, true},    {{10, 0}, false, true},
      {{19, 19}, false, true}, {{20, 5}, false, false}, {{-1, 5}, false, false},
  };
  // (20, 5) and (-1, 5) lie outside the 20-wide button, so they miss with or without a mask.
  for (const auto& c : cases) {
    EXPECT_EQ(masked->HitTest(c.point), c.maskedHit) << c.point.x << "," << c.point.y;
    EXPECT_EQ(plain->HitTest(c.point), c.plainHit) << c.point.x << "," << c.point.y;
  }
  // A press on a hole is not handled.
  EXPECT_FALSE(masked->OnMouseDown({15, 5}));
  EXPECT_TRUE(masked->OnMouseDown({5, 5}));
}

TEST_F(ButtonTest, RadioGroupsEndAtTheNextBeginGroup) {
  TWindow* panel = new TWindow;
  mScreen->AddChild(panel, false);
  // a begins a group that b and c join. d begins a new group, so turning a, b or c on never clears
  // d.
  TButton* a = MakeButton("{ type = 2, beginGroup = true }", panel);
  TButton* b = MakeButton("{ type = 2 }", panel);
  TButton* c = MakeButton("{ type = 2 }", panel);
  TButton* d = MakeButton("{ type = 2, beginGroup = true }", panel);
  d->SetOn(true);
  a->SetOn(true);
  b->SetOn(true);
  EXPECT_FALSE(a->IsOn());
  c->SetOn(true);
  EXPECT_FALSE(a->IsOn() || b->IsOn());
  EXPECT_TRUE(c->IsOn());
  EXPECT_TRUE(d->IsOn()) << "D starts a group of its own";
  // Clicked while on, a radio button stays on.
  c->SetState(TButton::kPressed);
  c->Click();
  EXPECT_TRUE(c->IsOn());
}

TEST_F(ButtonTest, ARadioButtonDescribedAsOnClearsOnlyItsOwnGroup) {
  // Two groups, each starting with a button described as on; E, described
  // as on too, takes over the second group.
  TWindow* panel = new TWindow;
  mScreen->AddChild(panel, false);
  const struct {
    const char* description;
    bool on;
  } buttons[] = {
      {"{ type = 2, beginGroup = true, on = true }", true},
      {"{ type = 2 }", false},
      {"{ type = 2, beginGroup = true, on = true }", false},
      {"{ type = 2, on = true }", true},
  };
  std::vector<TButton*> made;
  for (const auto& b : buttons) made.push_back(MakeButton(b.description, panel));
  for (std::size_t i = 0; i < made.size(); ++i) EXPECT_EQ(made[i]->IsOn(), buttons[i].on) << buttons[i].description;
}

TEST_F(ButtonTest, ACloseButtonAsksItsDialogToCloseAndNamesItselfAsTheAnswer) {
  TButton* button = MakeButton("{ name = 'yes', close = true, graphics = { 'a.png' } }");
  button->SetState(TButton::kPressed);
  // The button is put in the pressed state first, so this mouse-up counts as a click.
  EXPECT_TRUE(button->OnMouseUp({5, 5}));
  std::vector<std::string> queued;
  for (const auto& message : mManager->GetMessageQueue())
    queued.push_back(std::to_string(message->GetType()) + ":" + message->GetName().Data());
  // The close request is queued first, named with the parent's id (the screen here), and then the
  // button press named with the button.
  EXPECT_EQ(queued, (std::vector<std::string>{std::to_string(kCloseWindow) + ":" + mScreen->GetID().Data(),
                                              std::to_string(kButtonPress) + ":yes"}));
  EXPECT_EQ(std::string(mScript->GetGlobalString("gReturnValue").Data()), "yes");
}

class ButtonSoundTest : public ButtonTest {
 protected:
  void SetUp() override {
    ButtonTest::SetUp();
    // Long enough to be playing still when counted.
    AddFile("audio/click.ogg", MakeOggTone(1, 22050, 2 * 22050));
    // A mask clickable everywhere: the slots after the sounds are not empty.
    AddImage("open.png", Solid(2, 2, 0xffffffffu));
  }
  // Counts the sounds playing, to measure what each step started.
  TSoundManager mSounds;
};

TEST_F(ButtonSoundTest, RolloverPlaysOnEnteringRolloverAndClickOncePerClick) {
  TButton* rollover =
      MakeButton("{ x = 0, graphics = { 'a.png' }, mask = 'open.png', rolloversound = 'audio/click.ogg' }");
  TButton* click = MakeButton("{ x = 100, graphics = { 'a.png' }, mask = 'open.png', sound = 'audio/click.ogg' }");
  const struct {
    const char* step;
    int rolloverPlays, clickPlays;
  } steps[] = {{"move", 1, 0}, {"move", 0, 0}, {"down", 0, 0}, {"up", 0, 1}, {"down", 0, 0}, {"up", 0, 1}};
  for (TButton* button : {rollover, click}) {
    for (const auto& step : steps) {
      const int before = mSounds.GetPlayingCount();
      const std::string what = step.step;
      bool handled = false;
      if (what == "move") handled = button->OnMouseMove({5, 5});
      if (what == "down") handled = button->OnMouseDown({5, 5});
      if (what == "up") handled = button->OnMouseUp({5, 5});
      EXPECT_TRUE(handled);
      EXPECT_EQ(mSounds.GetPlayingCount() - before, button == rollover ? step.rolloverPlays : step.clickPlays)
          << button->GetName().Data() << " " << what;
    }
  }
  // The click's passing look 3 has no sound slot.
  const int before = mSounds.GetPlayingCount();
  // State 3 has no sound slot, so neither button plays anything.
  rollover->OnStateChanged(3, TButton::kPressed);
  click->OnStateChanged(3, TButton::kPressed);
  EXPECT_EQ(mSounds.GetPlayingCount(), before);
}

TEST_F(ButtonTest, GetButtonNameAnswersTheNameWhateverItHolds) {
  const std::string name = "ok]]; gInjected = true; --";
  // The name holds Lua quoting and code. The long-bracket level [==[ keeps it one string in the
  // description.
  TButton* button = MakeButton("{ name = [==[" + name + "]==], command = function() end }");
  ASSERT_NE(button->GetAction(), nullptr);
  button->SetState(TButton::kPressed);
  button->Click();
  Run("gName = GetButtonName()");
  // The name comes back exactly as given.
  EXPECT_EQ(std::string(mScript->GetGlobalString("gName").Data()), name);
  Run("gInjectedSeen = tostring(gInjected)");
  // The code inside the name never ran, so gInjected stays nil.
  EXPECT_EQ(std::string(mScript->GetGlobalString("gInjectedSeen").Data()), "nil");
  // The press reached the queue as a kButtonPress named with the button.
  bool pressed = false;
  for (const auto& message : mManager->GetMessageQueue())
    pressed |= message->GetType() == kButtonPress && message->GetName() == button->GetName();
  EXPECT_TRUE(pressed);
}

}  // namespace
