/*
 * Checks how Lua files become shared compiled assets. TScript::LoadScriptCode reads a file from a
 * temporary game folder, compiles it and registers the result with the asset manager, and RunFile
 * runs that compiled code on the fixture's script. The fixture installs its own TAssetManager in
 * SetUp, then removes it and the "lua" kind in TearDown so no registration carries into another
 * test. The tests cover caching while a shared_ptr holds the code, cutting options after "?",
 * error reporting through the returned message and the log, and keeping the Lua stack depth across
 * runs.
 */
#include "core/script/TScriptCode.h"

#include <gtest/gtest.h>

#include "ScriptTestSupport.h"
#include "tests/common/TempGameFolder.h"
#include "core/render/AssetKinds.h"
#include "core/render/TAssetManager.h"

using namespace VK50;

namespace {

// A script in a game folder whose asset manager is the application's.
class ScriptCode : public script_test::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    // Loads in these tests find and register code through this manager.
    SetAssetManager(&mManager);
  }
  void TearDown() override {
    SetAssetManager(nullptr);
    // Removes the kind that RegisterScriptCodeKind installs, so later tests start without it.
    SetAssetKind("lua", nullptr);
    ScriptFixture::TearDown();
  }

  // Reads a global as a number (nil or a non-numeric value gives 0) and pops it again.
  double Global(const char* name) {
    lua_getglobal(L(), name);
    const double value = lua_tonumber(L(), -1);
    lua_pop(L(), 1);
    return value;
  }

  // Declared before mManager, so the manager is destroyed first and the folder last.
  TempGameFolder mGame;
  TAssetManager mManager;
};

TEST_F(ScriptCode, CompiledOnceWhileHeldAndStrippedOfDebugInformation) {
  // localName is a local variable, so its name appears only in debug information.
  mGame.Write("assets/scripts/count.lua", "local localName = 1\ncounter = (counter or 0) + localName\n");
  TString error;
  std::shared_ptr<TScriptCode> first = TScript::LoadScriptCode("scripts/count.lua", TString(), &error);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(error.HasText());
  EXPECT_EQ(first->GetLoadState(), TAsset::kLoaded);
  EXPECT_STREQ(first->GetTypeName(), "TScriptCode");
  // The size reports the compiled bytes held as the source.
  EXPECT_EQ(first->GetSize(), static_cast<int>(first->GetSource().size()));
  // The stored source starts with the bytes Lua writes at the head of a precompiled chunk, not
  // with the text.
  EXPECT_EQ(first->GetSource().substr(0, 5), "\x1bLua\x51");
  // Neither the local's name nor the chunk name survives, which shows the debug information was
  // stripped.
  EXPECT_EQ(first->GetSource().find("localName"), std::string::npos);
  EXPECT_EQ(first->GetSource().find("count.lua"), std::string::npos);

  // A second load while first is held returns the same object, and it needs no error pointer.
  EXPECT_EQ(TScript::LoadScriptCode("scripts/count.lua", TString(), nullptr), first);
  EXPECT_EQ(AssetCast<TScriptCode>(mManager.FindAsset("scripts/count.lua")), first);

  // Once nobody holds it, the next load compiles the file again.
  first.reset();
  // The manager does not keep the code alive: with the last holder gone, the lookup misses.
  EXPECT_EQ(mManager.FindAsset("scripts/count.lua"), nullptr);
  EXPECT_NE(TScript::LoadScriptCode("scripts/count.lua", TString(), nullptr), nullptr);
}

TEST_F(ScriptCode, OptionsAreCutBeforeCompilingAndRegistering) {
  mGame.Write("assets/opt.lua", "x = 1");
  // The part after "?" is dropped before compiling, so the asset is registered as opt.lua.
  std::shared_ptr<TScriptCode> plain = TScript::LoadScriptCode("opt.lua?fast", TString(), nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(mManager.FindAsset("opt.lua"), plain);
  EXPECT_EQ(mManager.FindAsset("opt.lua?fast"), nullptr);
  // The lookup with the option misses and compiles again.
  std::shared_ptr<TScriptCode> second = TScript::LoadScriptCode("opt.lua?fast", TString(), nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, plain);
  // The new compile replaces the registration under opt.lua.
  EXPECT_EQ(mManager.FindAsset("opt.lua"), second);
}

TEST_F(ScriptCode, SyntaxErrorGivesNothingAndLuasMessage) {
  mGame.Write("assets/bad.lua", "return +");
  TString error;
  EXPECT_EQ(TScript::LoadScriptCode("bad.lua", TString(), &error), nullptr);
  EXPECT_NE(std::string(error.Data()).find("bad.lua:1:"), std::string::npos) << error.Data();
  // A missing file or an empty name also gives null, and neither failure writes to the log.
  EXPECT_EQ(TScript::LoadScriptCode("missing.lua", TString(), nullptr), nullptr);
  EXPECT_EQ(TScript::LoadScriptCode("", TString(), &error), nullptr);
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(ScriptCode, AssetManagerMakesScriptCodeForLuaFilesOnceTheKindIsInstalled) {
  mGame.Write("assets/scripts/menu.lua", "menu = 1");
  // Without the lua kind, the manager makes nothing for a Lua file.
  EXPECT_EQ(mManager.LoadAsset("scripts/menu", false, true), nullptr);  // the stand-in
  RegisterScriptCodeKind();
  // A name in different case and without the extension still finds scripts/menu.lua once the kind
  // is installed.
  std::shared_ptr<TAsset> asset = mManager.LoadAsset("Scripts/Menu", true, false);
  ASSERT_NE(AssetCast<TScriptCode>(asset), nullptr);
  EXPECT_EQ(asset->GetLoadState(), TAsset::kLoaded);
  EXPECT_EQ(mManager.GetLoader(), nullptr) << "script code never goes through the loader";
  // The asset is registered under the lower-case name with the .lua extension.
  EXPECT_EQ(mManager.FindAsset("scripts/menu.lua"), asset);
}

TEST_F(ScriptCode, RunFileRunsTheCompiledAssetAndKeepsTheStack) {
  mGame.Write("assets/run.lua", "ran = (ran or 0) + 1 return 'left'");
  std::shared_ptr<TScriptCode> held = TScript::LoadScriptCode("run.lua", TString(), nullptr);
  ASSERT_NE(held, nullptr);
  // The file changes on disk; the held code is what runs.
  mGame.Write("assets/run.lua", "ran = 100");
  const int top = lua_gettop(L());
  EXPECT_TRUE(mScript->RunFile("run.lua"));
  // The differently cased name reuses the held code, so ran reaches 2 rather than being set to 100
  // by the rewritten file.
  EXPECT_TRUE(mScript->RunFile("RUN.lua"));
  EXPECT_EQ(Global("ran"), 2);
  // The chunk's return value 'left' is not left on the stack.
  EXPECT_EQ(lua_gettop(L()), top);
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(ScriptCode, RunFileReportsEachFailure) {
  mGame.Write("assets/syntax.lua", "x = = 1");
  mGame.Write("assets/fails.lua", "error('boom')");
  const int top = lua_gettop(L());
  // Absent or empty names fail quietly; only compile errors and run errors are logged.
  EXPECT_FALSE(mScript->RunFile("absent.lua"));
  EXPECT_FALSE(mScript->RunFile(""));
  EXPECT_TRUE(TakeLog().empty());

  EXPECT_FALSE(mScript->RunFile("syntax.lua"));
  std::vector<std::string> log = TakeLog();
  ASSERT_EQ(log.size(), 1u);
  // A syntax error gives one line, prefixed "Lua error: " and carrying Lua's file name and line.
  EXPECT_EQ(log[0].rfind("Lua error: ", 0), 0u) << log[0];
  EXPECT_NE(log[0].find("syntax.lua:1:"), std::string::npos) << log[0];

  EXPECT_FALSE(mScript->RunFile("fails.lua"));
  // A runtime error gives two lines: the message through the alert path, then a failure line
  // ending in the status, which is 2 for a runtime error.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Lua error: boom", "Failed to run script fails.lua: 2"}));
  EXPECT_EQ(lua_gettop(L()), top);
}

TEST_F(ScriptCode, FailingErrorHandlerDoesNotEndTheProcess) {
  mGame.Write("assets/syntax.lua", "x = = 1");
  // Replaces the error handler with one that raises itself, so reporting the syntax error fails as
  // well.
  Run("_ALERT = function(message) error('handler failed too') end");
  const int top = lua_gettop(L());
  EXPECT_FALSE(mScript->RunFile("syntax.lua"));
  // RunFile still returns false and restores the stack.
  EXPECT_EQ(lua_gettop(L()), top);
}

TEST_F(ScriptCode, ChunkReturningAFunctionStartsAChildCoroutine) {
  // A chunk that returns a function has it started as a child coroutine, which runs up to its
  // yield during RunFile.
  mGame.Write("assets/child.lua", "return function() started = 1 coroutine.yield() finished = 1 end");
  lua_State* root = L();
  const int top = lua_gettop(root);
  EXPECT_TRUE(mScript->RunFile("child.lua"));
  EXPECT_EQ(lua_gettop(root), top);
  lua_getglobal(root, "started");
  EXPECT_EQ(lua_tonumber(root, -1), 1);
  lua_pop(root, 1);
  // The child waits at its yield, and Update resumes it to the end.
  EXPECT_TRUE(mScript->IsSuspended());
  mScript->Update();
  lua_getglobal(root, "finished");
  EXPECT_EQ(lua_tonumber(root, -1), 1);
  lua_pop(root, 1);
}

}  // namespace
