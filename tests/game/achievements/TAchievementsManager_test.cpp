// The achievements manager: loading achievement files, events in id order,
// the progress blob (round trip, records skipped by their lengths, damaged
// blobs refused) and the player entry points over the preferences database.
#include "game/achievements/TAchievementsManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "AchievementFixture.h"
#include "tests/common/LogCapture.h"
#include "tests/common/TempGameFolder.h"
#include "core/foundation/TBuffer.h"
#include "core/foundation/TPrefsDB.h"
#include "game/base/TSettings.h"
#include "tests/common/MetamethodCases.h"

using VK50::TBuffer;

namespace {

const char kMixedTable[] =
    "{id = 'a', maxCount = 3, events = {ISpyFinished = kGameEventActionDefault}},"
    "{id = 'b', maxCount = 4, globalLogic = false, events = {ISpyStarted = kGameEventActionStart,"
    " ISpyFinished = kGameEventActionFinish, ISpyExited = kGameEventActionPause}},"
    "TimedAchievement{id = 't', maxCount = 5, maxEventsCount = 3, maxTime = 100, globalLogic = false,"
    " events = {ISpyItemFound = kGameEventActionDefault, ISpyExited = kGameEventActionPause}},"
    "TimedAchievement{id = 'u', maxCount = 2, maxEventsCount = 2, maxTime = 5,"
    " events = {ISpyItemFound = kGameEventActionDefault}}";

class AchievementsManagerTest : public AchievementTest {
 protected:
  // Plays a little: counts, started, paused and timed logics with times.
  void Play() {
    mManager->SendEvent(kGameEventISpyFinished, "s1");  // a: 1
    mManager->SendEvent(kGameEventISpyStarted, "s1");
    mManager->SendEvent(kGameEventISpyFinished, "s1");  // a: 2, b: 1
    mManager->SendEvent(kGameEventISpyStarted, "s2");
    mManager->SendEvent(kGameEventISpyExited, "s2");  // b's s2 paused
    mManager->SendEvent(kGameEventISpyItemFound, "s1");
    AdvanceSeconds(2);
    mManager->SendEvent(kGameEventISpyItemFound, "s1");
  }

  // Ann, made the current player, plays the mixed table a little, from the
  // folder's file, and her achievements are saved; false when the table does
  // not load.
  bool SaveAnnsPlay(const TempGameFolder& folder, VK50::TPrefsDB& prefs) {
    folder.Write("assets/achievements.lua", std::string("Achievements = {") + kMixedTable + "}");
    prefs.SetString(0, "name", "Ann", false);
    prefs.SetCurrentUser(0);
    if (!mManager->InitAchievements("achievements.lua", &prefs)) return false;
    Play();
    mManager->SaveAchievements(&prefs);
    return true;
  }

  // A property blob of the current player as stored: "count:bytes" (-1
  // for an absent count).
  static std::string StoredBlob(VK50::TPrefsDB& prefs, const VK50::TString& name) {
    const int length = prefs.GetBlob(name + "_data", nullptr, 0, -2);
    std::string bytes(static_cast<std::size_t>(std::max(length, 0)), '\0');
    if (length > 0) prefs.GetBlob(name + "_data", bytes.data(), length, -2);
    return std::to_string(prefs.GetInt(name + "_data_size", -1, -2)) + ":" + bytes;
  }

  // Zeroes the current player's stored achievements, keeping their count.
  static void ZeroStoredBlob(VK50::TPrefsDB& prefs) {
    const VK50::TString blob = TAchievementsManager::kBlobKey;
    const int length = prefs.GetBlob(blob + "_data", nullptr, 0, -2);
    const std::string zeros(static_cast<std::size_t>(std::max(length, 0)), '\0');
    prefs.SetBlob(blob + "_data", zeros.data(), length, -2, false);
  }

  std::vector<std::uint8_t> SavedBlob() {
    TBuffer buffer;
    mManager->Save(buffer);
    return {buffer.GetData(), buffer.GetData() + buffer.GetPosition()};
  }

  bool LoadBlob(const std::vector<std::uint8_t>& bytes) {
    TBuffer buffer;
    buffer.AppendBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    buffer.SetPosition(0);
    return mManager->Load(buffer);
  }

  // Every achievement's count, in id order: "a=1 b=0 ...".
  std::string Counts() {
    std::string text;
    for (const char* id : {"a", "b", "c", "t", "u", "x"}) {
      if (TAchievement* achievement = mManager->Find(id)) {
        text += std::string(text.empty() ? "" : " ") + id + "=" + std::to_string(achievement->GetCount());
      }
    }
    return text;
  }
};

TEST_F(AchievementsManagerTest, LoadFileBuildsFromTheFilesTableAndFailsCleanly) {
  TempGameFolder folder;
  folder.Write("assets/good.lua", "Achievements = { Achievement{id = 'a'}, TimedAchievement{id = 't'} }");
  folder.Write("assets/broken.lua", "Achievements = { Achievement{id = 'a' ");
  folder.Write("assets/notable.lua", "Achievements = 5");
  folder.Write("assets/fails.lua", "Achievements = {} error('stop')");
  struct Case {
    const char* file;
    bool loads;
  };
  const Case cases[] = {
      {"good.lua", true}, {"broken.lua", false}, {"notable.lua", false}, {"missing.lua", false},
      {"fails.lua", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(mManager->LoadFile("good.lua"));
    RunLuaText(Lua(), "Achievements = nil");
    EXPECT_EQ(mManager->LoadFile(c.file), c.loads) << c.file;
    EXPECT_EQ(mManager->GetCount(), c.loads ? 2 : 0) << c.file;
    EXPECT_EQ(mManager->HasTable(), c.loads) << c.file;
    EXPECT_TRUE(SavedBlob().empty() != c.loads) << c.file << ": Save writes nothing without a table";
  }
  // Without a table events and blobs do nothing.
  mManager->SendEvent(kGameEventISpyFinished, "s");
  EXPECT_TRUE(LoadBlob({1, 2, 3}));
}

// An entry whose metamethod raises, yields or recurses while it is read is
// skipped and logged; inherited keys are read; the engine's lookup of
// "Achievements" takes no metatable of the globals.
TEST_F(AchievementsManagerTest, EntriesWhoseMetamethodsFailAreSkippedAndInheritedKeysAreRead) {
  for (const metamethod_cases::TCase& c : metamethod_cases::kCases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    ASSERT_TRUE(Load(metamethod_cases::BadTable(c, "id = 'bad'") + ","
                     "setmetatable({id = 'kid'}, {__index = {maxCount = 7, events = {ISpyFinished = 3}}}),"
                     "{id = 'plain'}"));
    EXPECT_EQ(mManager->GetCount(), 2);
    EXPECT_EQ(mManager->Find("bad"), nullptr);
    EXPECT_EQ(Get("kid").GetMaxCount(), 7u);
    EXPECT_EQ(Get("kid").GetEvents().size(), 1u);
    bool logged = false;
    for (const std::string& line : log.Take()) {
      logged = logged || (line.find("ERROR: TAchievementsManager: entry 1 could not be read:") == 0 &&
                          line.find(c.message) != std::string::npos);
    }
    EXPECT_TRUE(logged);
  }
  // Strict globals: a table left out is no table, one there is read.
  RunLuaText(Lua(), "Achievements = nil setmetatable(_G, {__index = function() error('strict') end})");
  EXPECT_FALSE(mManager->LoadGlobalTable());
  RunLuaText(Lua(), "rawset(_G, 'Achievements', { { id = 'strict' } })");
  EXPECT_TRUE(mManager->LoadGlobalTable());
  EXPECT_NE(mManager->Find("strict"), nullptr);
  RunLuaText(Lua(), "setmetatable(_G, nil)");
}

TEST_F(AchievementsManagerTest, EventsReachTheAchievementsInIdOrder) {
  ASSERT_TRUE(Load("{id = 'c', events = {ISpyHintUsed = 3}, onComplete = Recorder('done')},"
                   "{id = 'a', events = {ISpyHintUsed = 3}, onComplete = Recorder('done')},"
                   "{id = 'B', events = {ISpyHintUsed = 3}, onComplete = Recorder('done')},"
                   "{id = 'b', events = {ISpyFinished = 3}, onComplete = Recorder('done')}"));
  mManager->SendEvent(kGameEventISpyHintUsed, "");
  EXPECT_EQ(Calls(), "done:B done:a done:c") << "bytewise order; 'b' waits for another kind";
}

TEST_F(AchievementsManagerTest, TheBlobRoundTripsCountsAndLogicStates) {
  ASSERT_TRUE(Load(kMixedTable));
  Play();
  const std::vector<std::uint8_t> blob = SavedBlob();
  ASSERT_GE(blob.size(), 12u);
  EXPECT_EQ(std::memcmp(blob.data(), "ACHV\1\0\0\0\4\0\0\0", 12), 0) << "tag, version 1, four records";
  const std::string played = Counts();
  EXPECT_EQ(played, "a=2 b=1 t=0 u=1");

  mManager->Reset();
  EXPECT_EQ(Counts(), "a=0 b=0 t=0 u=0");
  AdvanceSeconds(30);  // time between the save and the load does not count
  ASSERT_TRUE(LoadBlob(blob));
  EXPECT_EQ(Counts(), played);
  TAchievement& b = Get("b");
  ASSERT_EQ(b.GetArgumentLogicCount(), 2);
  EXPECT_TRUE(b.FindArgumentLogic("s1")->IsStarted());
  EXPECT_FALSE(b.FindArgumentLogic("s1")->IsPaused());
  EXPECT_TRUE(b.FindArgumentLogic("s2")->IsPaused());
  auto* t = static_cast<TTimedAchievementLogic*>(Get("t").FindArgumentLogic("s1"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetEventTimes(), (std::deque<float>{0.0f, 2.0f}));
  EXPECT_FLOAT_EQ(t->GetElapsed(), 2.0f);
  // The restored series goes on: a third find 3 s later counts one step.
  AdvanceSeconds(3);
  mManager->SendEvent(kGameEventISpyItemFound, "s1");
  EXPECT_EQ(Get("t").GetCount(), 1u);
  EXPECT_TRUE(t->GetEventTimes().empty());
}

TEST_F(AchievementsManagerTest, ASavedMaxCountReplacesTheTables) {
  ASSERT_TRUE(Load("{id = 'a', maxCount = 3}"));
  Get("a").Increment();
  const std::vector<std::uint8_t> blob = SavedBlob();
  ASSERT_TRUE(Load("{id = 'a', maxCount = 5}"));
  ASSERT_TRUE(LoadBlob(blob));
  EXPECT_EQ(Get("a").GetMaxCount(), 3u);
  EXPECT_EQ(Get("a").GetCount(), 1u);
}

TEST_F(AchievementsManagerTest, RecordsOfAchievementsThatLeftOrChangedKindAreSkipped) {
  ASSERT_TRUE(Load("{id = 'a', maxCount = 9}, {id = 'x', maxCount = 9}, {id = 'b', maxCount = 9},"
                   "{id = 'c', maxCount = 9}"));
  for (const char* id : {"a", "x", "b", "b", "c", "c", "c"}) Get(id).Increment();
  const std::vector<std::uint8_t> blob = SavedBlob();

  // "x" left the table and "b" became timed: "a" and "c" still get their
  // state, "b" keeps the table's. Records are in id order: a, b, c, x.
  LogCapture log;
  ASSERT_TRUE(Load("{id = 'a', maxCount = 9}, TimedAchievement{id = 'b', maxCount = 9, count = 4},"
                   "{id = 'c', maxCount = 9}"));
  EXPECT_TRUE(LoadBlob(blob));
  EXPECT_EQ(Counts(), "a=1 b=4 c=3");
  EXPECT_THAT(log.Take(),
              ::testing::IsSupersetOf({"TAchievementsManager::Load: record 1 does not match its achievement; skipped",
                                       "TAchievementsManager::Load: record 3 names no achievement of the table; "
                                       "skipped"}));

  // And back: a timed record does not fit a plain achievement.
  mManager->Find("b")->Increment();
  const std::vector<std::uint8_t> timed = SavedBlob();
  ASSERT_TRUE(Load("{id = 'a', maxCount = 9}, {id = 'b', maxCount = 9}, {id = 'c', maxCount = 9}"));
  EXPECT_TRUE(LoadBlob(timed));
  EXPECT_EQ(Counts(), "a=1 b=0 c=3");
}

// Bytes of a blob laid out by hand, little-endian as TBuffer writes them, for
// damaged variants.
class BlobWriter {
 public:
  BlobWriter& Tag(const char* tag = "ACHV") {
    mBytes.insert(mBytes.end(), tag, tag + 4);
    return *this;
  }
  BlobWriter& Int(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) mBytes.push_back(static_cast<std::uint8_t>(value >> shift));
    return *this;
  }
  BlobWriter& Float(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return Int(bits);
  }
  BlobWriter& Byte(std::uint8_t value) {
    mBytes.push_back(value);
    return *this;
  }
  BlobWriter& Text(const char* text) {
    Int(static_cast<std::uint32_t>(std::strlen(text)));
    mBytes.insert(mBytes.end(), text, text + std::strlen(text));
    return *this;
  }
  // A record: its id, then the state as a blob.
  BlobWriter& Record(const char* id, const BlobWriter& state) {
    Text(id);
    Int(static_cast<std::uint32_t>(state.mBytes.size()));
    mBytes.insert(mBytes.end(), state.mBytes.begin(), state.mBytes.end());
    return *this;
  }
  const std::vector<std::uint8_t>& Bytes() const { return mBytes; }

 private:
  std::vector<std::uint8_t> mBytes;
};

// count 2, maxCount 9, a shared plain logic started, no per-argument logics.
BlobWriter PlainState() { return BlobWriter().Int(2).Int(9).Byte(1).Byte(1).Byte(0).Int(0); }

TEST_F(AchievementsManagerTest, DamagedBlobsFailCleanlyAndKeepTheTableStateFromTheBadRecordOn) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> blob;
    // Counts after the load; the table says a=1 c=5.
    const char* counts;
    bool loads;
  };
  const std::vector<std::uint8_t> good =
      BlobWriter().Tag().Int(1).Int(2).Record("a", PlainState()).Record("c", PlainState()).Bytes();
  auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + n); };
  const Case cases[] = {
      {"good", good, "a=2 c=2", true},
      {"empty", {}, "a=1 c=5", false},
      {"no tag", BlobWriter().Int(2).Record("a", PlainState()).Bytes(), "a=1 c=5", false},
      {"other tag", BlobWriter().Tag("ACHX").Int(1).Int(1).Record("a", PlainState()).Bytes(), "a=1 c=5", false},
      {"version 2", BlobWriter().Tag().Int(2).Int(1).Record("a", PlainState()).Bytes(), "a=1 c=5", false},
      {"cut in the header", cut(10), "a=1 c=5", false},
      {"cut in the first record", cut(20), "a=1 c=5", false},
      {"cut in the second record", cut(good.size() - 1), "a=2 c=5", false},
      {"huge count", BlobWriter().Tag().Int(1).Int(0x7FFFFFFF).Record("a", PlainState()).Bytes(), "a=1 c=5",
       false},
      {"huge id length", BlobWriter().Tag().Int(1).Int(1).Int(0x7FFFFFF0).Bytes(), "a=1 c=5", false},
      {"negative record length", BlobWriter().Tag().Int(1).Int(1).Text("a").Int(0xFFFFFFFF).Bytes(), "a=1 c=5",
       false},
      {"record length past the end",
       BlobWriter().Tag().Int(1).Int(2).Record("a", PlainState()).Text("c").Int(1000).Int(0).Bytes(), "a=2 c=5",
       false},
      // Inside a record whose length is sound, damage only skips the record.
      {"record too long for its state",
       BlobWriter().Tag().Int(1).Int(2).Record("a", PlainState().Byte(0)).Record("c", PlainState()).Bytes(),
       "a=1 c=2", true},
      {"record cut short",
       BlobWriter().Tag().Int(1).Int(2).Record("a", BlobWriter().Int(2).Int(9)).Record("c", PlainState()).Bytes(),
       "a=1 c=2", true},
      {"empty record", BlobWriter().Tag().Int(1).Int(2).Record("a", BlobWriter()).Record("c", PlainState()).Bytes(),
       "a=1 c=2", true},
      {"huge logic count",
       BlobWriter().Tag().Int(1).Int(2).Record("a", BlobWriter().Int(2).Int(9).Byte(0).Int(0x40000000))
           .Record("c", PlainState()).Bytes(),
       "a=1 c=2", true},
      {"flag of 2",
       BlobWriter().Tag().Int(1).Int(1).Record("a", BlobWriter().Int(2).Int(9).Byte(2).Byte(1).Byte(0).Int(0))
           .Bytes(),
       "a=1 c=5", true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Load("{id = 'a', maxCount = 9, count = 1}, {id = 'c', maxCount = 9, count = 5}"));
    LogCapture log;
    EXPECT_EQ(LoadBlob(c.blob), c.loads) << c.name;
    EXPECT_EQ(Counts(), c.counts) << c.name;
    if (!c.loads) {
      EXPECT_FALSE(log.Take().empty()) << c.name << ": the refusal is logged";
    }
  }
}

TEST_F(AchievementsManagerTest, ATimedRecordWithAHugeEventTimeCountIsSkipped) {
  ASSERT_TRUE(Load("TimedAchievement{id = 't', maxCount = 9, count = 1}, {id = 'u', maxCount = 9}"));
  const std::vector<std::uint8_t> blob =
      BlobWriter()
          .Tag().Int(1).Int(2)
          .Record("t", BlobWriter().Int(3).Int(9).Byte(1).Byte(1).Byte(0).Int(0).Int(0x3FFFFFFF).Float(0))
          .Record("u", PlainState())
          .Bytes();
  EXPECT_TRUE(LoadBlob(blob));
  EXPECT_EQ(Counts(), "t=1 u=2");
}

TEST_F(AchievementsManagerTest, EachPlayerGetsTheirOwnProgressAndAPlayerWithoutABlobTheTableState) {
  TempGameFolder folder;
  folder.Write("assets/achievements.lua", std::string("Achievements = {") + kMixedTable + "}");
  VK50::TPrefsDB prefs("test key for the achievements", "");
  prefs.SetString(0, "name", "Ann", false);
  prefs.SetString(1, "name", "Bo", false);
  prefs.SetCurrentUser(0);

  // Ann starts: no blob yet.
  ASSERT_TRUE(mManager->InitAchievements("achievements.lua", &prefs));
  EXPECT_EQ(Counts(), "a=0 b=0 t=0 u=0");
  Play();
  mManager->SaveAchievements(&prefs);
  const std::string anns = Counts();

  // Bo has no blob: the table's state, not Ann's.
  prefs.SetCurrentUser(1);
  mManager->SetCurrentUser(1, &prefs);
  EXPECT_EQ(Counts(), "a=0 b=0 t=0 u=0");
  EXPECT_EQ(Get("b").GetArgumentLogicCount(), 0);
  // No player: the table's state.
  prefs.SetCurrentUser(-1);
  mManager->SetCurrentUser(-1, &prefs);
  EXPECT_EQ(Counts(), "a=0 b=0 t=0 u=0");

  prefs.SetCurrentUser(0);
  mManager->SetCurrentUser(0, &prefs);
  EXPECT_EQ(Counts(), anns);
  // A new run finds Ann's progress through the file and her blob.
  mManager->Clear();
  ASSERT_TRUE(mManager->InitAchievements("achievements.lua", &prefs));
  EXPECT_EQ(Counts(), anns);
}

// A damaged blob met on reading is kept aside whole, under the first free
// name, and the blob then holds the state read: the next read finds no
// damage, and a later damage takes the next name.
TEST_F(AchievementsManagerTest, ADamagedBlobIsKeptAsideUnderTheFirstFreeNameAndThePlayerIsTold) {
  TempGameFolder folder;
  VK50::TPrefsDB prefs("test key for the achievements", "");
  ASSERT_TRUE(SaveAnnsPlay(folder, prefs));
  const VK50::TString blob = TAchievementsManager::kBlobKey;
  const int stored = prefs.GetBlob(blob + "_data", nullptr, 0, -2);
  ASSERT_GT(stored, 0);
  TakePlayerNotice();

  for (const char* aside : {"achievements_damaged", "achievements_damaged2"}) {
    SCOPED_TRACE(aside);
    ZeroStoredBlob(prefs);
    const std::string damaged = StoredBlob(prefs, blob);
    mManager->SetCurrentUser(0, &prefs);
    EXPECT_EQ(Counts(), "a=0 b=0 t=0 u=0");
    EXPECT_EQ(StoredBlob(prefs, aside), damaged);
    EXPECT_EQ(TakePlayerNotice(), VK50::TString("notice_achievements_damaged"));
    // The blob now reads; nothing more is kept aside.
    mManager->SetCurrentUser(0, &prefs);
    EXPECT_EQ(TakePlayerNotice(), VK50::TString());
  }
  EXPECT_EQ(prefs.GetBlob("achievements_damaged3_data", nullptr, 0, -2), -1);
}

// With every name taken, a new damage is still kept: the oldest copy goes,
// the others move down one name, and the newest takes the last name.
TEST_F(AchievementsManagerTest, WithEveryNameTakenTheOldestCopyGoesAndTheNewestDamageIsKept) {
  TempGameFolder folder;
  VK50::TPrefsDB prefs("test key for the achievements", "");
  ASSERT_TRUE(SaveAnnsPlay(folder, prefs));
  const auto asideName = [](int n) {
    return VK50::TString("achievements_damaged") + (n > 1 ? VK50::TString::Printf("%d", n) : VK50::TString());
  };
  std::vector<std::string> copies;  // oldest first
  for (int n = 1; n <= 9; ++n) {
    const std::string bytes = "copy" + std::to_string(n);
    prefs.SetString(-2, asideName(n) + "_data_size", VK50::TString::Printf("%d", static_cast<int>(bytes.size())), false);
    prefs.SetBlob(asideName(n) + "_data", bytes.data(), static_cast<int>(bytes.size()), -2, false);
    copies.push_back(StoredBlob(prefs, asideName(n)));
  }
  TakePlayerNotice();

  for (int damage = 0; damage < 2; ++damage) {
    SCOPED_TRACE(damage);
    ZeroStoredBlob(prefs);
    copies.erase(copies.begin());
    copies.push_back(StoredBlob(prefs, TAchievementsManager::kBlobKey));
    mManager->SetCurrentUser(0, &prefs);
    EXPECT_EQ(TakePlayerNotice(), VK50::TString("notice_achievements_damaged"));
    for (int n = 1; n <= 9; ++n) EXPECT_EQ(StoredBlob(prefs, asideName(n)), copies[static_cast<std::size_t>(n - 1)]) << n;
    EXPECT_EQ(prefs.GetBlob("achievements_damaged10_data", nullptr, 0, -2), -1);
  }
  EXPECT_TRUE(prefs.Commit());
}

// The log says a damaged blob was kept aside only when the commit that keeps
// it reached the file; a commit that fails (the file's lock cannot be taken)
// is logged as such, and the copy stays in memory for the next commit.
TEST_F(AchievementsManagerTest, KeepingADamagedBlobAsideIsLoggedAsTheCommitWent) {
  TempGameFolder folder;
  VK50::TPrefsDB prefs("test key for the achievements", "");
  ASSERT_TRUE(SaveAnnsPlay(folder, prefs));
  const std::filesystem::path lock = folder.Path("user/prefsdb2.dat.lock");

  const struct {
    bool writable;
    const char* line;
    const char* notice;  // says a copy was kept only when it reached the file
  } cases[] = {
      {true, "the saved achievements are damaged; they were kept aside as achievements_damaged",
       "notice_achievements_damaged"},
      {false, "the saved achievements are damaged; they could not be kept aside as achievements_damaged2",
       "notice_achievements_damaged_unkept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::filesystem::remove(lock);
    if (!c.writable) std::filesystem::create_directory(lock);
    ZeroStoredBlob(prefs);
    LogCapture log;
    mManager->SetCurrentUser(0, &prefs);
    const std::vector<std::string> lines = log.Take();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("kept aside") != std::string::npos; }),
              1);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&c](const std::string& line) { return line.find(c.line) != std::string::npos; }));
    EXPECT_EQ(TakePlayerNotice(), VK50::TString(c.notice));
  }
  EXPECT_GT(prefs.GetBlob("achievements_damaged2_data", nullptr, 0, -2), 0);
  std::filesystem::remove(lock);
  EXPECT_TRUE(prefs.Commit());
}

// Without a current player the achievements are neither read, kept aside
// nor saved: a count an older version left in the install's values is no
// saved achievements, and no start finds damage there or writes beside it.
TEST_F(AchievementsManagerTest, WithoutAPlayerNothingIsReadKeptAsideOrSaved) {
  TempGameFolder folder;
  folder.Write("assets/achievements.lua", std::string("Achievements = {") + kMixedTable + "}");
  VK50::TPrefsDB prefs("test key for the achievements", "");
  prefs.SetString(0, "name", "Ann", false);
  prefs.SetInt("achievements_data_size", 186, -1, true);
  ASSERT_EQ(prefs.GetCurrentUser(), -1);
  const std::string file = folder.Read("user/prefsdb2.dat");
  TakePlayerNotice();
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    ASSERT_TRUE(mManager->InitAchievements("achievements.lua", &prefs));
    EXPECT_EQ(std::string(TakePlayerNotice().Data()), "");
    Play();
    mManager->SaveAchievements(&prefs);
    EXPECT_TRUE(prefs.Commit());
    EXPECT_EQ(std::string(prefs.GetString(-1, "achievements_damaged_data_size", "none").Data()), "none");
  }
  EXPECT_EQ(prefs.GetInt("achievements_data_size", 0, -1), 186);
  EXPECT_EQ(prefs.GetBlob("achievements_data", nullptr, 0, 0), -1);
  EXPECT_TRUE(folder.Read("user/prefsdb2.dat") == file);
}

TEST_F(AchievementsManagerTest, SavingWithoutATableKeepsThePlayersStoredProgress) {
  TempGameFolder folder;
  VK50::TPrefsDB prefs("test key for the achievements", "");
  prefs.SetString(0, "name", "Ann", false);
  prefs.SetCurrentUser(0);
  ASSERT_TRUE(Load("{id = 'a', maxCount = 3}"));
  Get("a").Increment();
  mManager->SaveAchievements(&prefs);
  const int stored = prefs.GetBlob(VK50::TString(TAchievementsManager::kBlobKey) + "_data", nullptr, 0, -2);
  ASSERT_GT(stored, 0);

  EXPECT_FALSE(mManager->LoadFile("missing.lua"));
  mManager->SaveAchievements(&prefs);
  EXPECT_EQ(prefs.GetBlob(VK50::TString(TAchievementsManager::kBlobKey) + "_data", nullptr, 0, -2), stored);
}

TEST_F(AchievementsManagerTest, ACallbackThatReplacesTheAchievementsEndsTheWalkSafely) {
  lua_pushcfunction(Lua(), [](lua_State*) -> int {
    TAchievementsManager::Get()->Reset();
    return 0;
  });
  lua_setglobal(Lua(), "ResetAchievements");
  ASSERT_TRUE(Load("TimedAchievement{id = 'a', maxEventsCount = 1, events = {ISpyFinished = 3},"
                   " onComplete = function() ResetAchievements() end},"
                   "{id = 'b', events = {ISpyFinished = 3}}"));
  mManager->SendEvent(kGameEventISpyFinished, "s");
  EXPECT_EQ(Counts(), "a=0 b=0") << "the walk ended with the old achievements; 'b' was not reached";
  EXPECT_EQ(mManager->GetCount(), 2);
}

}  // namespace
