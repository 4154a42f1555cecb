/*
 * Tests ReadScriptFile and the script-side dofile and loadfile, which open files by their engine
 * names ("::" followed by a path). Files are written into the fixture's temporary folder. The
 * checks cover large reads, missing files, parse errors and runtime errors, and whether each error
 * message names the file it came from.
 */
#include "core/script/ScriptFile.h"

#include <gtest/gtest.h>

#include <string>

#include "ScriptTestSupport.h"

using namespace VK50;

namespace {

class ScriptFileTest : public script_test::ScriptFixture {
 protected:
  void SetGlobal(const char* name, const std::string& value) {
    lua_pushstring(L(), value.c_str());
    lua_setglobal(L(), name);
  }
};

TEST_F(ScriptFileTest, ReadsWholeFilesOfAnySize) {
  const std::string big(100000, 'x');
  const std::string name = WriteFile("big.txt", big + "end");
  std::string bytes = "stale";
  ASSERT_TRUE(ReadScriptFile(TString(name.c_str()), bytes));
  // The whole 100003 bytes replace the stale contents.
  EXPECT_EQ(bytes, big + "end");
  // A missing file returns false and leaves the buffer empty.
  EXPECT_FALSE(ReadScriptFile(TString(("::" + TempDir() + "/none.lua").c_str()), bytes));
  EXPECT_TRUE(bytes.empty());
}

TEST_F(ScriptFileTest, DofileAndLoadfileReadThroughTheEngine) {
  SetGlobal("good", WriteFile("good.lua", "local a = ... return (a or 1) + 1, 'second'"));
  SetGlobal("bad", WriteFile("bad.lua", "return +"));
  SetGlobal("missing", "::" + TempDir() + "/missing.lua");
  // loadfile returns nil and a message for a missing or broken file, while dofile raises for the
  // same files and when given no argument.
  Run("local a, b = dofile(good) assert(a == 2 and b == 'second')"
      "local f = loadfile(good) assert(f(5) == 6)"
      "local none, message = loadfile(missing) assert(none == nil and message == 'cannot open ' .. missing)"
      "local none2, message2 = loadfile(bad) assert(none2 == nil and message2:find('bad.lua:1:', 1, true))"
      "assert(not pcall(dofile, missing)) assert(not pcall(dofile, bad)) assert(not pcall(dofile))");
}

TEST_F(ScriptFileTest, RuntimeErrorsNameTheFile) {
  SetGlobal("failing", WriteFile("failing.lua", "\n\nerror('third line')"));
  Run("local ok, message = pcall(dofile, failing) assert(not ok and message:find('failing.lua:3: third line', 1, true))");
}

}  // namespace
