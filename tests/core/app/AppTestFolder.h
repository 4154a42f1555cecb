// A throw-away folder for the metrics and statistics tests: "<dir>/user" is
// the user root, the settings map is emptied, log lines are captured, and the
// platform clock can be moved forward. Everything is put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

class AppTestFolder : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Path(const std::string& relative) const { return mDir + "/" + relative; }
  void Write(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;
  // Every log line since the last call, as logged (each ends with "\r\n").
  std::string TakeLog() const;
  // Moves the platform time forward.
  static void Advance(int ms);

  std::string mDir;
};
