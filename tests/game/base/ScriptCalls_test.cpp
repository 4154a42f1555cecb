// The engine calls a game's hooks (global functions the game may leave out)
// by name through RunIfDefined, never by running a text that calls one: such
// a text logs a call error in every game that has no such hook.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/common/SourceFiles.h"

namespace {

bool IsNameCharacter(char c, bool first) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         (!first && ((c >= '0' && c <= '9') || c == '.' || c == ':'));
}

// Whether a string literal of the line is a whole call without arguments:
// "Name()" or "Name();", spaces allowed around.
bool HoldsACallText(const std::string& line) {
  for (std::size_t quote = line.find('"'); quote != std::string::npos; quote = line.find('"', quote + 1)) {
    std::size_t at = quote + 1;
    while (at < line.size() && line[at] == ' ') ++at;
    const std::size_t name = at;
    while (at < line.size() && IsNameCharacter(line[at], at == name)) ++at;
    if (at == name || line.compare(at, 2, "()") != 0) continue;
    at += 2;
    while (at < line.size() && (line[at] == ' ' || line[at] == ';')) ++at;
    if (at < line.size() && line[at] == '"') return true;
  }
  return false;
}

// How a hook is called by text. The engine's own bindings that the C++
// calls by text all take arguments.
TEST(ScriptCalls, NoEngineCodeCallsAHookByText) {
  EXPECT_TRUE(HoldsACallText("  RunItemText(\"UpdateISpyHudImages()\");"));
  EXPECT_TRUE(HoldsACallText("DoLuaString(script, \"Common_Serialize();\");"));
  EXPECT_FALSE(HoldsACallText("DoLuaString(script, \"DoModal('x.lua')\");"));
  std::string faults;
  const std::filesystem::path root(HM_SOURCE_ROOT);
  for (const source_files::TSourceFile& file : source_files::Read(root, {"core", "game", "tools"})) {
    source_files::ForEachLine(file, [&](const std::string& line, int number) {
      if (HoldsACallText(line)) faults += file.name + ":" + std::to_string(number) + "\n";
    });
  }
  EXPECT_EQ(faults, "") << "call a hook the game may leave out through RunIfDefined (game/base/ScriptCalls.h)";
}

}  // namespace
