/*
 * Tests DumpStrippedFunction and StripLuaChunk, which produce Lua bytecode without debug
 * information. The fixture loads a small source chunk and dumps it with lua_dump into mDumped,
 * which keeps the names and line data. Tests compare the stripped result against it, load the
 * result back to run it, or corrupt copies of mDumped to check that malformed input is refused.
 */
#include "core/script/LuaChunk.h"

#include <gtest/gtest.h>

#include <string>

using namespace VK50;

namespace {

// The source name and the local and parameter names exist only in debug information. 'kept text'
// is a constant that must survive stripping. The chunk returns 41 + 1 = 42, the text, true, nil
// and 0.5.
const char kSource[] =
    "local secretLocal = 41\n"
    "local function helper(parameterName) return parameterName + secretLocal end\n"
    "return helper(1), 'kept text', true, nil, 0.5\n";

// A lua_dump writer that appends each piece to the std::string passed as target. Returning 0 lets
// the dump go on.
int AppendPiece(lua_State*, const void* piece, std::size_t size, void* target) {
  static_cast<std::string*>(target)->append(static_cast<const char*>(piece), size);
  return 0;
}

class LuaChunk : public ::testing::Test {
 protected:
  void SetUp() override {
    mState = luaL_newstate();
    luaL_openlibs(mState);
    ASSERT_EQ(luaL_loadbuffer(mState, kSource, sizeof kSource - 1, "@named_source.lua"), 0);
    ASSERT_EQ(lua_dump(mState, AppendPiece, &mDumped), 0);
  }
  void TearDown() override { lua_close(mState); }

  lua_State* mState = nullptr;
  std::string mDumped;  // with debug information
};

TEST_F(LuaChunk, StrippedChunkHasTheNativeHeaderNoNamesAndStillRuns) {
  std::string stripped;
  ASSERT_TRUE(DumpStrippedFunction(mState, stripped));
  ASSERT_GE(stripped.size(), 12u);
  // The first 12 bytes are the chunk header and must be copied unchanged. Byte 8 of it holds the
  // size of size_t.
  EXPECT_EQ(stripped.substr(0, 12), mDumped.substr(0, 12));
  EXPECT_EQ(stripped[8], 8) << "size_t of 8 bytes";
  EXPECT_LT(stripped.size(), mDumped.size());
  for (const char* name : {"named_source", "secretLocal", "parameterName"}) {
    EXPECT_NE(mDumped.find(name), std::string::npos) << name;
    EXPECT_EQ(stripped.find(name), std::string::npos) << name;
  }
  EXPECT_NE(stripped.find("kept text"), std::string::npos);

  // Stripping twice changes nothing.
  std::string again;
  ASSERT_TRUE(StripLuaChunk(stripped, again));
  EXPECT_EQ(again, stripped);

  lua_settop(mState, 0);
  ASSERT_EQ(luaL_loadbuffer(mState, stripped.data(), stripped.size(), "stripped"), 0);
  ASSERT_EQ(lua_pcall(mState, 0, 5, 0), 0);
  EXPECT_EQ(lua_tonumber(mState, 1), 42);
  EXPECT_STREQ(lua_tostring(mState, 2), "kept text");
  EXPECT_TRUE(lua_toboolean(mState, 3));
  EXPECT_TRUE(lua_isnil(mState, 4));
  EXPECT_EQ(lua_tonumber(mState, 5), 0.5);
}

TEST_F(LuaChunk, RunTimeErrorsOfStrippedCodeHaveNoPosition) {
  const char failing[] = "local x = 1\nerror('boom')\n";
  lua_settop(mState, 0);
  ASSERT_EQ(luaL_loadbuffer(mState, failing, sizeof failing - 1, "@failing.lua"), 0);
  std::string stripped;
  ASSERT_TRUE(DumpStrippedFunction(mState, stripped));
  lua_settop(mState, 0);
  ASSERT_EQ(luaL_loadbuffer(mState, stripped.data(), stripped.size(), "failing.lua"), 0);
  // Without line information, the error carries no position prefix, so the message is exactly
  // 'boom'.
  ASSERT_NE(lua_pcall(mState, 0, 0, 0), 0);
  EXPECT_STREQ(lua_tostring(mState, -1), "boom");
}

TEST_F(LuaChunk, MalformedChunksAreRefused) {
  std::string foreignHeader = mDumped;
  foreignHeader[8] = 4;  // a 32-bit size_t
  std::string badTag = mDumped;
  const std::size_t text = badTag.find("kept text");
  ASSERT_NE(text, std::string::npos);
  // With an 8-byte size_t, this is the byte 9 places before the text.
  badTag[text - 1 - sizeof(std::size_t)] = 9;  // the tag before the string's length
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"header only", mDumped.substr(0, 12)},
      {"truncated", mDumped.substr(0, mDumped.size() - 1)},
      {"trailing bytes", mDumped + "x"},
      {"foreign header", foreignHeader},
      {"unknown constant tag", badTag},
      {"huge count", mDumped.substr(0, 12) + std::string(8, '\0') + std::string(12, '\0') +
                         std::string("\xff\xff\xff\x7f", 4)},
      {"negative count", mDumped.substr(0, 12) + std::string(8, '\0') + std::string(12, '\0') +
                             std::string("\xff\xff\xff\xff", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The output is seeded with "stale" to show that a refusal also clears it.
    std::string stripped = "stale";
    EXPECT_FALSE(StripLuaChunk(c.bytes, stripped));
    EXPECT_TRUE(stripped.empty());
  }
  // A C function has no bytecode to dump, so it is refused as well.
  lua_pushcfunction(mState, luaopen_base);
  std::string none;
  EXPECT_FALSE(DumpStrippedFunction(mState, none));
}

}  // namespace
