// A save survives being killed at any moment. A child process plays a small
// game and saves generation after generation: each save puts the generation
// into the active scene's blob (an item's position), the common blob (a
// saved script variable) and the achievements (one step of a counter). The
// parent SIGKILLs it, mostly while it holds the preferences file's commit
// lock (the parent sees the lock taken and kills then; no "saved" report
// after the kill confirms that the commit never finished), otherwise right
// after it reports a save's start or end. The next child loads the profile
// first and reports the three generations it found: all three equal, and
// either the last save the killed child finished or the one it was making.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "LuaTestHelpers.h"
#include "core/foundation/FileSystem.h"
#include "core/foundation/Settings.h"
#include "core/foundation/TPrefsDB.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "game/achievements/AchievementBindings.h"
#include "game/achievements/TAchievementsManager.h"
#include "game/session/GameWindowTypes.h"
#include "game/session/TGame.h"
#include "game/base/TSettings.h"

namespace {

// A child that is never killed stops after this many saves.
constexpr int kMaxSaves = 400;

// The child's side: reports are lines on the pipe.
void Report(int fd, const std::string& line) {
  const std::string text = line + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = write(fd, text.data() + done, text.size() - done);
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
}

// The parent's side: one line from the pipe; false at its end.
bool ReadLine(int fd, std::string& line) {
  line.clear();
  char c = 0;
  while (true) {
    const ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    if (c == '\n') return true;
    line += c;
  }
}

// Has the child ended (without reaping it)?
bool Ended(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Is the preferences file's commit lock taken by another process?
bool CommitLockTaken(const std::string& lockPath) {
  const int fd = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool taken = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return taken;
}

void PlayChild(const std::string& folder, int fd, const std::string& mode);

class ProgressKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string folder = (std::filesystem::temp_directory_path() / "progress-kill-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    mFolder = folder;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(mFolder, ignored);
  }

  // Forks a child that plays the game in the given mode; the pipe's read
  // end is mRead. The parent never opens the game or the profile, so each
  // child starts from nothing, as a new run of the game does.
  pid_t Spawn(const char* mode) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      PlayChild(mFolder, fds[1], mode);
    }
    close(fds[1]);
    mRead = fds[0];
    return pid;
  }

  std::string mFolder;
  int mRead = -1;
};

// What a child found when it loaded: the generation of each blob, -1 when
// absent, -2 when the load failed.
struct TFound {
  long common = -1;
  long scene = -1;
  long achievements = -1;
};

bool ParseLoaded(const std::string& line, TFound& found) {
  return std::sscanf(line.c_str(), "loaded %ld %ld %ld", &found.common, &found.scene, &found.achievements) == 3;
}

TEST_F(ProgressKillTest, EveryKillLeavesOneWholeGenerationInAllThreeBlobs) {
  std::mt19937 random(20261213);
  const std::string lockPath = mFolder + "/prefsdb2.dat.lock";

  // The profile with generation 0, saved by a child that ends by itself.
  {
    const pid_t pid = Spawn("first");
    ASSERT_GT(pid, 0);
    std::string line, last;
    while (ReadLine(mRead, line)) last = line;
    close(mRead);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_EQ(last, "saved 0");
  }

  long finished = 0;  // the last save a child reported done
  long started = 0;   // the save the killed child was making, when any
  int kills = 0, insideCommit = 0, oldFound = 0, newFound = 0;
  for (int round = 0; round < 100; ++round) {
    const pid_t pid = Spawn("loop");
    ASSERT_GT(pid, 0);
    std::string line;
    ASSERT_TRUE(ReadLine(mRead, line)) << "round " << round << ": the child reported nothing";
    TFound found;
    ASSERT_TRUE(ParseLoaded(line, found)) << line;
    // One generation in all three blobs: the last finished save, or the one
    // that was under way.
    EXPECT_EQ(found.scene, found.common) << "round " << round;
    EXPECT_EQ(found.achievements, found.common) << "round " << round;
    EXPECT_TRUE(found.common == finished || found.common == started)
        << "round " << round << ": found " << found.common << ", finished " << finished << ", started " << started;
    if (found.common == finished) ++oldFound;
    if (found.common == started && started != finished) ++newFound;
    if (found.common < 0 || found.scene != found.common || found.achievements != found.common) {
      // Nothing sound to go on with.
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      close(mRead);
      break;
    }
    finished = started = found.common;

    // Where to kill: in most rounds inside the n-th commit after a save
    // started; otherwise on a report of a save's start or end.
    const bool atCommit = random() % 4 != 0;
    const int commitsToPass = static_cast<int>(random() % 2);
    const int reportsToPass = static_cast<int>(random() % 4);
    int reports = 0;
    bool killed = false, lockSeen = false;
    while (!killed && ReadLine(mRead, line)) {
      long generation = 0;
      if (std::sscanf(line.c_str(), "saving %ld", &generation) == 1) {
        started = generation;
      } else if (std::sscanf(line.c_str(), "saved %ld", &generation) == 1) {
        finished = generation;
      }
      if (!atCommit) {
        if (reports++ == reportsToPass) {
          kill(pid, SIGKILL);
          killed = true;
        }
        continue;
      }
      if (line.rfind("saving", 0) != 0) continue;
      // Wait on the lock itself: taken, then let go, as many commits as
      // chosen; then a few looks more into the commit, and the kill while
      // it is still taken.
      int looks = static_cast<int>(random() % 64);
      for (int passed = 0; !killed && !Ended(pid);) {
        if (!CommitLockTaken(lockPath)) continue;
        if (passed < commitsToPass) {
          ++passed;
          while (CommitLockTaken(lockPath)) {
          }
          continue;
        }
        bool taken = true;
        for (int i = 0; i < looks && taken; ++i) taken = CommitLockTaken(lockPath);
        if (!taken) {
          looks /= 2;  // the commit ended first: fewer looks into the next
          continue;
        }
        kill(pid, SIGKILL);
        killed = lockSeen = true;
      }
    }
    ASSERT_TRUE(killed) << "round " << round << ": the child ended before it was killed";
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "round " << round << ": " << status;
    ++kills;
    // What the child wrote before it died: a "saved" for the save under
    // way means the kill came after its commit.
    while (ReadLine(mRead, line)) {
      long generation = 0;
      if (std::sscanf(line.c_str(), "saving %ld", &generation) == 1) started = generation;
      if (std::sscanf(line.c_str(), "saved %ld", &generation) == 1) finished = generation;
    }
    close(mRead);
    if (lockSeen && finished != started) ++insideCommit;
  }
  EXPECT_EQ(kills, 100);
  EXPECT_GE(insideCommit, 50) << "kills inside a commit";
  RecordProperty("kills_inside_a_commit", insideCommit);
  RecordProperty("old_generation_found", oldFound);
  RecordProperty("new_generation_found", newFound);
  std::printf("%d kills, %d inside a commit; the old generation found %d times, the new one %d times\n", kills,
              insideCommit, oldFound, newFound);
}

// The child: a fresh start of the game on the profile, then saves until it
// is killed.
const char* const kChildGame = R"lua(
function Common_Serialize() SerializeNumber('gGeneration') end
function Common_Deserialize() end
Achievements = { Achievement { id = 'generation', maxCount = 100000000 } }
MakeDialog { GameWindow { x = 0, y = 0, w = 1024, h = 768,
  ImageWindow { name = 'MainGameScene', w = 1024, h = 600,
    ImageWindow { name = 'Hall', w = 1024, h = 600,
      childrenItems = "GameItem { name = 'key', x = 0, y = 10, w = 20, h = 20 }, GameItem { name = 'door', x = 40, y = 10, w = 20, h = 20 }" } },
  GameInventory { x = 100, y = 600, w = 520, h = 100 } } }
)lua";

void PlayChild(const std::string& folder, int fd, const std::string& mode) {
  // A failed step ends the child with a code the parent reports.
  auto check = [](bool ok) {
    if (!ok) std::_Exit(3);
  };
  VK50::SetFolderRoots(folder.c_str(), "", "", "", "");
  VK50::SetSetting("encryptionkey", "progress kill test key");
  auto* manager = new VK50::TWindowManager;
  auto* screen = new VK50::TScreen;
  screen->SetSize(1024, 768);
  manager->SetScreen(screen);
  auto* script = new VK50::TWindowScript;
  manager->RegisterBindings(script);
  RegisterGameWindowTypes();
  TSettings::Set(new TSettings);
  TAchievementsManager* achievements = TAchievementsManager::Create();
  achievements->SetScript(script);
  RegisterAchievementBindings(script, achievements);
  script->RunString(kChildGame);
  TGame* game = TGame::Get();
  check(game != nullptr);
  check(achievements->LoadTable(script->GetGlobalTable("Achievements")));
  lua_State* lua = script->GetState();
  TAchievement* counter = achievements->Find("generation");
  check(counter != nullptr);

  long generation = 0;
  if (mode == "first") {
    TSettings::Get()->CreateNewUser("Ann");
    RunLuaText(lua, "ActiveGameScene = 'Hall' ShowWindow('Hall', true)");
  } else {
    // A fresh start of the game on the saved profile: the achievements, the
    // common blob, then the scene as it is shown.
    achievements->LoadAchievements(TSettings::Get()->GetPrefsDB());
    const bool loaded = game->LoadProgress();
    RunLuaText(lua, "ActiveGameScene = 'Hall' ShowWindow('Hall', true)");
    const long common = loaded ? std::stol(LuaTextOf(lua, "gGeneration or -1")) : -2;
    const long scene = game->IsSceneSaved("Hall") ? std::stol(LuaTextOf(lua, "GetItemPos('key', 0)")) : -1;
    const long counted = static_cast<long>(counter->GetCount());
    Report(fd, "loaded " + std::to_string(common) + " " + std::to_string(scene) + " " + std::to_string(counted));
    if (common < 0 || scene != common || counted != common) std::_Exit(1);
    generation = common + 1;
  }
  for (int saves = 0; saves < kMaxSaves; ++saves, ++generation) {
    RunLuaText(lua, "gGeneration = " + std::to_string(generation) + " SetItemPos('key', " +
                        std::to_string(generation) + ", 10)");
    if (generation > 0) counter->Increment();
    Report(fd, "saving " + std::to_string(generation));
    game->SaveGameProgress();
    Report(fd, "saved " + std::to_string(generation));
    if (mode == "first") break;
  }
  // Leaves without tearing the game down: the parent only reads the reports.
  close(fd);
  std::_Exit(0);
}

}  // namespace
