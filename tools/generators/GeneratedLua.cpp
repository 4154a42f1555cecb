/*
 * Turns texts into Lua source, as quoted literals and table keys, and reads Lua strings and
 * numbers back as texts. Quoting builds on the game's EscapeLuaString. The readers leave the stack
 * as they found it.
 */
#include "tools/generators/GeneratedLua.h"

#include <cstring>

#include "game/base/GameLuaText.h"

using VK50::TString;

namespace {

// A name starts with a letter or underscore, goes on with letters, digits or underscores, and is
// not a reserved word. An empty text fails at its first character; "it_1" passes, while "1st" and
// "end" fail.
bool IsLuaName(const char* text) {
  static const char* const kReserved[] = {"and",   "break", "do",     "else", "elseif", "end",   "false",
                                          "for",   "function", "if",  "in",   "local",  "nil",   "not",
                                          "or",    "repeat", "return", "then", "true",  "until", "while"};
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(text[0])) return false;
  for (const char* c = text + 1; *c != '\0'; ++c)
    if (!letter(*c) && !(*c >= '0' && *c <= '9')) return false;
  for (const char* word : kReserved)
    if (std::strcmp(text, word) == 0) return false;
  return true;
}

}  // namespace

std::string QuoteLua(const TString& text) { return std::string("\"") + EscapeLuaString(text).Data() + "\""; }

std::string QuoteLuaSingle(const TString& text) {
  // The double-quote escaper leaves single quotes alone; they need one here.
  std::string quoted = "'";
  const TString escaped = EscapeLuaString(text);
  for (const char* c = escaped.Data(); *c != '\0'; ++c) {
    if (*c == '\'') quoted += '\\';
    quoted += *c;
  }
  return quoted + "'";
}

// For example, "level1" stays bare, while "my key" becomes ["my key"].
std::string LuaTableKey(const TString& text) {
  if (IsLuaName(text.Data())) return text.Data();
  std::string key = "[";
  key += QuoteLua(text);
  key += ']';
  return key;
}

TString LuaValueText(lua_State* state, int index) {
  const int type = lua_type(state, index);
  if (type == LUA_TSTRING) {
    std::size_t length = 0;
    const char* bytes = lua_tolstring(state, index, &length);
    return TString(bytes, static_cast<int>(length));
  }
  // The type is tested rather than using lua_isstring, so a number is converted only in a pushed
  // copy, which is then popped.
  if (type != LUA_TNUMBER) return TString();
  lua_pushvalue(state, index);
  const TString text = lua_tostring(state, -1);
  lua_pop(state, 1);
  return text;
}

TString LuaIndexText(lua_State* state, int table, int index) {
  // The pushed field is popped after being read, whatever its type.
  if (!lua_istable(state, table)) return TString();
  lua_rawgeti(state, table, index);
  const TString text = LuaValueText(state, -1);
  lua_pop(state, 1);
  return text;
}
