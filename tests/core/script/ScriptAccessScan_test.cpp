// Engine code reads and writes a script's values only through the access
// layer (core/script/LuaScriptAccess.h): the protected access for values a
// script can give a metatable, the raw helpers for the engine's own globals
// and tables. This test reads the sources of core/, game/ and tools/ and
// fails on any bare call of Lua's indexing functions outside that layer.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/SourceFiles.h"

namespace {

// The files that may call them bare, each with its reason.
const std::set<std::string> kAllowed = {
    // The access layer itself: the protected bodies and the raw helpers.
    "core/script/LuaScriptAccess.cpp",
};

// The text with comments and the contents of string and character literals
// blanked, line breaks kept.
std::string CodeOnly(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  enum { kCode, kLine, kBlock, kString, kChar } state = kCode;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    switch (state) {
      case kCode:
        if (c == '/' && next == '/') {
          state = kLine;
        } else if (c == '/' && next == '*') {
          state = kBlock;
          ++i;
        } else if (c == '"') {
          state = kString;
          out += c;
        } else if (c == '\'') {
          state = kChar;
          out += c;
        } else {
          out += c;
        }
        break;
      case kLine:
        if (c == '\n') {
          state = kCode;
          out += c;
        }
        break;
      case kBlock:
        if (c == '\n') out += c;
        if (c == '*' && next == '/') {
          state = kCode;
          ++i;
        }
        break;
      case kString:
      case kChar:
        if (c == '\\') {
          ++i;
        } else if ((state == kString && c == '"') || (state == kChar && c == '\'')) {
          state = kCode;
          out += c;
        } else if (c == '\n') {
          out += c;
        }
        break;
    }
  }
  return out;
}

bool IsNamePart(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// "line: call" for every bare call in the text.
std::vector<std::string> BareCalls(const std::string& text) {
  static const char* const kCalls[] = {"lua_getfield", "lua_gettable", "lua_getglobal", "lua_setfield",
                                       "lua_settable", "lua_setglobal", "lua_next",     "lua_register"};
  std::vector<std::string> found;
  std::istringstream lines(CodeOnly(text));
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    for (const char* call : kCalls) {
      const std::string name(call);
      for (std::size_t at = line.find(name); at != std::string::npos; at = line.find(name, at + 1)) {
        if (at > 0 && IsNamePart(line[at - 1])) continue;
        std::size_t after = at + name.size();
        if (after < line.size() && IsNamePart(line[after])) continue;
        while (after < line.size() && line[after] == ' ') ++after;
        if (after < line.size() && line[after] == '(') found.push_back(std::to_string(number) + ": " + name);
      }
    }
  }
  return found;
}

TEST(ScriptAccessScan, TheScanFindsBareCallsAndSkipsCommentsAndText) {
  EXPECT_EQ(BareCalls("int a;\n  lua_getfield(state, -1, \"x\");\n").size(), 1u);
  EXPECT_EQ(BareCalls("lua_next (state, 1); lua_setglobal(state, name);").size(), 2u);
  EXPECT_TRUE(BareCalls("// lua_getglobal(state, \"x\")\n/* lua_settable(state, 1) */\n"
                        "Log(\"lua_setfield(state, 1, x)\"); LuaProtectedGetField(state, 1, \"x\");")
                  .empty());
}

TEST(ScriptAccessScan, NoSourceFileIndexesAScriptValueAroundTheAccessLayer) {
  const std::filesystem::path root(HM_SOURCE_ROOT);
  int files = 0;
  std::vector<std::string> offences;
  for (const source_files::TSourceFile& file :
       source_files::Read(root, {"core", "game", "tools"}, {".cpp", ".h", ".c"})) {
    ++files;
    if (kAllowed.count(file.name) != 0) continue;
    for (const std::string& call : BareCalls(file.text)) offences.push_back(file.name + ":" + call);
  }
  EXPECT_GT(files, 100) << "the sources were not found under " << root;
  std::string list;
  for (const std::string& offence : offences) list += "\n  " + offence;
  EXPECT_TRUE(offences.empty()) << "bare indexing of Lua values (use core/script/LuaScriptAccess.h):" << list;
}

}  // namespace
