// The parts of a saved game beside the common blob, damaged, in the whole
// program (damaged_parts.txt): a new player saves the room and the
// achievements on the way to the menu, and the test damages one of them in
// one of the ways a file gets damaged. Achievements read again (a change of
// player) keep the damaged bytes aside and say so on the menu; a Continue
// over a damaged room is refused with a line on the menu, and the damaged
// bytes stay as they are.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "DemoPlay.h"
#include "core/foundation/TPrefsDB.h"
#include "core/gui/TWindowManager.h"
#include "game/achievements/TAchievementsManager.h"
#include "game/base/SaveNames.h"
#include "game/base/TSettings.h"

using namespace demo_play;

namespace {

// The profile's own values (the preferences database's current user).
constexpr int kCurrentUser = -2;

VK50::TPrefsDB* Prefs() {
  TSettings* settings = TSettings::Get();
  return settings != nullptr ? settings->GetPrefsDB() : nullptr;
}

// A blob in the settings' property-blob form, as stored: the count's text
// and the bytes (absent: "-").
struct TStoredBlob {
  std::string count;
  std::string bytes = "-";
  bool operator==(const TStoredBlob&) const = default;
};

TStoredBlob ReadStored(const VK50::TString& name) {
  TStoredBlob blob;
  VK50::TPrefsDB* prefs = Prefs();
  if (prefs == nullptr) return blob;
  blob.count = prefs->GetString(kCurrentUser, name + "_data_size", "").Data();
  const int length = prefs->GetBlob(name + "_data", nullptr, 0, kCurrentUser);
  if (length < 0) return blob;
  std::vector<char> bytes(static_cast<std::size_t>(length) + 1);
  prefs->GetBlob(name + "_data", bytes.data(), length, kCurrentUser);
  blob.bytes.assign(bytes.data(), static_cast<std::size_t>(length));
  return blob;
}

void Store(const VK50::TString& name, const TStoredBlob& blob) {
  VK50::TPrefsDB* prefs = Prefs();
  prefs->SetString(kCurrentUser, name + "_data_size", VK50::TString(blob.count.c_str()), false);
  prefs->SetBlob(name + "_data", blob.bytes.data(), static_cast<int>(blob.bytes.size()), kCurrentUser, true);
}

// The room's blob, in the edition the game saved.
VK50::TString RoomBlobName() {
  for (bool collectorsEdition : {true, false}) {
    const VK50::TString name = MakeSavedSceneName(collectorsEdition, "MainGameScene");
    if (ReadStored(name).bytes != "-") return name;
  }
  return VK50::TString();
}

enum class TPart { kRoom, kAchievements };

struct TDamage {
  const char* name;
  TPart part;
  // The blob as the damage leaves it.
  TStoredBlob (*damage)(const TStoredBlob& saved);
};

// Names the case in the test list.
void PrintTo(const TDamage& damage, std::ostream* out) { *out << damage.name; }

TStoredBlob Zeroed(const TStoredBlob& saved) { return {saved.count, std::string(saved.bytes.size(), '\0')}; }
TStoredBlob Emptied(const TStoredBlob& saved) { return {saved.count, ""}; }
// Cut in half, with a count that agrees.
TStoredBlob Cut(const TStoredBlob& saved) {
  const std::string half = saved.bytes.substr(0, saved.bytes.size() / 2);
  return {std::to_string(half.size()), half};
}
TStoredBlob CountZero(const TStoredBlob& saved) { return {"0", saved.bytes}; }
TStoredBlob Missing(const TStoredBlob&) { return {"", ""}; }

bool GameWindowOpen() {
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  return manager != nullptr && VK50::TWindow::FindChild(manager->GetScreen(), "GameField", -1) != nullptr;
}

class DemoDamagedPartsTest : public DemoPlayTest, public ::testing::WithParamInterface<TDamage> {};

TEST_P(DemoDamagedPartsTest, IsShownToThePlayerAndNeverSavedOver) {
  const TDamage& form = GetParam();
  const VK50::TString achievements = TAchievementsManager::kBlobKey;
  VK50::TString damagedName;
  TStoredBlob damaged;
  std::string lineAtPlayers;
  TStoredBlob roomAfter;
  TStoredBlob aside;
  bool gameOpen = false;
  std::string lineAfter;
  TPlayRun run;
  EXPECT_EQ(Play("damaged_parts.txt", run,
                 [&](const std::string& name) {
                   if (name == "damage") {
                     damagedName = form.part == TPart::kRoom ? RoomBlobName() : achievements;
                     const TStoredBlob saved = ReadStored(damagedName);
                     if (saved.bytes == "-") return;
                     damaged = form.damage(saved);
                     Store(damagedName, damaged);
                   } else if (name == "players") {
                     lineAtPlayers = WindowText("menunote");
                     aside = ReadStored(achievements + "_damaged");
                   } else if (name == "after") {
                     roomAfter = ReadStored(damagedName);
                     gameOpen = GameWindowOpen();
                     lineAfter = WindowText("menunote");
                   }
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  const std::string log = ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_FALSE(run.timedOut) << log;
  ASSERT_TRUE(damagedName.HasText()) << "nothing saved to damage";
  EXPECT_NE(log.find("ERROR"), std::string::npos) << "the damage is not logged:\n" << log;

  if (form.part == TPart::kAchievements) {
    // Kept aside as they were, and the player is told; the game goes on.
    if (damaged.bytes.empty() && damaged.count.empty()) {
      EXPECT_EQ(aside, TStoredBlob()) << "nothing to keep aside";
      EXPECT_EQ(lineAtPlayers, "Your saved achievements are missing and start again.");
    } else {
      EXPECT_EQ(aside, damaged);
      EXPECT_EQ(lineAtPlayers, "Your saved achievements were damaged. A copy was kept aside; the rest start again.");
    }
    EXPECT_TRUE(gameOpen) << "the achievements stopped the Continue";
  } else {
    EXPECT_FALSE(gameOpen) << "the game went on over a room it could not read";
    EXPECT_EQ(roomAfter, damaged) << "the damaged room was written over";
    EXPECT_EQ(lineAfter, "This saved game is damaged and cannot be continued. It was left as it is.");
  }
}

const TDamage kDamages[] = {
    {"RoomZeroed", TPart::kRoom, &Zeroed},
    {"RoomEmptied", TPart::kRoom, &Emptied},
    {"RoomCut", TPart::kRoom, &Cut},
    {"RoomCountZero", TPart::kRoom, &CountZero},
    {"RoomMissing", TPart::kRoom, &Missing},
    {"AchievementsZeroed", TPart::kAchievements, &Zeroed},
    {"AchievementsEmptied", TPart::kAchievements, &Emptied},
    {"AchievementsCut", TPart::kAchievements, &Cut},
    {"AchievementsCountZero", TPart::kAchievements, &CountZero},
    {"AchievementsMissing", TPart::kAchievements, &Missing},
};

INSTANTIATE_TEST_SUITE_P(Forms, DemoDamagedPartsTest, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<TDamage>& info) { return std::string(info.param.name); });

}  // namespace
