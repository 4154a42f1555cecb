/*
 * Checks the Lua value wrappers against a live Lua state from the script fixture. Each test leaves
 * a value on the stack with a chunk and wraps it as a TLuaTable. It then reads, writes or walks
 * the value through the wrapper, and compares the result and the stack depth with what plain Lua
 * gives. Several tests also check lifetime: a weak-valued global table and a full collection show
 * when a wrapper has let its value go.
 */
#include "core/script/TLuaObjectWrapper.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "ScriptTestSupport.h"

using namespace VK50;

namespace {

class WrapperTest : public script_test::ScriptFixture {
 protected:
  // A wrapper of the value of a Lua expression.
  std::unique_ptr<TLuaTable> Table(const char* expression) {
    // Prefixing "return" makes the chunk leave the expression's value as its result, and
    // luaL_dostring keeps all results, so the value ends up on top of the stack.
    const std::string text = std::string("return ") + expression;
    // A nonzero status means the chunk failed, and the error message, not the value, would then be
    // what gets wrapped.
    EXPECT_EQ(luaL_dostring(L(), text.c_str()), 0);
    // The wrapper is made from the value the chunk left on top of the stack of L().
    return std::make_unique<TLuaTable>(L());
  }
};

TEST_F(WrapperTest, GettersFollowTheCoercionRulesAndKeepTheStackDepth) {
  // The fields cover each coercion case: a numeric string, a non-numeric string, a table, a
  // number, both booleans, zero, and two array entries.
  auto t = Table("{ s12 = '12', abc = 'abc', tab = {}, three = 3, yes = true, no = false, zero = 0, "
                 "[1] = 'one', [2] = 2.5 }");
  // The depth is taken after the wrapper exists, so the final check shows that the getters
  // themselves leave nothing pushed.
  const int depth = lua_gettop(L());
  struct NumberCase { const char* field; double expected; };
  // A missing key gives the default 5, and '12' converts to 12. 'abc' and a table give 0 rather
  // than the default, because the default is used only when the entry is absent.
  for (const NumberCase& c : {NumberCase{"missing", 5}, {"s12", 12}, {"abc", 0}, {"tab", 0}, {"three", 3}}) {
    EXPECT_EQ(t->GetNumber(c.field, 5), c.expected) << c.field;
  }
  // Index 2 holds 2.5; index 3 is absent, so the default 7 comes back.
  EXPECT_EQ(t->GetNumberAt(2, 7), 2.5);
  EXPECT_EQ(t->GetNumberAt(3, 7), 7);
  struct TextCase { const char* field; const char* expected; };
  // The number 3 converts to "3", but a boolean gives an empty string rather than the default,
  // since only numbers and strings convert to text.
  for (const TextCase& c : {TextCase{"missing", "dflt"}, {"three", "3"}, {"yes", ""}, {"abc", "abc"}}) {
    EXPECT_STREQ(t->GetString(c.field, "dflt").Data(), c.expected) << c.field;
  }
  EXPECT_STREQ(t->GetStringAt(1, "x").Data(), "one");
  // A number entry read as a string is formatted, so 2.5 reads as "2.5".
  EXPECT_STREQ(t->GetStringAt(2, "x").Data(), "2.5");
  EXPECT_FALSE(t->GetBool("no", true));
  EXPECT_TRUE(t->GetBool("missing", true));
  // Lua truth applies: zero is true and only false and nil are false, while a missing key takes
  // the default.
  EXPECT_TRUE(t->GetBool("zero", false));
  // Typed getters return null when the entry is not of the asked type: a number is not a table,
  // and a table is not a function.
  EXPECT_EQ(t->GetTable("three"), nullptr);
  EXPECT_EQ(t->GetFunction("tab"), nullptr);
  // GetTable returns a new wrapper that the caller owns, hence the unique_ptr.
  std::unique_ptr<TLuaTable> inner(t->GetTable("tab"));
  EXPECT_NE(inner, nullptr);
  EXPECT_FALSE(t->HasSourceZoom());
  // Taken together, the getters leave the stack as they found it.
  EXPECT_EQ(lua_gettop(L()), depth);
}

TEST_F(WrapperTest, Vec4EntriesTakeTheDefaultWhenMissingAndZeroWhenNotNumbers) {
  // Entry 1 is a number, not a table. Entry 2 is a table with a gap at index 2 and a string at
  // index 3.
  auto t = Table("{ 1, { 0.5, nil, 'abc' } }");
  const TVec4 dflt(9, 8, 7, 6);
  // Traced entry by entry: 0.5 is taken, the nil at index 2 keeps dflt's 8, 'abc' becomes 0, and
  // the absent index 4 keeps 6.
  EXPECT_EQ(t->GetVec4At(2, dflt), TVec4(0.5f, 8, 0, 6));
  // An entry that is not a table yields the whole default.
  EXPECT_EQ(t->GetVec4At(1, dflt), dflt);
}

TEST_F(WrapperTest, IndexMetamethodsAnswerMissingFields) {
  // The getters go through __index rather than raw access, so a function metamethod supplies the
  // missing field.
  auto t = Table("setmetatable({}, { __index = function(t, k) return k .. '!' end })");
  EXPECT_STREQ(t->GetString("hey", "").Data(), "hey!");
}

TEST_F(WrapperTest, BaseConversionsAndLengths) {
  struct Case { const char* expression; const char* text; double number; int length; bool truth; int type; };
  // ' 42 ' converts to 42 as a number but stays ' 42 ' as text, and its length counts all 4 bytes.
  // A table gives length 3 from its array part but no text. False and nil give zero length and
  // read as false.
  const Case cases[] = {
      {"'abc'", "abc", 0, 3, true, LUA_TSTRING},
      {"' 42 '", " 42 ", 42, 4, true, LUA_TSTRING},
      {"12.5", "12.5", 12.5, 4, true, LUA_TNUMBER},
      {"{1, 2, 3}", "", 0, 3, true, LUA_TTABLE},
      {"false", "", 0, 0, false, LUA_TBOOLEAN},
      {"nil", "", 0, 0, false, LUA_TNIL},
  };
  for (const Case& c : cases) {
    auto w = Table(c.expression);
    const int depth = lua_gettop(L());
    EXPECT_STREQ(w->ToString().Data(), c.text) << c.expression;
    EXPECT_EQ(w->ToNumber(), c.number) << c.expression;
    EXPECT_EQ(w->GetLength(), c.length) << c.expression;
    EXPECT_EQ(w->ToBool(), c.truth) << c.expression;
    EXPECT_EQ(w->GetType(), c.type) << c.expression;
    // Each conversion must pop whatever it pushes.
    EXPECT_EQ(lua_gettop(L()), depth) << c.expression;
  }
}

TEST_F(WrapperTest, NextWalksEveryEntryOnce) {
  auto t = Table("{ a = 1, b = 2 }");
  std::map<std::string, double> seen;
  // Next takes the previous key by reference: null starts the walk, and each call replaces the key
  // with a wrapper of the next key.
  TLuaObjectWrapper* key = nullptr;
  // Only values are deleted in the loop. The key is left to Next, which sets it back to null once
  // no entry remains.
  while (TLuaObjectWrapper* value = t->Next(key)) {
    seen[key->ToString().Data()] = value->ToNumber();
    delete value;
  }
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(seen, (std::map<std::string, double>{{"a", 1}, {"b", 2}}));
  // An empty table ends the walk on the first call and leaves key null.
  auto empty = Table("{}");
  EXPECT_EQ(empty->Next(key), nullptr);
  EXPECT_EQ(key, nullptr);
}

TEST_F(WrapperTest, CopiesHoldTheValueAndDestructionReleasesIt) {
  auto source = Table("{ x = 4 }");
  // The copy must hold its own reference to the table, so resetting the source still leaves x
  // readable.
  auto copy = std::make_unique<TLuaTable>(*source);
  source.reset();
  EXPECT_EQ(copy->GetNumber("x", 0), 4);
  // The entry goes with the wrapper: the table becomes collectable.
  Run("weak = setmetatable({}, { __mode = 'v' })");
  // Push places the wrapped table on the stack so it can be stored in the weak table.
  copy->Push();
  lua_getglobal(L(), "weak");
  // Moves the weak table below the pushed value, so rawseti at -2 sets weak[1] and pops the value.
  lua_insert(L(), -2);
  lua_rawseti(L(), -2, 1);
  lua_pop(L(), 1);
  // Destroying the last wrapper must drop its reference; otherwise the full collection below would
  // keep weak[1].
  copy.reset();
  Run("collectgarbage() assert(weak[1] == nil)");
}

// A wrapper made on a coroutine (a window made by the script's flow) may
// outlive the coroutine's end and the script's hold on it: the coroutine
// stays alive for the wrapper, which reads and goes as before (under
// AddressSanitizer a freed coroutine would be a use after free).
TEST_F(WrapperTest, AWrapperOutlivesTheCoroutineItWasMadeOn) {
  // lua_newthread leaves the coroutine on the stack of L(), and that slot is what keeps the
  // coroutine alive until the pop below.
  lua_State* coroutine = lua_newthread(L());
  Run("weak = setmetatable({}, { __mode = 'v' })");
  lua_getglobal(L(), "weak");
  // Copies the coroutine above the weak table, so rawseti stores it as weak[1] and collection of
  // the coroutine can be observed.
  lua_pushvalue(L(), -2);
  lua_rawseti(L(), -2, 1);
  lua_pop(L(), 1);
  // The table is built on the coroutine's own stack, so the wrapper is made on that thread.
  lua_newtable(coroutine);
  lua_pushnumber(coroutine, 7);
  lua_setfield(coroutine, -2, "x");
  auto table = std::make_unique<TLuaTable>(coroutine);
  lua_pop(L(), 1);  // the script lets the coroutine go
  // With the stack slot gone, only the wrapper can be keeping the coroutine, and the coroutine
  // must survive a full collection.
  Run("collectgarbage() assert(weak[1] ~= nil)");
  EXPECT_EQ(table->GetNumber("x", 0), 7);
  table.reset();
  // Once the wrapper goes, nothing holds the coroutine and it is collected.
  Run("collectgarbage() assert(weak[1] == nil)");
}

TEST_F(WrapperTest, SettersAssignThroughNewIndex) {
  // __newindex writes raw with a "via " prefix, which shows that each setter goes through it. The
  // table starts empty, so every assignment reaches the metamethod.
  auto t = Table("setmetatable({}, { __newindex = function(t, k, v) rawset(t, k, 'via ' .. tostring(v)) end })");
  t->SetNumber("n", 2);
  t->SetString("s", "text");
  // Index setters reach the metamethod too, with a number as the key.
  t->SetStringAt(3, "three");
  auto other = Table("'other'");
  // SetObject stores the wrapped value, here the string 'other', under a string key.
  t->SetObject("o", *other);
  t->SetIndexObject(4, *other);
  EXPECT_STREQ(t->GetString("n", "").Data(), "via 2");
  EXPECT_STREQ(t->GetString("s", "").Data(), "via text");
  EXPECT_STREQ(t->GetStringAt(3, "").Data(), "via three");
  EXPECT_STREQ(t->GetString("o", "").Data(), "via other");
  EXPECT_STREQ(t->GetStringAt(4, "").Data(), "via other");
}

TEST_F(WrapperTest, MetamethodsThatRaiseEndOnlyTheirReadOrAssignment) {
  // Both metamethods raise, so any read of an absent key and any assignment fails inside Lua.
  auto t = Table("setmetatable({ kept = 7, [1] = 'one' }, { __index = function() error('no read') end, "
                 "__newindex = function() error('no write') end })");
  auto other = Table("'other'");
  const int depth = lua_gettop(L());
  // Raw entries are still read; missing ones raise in the metamethod and
  // answer the default.
  EXPECT_EQ(t->GetNumber("kept", 0), 7);
  EXPECT_EQ(t->GetNumber("missing", 3), 3);
  EXPECT_STREQ(t->GetStringAt(2, "d").Data(), "d");
  EXPECT_STREQ(t->GetStringAt(1, "d").Data(), "one");
  // A failed lookup gives null rather than a wrapper.
  EXPECT_EQ(t->GetTable("missing"), nullptr);
  EXPECT_EQ(t->GetFunction("missing"), nullptr);
  // Each setter meets the raising __newindex and must still return to the test without the error
  // escaping.
  t->SetNumber("n", 1);
  t->SetString("s", "x");
  t->SetStringAt(5, "x");
  t->SetObject("o", *other);
  t->SetIndexObject(6, *other);
  // Failed reads and failed writes leave nothing pushed.
  EXPECT_EQ(lua_gettop(L()), depth);
  // Nothing was assigned.
  t->Push();
  // A raw walk with lua_next counts the entries without going through the metamethods.
  lua_pushnil(L());
  int entries = 0;
  while (lua_next(L(), -2) != 0) {
    // Pops the value and keeps the key for the next call to lua_next.
    lua_pop(L(), 1);
    ++entries;
  }
  lua_settop(L(), depth);
  // Only "kept" and [1] remain, so no setter assigned anything.
  EXPECT_EQ(entries, 2);
}

TEST_F(WrapperTest, TableOperationsOnOtherValuesNeitherRaiseNorChangeAnything) {
  // A number, nil, a boolean and a userdata made without a metatable: none of them can be indexed
  // in plain Lua.
  for (const char* expression : {"5", "nil", "true", "newproxy(false)"}) {
    auto t = Table(expression);
    const int depth = lua_gettop(L());
    EXPECT_EQ(t->GetNumber("x", 3), 3) << expression;
    EXPECT_EQ(t->GetStringAt(1, "d"), TString("d")) << expression;
    EXPECT_EQ(t->GetTable("x"), nullptr) << expression;
    t->SetNumber("x", 1);
    // Passing the wrapper itself as the value checks that a setter on a non-table still changes
    // nothing.
    t->SetIndexObject(1, *t);
    TLuaObjectWrapper* key = nullptr;
    EXPECT_EQ(t->Next(key), nullptr) << expression;
    EXPECT_EQ(lua_gettop(L()), depth) << expression;
  }
  // Strings index through their metatable, as in Lua.
  std::unique_ptr<TLuaFunction> upper(Table("'text'")->GetFunction("upper"));
  EXPECT_NE(upper, nullptr);
}

TEST_F(WrapperTest, MakersAndAttachedWrappersGoWithTheNextRun) {
  // Create builds a new table whose x and y fields hold the two numbers, and returns a wrapper
  // that the caller owns.
  std::unique_ptr<TLuaTable> point(TLuaTable::Create(L(), 3, -4));
  EXPECT_EQ(point->GetNumber("x", 0), 3);
  EXPECT_EQ(point->GetNumber("y", 0), -4);
  lua_pushstring(L(), "kept");
  const int depth = lua_gettop(L());
  // CreateFromStack wraps the string in place and leaves the stack depth unchanged. The wrapper is
  // not deleted by the test.
  TLuaTable* attached = TLuaTable::CreateFromStack(L(), -1);
  EXPECT_EQ(lua_gettop(L()), depth);
  EXPECT_STREQ(attached->ToString().Data(), "kept");
  lua_pop(L(), 1);
  // Deleted by the script (ASan would report it otherwise).
  mScript->ReleaseWrappers();
}

}  // namespace
