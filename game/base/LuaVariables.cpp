/*
 * Keeps script globals across a save in two ways. CollectLuaGlobals snapshots plain boolean,
 * number and string globals; WriteSavedGlobals and ReadSavedGlobals move that list through a
 * binary buffer, and ApplySavedGlobals turns it into assignments for ApplyLuaData. The Serialize
 * functions instead build text assignments with MakeSerializedForm and append them to the shared
 * variables text, choosing number and key forms that the data reader accepts. The exclusion set
 * should be filled from the GUI script before collecting, since its names are left out of every
 * snapshot.
 */
#include "game/base/LuaVariables.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <lua.hpp>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TBuffer.h"
#include "core/gui/TWindowManager.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/LuaStack.h"
#include "core/script/ScriptValueLog.h"
#include "core/script/TScript.h"
#include "game/base/GameLuaText.h"
#include "game/base/LuaDataReader.h"
#include "game/base/TGameBase.h"

using VK50::FormatString;
using VK50::TString;

namespace {

// The Lua type tags as the int32 held in TSavedGlobal::type and written to the buffer, usable as
// switch labels.
constexpr std::int32_t kLuaBoolean = LUA_TBOOLEAN;
constexpr std::int32_t kLuaNumber = LUA_TNUMBER;
constexpr std::int32_t kLuaString = LUA_TSTRING;

// Made on first use and never destroyed: nothing runs for it at exit.
std::set<TString>& Exclusions() {
  static auto* names = new std::set<TString>;
  return *names;
}

// The writer's forms of the infinities and not-a-number, which the reader
// takes and Lua would read alike.
TString NonFiniteText(double value) {
  // NaN is tested first, since NaN > 0 is false and it would otherwise be written as "-1/0".
  if (std::isnan(value)) return "0/0";
  return value > 0 ? "1/0" : "-1/0";
}

bool IsSavedType(int type) { return type == LUA_TBOOLEAN || type == LUA_TNUMBER || type == LUA_TSTRING; }

// Called only on strings or copies, because lua_tolstring converts a number in place, which would
// alter a key during traversal. The length is passed so embedded zero bytes survive.
TString KeyText(lua_State* state, int index) {
  std::size_t length = 0;
  const char* text = lua_tolstring(state, index, &length);
  return text != nullptr ? TString(text, static_cast<int>(length)) : TString();
}

// The value at index as text: strings as they are, numbers in Lua's own
// conversion, anything else empty. The value on the stack is not changed.
TString ValueText(lua_State* state, int index) {
  const int type = lua_type(state, index);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return TString();
  // The copy takes the in-place number-to-string conversion, e.g. 3 becomes "3", while the
  // original slot stays a number.
  lua_pushvalue(state, index);
  TString text = KeyText(state, -1);
  lua_pop(state, 1);
  return text;
}

TString Quoted(const TString& text) {
  TString quoted("\"");
  quoted.Append(EscapeLuaString(text));
  quoted.Append("\"", 1);
  return quoted;
}

// The global without metamethods, so that looking never raises.
void PushGlobal(lua_State* state, const TString& name) {
  lua_pushlstring(state, name.Data(), static_cast<std::size_t>(name.ByteLength()));
  lua_rawget(state, LUA_GLOBALSINDEX);
}

// t[1] .. t[n] (n the border), each made by the element function from the
// value on the top of the stack.
TString ArrayTable(lua_State* state, int index, TString (*element)(lua_State* state)) {
  TString out("{");
  // lua_objlen gives a border, so entries after a hole may be left out, and a table with only
  // named keys writes "{}". rawgeti reads without metamethods.
  const int n = static_cast<int>(lua_objlen(state, index));
  for (int i = 1; i <= n; ++i) {
    if (i > 1) out.Append(",", 1);
    lua_rawgeti(state, index, i);
    out.Append(element(state));
    lua_pop(state, 1);
  }
  out.Append("}", 1);
  return out;
}

// Numbers and numeric strings; anything else counts as 0.
TString NumberElement(lua_State* state) {
  // E.g. the string "12" writes 12.000000, while true or a table writes 0.000000.
  return FormatSavedNumber(lua_isnumber(state, -1) ? lua_tonumber(state, -1) : 0.0);
}

// Booleans and other values that are neither strings nor numbers become "", as ValueText returns
// empty for them.
TString StringElement(lua_State* state) { return Quoted(ValueText(state, -1)); }

// The key part of an entry: positional while the number keys follow 1, 2,
// 3 ..., else "[n]=" exactly or "[\"key\"]="; false for a key no data form
// names (booleans, tables, functions ...).
bool AppendKey(lua_State* state, int keyIndex, double& nextPosition, bool allowPositional, TString& out) {
  const int type = lua_type(state, keyIndex);
  if (type == LUA_TNUMBER) {
    const double key = lua_tonumber(state, keyIndex);
    if (allowPositional && key == nextPosition) {
      nextPosition += 1;
      return true;
    }
    out.Append("[", 1);
    out.Append(FormatExactNumber(key));
    out.Append("]=", 2);
    return true;
  }
  if (type == LUA_TSTRING) {
    out.Append("[", 1);
    out.Append(Quoted(KeyText(state, keyIndex)));
    out.Append("]=", 2);
    return true;
  }
  return false;
}

// An entry whose key is neither a number nor a string is dropped. Values go through lua_toboolean,
// so anything other than nil and false is written true.
TString BoolTable(lua_State* state, int index) {
  TString out("{");
  double position = 1;
  bool first = true;
  lua_pushnil(state);
  while (VK50::LuaProtectedNext(state, index)) {
    TString entry;
    if (AppendKey(state, -2, position, true, entry)) {
      entry.Append(lua_toboolean(state, -1) ? "true" : "false");
      if (!first) out.Append(",", 1);
      out.Append(entry);
      first = false;
    }
    lua_pop(state, 1);
  }
  out.Append("}", 1);
  return out;
}

// The general form. Tables on the way down are kept on the path, so that a
// table holding itself ends as nil instead of recursing for ever.
void VectorTable(lua_State* state, int index, int depth, std::vector<const void*>& path, TString& out) {
  // path holds only the tables on the current chain of descent. A table shared by two siblings is
  // therefore written twice, while one that contains an ancestor is cut to nil.
  const void* self = lua_topointer(state, index);
  for (const void* seen : path) {
    if (seen == self) {
      out.Append("nil");
      return;
    }
  }
  // The depth limit matches the reader's kMaxLuaDataDepth; a failed stack check also writes nil
  // instead of raising.
  if (depth >= kMaxLuaDataDepth || !lua_checkstack(state, 4)) {
    out.Append("nil");
    return;
  }
  path.push_back(self);
  out.Append("{", 1);
  bool first = true;
  // Positional keys are off here, so every number key is written as "[n]=" and this counter is
  // never advanced.
  double unused = 0;
  lua_pushnil(state);
  while (VK50::LuaProtectedNext(state, index)) {
    TString entry;
    if (AppendKey(state, -2, unused, false, entry)) {
      switch (lua_type(state, -1)) {
        case LUA_TBOOLEAN:
          entry.Append(lua_toboolean(state, -1) ? "true" : "false");
          break;
        case LUA_TNUMBER:
          entry.Append(FormatSavedNumber(lua_tonumber(state, -1)));
          break;
        case LUA_TSTRING:
          entry.Append(Quoted(KeyText(state, -1)));
          break;
        case LUA_TTABLE:
          // lua_gettop is the absolute index of the value the traversal just pushed, which stays
          // valid while the recursion pushes further slots.
          VectorTable(state, lua_gettop(state), depth + 1, path, entry);
          break;
        default:
          // Functions, userdata and threads become nil, which the reader drops from the table.
          entry.Append("nil");
      }
      if (!first) out.Append(",", 1);
      out.Append(entry);
      first = false;
    }
    lua_pop(state, 1);
  }
  out.Append("}", 1);
  path.pop_back();
}

lua_State* GameState() {
  TGameBase* game = TGameBase::Get();
  // A null result turns every Serialize call into a no-op; it is non-null only while the game
  // reports save state 1 and has a game script.
  if (game == nullptr || game->GetSaveState() != 1 || game->GetGameScript() == nullptr) return nullptr;
  return game->GetGameScript()->GetState();
}

void AppendForm(TSerializeForm form, const TString& name) {
  lua_State* state = GameState();
  if (state == nullptr) return;
  TString text;
  // Text is appended only on success, so a bad name leaves the variables text unchanged.
  if (MakeSerializedForm(state, form, name, text)) GetLuaVariablesString().Append(text);
}

// The value the "%f" text of the number reads back as.
double AsSavedText(double value) {
  // E.g. 0.1234567 is written "0.123457", so the restored global is 0.123457, just as reading the
  // text would give; infinities and NaN pass unchanged.
  if (!std::isfinite(value)) return value;
  return std::strtod(FormatSavedNumber(value).Data(), nullptr);
}

// A carriage return reads back as a line feed in the saved assignment.
TString AsSavedText(const TString& text) {
  std::string bytes(text.Data(), static_cast<std::size_t>(text.ByteLength()));
  for (char& c : bytes) {
    if (c == '\r') c = '\n';
  }
  return TString(bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace

const std::set<TString>& GetExclusionVariables() { return Exclusions(); }

bool IsExcludedVariable(const TString& name) { return Exclusions().count(name) != 0; }

// Fills the set only while it is empty, so once a call has added any name, later calls return at
// once. Key types are checked before KeyText, so no key is converted mid-traversal.
void FillExclusionVariablesFrom(lua_State* state) {
  if (state == nullptr || !Exclusions().empty()) return;
  lua_pushnil(state);
  while (VK50::LuaProtectedNext(state, LUA_GLOBALSINDEX)) {
    if (lua_type(state, -2) == LUA_TSTRING && IsSavedType(lua_type(state, -1))) Exclusions().insert(KeyText(state, -2));
    lua_pop(state, 1);
  }
}

void FillExclusionVariables() {
  if (VK50::TWindowScript* script = VK50::GetGuiScript()) FillExclusionVariablesFrom(script->GetState());
}

TString& GetLuaVariablesString() {
  // Like the exclusion set, made on first use and never destroyed.
  static auto* text = new TString;
  return *text;
}

std::vector<TSavedGlobal> CollectLuaGlobals(lua_State* state) {
  std::vector<TSavedGlobal> globals;
  if (state == nullptr) return globals;
  lua_pushnil(state);
  // The key's type is checked before KeyText, so number keys are never converted in place during
  // traversal; excluded names are dropped after that check.
  while (VK50::LuaProtectedNext(state, LUA_GLOBALSINDEX)) {
    const int type = lua_type(state, -1);
    if (lua_type(state, -2) == LUA_TSTRING && IsSavedType(type)) {
      TSavedGlobal global;
      global.name = KeyText(state, -2);
      global.type = type;
      if (!IsExcludedVariable(global.name)) {
        if (type == LUA_TBOOLEAN) global.boolean = lua_toboolean(state, -1) != 0;
        if (type == LUA_TNUMBER) global.number = lua_tonumber(state, -1);
        if (type == LUA_TSTRING) global.text = KeyText(state, -1);
        globals.push_back(std::move(global));
      }
    }
    lua_pop(state, 1);
  }
  return globals;
}

void ApplySavedGlobals(lua_State* state, const std::vector<TSavedGlobal>& globals) {
  if (state == nullptr) return;
  std::vector<TLuaAssignment> assignments;
  // GameTotalTime is held back and appended last with its unrounded number, so it is set after
  // every other global; if the list names it twice, the later entry wins.
  const TSavedGlobal* totalTime = nullptr;
  for (const TSavedGlobal& global : globals) {
    // The snapshot never holds an excluded name (CollectLuaGlobals).
    if (IsExcludedVariable(global.name)) {
      VK50::Log(FormatString("[LoadVariables] skipped the saved global '%s': excluded from saving", global.name));
      continue;
    }
    if (global.name == "GameTotalTime") {
      totalTime = &global;
      continue;
    }
    // Names from the buffer are checked here, as ApplyLuaData sets whatever name it is given.
    if (!IsLuaIdentifier(global.name.Data(), static_cast<std::size_t>(global.name.ByteLength()))) {
      VK50::Log(FormatString("[LoadVariables] skipped the saved global '%s': not a Lua name",
                             VK50::TextForLog(global.name)));
      continue;
    }
    TLuaAssignment assignment;
    assignment.name = global.name.Data();
    switch (global.type) {
      case kLuaBoolean:
        assignment.value.kind = TLuaDatum::kBoolean;
        assignment.value.boolean = global.boolean;
        break;
      case kLuaNumber:
        assignment.value.kind = TLuaDatum::kNumber;
        // Rounds through "%f", e.g. 2.0000004 becomes 2.
        assignment.value.number = AsSavedText(global.number);
        break;
      case kLuaString: {
        const TString text = AsSavedText(global.text);
        assignment.value.kind = TLuaDatum::kString;
        assignment.value.text.assign(text.Data(), static_cast<std::size_t>(text.ByteLength()));
        break;
      }
      // Other type tags are skipped without a log line; ReadSavedGlobals already refuses them.
      default:
        continue;
    }
    assignments.push_back(std::move(assignment));
  }
  if (totalTime != nullptr) {
    TLuaAssignment exact;
    exact.name = "GameTotalTime";
    exact.value.kind = TLuaDatum::kNumber;
    exact.value.number = totalTime->number;
    assignments.push_back(std::move(exact));
  }
  // A saved name whose global now holds code, userdata, a thread or a library is left alone and
  // logged inside ApplyLuaData.
  ApplyLuaData(state, assignments);
}

void WriteSavedGlobals(VK50::TBuffer& buffer, const std::vector<TSavedGlobal>& globals) {
  // Layout: a count, then per global its name, type tag and a value whose form depends on the tag;
  // a number is its 8 bytes as held in memory.
  buffer.AppendInt(static_cast<std::int32_t>(globals.size()));
  for (const TSavedGlobal& global : globals) {
    buffer.AppendString(global.name);
    buffer.AppendInt(global.type);
    if (global.type == kLuaBoolean) buffer.AppendByte(global.boolean ? 1 : 0);
    if (global.type == kLuaNumber) buffer.AppendBytes(&global.number, 8);
    if (global.type == kLuaString) buffer.AppendString(global.text);
  }
}

bool ReadSavedGlobals(VK50::TBuffer& buffer, std::vector<TSavedGlobal>& globals) {
  globals.clear();
  // left is measured after the count has been read.
  const std::int32_t count = buffer.ReadInt();
  const std::int32_t left = buffer.GetSize() - buffer.GetPosition();
  // Each entry takes at least a name length, its type and a boolean byte.
  bool ok = !buffer.Failed() && count >= 0 && count <= left / 9;
  // E.g. 90 bytes left admit at most 10 entries, so a damaged count is refused before any entry is
  // read.
  for (std::int32_t i = 0; ok && i < count; ++i) {
    TSavedGlobal global;
    global.name = buffer.ReadString();
    global.type = buffer.ReadInt();
    if (global.type == kLuaBoolean) {
      global.boolean = buffer.ReadByte() != 0;
    } else if (global.type == kLuaNumber) {
      // A failed read of the 8 number bytes ends the loop at once; the other reads are caught
      // through Failed below.
      ok = buffer.ReadBytes(&global.number, 8);
    } else if (global.type == kLuaString) {
      global.text = buffer.ReadString();
    } else {
      ok = false;
    }
    ok = ok && !buffer.Failed();
    if (ok) globals.push_back(std::move(global));
  }
  // A damaged list comes back empty rather than partly read.
  if (!ok) globals.clear();
  return ok;
}

TString FormatSavedNumber(double value) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  // Wide enough for the largest double in fixed notation.
  char text[400];
  // Six decimals: 1e-7 writes "0.000000", and 1e300 writes all of its integer digits.
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

TString FormatExactNumber(double value) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", value);
  // %.15g reproduces most values; when its text reads back differently, 17 significant digits are
  // used. E.g. 0.1 stays "0.1", while 0.1+0.2 needs "0.30000000000000004".
  if (std::strtod(text, nullptr) != value) std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

bool MakeSerializedForm(lua_State* state, TSerializeForm form, const TString& name, TString& out) {
  if (!IsLuaIdentifier(name.Data(), static_cast<std::size_t>(name.ByteLength()))) {
    VK50::Log(FormatString("[Serialize] '%s' is not a Lua name; not saved", VK50::TextForLog(name)));
    return false;
  }
  const int top = lua_gettop(state);
  // Room for the global, a traversal key and value, and a conversion copy; on failure nothing is
  // made and AppendForm appends nothing.
  if (!lua_checkstack(state, 8)) return false;
  PushGlobal(state, name);
  const int index = VK50::LuaAbsIndex(state, -1);
  out = name;
  out.Append("=", 1);
  switch (form) {
    case TSerializeForm::kBool:
      // lua_toboolean makes a missing global false.
      out.Append(lua_toboolean(state, index) ? "true" : "false");
      break;
    case TSerializeForm::kNumber:
      // A missing or non-numeric global writes 0.000000.
      out.Append(FormatSavedNumber(lua_isnumber(state, index) ? lua_tonumber(state, index) : 0.0));
      break;
    case TSerializeForm::kString:
      out.Append(Quoted(ValueText(state, index)));
      break;
    default:
      // A table form of a global that is not a table writes "name=nil", which sets the global to
      // nil when read back.
      if (!lua_istable(state, index)) {
        out.Append("nil");
      } else if (form == TSerializeForm::kBoolTable) {
        out.Append(BoolTable(state, index));
      } else if (form == TSerializeForm::kNumberTable) {
        out.Append(ArrayTable(state, index, &NumberElement));
      } else if (form == TSerializeForm::kStringTable) {
        out.Append(ArrayTable(state, index, &StringElement));
      } else {
        std::vector<const void*> path;
        VectorTable(state, index, 0, path, out);
      }
  }
  // The trailing "; " lets consecutive forms join into one text that the reader accepts.
  out.Append("; ", 2);
  lua_settop(state, top);
  return true;
}

// Each passes its form to AppendForm, which does nothing outside a save.
void SerializeBool(TString name) { AppendForm(TSerializeForm::kBool, name); }
void SerializeNumber(TString name) { AppendForm(TSerializeForm::kNumber, name); }
void SerializeString(TString name) { AppendForm(TSerializeForm::kString, name); }
void SerializeBoolTable(TString name) { AppendForm(TSerializeForm::kBoolTable, name); }
void SerializeNumberTable(TString name) { AppendForm(TSerializeForm::kNumberTable, name); }
void SerializeStringTable(TString name) { AppendForm(TSerializeForm::kStringTable, name); }
void SerializeVectorTable(TString name) { AppendForm(TSerializeForm::kVectorTable, name); }

void DumpVars(lua_State* state) {
  VK50::Log("----- START VARIABLES DUMP -----");
  if (state != nullptr) {
    std::int32_t counter = 0;
    lua_pushnil(state);
    while (VK50::LuaProtectedNext(state, LUA_GLOBALSINDEX)) {
      // A non-string key logs with an empty name; counter numbers only the entries that are
      // logged.
      const TString name = lua_type(state, -2) == LUA_TSTRING ? KeyText(state, -2) : TString();
      switch (lua_type(state, -1)) {
        case LUA_TBOOLEAN:
          VK50::Log(FormatString("#%03d | \"%s\"[bool] = %s", counter++, name, lua_toboolean(state, -1) ? "true" : "false"));
          break;
        case LUA_TNUMBER:
          VK50::Log(FormatString("#%03d | \"%s\"[num] = %f", counter++, name, lua_tonumber(state, -1)));
          break;
        case LUA_TSTRING:
          VK50::Log(FormatString("#%03d | \"%s\"[str] = \"%s\"", counter++, name, KeyText(state, -1)));
          break;
        default:
          break;
      }
      lua_pop(state, 1);
    }
  }
  VK50::Log("----- END VARIABLES DUMP -----");
}
