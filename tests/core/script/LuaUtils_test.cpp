/*
 * Tests the object helpers in LuaUtils after RegisterWeakValuesMeta: read-only and set-once
 * metatables, per-object tables reached through SetObjectField, GetObjectField and ReleaseObject,
 * the IndexWithMethods closure, NewUserData boxing, and the TVec2/TVec3 readers. MakeObject builds
 * a global obj with a named metatable and an object table. Table runs a return expression and
 * wraps its result in a TLuaTable.
 */
#include "core/script/LuaUtils.h"

#include <gtest/gtest.h>

#include <memory>

#include "ScriptTestSupport.h"
#include "core/script/TLuaObjectWrapper.h"

using namespace VK50;

namespace {

class UtilsTest : public script_test::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    LuaUtils::RegisterWeakValuesMeta(L());
  }

  // Global obj = {} with the named metatable and an object table.
  void MakeObject(const char* meta) {
    lua_newtable(L());
    luaL_getmetatable(L(), meta);
    lua_setmetatable(L(), -2);
    // CreateObjectTable works on the new table at the top of the stack, which lua_setglobal then
    // pops as obj.
    LuaUtils::CreateObjectTable(L());
    lua_setglobal(L(), "obj");
  }

  std::unique_ptr<TLuaTable> Table(const char* expression) {
    const std::string text = std::string("return ") + expression;
    EXPECT_EQ(luaL_dostring(L(), text.c_str()), 0);
    // The returned value is left on the stack for the TLuaTable constructor to take.
    return std::make_unique<TLuaTable>(L());
  }
};

TEST_F(UtilsTest, ReadOnlyObjectsIgnoreWritesAndShowTheirFields) {
  lua_newtable(L());
  LuaUtils::MakeReadOnly(L());
  lua_pushliteral(L(), "b");
  lua_pushnumber(L(), 9);
  // SetObjectField consumes the key and value and leaves the object table above the object, which
  // is why one pop follows.
  LuaUtils::SetObjectField(L());
  lua_pop(L(), 1);  // the object table
  lua_setglobal(L(), "obj");
  // Run asserts that the chunk succeeds, so the write to obj.a is dropped silently rather than
  // raising, while b, stored through SetObjectField, stays readable.
  Run("obj.a = 1 assert(obj.a == nil) assert(obj.b == 9)"
      "assert(not pcall(setmetatable, obj, {}))");
  luaL_getmetatable(L(), "LuaUtils:ReadOnly");
  lua_setglobal(L(), "readOnlyMeta");
  Run("assert(getmetatable(obj) == readOnlyMeta)");
  lua_getglobal(L(), "obj");
  lua_pushliteral(L(), "b");
  // GetObjectField replaces the key with its value, so obj and the value are popped together
  // below.
  LuaUtils::GetObjectField(L());
  EXPECT_EQ(lua_tonumber(L(), -1), 9);
  lua_pop(L(), 2);
}

TEST_F(UtilsTest, ConstantsAreSetOnce) {
  MakeObject("LuaUtils:Constants");
  Run("obj.k = 1 assert(obj.k == 1)");
  // A second write to an existing key raises the read-only error, and the message is left on the
  // stack.
  ASSERT_NE(luaL_dostring(L(), "obj.k = 2"), 0);
  EXPECT_NE(std::string(lua_tostring(L(), -1)).find("Key already exists and value is read-only!"), std::string::npos);
  lua_pop(L(), 1);
  Run("assert(obj.k == 1)");
}

TEST_F(UtilsTest, ObjectTablesHoldTheirValuesWeakly) {
  MakeObject("LuaUtils:ReadOnly");
  lua_getglobal(L(), "obj");
  lua_pushliteral(L(), "held");
  lua_newtable(L());
  LuaUtils::SetObjectField(L());
  lua_pop(L(), 2);
  // The new table is held only by the weak object table, so a full collection removes it.
  Run("assert(type(obj.held) == 'table') collectgarbage() assert(obj.held == nil)");
  lua_getglobal(L(), "obj");
  // After ReleaseObject obj has no metatable and takes writes like any plain table.
  LuaUtils::ReleaseObject(L());
  lua_pop(L(), 1);
  Run("assert(getmetatable(obj) == nil) obj.x = 1 assert(obj.x == 1)");
}

TEST_F(UtilsTest, IndexWithMethodsLooksInMethodsThenInThePerObjectTable) {
  // methods[obj] is the per-object table, which IndexWithMethods searches after methods itself.
  Run("methods = { hello = 'method' } obj = {} methods[obj] = { own = 'field' }");
  lua_getglobal(L(), "methods");
  // methods becomes upvalue 1 of the index closure.
  lua_pushcclosure(L(), LuaUtils::IndexWithMethods, 1);
  lua_setglobal(L(), "index");
  Run("assert(index(obj, 'hello') == 'method') assert(index(obj, 'own') == 'field')"
      "assert(index(obj, 'none') == nil) assert(index({}, 'own') == nil)");
}

TEST_F(UtilsTest, NewUserDataBoxesThePointerWithTheNamedMetatable) {
  int thing = 0;
  luaL_newmetatable(L(), "ThingMeta");
  lua_pop(L(), 1);
  LuaUtils::NewUserData(L(), &thing, "ThingMeta");
  // The userdata block holds the pointer itself, so it can be read back through a void**.
  EXPECT_EQ(*static_cast<void**>(lua_touserdata(L(), -1)), &thing);
  luaL_getmetatable(L(), "ThingMeta");
  ASSERT_TRUE(lua_getmetatable(L(), -2));
  EXPECT_TRUE(lua_rawequal(L(), -1, -2));
  lua_pop(L(), 3);
}

TEST_F(UtilsTest, VectorReaders) {
  TVec3 v(7, 8, 9);
  // GetVec3 overwrites only the fields the table has: y becomes 5, while 7 and 9 are kept.
  LuaUtils::GetVec3(v, *Table("{ y = 5 }"));
  EXPECT_EQ(v, TVec3(7, 5, 9));
  LuaUtils::GetVec3Fields(*Table("{ x = 1, y = 2, z = 3 }"), v);
  EXPECT_EQ(v, TVec3(1, 2, 3));
  // GetVec3Fields zeroes any field that is missing, so { x = 1 } gives (1, 0, 0).
  LuaUtils::GetVec3Fields(*Table("{ x = 1 }"), v);
  EXPECT_EQ(v, TVec3(1, 0, 0));
  LuaUtils::GetVec3Zeroed(nullptr, v);
  EXPECT_EQ(v, TVec3(0, 0, 0));
  // A null table makes TryGetVec3 return false; GetVec3Zeroed given null yields all zeros.
  EXPECT_FALSE(LuaUtils::TryGetVec3(nullptr, v));
  v = TVec3(4, 4, 4);
  // The string '6' is taken as a number, and only z changes.
  EXPECT_TRUE(LuaUtils::TryGetVec3(Table("{ z = '6' }").get(), v));
  EXPECT_EQ(v, TVec3(4, 4, 6));
  TVec2 w(3, 3);
  LuaUtils::GetVec2Fields(*Table("{ y = 2 }"), w);
  EXPECT_EQ(w, TVec2(0, 2));
  // Arguments 1 and 2 of a binding: anything, then the vector.
  lua_settop(L(), 0);
  lua_pushnil(L());
  EXPECT_EQ(luaL_dostring(L(), "return { z = 1.5 }"), 0);
  // GetVec3Arg reads argument 2 and leaves both arguments on the stack.
  LuaUtils::GetVec3Arg(L(), v);
  EXPECT_EQ(v, TVec3(0, 0, 1.5f));
  EXPECT_EQ(lua_gettop(L()), 2);
  lua_pushnumber(L(), 3);
  lua_replace(L(), 2);
  // A number in slot 2 is not a table, so the vector comes back zeroed.
  LuaUtils::GetVec3Arg(L(), v);
  EXPECT_EQ(v, TVec3(0, 0, 0)) << "not a table";
  lua_settop(L(), 0);
}

}  // namespace
