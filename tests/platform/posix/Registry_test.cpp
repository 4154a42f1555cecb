/*
 * Tests the registry emulation, which keeps HKEY_CURRENT_USER values as INI-style text in
 * registry.ini under the home's .config folder for the product. Values go in through
 * RegSetValueExW as REG_SZ and come back through RegQueryValueExW, with handles from RegOpenKeyW.
 * The tests cover the file layout, text that could break it, refused types and handles, two writer
 * processes at once, foreign files and leftover temporaries, and oversized files. The same binary
 * doubles as the writer: RegistryWriterRole runs before any test and ends the process when
 * REGISTRY_TEST_WRITER is set. The Registry fixture gives each test its own home and restores the
 * product version block afterwards.
 */
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TempHome.h"
#include "platform/posix/Text.h"
#include "platform/posix/test_api.h"
#include "platform/win32.h"
#include "product.h"

using platform_posix::ToUtf8;

namespace {

// The screen-saver installation's calls, as the engine makes them.
LSTATUS SetText(HKEY key, const char16_t* name, const std::u16string& text) {
  // The byte count includes the terminating NUL: u"1" is (1 + 1) * sizeof(WCHAR) bytes.
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
}

// Any failure, including a value too big for 256 units, reads as "<missing>". A value of another
// type fails the test.
std::string QueryText(HKEY key, const char16_t* name) {
  WCHAR buffer[256];
  DWORD size = sizeof buffer;
  DWORD type = REG_NONE;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
    return "<missing>";
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  return ToUtf8(buffer);
}

class Registry : public ::testing::Test {
 protected:
  // Undoes SetVersionBlock from RefusesWhatItCannotStore, so later tests find a product name and a
  // file again.
  void TearDown() override { platform_test::UseProductVersionBlock(); }
  TempHome mHome;
};

TEST_F(Registry, ValuesLandInTheProductsFileAndReadBack) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", &key), ERROR_SUCCESS);
  WCHAR shortPath[1024];
  const std::u16string saver = u"/games/Hollowmere/hollowmere.scr";
  // The short path answered is the path itself, and the return value is its length without NUL.
  EXPECT_EQ(GetShortPathNameW(saver.c_str(), shortPath, 1024), saver.size());
  EXPECT_EQ(std::u16string(shortPath), saver);
  EXPECT_EQ(SetText(key, u"SCRNSAVE.EXE", shortPath), ERROR_SUCCESS);
  EXPECT_EQ(SetText(key, u"ScreenSaveActive", u"1"), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // A handle is gone after its first close, so closing it again is refused.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);

  EXPECT_EQ(platform_test::RegistryFilePath(),
            mHome.Path() + "/.config/" + HM_PRODUCT_NAME + "/registry.ini");
  // The dump shows a section per key path and one name=value line per value, in the order they
  // were set.
  EXPECT_EQ(platform_test::RegistryDump(),
            "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"
            "SCRNSAVE.EXE=/games/Hollowmere/hollowmere.scr\n"
            "ScreenSaveActive=1\n");

  ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", &key), ERROR_SUCCESS);
  EXPECT_EQ(QueryText(key, u"ScreenSaveActive"), "1");
  EXPECT_EQ(SetText(key, u"ScreenSaveActive", u"0"), ERROR_SUCCESS);  // replaced in place
  EXPECT_EQ(QueryText(key, u"ScreenSaveActive"), "0");
  EXPECT_EQ(QueryText(key, u"Other"), "<missing>");
  RegCloseKey(key);
}

// The test requires that no line of the file begins a new section, and that the exact text reads
// back under the same odd name.
TEST_F(Registry, HostileTextCannotBreakTheFileLayout) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", &key), ERROR_SUCCESS);
  const std::u16string value = u"a\n[HKEY_LOCAL_MACHINE\\Evil]\nx=%41";
  EXPECT_EQ(SetText(key, u"name=with]equals", value), ERROR_SUCCESS);
  const std::string dump = platform_test::RegistryDump();
  EXPECT_EQ(dump.find("\n[HKEY_LOCAL_MACHINE"), std::string::npos) << dump;
  EXPECT_EQ(QueryText(key, u"name=with]equals"), ToUtf8(value));
  RegCloseKey(key);
}

TEST_F(Registry, RefusesWhatItCannotStore) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", &key), ERROR_SUCCESS);
  const DWORD number = 1;
  // Only REG_SZ is stored, so a value of another type is refused as a parameter error.
  EXPECT_EQ(RegSetValueExW(key, u"Dword", 0, 4, reinterpret_cast<const BYTE*>(&number), 4), ERROR_INVALID_PARAMETER);
  int notAKey = 0;
  // An address that RegOpenKeyW never answered is refused as a handle.
  EXPECT_EQ(SetText(reinterpret_cast<HKEY>(&notAKey), u"x", u"y"), ERROR_INVALID_HANDLE);
  RegCloseKey(key);

  // Without a product name there is no file to write.
  platform_test::SetVersionBlock(nullptr, "1.0");
  // Without a product name, opening fails and the dump is empty.
  EXPECT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", &key), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(platform_test::RegistryDump(), "");
}

// Each of two child processes (this binary, running only the writer below)
// sets kValuesPerWriter values of its own at the same time as the other.
constexpr int kValuesPerWriter = 300;

// The writer role: in a child process started from this test binary with
// REGISTRY_TEST_WRITER set, it writes its values before any test would run
// and exits with 0 only when every write succeeded.
class RegistryWriterRole : public ::testing::Environment {
 public:
  // In the spawned writer, exit code 2 means the open failed, 1 means a write failed and 0 means
  // all kValuesPerWriter writes succeeded. std::_Exit ends the child before any test runs. In the
  // parent the variable is unset, so SetUp returns at once.
  void SetUp() override {
    const char* writer = std::getenv("REGISTRY_TEST_WRITER");
    if (writer == nullptr) return;
    HKEY key = nullptr;
    if (RegOpenKeyW(HKEY_CURRENT_USER, u"Software\\Test", &key) != ERROR_SUCCESS) std::_Exit(2);
    for (int i = 0; i < kValuesPerWriter; ++i) {
      const std::string name = std::string(writer) + "-" + std::to_string(i);
      if (SetText(key, platform_posix::ToUtf16(name).c_str(), u"v") != ERROR_SUCCESS) std::_Exit(1);
    }
    RegCloseKey(key);
    std::_Exit(0);
  }
};

::testing::Environment* const gRegistryWriterRole = ::testing::AddGlobalTestEnvironment(new RegistryWriterRole);

// The writer variable comes first, and this process's environment is copied after it. envp points
// into the strings held by environment, so that vector must not grow once the pointers are taken.
// The function answers -1 when posix_spawn fails.
pid_t StartWriter(const char* name) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string variable = std::string("REGISTRY_TEST_WRITER=") + name;
  std::vector<std::string> environment{variable};
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = self;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  return pid;
}

// Both writers are started before either is awaited, so their saves overlap. Afterwards all 600
// names must read "v".
TEST_F(Registry, TwoProcessesWritingAtOnceLoseNothing) {
  const pid_t first = StartWriter("a");
  const pid_t second = StartWriter("b");
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  for (const pid_t child : {first, second}) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
  }
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"Software\\Test", &key), ERROR_SUCCESS);
  int missing = 0;
  for (const char* writer : {"a", "b"})
    for (int i = 0; i < kValuesPerWriter; ++i) {
      const std::string name = std::string(writer) + "-" + std::to_string(i);
      if (QueryText(key, platform_posix::ToUtf16(name).c_str()) != "v") ++missing;
    }
  EXPECT_EQ(missing, 0);
  RegCloseKey(key);
}

// Files written by hand or by other tools: what each keeps after one write.
TEST_F(Registry, ForeignFilesKeepWhatTheyHold) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;  // after setting [HKEY_CURRENT_USER\Software\Test] New=1
  };
  const Case cases[] = {
      {"a UTF-8 BOM before the first section",
       "\xEF\xBB\xBF[HKEY_CURRENT_USER\\Software\\Test]\nOld=x\n",
       "\xEF\xBB\xBF[HKEY_CURRENT_USER\\Software\\Test]\nOld=x\nNew=1\n"},
      {"lines the parser does not understand",
       "; comment\n[HKEY_CURRENT_USER\\Software\\Test]\nnot a value\nOld=x\n\n[broken\n",
       "; comment\n[HKEY_CURRENT_USER\\Software\\Test]\nnot a value\nOld=x\nNew=1\n\n[broken\n"},
      {"a key path and name in another case",
       "[hkey_current_user\\SOFTWARE\\test]\nnew=0\n",
       "[hkey_current_user\\SOFTWARE\\test]\nnew=1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = platform_test::RegistryFilePath();
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    WriteFile(file, c.before);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"Software\\Test", &key), ERROR_SUCCESS);
    if (c.before.find("Old=x") != std::string::npos) {
      // Queried as "old" to show that reads match names ignoring case too.
      EXPECT_EQ(QueryText(key, u"old"), "x");
    }
    EXPECT_EQ(SetText(key, u"New", u"1"), ERROR_SUCCESS);
    EXPECT_EQ(ReadWholeFile(file), c.after);
    EXPECT_EQ(QueryText(key, u"NEW"), "1");
    RegCloseKey(key);
  }
}

// The forked child exits at once, so the temporary name carries the pid of a process that has
// ended. The save must delete that leftover.
TEST_F(Registry, ASaveRemovesTemporariesOfAnInterruptedOne) {
  const std::string file = platform_test::RegistryFilePath();
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  // Left by a process that has ended.
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  waitpid(ended, nullptr, 0);
  const std::string stale = file + ".tmp." + std::to_string(ended) + ".0";
  WriteFile(stale, "[HKEY_CURRENT_USER\\Half");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"Software\\Test", &key), ERROR_SUCCESS);
  EXPECT_EQ(SetText(key, u"Name", u"1"), ERROR_SUCCESS);
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_EQ(QueryText(key, u"Name"), "1");
  RegCloseKey(key);
}

// The file holds 1 << 20 (1048576) semicolons plus its header, so it exceeds 1 MiB. Reads then
// miss, the write fails, and exactly two debug lines are logged. The file is left byte for byte as
// it was.
TEST_F(Registry, AnOversizedFileIsRefusedAndLeftInPlace) {
  const std::string file = platform_test::RegistryFilePath();
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  const std::string big = "[HKEY_CURRENT_USER\\Software\\Test]\nName=x\n" + std::string(1 << 20, ';') + "\n";
  WriteFile(file, big);
  platform_test::CaptureDebugOutput(true);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"Software\\Test", &key), ERROR_SUCCESS);
  EXPECT_EQ(QueryText(key, u"Name"), "<missing>");
  EXPECT_NE(SetText(key, u"Name", u"y"), ERROR_SUCCESS);
  RegCloseKey(key);
  const std::vector<std::string> lines = platform_test::TakeDebugOutput();
  platform_test::CaptureDebugOutput(false);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("larger than 1 MiB"), std::string::npos) << lines[0];
  EXPECT_EQ(ReadWholeFile(file), big);
}

}  // namespace
