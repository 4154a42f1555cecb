// A small game folder for the generators: a TempGameFolder (the working
// folder moves into it) with the captured log, and level fixtures written
// by the tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/common/LogCapture.h"
#include "tests/common/TempGameFolder.h"
#include "core/foundation/TString.h"

class GeneratorTest : public ::testing::Test {
 protected:
  void Write(const std::string& relative, const std::string& text) { mFolder.Write(relative, text); }
  std::string Read(const std::string& relative) const { return mFolder.Read(relative); }
  bool Exists(const std::string& relative) const { return mFolder.Exists(relative); }
  // Writes a file of level 1.
  void WriteLevel(const std::string& relative, const std::string& text) {
    Write("assets/scripts/levels/level1/" + relative, text);
  }
  // Whether a line logged since the last call holds the text.
  bool Logged(const std::string& part) {
    for (const std::string& line : mLog.Take())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  TempGameFolder mFolder;
  LogCapture mLog;
};

inline std::string Text(const VK50::TString& text) { return text.Data(); }
