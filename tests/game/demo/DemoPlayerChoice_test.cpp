// The player choice and the options over the title in the whole program on
// the headless backend (playerchoice.txt): a name clicked below the current
// player's is the only one selected, and Done and Delete act on it; Delete
// asks first, with the name in the question; a typed name keeps every
// letter, capitals and letters the font lacks included, in the profile, the
// list and the greeting, and a long one fits the greeting; the note of a
// full list goes once a delete makes room; and an option box shows its new
// state at once.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "DemoPlay.h"
#include "core/gui/TButton.h"
#include "core/gui/TText.h"
#include "core/gui/TWindowManager.h"
#include "core/render/TTextGraphic.h"
#include "game/base/TSettings.h"

using namespace VK50;
using namespace demo_play;

namespace {

// "Zoë Ünal 東京": DejaVu Sans has no glyphs for the last two.
const std::string kTyped = "Zo\xC3\xAB \xC3\x9Cnal \xE6\x9D\xB1\xE4\xBA\xAC";

// What a checkpoint saw.
struct TSeen {
  std::vector<std::string> names;
  int current = -1;
  std::vector<bool> selected;  // the four list buttons
  std::string thirdLabel;      // the name shown on the third button
  std::string welcome;
  bool welcomeFits = false;
  std::string note;
  std::string question;  // empty without the question
  bool muteOn = false;
  int soundOff = -1;
};

TWindow* Find(const char* name) { return TWindow::FindChild(TWindowManager::Get()->GetScreen(), name, -1); }

std::string TextOf(const char* name) {
  TText* text = CastToText(Find(name));
  return text != nullptr ? text->GetText().Data() : "";
}

TSeen Look() {
  TSeen seen;
  TSettings* settings = TSettings::Get();
  for (int i = 0; i < settings->GetUserCount(); ++i) seen.names.emplace_back(settings->GetUserName(i).Data());
  seen.current = settings->GetCurrentUser();
  for (int i = 0; i < 4; ++i) {
    TButton* button = CastToButton(Find(("button" + std::to_string(i)).c_str()));
    seen.selected.push_back(button != nullptr && button->IsShown() && button->IsOn());
  }
  seen.thirdLabel = TextOf("playername2");
  seen.welcome = TextOf("welcome");
  if (TText* welcome = CastToText(Find("welcome")); welcome != nullptr && welcome->GetGraphic() != nullptr) {
    const TRect rect = welcome->GetGraphic()->GetTextRect(welcome->GetScale());
    seen.welcomeFits = rect.right - rect.left <= welcome->GetWidth();
  }
  seen.note = TextOf("playersnote");
  seen.question = TextOf("deletequestion");
  if (TButton* mute = CastToButton(Find("mutebox"))) seen.muteOn = mute->IsOn();
  seen.soundOff = settings->GetPropertyIntDefault(kSoundOffKey, 0);
  return seen;
}

class DemoPlayerChoiceTest : public DemoPlayTest {};

TEST_F(DemoPlayerChoiceTest, TheClickedNameIsActedOnAndEveryLetterTypedIsKept) {
  std::map<std::string, TSeen> seen;
  TPlayRun run;
  const int code = Play("playerchoice.txt", run, [&](const std::string& name) { seen[name] = Look(); });
  EXPECT_EQ(code, 0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");
  ExpectCleanLog();
  using Names = std::vector<std::string>;
  using Selected = std::vector<bool>;

  // The typed name as typed, in the profile and on its button.
  EXPECT_EQ(seen["made"].names, (Names{"Ann", "Bob", kTyped}));
  EXPECT_EQ(seen["made"].current, 2);
  EXPECT_EQ(seen["made"].selected, (Selected{false, false, true, false}));
  EXPECT_EQ(seen["made"].thirdLabel, kTyped);
  EXPECT_EQ(seen["ann"].selected, (Selected{true, false, false, false}));

  // A name below the current player's.
  EXPECT_EQ(seen["reopened"].current, 0);
  EXPECT_EQ(seen["reopened"].selected, (Selected{true, false, false, false}));
  EXPECT_EQ(seen["below"].selected, (Selected{false, false, true, false}));
  EXPECT_EQ(seen["chosen"].current, 2) << "Done keeps the clicked player";
  EXPECT_EQ(seen["chosen"].welcome, "Welcome, " + kTyped + ".");
  EXPECT_TRUE(seen["chosen"].welcomeFits);

  // Delete asks about the clicked player; No keeps everything, Yes deletes
  // that player alone.
  EXPECT_EQ(seen["question"].question, "Delete the player Bob and the progress saved?");
  EXPECT_EQ(seen["question"].names.size(), 3u);
  EXPECT_EQ(seen["kept"].question, "");
  EXPECT_EQ(seen["kept"].names, (Names{"Ann", "Bob", kTyped}));
  EXPECT_EQ(seen["deleted"].names, (Names{"Ann", kTyped}));
  EXPECT_EQ(seen["deleted"].current, 0);

  // The note of a full list, gone once a delete makes room; the greeting
  // holds twenty wide letters.
  const std::string wide(20, 'W');
  EXPECT_EQ(seen["full"].names, (Names{"Ann", kTyped, "Cy", wide}));
  EXPECT_EQ(seen["full"].note, "Four lantern bearers are enough. Delete one first.");
  EXPECT_EQ(seen["room"].names, (Names{"Ann", kTyped, wide}));
  EXPECT_EQ(seen["room"].note, "");
  EXPECT_EQ(seen["greeting"].current, 2);
  EXPECT_EQ(seen["greeting"].welcome, "Welcome, " + wide + ".");
  EXPECT_TRUE(seen["greeting"].welcomeFits);

  // The sound box shows the setting its click made.
  EXPECT_FALSE(seen["options"].muteOn);
  EXPECT_EQ(seen["options"].soundOff, 0);
  EXPECT_TRUE(seen["muted"].muteOn);
  EXPECT_EQ(seen["muted"].soundOff, 1);
  EXPECT_FALSE(seen["unmuted"].muteOn);
  EXPECT_EQ(seen["unmuted"].soundOff, 0);
}

}  // namespace
