/*
 * Checks how TWindowStyle reads typed values from a Lua description table. A key missing there is
 * looked up in the global gCurrentDefaultStyle and then along that table's parent chain. Each
 * getter converts the Lua value by its own rules, and every getter must leave the Lua stack as it
 * found it. Each test runs Lua text to set globals, then builds a style over the global desc
 * through the fixture.
 */
#include "core/gui/TWindowStyle.h"

#include <memory>
#include <string>

#include "GuiTestSupport.h"
#include "core/script/TLuaObjectWrapper.h"

namespace {

using namespace VK50;

class WindowStyleTest : public gui_test::GuiFixture {
 protected:
  // The style of the global "desc".
  TWindowStyle& Style() {
    // Fetched afresh on each call, so text run just before is seen; resetting both pointers drops
    // any earlier table and style.
    mTable.reset(mScript->GetGlobalTable("desc"));
    EXPECT_NE(mTable, nullptr);
    mStyle = std::make_unique<TWindowStyle>(mTable.get());
    return *mStyle;
  }

  std::unique_ptr<TLuaTable> mTable;
  // Declared after mTable, so it is destroyed first and never outlives the table it reads.
  std::unique_ptr<TWindowStyle> mStyle;
};

TEST_F(WindowStyleTest, MissingKeysComeFromTheDefaultStyleAndItsParents) {
  // x resolves to desc's 5 ahead of the default's 7 and 1, while y, font and size come from one,
  // two and three levels into the default chain.
  Run("gCurrentDefaultStyle = { x = 7, y = 9, parent = { font = 'F', parent = { size = 12, x = 1 } } }"
      "desc = { x = 5, parent = { own = 1 } }");
  TWindowStyle& style = Style();
  EXPECT_EQ(style.GetInt("x", 0), 5);
  EXPECT_EQ(style.GetInt("y", 0), 9);
  EXPECT_EQ(style.GetString("font", ""), TString("F"));
  EXPECT_EQ(style.GetInt("size", 0), 12);
  EXPECT_FALSE(style.Has("own")) << "the description's own parent is not followed";
  EXPECT_EQ(style.GetInt("missing", -3), -3);
  // The default is looked up at each call, not when the style is built, so clearing the global
  // takes effect on the same style.
  Run("gCurrentDefaultStyle = nil");
  EXPECT_FALSE(style.Has("y"));
  EXPECT_TRUE(style.Has("x"));
}

TEST_F(WindowStyleTest, BooleansFollowThePopBoolRule) {
  Run("desc = { t = true, f = false, one = 1, zero = 0, s = 'false', tab = {} }");
  TWindowStyle& style = Style();
  TakeLog();
  EXPECT_TRUE(style.GetBool("t", false));
  EXPECT_FALSE(style.GetBool("f", true));
  EXPECT_TRUE(style.GetBool("one", false));
  EXPECT_FALSE(style.GetBool("zero", true));
  EXPECT_TRUE(style.GetBool("missing", true));
  EXPECT_TRUE(TakeLog().empty());
  // Strings, even 'false', and tables log a warning and give false whatever the default; numbers
  // count as true unless they are zero.
  EXPECT_FALSE(style.GetBool("s", true));
  EXPECT_EQ(TakeLog(), std::vector<std::string>{
                           "PopBool used on string \"false\", which is not a number, a boolean or nil"});
  EXPECT_FALSE(style.GetBool("tab", true));
  EXPECT_EQ(TakeLog(),
            std::vector<std::string>{"PopBool used on table, which is not a number, a boolean or nil"});
}

TEST_F(WindowStyleTest, NumbersStringsAndColours) {
  Run("desc = { a = 12.7, b = -12.7, c = '7', d = 'abc', e = 1e20, f = -1e20, g = 0/0, h = {},"
      "  s = 3, bool = true, color = { 1, 0.5, '0.25' }, bad = 5, fn = function() end }");
  TWindowStyle& style = Style();
  // GetInt truncates toward zero and parses numeric strings. It gives 0, not the default, for
  // unparsable strings and NaN, and clamps 1e20 and -1e20 to the int range.
  EXPECT_EQ(style.GetInt("a", 0), 12);
  EXPECT_EQ(style.GetInt("b", 0), -12);
  EXPECT_EQ(style.GetInt("c", 0), 7);
  EXPECT_EQ(style.GetInt("d", 4), 0);
  EXPECT_EQ(style.GetInt("e", 0), 2147483647);
  EXPECT_EQ(style.GetInt("f", 0), -2147483647 - 1);
  EXPECT_EQ(style.GetInt("g", 4), 0);
  EXPECT_EQ(style.GetInt("missing", 4), 4);
  EXPECT_DOUBLE_EQ(style.GetNumber("a", 0), 12.7);
  EXPECT_DOUBLE_EQ(style.GetNumber("h", 4), 0);
  EXPECT_EQ(style.GetString("s", "x"), TString("3"));
  EXPECT_EQ(style.GetString("bool", "x"), TString());

  // The string '0.25' is converted, and the absent fourth entry makes alpha 0 instead of taking
  // the default's 9; a non-table value gives all zeros.
  const TColor color = style.GetColor("color", TColor(9, 9, 9, 9));
  EXPECT_EQ(color.r, 1.0f);
  EXPECT_EQ(color.g, 0.5f);
  EXPECT_EQ(color.b, 0.25f);
  EXPECT_EQ(color.a, 0.0f);
  const TColor missing = style.GetColor("missing", TColor(9, 8, 7, 6));
  EXPECT_EQ(missing.r, 9.0f);
  EXPECT_EQ(missing.a, 6.0f);
  const TColor bad = style.GetColor("bad", TColor(9, 9, 9, 9));
  EXPECT_EQ(bad.r, 0.0f);
  EXPECT_EQ(bad.a, 0.0f);

  // GetFunction and GetTable return new objects that the caller must delete, or null when the key
  // is absent.
  std::unique_ptr<TLuaFunction> fn(style.GetFunction("fn"));
  EXPECT_NE(fn, nullptr);
  EXPECT_EQ(style.GetFunction("missing"), nullptr);
  std::unique_ptr<TLuaTable> table(style.GetTable("color"));
  ASSERT_NE(table, nullptr);
  // Index 2 reads 0.5, so the indices are Lua's 1-based ones.
  EXPECT_EQ(table->GetNumberAt(2, 0), 0.5);
  EXPECT_EQ(style.GetTable("missing"), nullptr);
}

TEST_F(WindowStyleTest, EveryGetterLeavesTheStackAsItFoundIt) {
  Run("gCurrentDefaultStyle = { y = 1, parent = { z = 2 } } desc = { x = 5, c = { 1, 2, 3, 4 }, s = 'no' }");
  TWindowStyle& style = Style();
  lua_State* state = mScript->GetState();
  // A sentinel below the style's work shows that no getter pops more than it pushed. The keys
  // cover desc, the default and its parent, a nested table, a string and an absent key.
  lua_pushinteger(state, 42);
  const int top = lua_gettop(state);
  for (const char* key : {"x", "y", "z", "c", "s", "missing"}) {
    style.Has(key);
    style.GetBool(key, false);
    style.GetNumber(key, 0);
    style.GetInt(key, 0);
    style.GetString(key, "");
    style.GetColor(key, TColor());
    delete style.GetFunction(key);
    delete style.GetTable(key);
    ASSERT_EQ(lua_gettop(state), top) << key;
  }
  EXPECT_EQ(lua_tointeger(state, -1), 42);
  lua_pop(state, 1);
  // A style with no table answers every key as absent.
  TWindowStyle empty(nullptr);
  EXPECT_FALSE(empty.Has("x"));
  EXPECT_EQ(empty.GetInt("x", 3), 3);
}

}  // namespace
