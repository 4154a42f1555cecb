// The script globals that a progress save keeps, in two ways:
// - automatically: every boolean, number or string global of the game
//   script, except those named in the exclusion set (the scripts' own
//   constants and the engine's globals, named once by
//   "FillExclusionVariables"), is snapshotted into the saved-globals list
//   (TSavedGlobal) at the start of a common save;
// - on request: during "Common_Serialize" the scripts name further globals,
//   tables too, through the Serialize functions, which append assignments
//   to the process-wide variables text (GetLuaVariablesString).
//
// The text is written as Lua assignments but read back only as data
// (LuaDataReader.h): a name that is not a Lua identifier is not written,
// strings go through the game's Lua escaper, table keys that do not follow
// 1, 2, 3 ... are written explicitly and exactly, infinities and
// not-a-number as "1/0", "-1/0" and "0/0", and a table met again inside
// itself (or nested deeper than the reader takes) as nil.
//
// The saved globals come back through the Lua API (LoadVariables), each
// with the value its assignment text would have given: numbers to six
// decimals ("%f"), a carriage return in a string as a line feed, except
// "GameTotalTime", which keeps its exact value.
//
// Main thread only; the exclusion set and the text are process-wide and
// unguarded. The set is made empty on first use, filled once, and lives to
// the end of the process without a word at exit.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "core/foundation/TString.h"

struct lua_State;

namespace VK50 {
class TBuffer;
}

// One saved global. Type is the Lua type tag: 1 boolean, 3 number,
// 4 string; only the value of its type is meaningful.
struct TSavedGlobal {
  std::int32_t type = 0;
  VK50::TString name;
  bool boolean = false;
  double number = 0.0;
  VK50::TString text;
};

// The exclusion set.
const std::set<VK50::TString>& GetExclusionVariables();
bool IsExcludedVariable(const VK50::TString& name);
// "FillExclusionVariables": names every boolean, number and string global
// of the GUI script, while the set is still empty.
void FillExclusionVariables();
void FillExclusionVariablesFrom(lua_State* state);

// The variables text of the running save or of the last one read.
VK50::TString& GetLuaVariablesString();

// The boolean, number and string globals not excluded, in Lua's traversal
// order.
std::vector<TSavedGlobal> CollectLuaGlobals(lua_State* state);
// Sets the globals (see above) through ApplyLuaData, which leaves code,
// objects and libraries alone; names that are not Lua identifiers, and
// names of the exclusion set (which no snapshot holds), are skipped with a
// log line.
void ApplySavedGlobals(lua_State* state, const std::vector<TSavedGlobal>& globals);

// Section forms of the common save: the count, then per global its name,
// type and value. Read checks every count and length against the bytes
// left and refuses another type; false (list empty) for a damaged list.
void WriteSavedGlobals(VK50::TBuffer& buffer, const std::vector<TSavedGlobal>& globals);
bool ReadSavedGlobals(VK50::TBuffer& buffer, std::vector<TSavedGlobal>& globals);

// The number forms: "%f" for values, the shortest exact decimal for table
// keys; both give "1/0", "-1/0" and "0/0" for the infinities and NaN.
VK50::TString FormatSavedNumber(double value);
VK50::TString FormatExactNumber(double value);

// The appended forms for the global of that name in the state (exposed for
// tests; the Lua functions below append them only while a save runs).
enum class TSerializeForm { kBool, kNumber, kString, kBoolTable, kNumberTable, kStringTable, kVectorTable };
// False when the name is not a Lua identifier (nothing is made).
bool MakeSerializedForm(lua_State* state, TSerializeForm form, const VK50::TString& name, VK50::TString& out);

// The Lua functions; each does nothing unless the game is saving.
void SerializeBool(VK50::TString name);
void SerializeNumber(VK50::TString name);
void SerializeString(VK50::TString name);
void SerializeBoolTable(VK50::TString name);
void SerializeNumberTable(VK50::TString name);
void SerializeStringTable(VK50::TString name);
void SerializeVectorTable(VK50::TString name);

// "DumpVars": the boolean, number and string globals of the state to the
// log, between "----- START VARIABLES DUMP -----" and
// "----- END VARIABLES DUMP -----".
void DumpVars(lua_State* state);
