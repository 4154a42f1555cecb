#include "core/foundation/TPrefsDB.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/TempGameFolder.h"
#include "tests/common/ChildTest.h"
#include "core/foundation/FileSystem.h"
#include "core/foundation/TPrefsStorage.h"
#include "platform/posix/test_api.h"

using namespace VK50;

extern char** environ;

namespace {

const char* const kKey = "test key for the preferences file";

// A game folder with the database's folder roots and captured log lines.
class PrefsDB : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_test::CaptureDebugOutput(true);
    platform_test::TakeDebugOutput();
  }
  void TearDown() override { platform_test::CaptureDebugOutput(false); }

  std::string LogText() {
    std::string all;
    for (const std::string& line : platform_test::TakeDebugOutput()) all += line;
    return all;
  }

  TempGameFolder mFolder;
};

TEST_F(PrefsDB, UserArgumentSelectsGlobalsCurrentOrExplicitPlayer) {
  TPrefsDB db(kKey, "");
  EXPECT_EQ(db.GetCurrentUser(), -1) << "\"curuser\" never set";

  // No current player: -2 writes and reads the globals as text, but not as a blob.
  db.SetString(-2, "volume", "7", false);
  EXPECT_EQ(db.GetString(-1, "volume", "x"), "7");
  EXPECT_EQ(db.GetString(-2, "volume", "x"), "7");
  db.SetBlob("blob", "ab", 2, -1, false);
  char buffer[8] = {};
  EXPECT_EQ(db.GetBlob("blob", buffer, sizeof(buffer), -2), -1);
  EXPECT_EQ(db.GetBlob("blob", buffer, sizeof(buffer), -1), 0);

  // Writing for player 3 with no players creates players 0..3; reading 5 creates nothing.
  db.SetString(3, "name", "Dora", false);
  EXPECT_EQ(db.GetUserCount(), 4);
  EXPECT_EQ(db.GetString(5, "name", "none"), "none");
  EXPECT_EQ(db.GetUserCount(), 4);
  EXPECT_EQ(db.GetString(1, "name", "empty"), "empty");

  db.SetCurrentUser(3);
  EXPECT_EQ(db.GetCurrentUser(), 3);
  EXPECT_EQ(db.GetString(-2, "name", ""), "Dora");
  db.SetInt("level", 12, -2, false);
  EXPECT_EQ(db.GetInt("level", 0, 3), 12);
  EXPECT_EQ(db.GetString(-1, "level", "global none"), "global none");
  EXPECT_EQ(db.GetInt("curuser", 0, -1), 3);
  db.SetCurrentUser(-2);
  EXPECT_EQ(db.GetCurrentUser(), -1);

  // Indices below -2 are refused.
  db.SetString(-3, "bad", "1", false);
  EXPECT_EQ(db.GetString(-3, "volume", "def"), "def");
  EXPECT_EQ(db.GetString(-1, "bad", "none"), "none");
  EXPECT_EQ(db.GetBlob("blob", buffer, sizeof(buffer), -3), -1);
}

// A stored current player that names none of the players (damage, an edit
// by hand, another writer's removal) selects none, and a player's blob is
// then written nowhere: never into the install's globals, where no read of
// the player finds it.
TEST_F(PrefsDB, AStoredCurrentPlayerThatNamesNoPlayerSelectsNone) {
  for (const char* stored : {"-1", "-7", "2", "100000000000000000000", "-2147483648"}) {
    SCOPED_TRACE(stored);
    {
      TPrefsDB db(kKey, "");
      db.SetString(0, "name", "Ann", false);
      db.SetString(1, "name", "Bob", false);
      db.SetString(-1, "curuser", stored, true);
    }
    TPrefsDB db(kKey, "");
    ASSERT_EQ(db.GetUserCount(), 2);
    EXPECT_EQ(db.GetCurrentUser(), -1);
    EXPECT_EQ(db.GetString(-2, "name", "none"), "none");
    LogText();
    db.SetBlob("save", "abc", 3, -2, true);
    char buffer[4] = {};
    EXPECT_EQ(db.GetBlob("save", buffer, sizeof buffer, -1), -1) << "written into the globals";
    EXPECT_EQ(db.GetBlob("save", buffer, sizeof buffer, 0), -1);
    EXPECT_EQ(db.GetBlob("save", buffer, sizeof buffer, 1), -1);
    EXPECT_NE(LogText().find("no current player; the player's value \"save\" is not written"), std::string::npos);
  }
  TPrefsDB db(kKey, "");
  db.SetCurrentUser(1);
  db.SetCurrentUser(-7);
  EXPECT_EQ(db.GetCurrentUser(), 1);
  EXPECT_NE(LogText().find("-7 is not a player index"), std::string::npos);
}

TEST_F(PrefsDB, AbsentValueOfTheCurrentPlayerIsNotCached) {
  TPrefsDB db(kKey, "");
  db.SetString(0, "name", "Ann", false);
  db.SetCurrentUser(0);
  EXPECT_EQ(db.GetString(-2, "missing", "first"), "first");
  EXPECT_EQ(db.GetString(-2, "missing", "second"), "second");
  // A value written elsewhere for the current player is seen once the cache is refreshed.
  db.SetString(-2, "missing", "set", false);
  EXPECT_EQ(db.GetString(0, "missing", "x"), "set");
}

// Readers that ask every frame keep an answer while the revision stands: it
// must move on anything that may change an answer, and on nothing else.
TEST_F(PrefsDB, TheRevisionMovesOnEveryChangeAndStandsOnReads) {
  TPrefsDB db(kKey, "");
  db.SetString(0, "name", "Ann", false);
  db.SetString(1, "name", "Bob", false);
  db.SetCurrentUser(0);
  std::uint64_t last = db.GetRevision();
  auto moved = [&] {
    const std::uint64_t now = db.GetRevision();
    const bool changed = now != last;
    last = now;
    return changed;
  };
  char buffer[4] = {};
  db.GetString(-2, "name", "");
  db.GetInt("customcursor", 1, -2);
  db.GetInt("customcursor", 1, -1);
  db.GetBlob("save", buffer, sizeof(buffer), -2);
  db.GetCurrentUser();
  EXPECT_FALSE(moved()) << "reads";

  const std::pair<const char*, std::function<void()>> changes[] = {
      {"current player's int", [&] { db.SetInt("customcursor", 0, -2, false); }},
      {"global", [&] { db.SetInt("fullscreen", 0, -1, false); }},
      {"current player reread after a global write", [&] { db.GetCurrentUser(); }},
      {"other player's string", [&] { db.SetString(1, "customcursor", "0", false); }},
      {"blob", [&] { db.SetBlob("save", "ab", 2, -2, false); }},
      {"change of player", [&] { db.SetCurrentUser(1); }},
      {"commit", [&] { db.Commit(); }},
      {"removal", [&] { db.RemoveUser(0); }},
  };
  for (const auto& [what, change] : changes) {
    change();
    EXPECT_TRUE(moved()) << what;
  }
  // A commit may merge what another database wrote into the same file.
  {
    TPrefsDB other(kKey, "");
    EXPECT_GT(other.GetRevision(), last) << "a later database never repeats a revision";
    other.SetInt("customcursor", 1, 0, true);
  }
  db.Commit();
  EXPECT_TRUE(moved()) << "commit after another writer";
}

TEST_F(PrefsDB, BlobsAnswerTheirLengthWhenTheyDoNotFit) {
  TPrefsDB db(kKey, "");
  const char bytes[5] = {'a', '\0', 'b', '\0', 'c'};
  db.SetBlob("save", bytes, 5, 1, false);
  char buffer[5] = {};
  EXPECT_EQ(db.GetBlob("save", buffer, 4, 1), 5);
  EXPECT_EQ(buffer[0], '\0') << "nothing copied";
  EXPECT_EQ(db.GetBlob("save", buffer, 5, 1), 0);
  EXPECT_EQ(std::memcmp(buffer, bytes, 5), 0);
  EXPECT_EQ(db.GetBlob("save", buffer, 5, 2), -1) << "beyond the players";
  EXPECT_EQ(db.GetBlob("absent", buffer, 5, 1), -1);
  db.SetCurrentUser(1);
  EXPECT_EQ(db.GetBlob("save", buffer, 5, -2), 0);
}

TEST_F(PrefsDB, RemovingAPlayerMovesTheLaterOnesDown) {
  {
    TPrefsDB db(kKey, "");
    for (int i = 0; i < 3; ++i) db.SetString(i, "name", TString::Printf("p%d", i), false);
    db.RemoveUser(0);
    db.RemoveUser(7);
    db.RemoveUser(-1);
    EXPECT_EQ(db.GetUserCount(), 2);
    EXPECT_EQ(db.GetString(0, "name", ""), "p1");
    EXPECT_EQ(db.GetString(1, "name", ""), "p2");
  }
  TPrefsDB reopened(kKey, "");
  EXPECT_EQ(reopened.GetUserCount(), 2) << "removal commits";
}

TEST_F(PrefsDB, ACommitScopeHoldsEveryCommitUntilTheOutermostOneEnds) {
  TPrefsDB db(kKey, "");
  for (int i = 0; i < 3; ++i) db.SetString(i, "name", TString::Printf("p%d", i), false);
  db.Commit();
  const std::string first = mFolder.Read("user/prefsdb2.dat");
  {
    const TPrefsCommitScope outer(&db);
    {
      const TPrefsCommitScope inner(&db);
      db.SetString(-1, "music", "0.5", true);
      db.SetBlob("save", "abc", 3, 1, true);
      db.RemoveUser(0);
      db.Commit();
    }
    EXPECT_EQ(mFolder.Read("user/prefsdb2.dat"), first) << "nothing committed before the outermost scope ends";
  }
  const std::string second = mFolder.Read("user/prefsdb2.dat");
  EXPECT_NE(second, first);
  EXPECT_EQ(mFolder.Read("user/prefsdb2.dat.bak"), first) << "one commit: the previous generation is the first file";
  {
    TPrefsDB reopened(kKey, "");
    EXPECT_EQ(reopened.GetUserCount(), 2);
    EXPECT_EQ(reopened.GetString(-1, "music", ""), "0.5");
    char bytes[3] = {};
    EXPECT_EQ(reopened.GetBlob("save", bytes, 3, 0), 0);
  }
  // A scope in which nothing asked for a commit makes none.
  {
    const TPrefsCommitScope quiet(&db);
    db.SetString(-1, "volume", "1", false);
  }
  EXPECT_EQ(mFolder.Read("user/prefsdb2.dat"), second);
  const TPrefsCommitScope none(nullptr);
}

// A commit that does not reach the file says so to its caller: by its answer,
// or, for one held back by a scope, by LastCommitFailed after the scope. Each
// failed commit logs one line. Here another process keeps the lock file.
TEST_F(PrefsDB, ACommitThatDoesNotReachTheFileAnswersFailure) {
  TPrefsDB db(kKey, "");
  db.SetString(-1, "saved", "1", true);
  EXPECT_FALSE(db.LastCommitFailed());
  platform_test::SetLockWaitLimit(20);  // the product waits seconds
  child_test::LockHolder holder(mFolder.Path("user/prefsdb2.dat.lock"), child_test::LockHolder::kFile);
  ASSERT_TRUE(holder.Holding());
  LogText();
  db.SetString(-1, "saved", "2", true);
  EXPECT_TRUE(db.LastCommitFailed()) << "a setter's commit";
  EXPECT_FALSE(db.Commit());
  {
    const TPrefsCommitScope step(&db);
    db.SetBlob("save", "abc", 3, 0, false);
    EXPECT_TRUE(db.Commit()) << "held back: answered at the scope's end";
  }
  EXPECT_TRUE(db.LastCommitFailed()) << "the scope's commit";
  const std::string log = LogText();
  int lines = 0;
  for (std::size_t at = log.find("another process kept"); at != std::string::npos;
       at = log.find("another process kept", at + 1))
    ++lines;
  EXPECT_EQ(lines, 3);

  holder.Release();
  platform_test::UseDefaultLockWaitLimit();
  EXPECT_TRUE(db.Commit());
  EXPECT_FALSE(db.LastCommitFailed());
  TPrefsDB reader(kKey, "");
  EXPECT_EQ(reader.GetString(-1, "saved", ""), "2");

  // Without a readable file nothing is ever written, and every commit says so.
  TPrefsDB memoryOnly("", "");
  EXPECT_FALSE(memoryOnly.Commit());
  EXPECT_TRUE(memoryOnly.LastCommitFailed());
}

TEST_F(PrefsDB, ReopenKeepsCommittedValuesAndLosesUncommittedOnes) {
  std::string blob(300000, '\0');
  for (std::size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<char>(i * 7);
  {
    TPrefsDB db(kKey, "");
    db.SetCurrentUser(1);
    db.SetString(-2, "name", "Bo the Quiet Lantern Bearer", false);
    db.SetBlob("save", blob.data(), static_cast<int>(blob.size()), -2, false);
    db.SetString(-1, "music", "0.5", true);
    EXPECT_EQ(mFolder.Read("user/prefsdb2.dat").find("Lantern"), std::string::npos) << "enciphered";
    // Destruction commits too.
  }
  {
    TPrefsDB db(kKey, "");
    EXPECT_EQ(db.GetCurrentUser(), 1);
    EXPECT_EQ(db.GetString(-2, "name", ""), "Bo the Quiet Lantern Bearer");
    std::string back(blob.size(), '\0');
    EXPECT_EQ(db.GetBlob("save", back.data(), static_cast<int>(back.size()), 1), 0);
    EXPECT_EQ(back, blob);
    EXPECT_EQ(db.GetString(-1, "music", ""), "0.5");
  }
  // A crash right after a commit: the child ends without any destructor.
  ASSERT_EQ(child_test::RunBodyInChild([] {
              auto* db = new TPrefsDB(kKey, "");
              db->SetString(-1, "committed", "yes", true);
              db->SetString(-1, "uncommitted", "yes", false);
              return 0;
            }),
            0);
  TPrefsDB reopened(kKey, "");
  EXPECT_EQ(reopened.GetString(-1, "committed", "no"), "yes");
  EXPECT_EQ(reopened.GetString(-1, "uncommitted", "no"), "no");
}

TEST_F(PrefsDB, InstallIdentitiesKeepTheirOwnGlobalsAndPlayers) {
  {
    TPrefsDB db(kKey, "EditionA");
    EXPECT_EQ(db.GetInstallIdentity(), "editiona");
    db.SetString(-1, "who", "a", false);
    db.SetString(0, "name", "A0", true);
  }
  {
    TPrefsDB db(kKey, "editionB");
    EXPECT_EQ(db.GetInstallIdentity(), "editionb");
    EXPECT_EQ(db.GetString(-1, "who", "none"), "none");
    EXPECT_EQ(db.GetUserCount(), 0);
    db.SetString(-1, "who", "b", true);
  }
  {
    TPrefsDB db(kKey, "editiona");
    EXPECT_EQ(db.GetString(-1, "who", ""), "a");
    EXPECT_EQ(db.GetString(0, "name", ""), "A0");
  }
}

TEST_F(PrefsDB, InstallIdentityComesFromInstallTextThenLastKeyThenSetting) {
  {
    TPrefsDB db(kKey, "");
    EXPECT_EQ(db.GetInstallIdentity(), "unknown");
  }
  mFolder.Write("assets/install.txt", "ABC\r\n");
  {
    TPrefsDB db(kKey, "ignored");
    EXPECT_EQ(db.GetInstallIdentity(), "abc\r\n") << "the whole content, lower-cased";
  }
  mFolder.Write("assets/install.txt", "");
  {
    TPrefsDB db(kKey, "ignored");
    EXPECT_EQ(db.GetInstallIdentity(), "abc\r\n") << "an empty install.txt takes the last run's identity";
  }
}

// Corrupts or replaces the file and opens it under the given key; the bad
// file must survive byte for byte.
TEST_F(PrefsDB, FileThatDoesNotDecipherIsNeverOverwritten) {
  {
    TPrefsDB db(kKey, "");
    db.SetString(-1, "gen", "1", true);
    db.SetString(-1, "gen", "2", true);
  }
  const std::string good = mFolder.Read("user/prefsdb2.dat");
  ASSERT_TRUE(mFolder.Exists("user/prefsdb2.dat.bak"));

  // Wrong key: neither generation reads; nothing is written or moved.
  LogText();
  {
    TPrefsDB db("another key", "");
    EXPECT_FALSE(db.CanWrite());
    EXPECT_EQ(db.GetString(-1, "gen", "none"), "none");
    db.SetString(-1, "gen", "3", true);
  }
  EXPECT_EQ(mFolder.Read("user/prefsdb2.dat"), good);
  EXPECT_NE(LogText().find("no readable copy"), std::string::npos);

  // No key: logged, in memory only.
  {
    TPrefsDB db("", "");
    EXPECT_FALSE(db.CanWrite());
    db.SetString(-1, "gen", "4", true);
  }
  EXPECT_EQ(mFolder.Read("user/prefsdb2.dat"), good);
  EXPECT_NE(LogText().find("ERROR: No encryption key set before TPrefsDB construction!"), std::string::npos);

  // Missing: the backup is used, and the log says so.
  ASSERT_EQ(std::rename(mFolder.Path("user/prefsdb2.dat").c_str(), mFolder.Path("kept.dat").c_str()), 0);
  {
    TPrefsDB db(kKey, "");
    EXPECT_TRUE(db.CanWrite());
    EXPECT_EQ(db.GetString(-1, "gen", ""), "1") << "the previous generation";
  }
  EXPECT_NE(LogText().find("the file is missing; its backup is used"), std::string::npos);
  ASSERT_EQ(std::rename(mFolder.Path("kept.dat").c_str(), mFolder.Path("user/prefsdb2.dat").c_str()), 0);

  // Damaged: the backup is used and the damaged file is moved aside.
  std::string damaged = good;
  damaged[damaged.size() / 2] ^= 0x20;
  mFolder.Write("user/prefsdb2.dat", damaged);
  {
    TPrefsDB db(kKey, "");
    EXPECT_TRUE(db.CanWrite());
    EXPECT_EQ(db.GetString(-1, "gen", ""), "1") << "the previous generation";
    db.SetString(-1, "gen", "5", true);
  }
  EXPECT_EQ(mFolder.Read("user/prefsdb2.dat.bad"), damaged);
  EXPECT_NE(LogText().find("moved aside"), std::string::npos);
  TPrefsDB db(kKey, "");
  EXPECT_EQ(db.GetString(-1, "gen", ""), "5");
  const std::string text = LogText();
  EXPECT_EQ(text.find(kKey), std::string::npos) << "the key is never logged";
}

// The file's identity and bytes, to tell a file left alone from one
// rewritten with the same content.
struct TFileState {
  ino_t inode = 0;
  std::string bytes;
  bool operator==(const TFileState& other) const { return inode == other.inode && bytes == other.bytes; }
};

// A run that sets values to what they hold, the current player included,
// and commits writes nothing: the backup stays one save older than the file.
TEST_F(PrefsDB, ValuesSetToWhatTheyHoldChangeNothing) {
  {
    TPrefsDB db(kKey, "");
    db.SetString(0, "name", "Ann", false);
    db.SetCurrentUser(0);
    db.SetBlob("save", "abc", 3, -2, true);
    db.SetInt("music", 5, -1, true);
  }
  const auto state = [&](const char* name) {
    struct stat st {};
    stat(mFolder.Path(name).c_str(), &st);
    return TFileState{st.st_ino, mFolder.Read(name)};
  };
  const TFileState main = state("user/prefsdb2.dat");
  const TFileState bak = state("user/prefsdb2.dat.bak");
  ASSERT_FALSE(bak.bytes.empty());
  ASSERT_NE(bak.bytes, main.bytes);
  {
    TPrefsDB db(kKey, "");
    ASSERT_EQ(db.GetCurrentUser(), 0);
    db.SetCurrentUser(0);
    db.SetString(-2, "name", "Ann", true);
    db.SetBlob("save", "abc", 3, 0, true);
    db.SetInt("music", 5, -1, true);
    EXPECT_TRUE(db.Commit());
  }
  EXPECT_TRUE(state("user/prefsdb2.dat") == main) << "the file was rewritten";
  EXPECT_TRUE(state("user/prefsdb2.dat.bak") == bak) << "the backup was rotated";
}

// A main file that cannot be the game's (one that does not decipher, one
// larger than any save even when it deciphers) is damage: it is moved
// aside, the backup one save older is used and the database says so.
TEST_F(PrefsDB, ADamagedOrOversizedFileIsMovedAsideAndTheBackupUsed) {
  {
    TPrefsDB db(kKey, "");
    db.SetString(-1, "gen", "1", true);
    db.SetString(-1, "gen", "2", true);
  }
  const std::string good = mFolder.Read("user/prefsdb2.dat");
  const std::string backup = mFolder.Read("user/prefsdb2.dat.bak");
  std::string flipped = good;
  flipped[flipped.size() / 2] ^= 0x20;
  // The good file, still sealed under the right key, only too large: a blob
  // beside "gen".
  std::string plain;
  TPrefsData large;
  ASSERT_TRUE(OpenPrefsFile(reinterpret_cast<const unsigned char*>(good.data()), good.size(), kKey, plain));
  ASSERT_TRUE(ParsePrefsData(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), large));
  for (TPrefsInstall& install : large.installs) {
    SetPrefsValue(install.globals, "gen", "large");
    SetPrefsValue(install.globals, "blob", std::string(kMaxPrefsFileBytes, 'x'));
  }
  const std::string oversized = SealPrefsFile(SerializePrefsData(large), kKey);
  const struct {
    const char* what;
    const std::string& bytes;
    const char* logged;
  } cases[] = {
      {"a flipped byte", flipped, "does not decipher"},
      {"larger than any save", oversized, "is larger than any save"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mFolder.Write("user/prefsdb2.dat", c.bytes);
    mFolder.Write("user/prefsdb2.dat.bak", backup);
    std::remove(mFolder.Path("user/prefsdb2.dat.bad").c_str());
    LogText();
    {
      TPrefsDB db(kKey, "");
      EXPECT_TRUE(db.CanWrite());
      EXPECT_TRUE(db.UsedBackup());
      EXPECT_EQ(db.GetString(-1, "gen", ""), "1") << "the previous generation";
    }
    EXPECT_TRUE(mFolder.Read("user/prefsdb2.dat.bad") == c.bytes) << "not moved aside whole";
    const std::string log = LogText();
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_NE(log.find("moved aside"), std::string::npos) << log;
  }
  mFolder.Write("user/prefsdb2.dat", good);
  TPrefsDB db(kKey, "");
  EXPECT_FALSE(db.UsedBackup());
}

// Each damaged main file is kept aside, but only the newest few: with every
// ".bad" name taken the oldest copy goes and the others move down one name.
TEST_F(PrefsDB, OnlyTheNewestDamagedFilesAreKeptAside) {
  {
    TPrefsDB db(kKey, "");
    db.SetString(-1, "gen", "1", true);
    db.SetString(-1, "gen", "2", true);
  }
  const std::string backup = mFolder.Read("user/prefsdb2.dat.bak");
  const auto bad = [](int n) { return "user/prefsdb2.dat.bad" + (n > 1 ? std::to_string(n) : std::string()); };
  std::vector<std::string> kept;  // oldest first
  for (int damage = 1; damage <= 12; ++damage) {
    SCOPED_TRACE(damage);
    const std::string damaged = "HMPREFS1 damage number " + std::to_string(damage);
    mFolder.Write("user/prefsdb2.dat", damaged);
    mFolder.Write("user/prefsdb2.dat.bak", backup);
    LogText();
    {
      TPrefsDB db(kKey, "");
      EXPECT_TRUE(db.UsedBackup());
    }
    kept.push_back(damaged);
    if (kept.size() > 9) kept.erase(kept.begin());
    for (std::size_t n = 1; n <= kept.size(); ++n) EXPECT_TRUE(mFolder.Read(bad(static_cast<int>(n))) == kept[n - 1]) << n;
    EXPECT_FALSE(mFolder.Exists(bad(10)));
    const std::string log = LogText();
    EXPECT_EQ(log.find("the oldest copy kept aside went") != std::string::npos, damage > 9) << log;
  }
}

// What the game writes is what it can read again: a commit whose file would
// pass the size cap fails and leaves the file as it was.
TEST_F(PrefsDB, ACommitLargerThanTheCapFailsAndKeepsTheFile) {
  TPrefsDB db(kKey, "");
  db.SetString(-1, "gen", "1", true);
  const std::string before = mFolder.Read("user/prefsdb2.dat");
  const std::string big(kMaxPrefsFileBytes, 'x');
  LogText();
  db.SetBlob("save", big.data(), static_cast<int>(big.size()), 0, false);
  EXPECT_FALSE(db.Commit());
  EXPECT_TRUE(db.LastCommitFailed());
  EXPECT_TRUE(mFolder.Read("user/prefsdb2.dat") == before);
  EXPECT_NE(LogText().find("over the 16777216 that are read"), std::string::npos);
}

// A backup that cannot be rotated (a file system without hard links) leaves
// the older one and says so once, not at every save; the saves themselves go
// on.
TEST_F(PrefsDB, ABackupThatCannotBeRotatedIsLoggedOnce) {
  {
    TPrefsDB db(kKey, "");
    db.SetString(-1, "gen", "first", true);
  }
  platform_test::SetHardLinksMissing(true);
  TPrefsDB db(kKey, "");
  ASSERT_TRUE(db.CanWrite());
  LogText();
  for (int i = 0; i < 3; ++i) {
    db.SetString(-1, "gen", TString::Printf("%d", i), true);
    EXPECT_FALSE(db.LastCommitFailed());
    EXPECT_FALSE(db.IsBackupKept());
  }
  platform_test::SetHardLinksMissing(false);
  const std::string log = LogText();
  int lines = 0;
  for (std::size_t at = log.find("backup could not be rotated"); at != std::string::npos;
       at = log.find("backup could not be rotated", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1) << log;
}

// Anything but a file at one of the database's names (the file, its backup,
// a commit's temporaries) is moved aside as a damaged file is, the log
// naming what it was, and the database reads what is left and saves as
// usual: a link's target is never touched. With every ".bad" name taken, the
// oldest copy goes, a folder too.
TEST_F(PrefsDB, StrayObjectsAtTheFileNamesAreMovedAsideAndSavesGoOn) {
  const std::string user = mFolder.Path("user");
  const std::string elsewhere = mFolder.Path("elsewhere.dat");
  const auto fresh = [&] {
    std::filesystem::remove_all(user);
    std::filesystem::create_directories(user);
  };
  // Two generations: "1" in the backup, "2" in the file.
  fresh();
  {
    TPrefsDB db(kKey, "");
    db.SetString(-1, "gen", "1", true);
    db.SetString(-1, "gen", "2", true);
  }
  const std::string file = mFolder.Read("user/prefsdb2.dat");
  const std::string backup = mFolder.Read("user/prefsdb2.dat.bak");
  mFolder.Write("elsewhere.dat", file);

  const struct {
    const char* what;
    mode_t type;
    const char* logged;
    std::function<int(const std::string&)> plant;
  } objects[] = {
      {"a folder", S_IFDIR, "is a folder",
       [](const std::string& at) {
         // Not empty: it cannot be removed as an empty folder could.
         return mkdir(at.c_str(), 0700) == 0 && close(open((at + "/x").c_str(), O_CREAT | O_WRONLY, 0600)) == 0 ? 0 : -1;
       }},
      {"a FIFO", S_IFIFO, "is a FIFO", [](const std::string& at) { return mkfifo(at.c_str(), 0600); }},
      {"a dangling link", S_IFLNK, "is a symbolic link",
       [&](const std::string& at) { return symlink((user + "/gone").c_str(), at.c_str()); }},
      {"a link loop", S_IFLNK, "is a symbolic link", [](const std::string& at) { return symlink(at.c_str(), at.c_str()); }},
      {"a link to a file elsewhere", S_IFLNK, "is a symbolic link",
       [&](const std::string& at) { return symlink(elsewhere.c_str(), at.c_str()); }},
  };
  enum TTold { kNothing, kBackupUsed, kBegunAnew };
  const struct {
    const char* what;
    std::string name;
    bool withFile;
    bool withBackup;
    const char* read;  // "gen" once opened
    TTold told;
  } names[] = {
      {"the file, its backup there", "prefsdb2.dat", false, true, "1", kBackupUsed},
      {"the file, no backup", "prefsdb2.dat", false, false, "none", kBegunAnew},
      {"the backup, the file missing", "prefsdb2.dat.bak", false, false, "none", kBegunAnew},
      {"the backup, the file there", "prefsdb2.dat.bak", true, false, "2", kNothing},
      {"a commit's new file", "prefsdb2.dat.tmp.12345.0", true, true, "2", kNothing},
      {"the backup's second name", "prefsdb2.dat.bak.tmp." + std::to_string(getpid()), true, true, "2", kNothing},
  };
  for (const auto& n : names) {
    for (const auto& o : objects) {
      SCOPED_TRACE(std::string(o.what) + " at " + n.what);
      fresh();
      if (n.withFile) mFolder.Write("user/prefsdb2.dat", file);
      if (n.withBackup) mFolder.Write("user/prefsdb2.dat.bak", backup);
      ASSERT_EQ(o.plant(user + "/" + n.name), 0);
      LogText();
      {
        TPrefsDB db(kKey, "");
        EXPECT_TRUE(db.CanWrite());
        EXPECT_EQ(db.UsedBackup(), n.told == kBackupUsed);
        EXPECT_EQ(db.StartedAnew(), n.told == kBegunAnew);
        EXPECT_EQ(db.GetString(-1, "gen", "none"), n.read);
        db.SetString(-1, "gen", "saved", true);
        EXPECT_FALSE(db.LastCommitFailed());
        EXPECT_TRUE(db.IsBackupKept());
      }
      const std::string log = LogText();
      EXPECT_NE(log.find(o.logged), std::string::npos) << log;
      struct stat info {};
      EXPECT_TRUE(lstat(mFolder.Path("user/prefsdb2.dat.bad").c_str(), &info) == 0 &&
                  (info.st_mode & S_IFMT) == o.type)
          << "not moved aside as it was";
      info = {};
      EXPECT_TRUE(lstat((user + "/" + n.name).c_str(), &info) != 0 || S_ISREG(info.st_mode)) << "left at its name";
      EXPECT_TRUE(mFolder.Read("elsewhere.dat") == file) << "the link's target was touched";
      TPrefsDB db(kKey, "");
      EXPECT_FALSE(db.UsedBackup());
      EXPECT_EQ(db.GetString(-1, "gen", "none"), "saved");
    }
  }

  // Every ".bad" name held by a folder: the oldest goes, the others move
  // down one name, and the newest takes the last.
  fresh();
  for (int i = 1; i <= 9; ++i) {
    const std::string bad = "user/prefsdb2.dat.bad" + (i > 1 ? std::to_string(i) : std::string());
    mFolder.MakeFolder(bad);
    mFolder.Write(bad + "/n", std::to_string(i));
  }
  ASSERT_EQ(mkfifo(mFolder.Path("user/prefsdb2.dat.bak").c_str(), 0600), 0);
  {
    TPrefsDB db(kKey, "");
    EXPECT_TRUE(db.StartedAnew());
    db.SetString(-1, "gen", "saved", true);
    EXPECT_FALSE(db.LastCommitFailed());
  }
  EXPECT_NE(LogText().find("the oldest copy kept aside went"), std::string::npos);
  EXPECT_EQ(mFolder.Read("user/prefsdb2.dat.bad/n"), "2");
  EXPECT_EQ(mFolder.Read("user/prefsdb2.dat.bad8/n"), "9");
  struct stat info {};
  EXPECT_TRUE(lstat(mFolder.Path("user/prefsdb2.dat.bad9").c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
}

TEST_F(PrefsDB, WithoutAUserFolderNothingIsWritten) {
  SetFolderRoots("", "", "", "", "");
  {
    TPrefsDB db(kKey, "");
    EXPECT_FALSE(db.CanWrite());
    db.SetString(-1, "a", "1", true);
    EXPECT_EQ(db.GetString(-1, "a", ""), "1") << "kept in memory";
  }
  EXPECT_FALSE(mFolder.Exists(".bak"));
  EXPECT_FALSE(mFolder.Exists(".tmp"));
}

// The writer role of the crash test: in a child process started from this
// test binary with the variable set, before the test itself would run, it
// commits pairs of values that must always agree until it is killed. After
// each commit it writes one byte to the pipe named by the second variable, so
// the test knows a commit happened instead of guessing how long start-up takes.
constexpr const char* kWriterVariable = "HM_PREFS_CRASH_WRITER";
constexpr const char* kWriterPipeVariable = "HM_PREFS_CRASH_PIPE";

class CrashWriterRole : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* folder = getenv(kWriterVariable);
    const char* pipe = getenv(kWriterPipeVariable);
    if (folder == nullptr || pipe == nullptr) return;
    const int commits = atoi(pipe);
    SetFolderRoots(folder, "", "", "", "");
    TPrefsDB db(kKey, "");
    int n = db.GetInt("n", 0, -1);
    const std::string blob(64 * 1024, 'b');
    for (;;) {
      ++n;
      db.SetInt("n", n, -1, false);
      db.SetBlob("save", blob.data(), static_cast<int>(blob.size()), 0, false);
      db.SetInt("check", n, 0, true);
      const char done = 'c';
      if (write(commits, &done, 1) != 1) _exit(1);
    }
  }
};
::testing::Environment* const gCrashWriterRole = ::testing::AddGlobalTestEnvironment(new CrashWriterRole);

// Reads one commit notice; false when none came within the bound (a hang or
// a writer that died), which only a real fault reaches.
bool WaitForCommit(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 120000) != 1) return false;
  char c = 0;
  return read(fd, &c, 1) == 1;
}

TEST_F(PrefsDB, ProcessKilledDuringCommitsLeavesOldOrNewContent) {
  const std::string user = mFolder.Path("user");
  std::mt19937 random(1234);
  int last = 0;
  for (int round = 0; round < 25; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string variable = std::string(kWriterVariable) + "=" + user;
    const std::string pipeVariable = std::string(kWriterPipeVariable) + "=" + std::to_string(fds[1]);
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    env.push_back(const_cast<char*>(variable.c_str()));
    env.push_back(const_cast<char*>(pipeVariable.c_str()));
    env.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char filter[] = "--gtest_filter=PrefsDB.ProcessKilledDuringCommitsLeavesOldOrNewContent";
    char* argv[] = {self, filter, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, env.data()), 0);
    close(fds[1]);

    // Kill after a random number of finished commits, at a random point of
    // the next one: the writer is busy committing from the first notice on.
    const int commits = 1 + static_cast<int>(random() % 3);
    bool committed = true;
    for (int i = 0; i < commits && committed; ++i) committed = WaitForCommit(fds[0]);
    // The pause only picks where in that commit the kill lands.
    if (committed) std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fds[0]);
    ASSERT_TRUE(committed) << "round " << round << ": the writer reported no commit";
    EXPECT_TRUE(WIFSIGNALED(status)) << "round " << round;

    TPrefsDB db(kKey, "");
    ASSERT_TRUE(db.CanWrite()) << "round " << round;
    const int n = db.GetInt("n", 0, -1);
    EXPECT_EQ(db.GetInt("check", 0, 0), n) << "one commit, all or nothing";
    EXPECT_GE(n, last + commits) << "a reported commit is never lost";
    last = n;
    EXPECT_EQ(LogText().find("does not decipher"), std::string::npos) << "round " << round;
  }
}

}  // namespace
