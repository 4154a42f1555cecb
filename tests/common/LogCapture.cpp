#include "tests/common/LogCapture.h"

#include <algorithm>

#include "platform/posix/test_api.h"

LogCapture::LogCapture() {
  platform_test::CaptureDebugOutput(true);
  platform_test::TakeDebugOutput();
}

LogCapture::~LogCapture() { platform_test::CaptureDebugOutput(false); }

std::vector<std::string> LogCapture::Take() {
  std::vector<std::string> lines;
  for (std::string line : platform_test::TakeDebugOutput()) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool LogCapture::Contains(const std::string& line) {
  const std::vector<std::string> lines = Take();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
