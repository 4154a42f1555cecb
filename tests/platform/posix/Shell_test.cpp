/*
 * Checks that ShellExecuteW passes only plain http and https links under the open verb to the
 * desktop opener. It also checks that each request is recorded through the test hooks and that
 * each refusal leaves one debug line. The fixture turns recording and debug capture on before each
 * test and drains both afterwards, so the Take calls in a test see only that test's requests. The
 * spawn test puts a script first on PATH to see exactly what arguments the opener receives.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "TempHome.h"
#include "platform/posix/Text.h"
#include "platform/posix/test_api.h"
#include "platform/win32.h"
#include "tests/common/WaitUntil.h"

using platform_posix::ToUtf16;

namespace {

class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_test::RecordShellCalls(true);
    platform_test::CaptureDebugOutput(true);
  }
  void TearDown() override {
    platform_test::RecordShellCalls(false);
    platform_test::CaptureDebugOutput(false);
    platform_test::TakeShellCalls();
    platform_test::TakeDebugOutput();
  }
  // A result above 32 means the link was opened and 32 or below means refused, the ShellExecute
  // convention the loop checks.
  static std::uintptr_t Open(const char16_t* operation, const std::string& url) {
    return reinterpret_cast<std::uintptr_t>(
        ShellExecuteW(nullptr, operation, ToUtf16(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  }
};

// In this table, a link is opened only when it is http or https with a host and no spaces or
// control characters, and the verb is null or open in any letter case.
TEST_F(Shell, OpensOnlyWebLinks) {
  const struct {
    const char16_t* operation;
    std::string file;
    bool opened;
  } cases[] = {
      {u"open", "http://example.com/", true},
      {u"open", "https://example.com/path?q=1&r=2#top", true},
      {u"OPEN", "HTTPS://EXAMPLE.COM", true},
      {nullptr, "https://example.com", true},  // a null operation is the default "open"
      {u"open", "/usr/bin/xterm", false},
      {u"open", "C:\\Windows\\system32\\cmd.exe", false},
      {u"open", "file:///etc/passwd", false},
      {u"open", "mailto:someone@example.com", false},
      {u"open", "javascript:alert(1)", false},
      {u"open", "ftp://example.com", false},
      {u"open", "http:/example.com", false},
      {u"open", "https://", false},
      {u"open", "", false},
      {u"open", "https://example.com/a b", false},
      {u"open", "https://example.com/\n--help", false},
      {u"print", "https://example.com", false},
      {u"explore", "https://example.com", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::uintptr_t result = Open(c.operation, c.file);
    const auto calls = platform_test::TakeShellCalls();
    // Refused links are recorded too, each with its text unchanged.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].file, c.file);
    EXPECT_EQ(calls[0].accepted, c.opened);
    const auto lines = platform_test::TakeDebugOutput();
    if (c.opened) {
      EXPECT_GT(result, 32u);
      EXPECT_TRUE(lines.empty());
    } else {
      EXPECT_LE(result, 32u);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(lines[0].find("refused"), std::string::npos);
      EXPECT_EQ(lines[0].find('\n'), lines[0].size() - 1);  // outside text cannot add lines
    }
  }
}

TEST(ShellSpawn, PassesTheLinkAsOneArgumentWithoutAShell) {
  // A stand-in xdg-open first on PATH records what it was given.
  TempHome home;
  const std::string bin = home.Path() + "/bin";
  mkdir(bin.c_str(), 0755);
  // The script writes the argument count and first argument under a temporary name and then
  // renames the file, so the poll never reads a half-written result.
  WriteFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$HOME/opened.tmp\"\nmv \"$HOME/opened.tmp\" \"$HOME/opened\"\n");
  chmod((bin + "/xdg-open").c_str(), 0755);
  const char* path = std::getenv("PATH");
  home.Set("PATH", bin + ":" + (path != nullptr ? path : "/usr/bin:/bin"));

  // If this went through a shell, the semicolon, ${IFS} and $(id) would split it and run touch,
  // which would leave a pwned file.
  const std::string url = "https://example.com/?a=1;touch${IFS}pwned&b=$(id)";
  const auto result = reinterpret_cast<std::uintptr_t>(
      ShellExecuteW(nullptr, u"open", ToUtf16(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  EXPECT_GT(result, 32u);
  std::string opened;
  // ShellExecuteW can return before the script has run, so the test polls; ReadWholeFile answers
  // "" while the file is missing.
  test_wait::WaitUntil([&] {
    opened = ReadWholeFile(home.Path() + "/opened");
    return !opened.empty();
  });
  // "1|" shows that the link arrived as a single argument, byte for byte.
  EXPECT_EQ(opened, "1|" + url);
  struct stat info;
  EXPECT_NE(stat((home.Path() + "/pwned").c_str(), &info), 0);
}

TEST(DebugOutput, GoesToStderrOnlyWhenAskedFor) {
  TempHome home;  // clears GAME_DEBUG_OUTPUT
  testing::internal::CaptureStderr();
  OutputDebugStringW(u"silent\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  home.Set("GAME_DEBUG_OUTPUT", "1");
  testing::internal::CaptureStderr();
  OutputDebugStringW(u"Größe\n");
  OutputDebugStringA("plain\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Größe\nplain\n");

  // Capture wins over the variable, so lines are kept for TakeDebugOutput and none reach stderr.
  // It is switched off at the end because this test has no fixture to do it.
  platform_test::CaptureDebugOutput(true);
  testing::internal::CaptureStderr();
  OutputDebugStringW(u"kept\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(platform_test::TakeDebugOutput(), std::vector<std::string>{"kept\n"});
  platform_test::CaptureDebugOutput(false);
}

}  // namespace
