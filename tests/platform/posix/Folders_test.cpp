/*
 * Tests the POSIX versions of the Win32 shell-folder, temp-path, module-path and current-folder
 * calls against a temporary home folder from TempHome. Each test builds the path it expects from
 * home.Path(), or from variables set through home.Set, and compares it with what the call writes
 * and returns. FolderPath wraps SHGetFolderPathW for the ShellFolders tests. The module-path and
 * current-folder tests change process-wide state, and each puts it back before it ends.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/common/ChildTest.h"
#include "TempHome.h"
#include "platform/posix/Text.h"
#include "platform/posix/test_api.h"
#include "platform/win32.h"

using platform_posix::ToUtf16;
using platform_posix::ToUtf8;

namespace {

// The first unit is preset to '?' so that an empty answer proves the call wrote an empty string on
// failure rather than leaving the buffer untouched. The HRESULT is passed out only when the caller
// asks for it.
std::string FolderPath(int csidl, HRESULT* result = nullptr) {
  WCHAR buffer[MAX_PATH] = {u'?'};
  const HRESULT hr = SHGetFolderPathW(nullptr, csidl, nullptr, 0, buffer);
  if (result != nullptr) *result = hr;
  return ToUtf8(buffer);
}

// A missing default folder answers "" with E_FAIL. With CSIDL_FLAG_CREATE it is made and answered
// with S_OK. After that, a plain query finds it.
TEST(ShellFolders, DefaultsUnderHomeAreCreatedOnRequest) {
  TempHome home;
  const std::string& h = home.Path();
  const struct {
    int csidl;
    std::string expected;
  } cases[] = {
      {CSIDL_APPDATA, h + "/.local/share"},
      {CSIDL_COMMON_APPDATA, h + "/.local/share/common"},
      {CSIDL_DESKTOPDIRECTORY, h + "/Desktop"},
      {CSIDL_PERSONAL, h + "/Documents"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    HRESULT result = S_OK;
    EXPECT_EQ(FolderPath(c.csidl, &result), "");  // not there yet, not created
    EXPECT_EQ(result, E_FAIL);
    EXPECT_EQ(FolderPath(c.csidl | CSIDL_FLAG_CREATE, &result), c.expected);
    EXPECT_EQ(result, S_OK);
    EXPECT_TRUE(IsFolder(c.expected));
    EXPECT_EQ(FolderPath(c.csidl, &result), c.expected);
  }
  // A CSIDL that is not among the cases above answers empty even when creation is asked for.
  EXPECT_EQ(FolderPath(0x7f | CSIDL_FLAG_CREATE), "");
}

// A trailing slash on XDG_DATA_HOME is dropped ("/data/" gives "/data"), and the common folder is
// "common" under it. Desktop comes from user-dirs.dirs in XDG_CONFIG_HOME, while XDG_DOCUMENTS_DIR
// in the environment outranks the file's line.
TEST(ShellFolders, FollowXdgVariablesAndUserDirs) {
  TempHome home;
  const std::string& h = home.Path();
  home.Set("XDG_DATA_HOME", h + "/data/");
  home.Set("XDG_CONFIG_HOME", h + "/config");
  home.Set("XDG_DOCUMENTS_DIR", h + "/Papers");
  // The config folder must exist before WriteFile can place user-dirs.dirs in it.
  ASSERT_EQ(SHCreateDirectoryExW(nullptr, ToUtf16(h + "/config").c_str(), nullptr), ERROR_SUCCESS);
  WriteFile(h + "/config/user-dirs.dirs",
            "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"$HOME/Ignored\"\n");

  EXPECT_EQ(FolderPath(CSIDL_APPDATA | CSIDL_FLAG_CREATE), h + "/data");
  EXPECT_EQ(FolderPath(CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE), h + "/data/common");
  EXPECT_EQ(FolderPath(CSIDL_DESKTOPDIRECTORY | CSIDL_FLAG_CREATE), h + "/Schreibtisch");
  EXPECT_EQ(FolderPath(CSIDL_PERSONAL | CSIDL_FLAG_CREATE), h + "/Papers");  // the variable wins

  // A relative XDG value is not a valid setting and is ignored.
  home.Set("XDG_DATA_HOME", "relative/data");
  EXPECT_EQ(FolderPath(CSIDL_APPDATA | CSIDL_FLAG_CREATE), h + "/.local/share");
}

// CSIDL_FLAG_DONT_VERIFY answers the default path with S_OK but leaves the folder uncreated.
TEST(ShellFolders, DontVerifyAnswersThePathAndMakesNothing) {
  TempHome home;
  const std::string& h = home.Path();
  for (const auto& [csidl, expected] : {std::pair{CSIDL_DESKTOPDIRECTORY, h + "/Desktop"},
                                        std::pair{CSIDL_PERSONAL, h + "/Documents"}}) {
    HRESULT result = E_FAIL;
    EXPECT_EQ(FolderPath(csidl | CSIDL_FLAG_DONT_VERIFY, &result), expected);
    EXPECT_EQ(result, S_OK);
    EXPECT_FALSE(IsFolder(expected));
  }
}

// user-dirs.dirs is meant to be sourced by a shell: escapes inside the
// double quotes are undone, the last valid line wins, and lines of another
// form are ignored.
TEST(ShellFolders, UserDirsAreReadAsAShellSourcesThem) {
  TempHome home;
  const std::string& h = home.Path();
  ASSERT_EQ(SHCreateDirectoryExW(nullptr, ToUtf16(h + "/.config").c_str(), nullptr), ERROR_SUCCESS);
  const struct {
    const char* file;
    std::string desktop;
  } cases[] = {
      {"  XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", h + "/Bureau"},
      {"XDG_DESKTOP_DIR=\"$HOME/First\"\nXDG_DESKTOP_DIR=\"$HOME/Second\"\n", h + "/Second"},
      {"XDG_DESKTOP_DIR=\"/srv/desk/\"  # absolute\n", "/srv/desk"},
      {"XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\" \\$1 \\\\ \\n\"\n", h + "/My \"Desk\" $1 \\ \\n"},
      {"XDG_DESKTOP_DIR=\"$HOME\"\n", h},
      {"XDG_DESKTOP_DIR=\"$HOME/Good\"\nXDG_DESKTOP_DIR=\"relative\"\n", h + "/Good"},
      {"XDG_DESKTOP_DIR=\"$HOMEWORK/x\"\n", h + "/Desktop"},
      {"XDG_DESKTOP_DIR=\"$HOME/unclosed\n", h + "/Desktop"},
      {"#XDG_DESKTOP_DIR=\"$HOME/commented\"\n", h + "/Desktop"},
      {"XDG_DESKTOP_DIR=$HOME/unquoted\n", h + "/Desktop"},
      {"XDG_DESKTOP_DIRS=\"$HOME/other\"\n", h + "/Desktop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    WriteFile(h + "/.config/user-dirs.dirs", c.file);
    EXPECT_EQ(FolderPath(CSIDL_DESKTOPDIRECTORY | CSIDL_FLAG_DONT_VERIFY), c.desktop);
  }
  // A FIFO in its place is not read (the read would block until a writer
  // came); in a child process, so that a read that blocks fails here.
  ASSERT_EQ(unlink((h + "/.config/user-dirs.dirs").c_str()), 0);
  ASSERT_EQ(mkfifo((h + "/.config/user-dirs.dirs").c_str(), 0600), 0);
  // The child answers 0 only when the FIFO is skipped and the default Desktop path comes back.
  EXPECT_EQ(child_test::RunBodyInChild([&] {
              return FolderPath(CSIDL_DESKTOPDIRECTORY | CSIDL_FLAG_DONT_VERIFY) == h + "/Desktop" ? 0 : 1;
            }),
            0)
      << "-1: blocked";
}

// ERROR_SUCCESS means made (parents included) and ERROR_ALREADY_EXISTS means it was there. A
// regular file in the way answers ERROR_FILE_EXISTS, or ERROR_PATH_NOT_FOUND when it is a parent,
// and a relative path answers ERROR_BAD_PATHNAME.
TEST(ShellFolders, CreateDirectoryExReportsWhatHappened) {
  TempHome home;
  const std::string& h = home.Path();
  const std::string deep = h + "/a/b/c";
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, ToUtf16(deep).c_str(), nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(IsFolder(deep));
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, ToUtf16(deep).c_str(), nullptr), ERROR_ALREADY_EXISTS);
  // Backslashes are separators, and existing folders are found ignoring case.
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, ToUtf16(h + "\\A\\B\\d").c_str(), nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(IsFolder(h + "/a/b/d"));

  WriteFile(h + "/file", "x");
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, ToUtf16(h + "/file").c_str(), nullptr), ERROR_FILE_EXISTS);
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, ToUtf16(h + "/file/sub").c_str(), nullptr), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"relative/folder", nullptr), ERROR_BAD_PATHNAME);
}

// With no TMPDIR set through home, the answer is "/tmp/", five units. The answer is the length
// without NUL when it fits, and the length plus one when it does not.
TEST(TempPath, KeepsTheTrailingSeparatorAndAnswersTheNeededSize) {
  TempHome home;
  WCHAR buffer[MAX_PATH];
  EXPECT_EQ(GetTempPathW(MAX_PATH, buffer), 5u);
  EXPECT_EQ(ToUtf8(buffer), "/tmp/");

  home.Set("TMPDIR", home.Path());
  const std::string expected = home.Path() + "/";
  EXPECT_EQ(GetTempPathW(MAX_PATH, buffer), expected.size());
  EXPECT_EQ(ToUtf8(buffer), expected);
  EXPECT_EQ(GetTempPathW(2, buffer), expected.size() + 1);  // too small: size with NUL

  // A folder name past 260 units answers more than 260, so the caller leaves it out.
  home.Set("TMPDIR", "/" + std::string(300, 't'));
  // "/" plus 300 units plus the added "/" is 302 units, so 303 with the NUL, past MAX_PATH.
  EXPECT_EQ(GetTempPathW(MAX_PATH, buffer), 303u);
}

// GetModuleFileNameW follows /proc/self/exe until SetModuleFileName overrides it.
// "/games/Hollow/game.exe" is 22 units. A buffer of 8 keeps 7 units plus NUL ("/games/") and
// answers 8.
TEST(ModulePath, RealPathOverrideAndTruncation) {
  char real[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", real, sizeof real - 1), 0);
  WCHAR buffer[1024];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, 1024);
  EXPECT_EQ(ToUtf8(buffer), real);
  EXPECT_EQ(length, ToUtf16(real).size());

  platform_test::SetModuleFileName("/games/Hollow/game.exe");
  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, 1024), 22u);
  EXPECT_EQ(ToUtf8(buffer), "/games/Hollow/game.exe");
  // Too small: truncated with its NUL, the size answered, the error set.
  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, 8), 8u);
  EXPECT_EQ(ToUtf8(buffer), "/games/");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // The real path is restored so that later tests in this process see the executable's own path.
  platform_test::UseRealModuleFileName();
  GetModuleFileNameW(nullptr, buffer, 1024);
  EXPECT_EQ(ToUtf8(buffer), real);
}

// "\\game" resolves to the existing "Game" folder, and the folder is answered in its on-disk case.
// A 4-unit buffer answers the size plus one. The relative "assets" is then found under the new
// current folder, ignoring case. The original folder is restored because the current folder is
// shared by the whole process.
TEST(CurrentFolder, SetFindsTheFolderIgnoringCaseAndGetAnswersSizes) {
  TempHome home;
  WCHAR original[4096];
  ASSERT_GT(GetCurrentDirectoryW(4096, original), 0u);
  ASSERT_EQ(SHCreateDirectoryExW(nullptr, ToUtf16(home.Path() + "/Game/Assets").c_str(), nullptr), ERROR_SUCCESS);

  ASSERT_TRUE(SetCurrentDirectoryW(ToUtf16(home.Path() + "\\game").c_str()));
  const std::string expected = home.Path() + "/Game";
  WCHAR buffer[1200];
  EXPECT_EQ(GetCurrentDirectoryW(1200, buffer), expected.size());
  EXPECT_EQ(ToUtf8(buffer), expected);
  EXPECT_EQ(GetCurrentDirectoryW(4, buffer), expected.size() + 1);
  EXPECT_EQ(_waccess(u"assets", 0), 0);

  EXPECT_FALSE(SetCurrentDirectoryW(u"missing-folder"));
  ASSERT_TRUE(SetCurrentDirectoryW(original));
}

}  // namespace
