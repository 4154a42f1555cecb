// The parts of a saved game, damaged, in the whole program
// (damaged_parts.txt): a new player saves the room, the common blob and the
// achievements on the way to the menu, and the test damages one of them in
// one of the ways a file gets damaged, or damages one item's own data
// inside a blob that still reads. Achievements read again (a change of
// player) keep the damaged bytes aside and say so on the menu; a Continue
// over a damaged room or common blob is refused with a line on the menu,
// and the damaged bytes stay as they are.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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

// The room's blob (kRoom), the common blob (kCommon) or the achievements.
enum class TPart { kRoom, kCommon, kAchievements };

// The part's blob, in the edition the game saved.
VK50::TString BlobName(TPart part) {
  if (part == TPart::kAchievements) return TAchievementsManager::kBlobKey;
  for (bool collectorsEdition : {true, false}) {
    const VK50::TString name = part == TPart::kRoom ? MakeSavedSceneName(collectorsEdition, "MainGameScene")
                                                    : MakeSaveCommonName(collectorsEdition);
    if (ReadStored(name).bytes != "-") return name;
  }
  return VK50::TString();
}

struct TDamage {
  const char* name;
  TPart part;
  // The blob as the damage leaves it.
  TStoredBlob (*damage)(const TStoredBlob& saved, TPart part);
  // The log's error lines, in order: {name} stands for the damaged blob's
  // name, {size} for its saved byte count, {n} for any count.
  std::vector<std::string> logged;
};

void Replace(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Whether the line is the pattern with the name and the size put in and a
// number for each {n}.
bool LineMatches(const std::string& line, std::string pattern, const std::string& name, std::size_t size) {
  Replace(pattern, "{name}", name);
  Replace(pattern, "{size}", std::to_string(size));
  std::size_t at = 0;
  std::size_t from = 0;
  for (std::size_t hole = pattern.find("{n}"); hole != std::string::npos; hole = pattern.find("{n}", from)) {
    if (line.compare(at, hole - from, pattern, from, hole - from) != 0) return false;
    at += hole - from;
    const std::size_t digits = line.find_first_not_of("0123456789", at);
    if (digits == at) return false;
    at = digits == std::string::npos ? line.size() : digits;
    from = hole + 3;
  }
  return line.compare(at, std::string::npos, pattern, from, std::string::npos) == 0;
}

// The lines of the log that report an error, without their line ends.
std::vector<std::string> ErrorLines(const std::string& log) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find("ERROR") != std::string::npos) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Names the case in the test list.
void PrintTo(const TDamage& damage, std::ostream* out) { *out << damage.name; }

TStoredBlob Zeroed(const TStoredBlob& saved, TPart) { return {saved.count, std::string(saved.bytes.size(), '\0')}; }
TStoredBlob Emptied(const TStoredBlob& saved, TPart) { return {saved.count, ""}; }
// Cut in half, with a count that agrees.
TStoredBlob Cut(const TStoredBlob& saved, TPart) {
  const std::string half = saved.bytes.substr(0, saved.bytes.size() / 2);
  return {std::to_string(half.size()), half};
}
TStoredBlob CountZero(const TStoredBlob& saved, TPart) { return {"0", saved.bytes}; }
TStoredBlob Missing(const TStoredBlob&, TPart) { return {"", ""}; }

// The bytes of a 32-bit word as saved.
std::string Word(std::int32_t value) {
  std::string bytes(sizeof value, '\0');
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// One word of a game item's own saved data replaced inside a blob whose
// frame still reads (every count and length as before): the room's chest,
// or the whole key in the common blob's inventory state (its last record of
// the name: the inventory's slots name it before). A window-state record is
// its name, key (17 bytes), visible, in-inventory, x, y and has-data bytes
// and words, then its data's length and bytes. A negative offset counts
// from the data's end.
TStoredBlob ReplaceItemDataWord(const TStoredBlob& saved, TPart part, std::int32_t offset, std::int32_t word) {
  const std::string name = part == TPart::kRoom ? "chest" : "key_whole";
  const std::size_t record = saved.bytes.rfind(Word(static_cast<std::int32_t>(name.size())) + name);
  if (record == std::string::npos) return saved;
  const std::size_t lengthAt = record + 4 + name.size() + 17 + 1 + 1 + 4 + 4 + 1;
  std::int32_t length = 0;
  std::memcpy(&length, saved.bytes.data() + lengthAt, sizeof length);
  TStoredBlob damaged = saved;
  damaged.bytes.replace(lengthAt + 4 + static_cast<std::size_t>(offset >= 0 ? offset : length + offset), 4, Word(word));
  return damaged;
}

// A game item's data: colour (16 bytes), fade flag, state, counts (3
// words), drag image (length and bytes) ... HUD factor, swap factor. A drag
// image longer than the data is cut short; a swap factor that is not a
// number is a value no item holds.
TStoredBlob ItemDataCutShort(const TStoredBlob& saved, TPart part) {
  return ReplaceItemDataWord(saved, part, 16 + 1 + 4 + 12, 0x7ffffff0);
}
TStoredBlob ItemDataNotFinite(const TStoredBlob& saved, TPart part) {
  return ReplaceItemDataWord(saved, part, -4, 0x7fc00000);
}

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
  std::size_t savedSize = 0;
  std::string lineAtPlayers;
  TStoredBlob partAfter;
  TStoredBlob aside;
  bool gameOpen = false;
  std::string lineAfter;
  TPlayRun run;
  EXPECT_EQ(Play("damaged_parts.txt", run,
                 [&](const std::string& name) {
                   if (name == "damage") {
                     damagedName = BlobName(form.part);
                     const TStoredBlob saved = ReadStored(damagedName);
                     if (saved.bytes == "-") return;
                     savedSize = saved.bytes.size();
                     damaged = form.damage(saved, form.part);
                     ASSERT_NE(damaged, saved) << "nothing damaged";
                     Store(damagedName, damaged);
                   } else if (name == "players") {
                     lineAtPlayers = WindowText("menunote");
                     aside = ReadStored(achievements + "_damaged");
                   } else if (name == "after") {
                     partAfter = ReadStored(damagedName);
                     gameOpen = GameWindowOpen();
                     lineAfter = WindowText("menunote");
                   }
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  const std::string log = ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_FALSE(run.timedOut) << log;
  ASSERT_TRUE(damagedName.HasText()) << "nothing saved to damage";
  const std::vector<std::string> errors = ErrorLines(log);
  bool logged = errors.size() == form.logged.size();
  for (std::size_t i = 0; logged && i < errors.size(); ++i)
    logged = LineMatches(errors[i], form.logged[i], damagedName.Data(), savedSize);
  EXPECT_TRUE(logged) << "the damage is not logged as it is:\n" << log;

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
    EXPECT_FALSE(gameOpen) << "the game went on over a save it could not read";
    EXPECT_EQ(partAfter, damaged) << "the damaged save was written over";
    EXPECT_EQ(lineAfter, "This saved game is damaged and cannot be continued. It was left as it is.");
  }
}

const TDamage kDamages[] = {
    {"RoomZeroed", TPart::kRoom, &Zeroed,
     {"ERROR: [TGame::LoadProgress] the saved progress is damaged (saved scene: {name} does not read as a window state); the load stops there"}},
    {"RoomEmptied", TPart::kRoom, &Emptied,
     {"ERROR: TSettings: blob {name} holds 0 bytes against its count of {size}; damaged", "ERROR: [TGame::LoadProgress] the saved progress is damaged (saved scene: {name} is damaged); the load stops there"}},
    {"RoomCut", TPart::kRoom, &Cut,
     {"ERROR: SerializeSpider: damaged window states ({n} records)", "ERROR: [TGame::LoadProgress] the saved progress is damaged (saved scene: {name} does not read as a window state); the load stops there"}},
    {"RoomCountZero", TPart::kRoom, &CountZero,
     {"ERROR: TSettings: blob {name} holds {size} bytes against its count of 0; damaged", "ERROR: [TGame::LoadProgress] the saved progress is damaged (saved scene: {name} is damaged); the load stops there"}},
    {"RoomMissing", TPart::kRoom, &Missing,
     {"ERROR: [TGame::LoadProgress] the saved progress is damaged (saved scene: {name} is missing); the load stops there"}},
    {"RoomItemDataCutShort", TPart::kRoom, &ItemDataCutShort,
     {"ERROR: [Deserialize] damaged saved state of chest", "ERROR: [DeserializeWindowTree] damaged window state: a window refused its saved data", "ERROR: [TGame] a saved scene is damaged: the progress is no longer saved, and the game is left"}},
    {"RoomItemDataNotFinite", TPart::kRoom, &ItemDataNotFinite,
     {"ERROR: [Deserialize] damaged saved state of chest", "ERROR: [DeserializeWindowTree] damaged window state: a window refused its saved data", "ERROR: [TGame] a saved scene is damaged: the progress is no longer saved, and the game is left"}},
    {"CommonItemDataCutShort", TPart::kCommon, &ItemDataCutShort,
     {"ERROR: [Deserialize] damaged saved state of key_whole", "ERROR: [DeserializeWindowTree] damaged window state: a window refused its saved data"}},
    {"CommonItemDataNotFinite", TPart::kCommon, &ItemDataNotFinite,
     {"ERROR: [Deserialize] damaged saved state of key_whole", "ERROR: [DeserializeWindowTree] damaged window state: a window refused its saved data"}},
    {"AchievementsZeroed", TPart::kAchievements, &Zeroed,
     {"ERROR: TAchievementsManager::Load: not an achievements blob; the table's state stays", "ERROR: TAchievementsManager: the saved achievements are damaged; they were kept aside as achievements_damaged"}},
    {"AchievementsEmptied", TPart::kAchievements, &Emptied,
     {"ERROR: TSettings: blob {name} holds 0 bytes against its count of {size}; damaged", "ERROR: TAchievementsManager: the saved achievements are damaged; they were kept aside as achievements_damaged"}},
    {"AchievementsCut", TPart::kAchievements, &Cut,
     {"ERROR: TAchievementsManager::Load: record {n} of the blob is damaged; it and the records after it are not read", "ERROR: TAchievementsManager: the saved achievements are damaged; they were kept aside as achievements_damaged"}},
    {"AchievementsCountZero", TPart::kAchievements, &CountZero,
     {"ERROR: TSettings: blob {name} holds {size} bytes against its count of 0; damaged", "ERROR: TAchievementsManager: the saved achievements are damaged; they were kept aside as achievements_damaged"}},
    {"AchievementsMissing", TPart::kAchievements, &Missing,
     {"ERROR: TAchievementsManager: the player has a saved game but no saved achievements; they start again"}},
};

INSTANTIATE_TEST_SUITE_P(Forms, DemoDamagedPartsTest, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<TDamage>& info) { return std::string(info.param.name); });

}  // namespace
