/*
 * SetUp creates a unique temporary folder with a user root and resets the file layer and settings
 * onto it. It then starts capturing debug output, discards whatever was already captured, and
 * moves the clock forward by one second. TearDown undoes each step and deletes the folder.
 */
#include "AppTestFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/foundation/Settings.h"
#include "core/foundation/FileSystem.h"
#include "core/foundation/PlatformTime.h"
#include "platform/posix/test_api.h"
#include "platform/win32.h"

namespace fs = std::filesystem;

void AppTestFolder::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "apptest-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  mDir = pattern;
  fs::create_directory(Path("user"));
  VK50::ResetFileSystem();
  VK50::SetFolderRoots(Path("user").c_str(), "", "", "", "");
  VK50::ClearSettings();
  platform_test::CaptureDebugOutput(true);
  platform_test::TakeDebugOutput();
  Advance(1000);
}

void AppTestFolder::TearDown() {
  platform_test::CaptureDebugOutput(false);
  VK50::ClearSettings();
  VK50::ResetFileSystem();
  std::error_code ignored;
  fs::remove_all(mDir, ignored);
}

void AppTestFolder::Write(const std::string& relative, const std::string& bytes) const {
  std::ofstream(Path(relative), std::ios::binary) << bytes;
}

std::string AppTestFolder::Read(const std::string& relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  if (!in) return "<none>";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string AppTestFolder::TakeLog() const {
  std::string all;
  for (const std::string& line : platform_test::TakeDebugOutput()) all += line;
  return all;
}

void AppTestFolder::Advance(int ms) {
  // origin is the start time implied by the wall clock and the current platform time. Setting the
  // start ms earlier makes GetPlatformTime read ms more. For example, 5000 since start followed by
  // Advance(1000) gives 6000.
  const std::uint32_t origin = timeGetTime() - VK50::GetPlatformTime();
  VK50::SetPlatformStartTime(origin - static_cast<std::uint32_t>(ms));
}
