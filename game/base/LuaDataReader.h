// The reader of the saved script-variable text: the assignments that the
// serialisation functions write (LuaVariables.h) are read as data, never run
// as Lua. The text is a series of
//   name = value ;
// where name is a Lua identifier (not a keyword) and value is a number
// literal (decimal, optional sign, fraction and exponent; "x/0" for the
// infinities and not-a-number), a double-quoted string with Lua's escapes,
// true, false, nil, or a table constructor of such values whose entries are
// positional, "[number]=", "[\"key\"]=" or "identifier=", separated by
// commas and nested up to kMaxDepth. Anything else refuses the whole text,
// so that nothing of a damaged text is applied.
//
// ApplyLuaData sets the globals through the Lua API, in the text's order,
// inside a protected call (a memory error or a metamethod on the globals
// table ends it with a log line). A save only ever writes data, so a global
// that now holds a function, a userdata, a thread or one of the libraries
// (the globals table or a loaded module, under any name) keeps its value:
// that assignment is skipped with a log line. Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct lua_State;

struct TLuaEntry;

struct TLuaDatum {
  enum TKind { kNil, kBoolean, kNumber, kString, kTable };
  TKind kind = kNil;
  bool boolean = false;
  double number = 0.0;
  std::string text;
  std::vector<TLuaEntry> entries;
};

// Keys are numbers or strings, never nil or not-a-number; positional
// entries carry their index.
struct TLuaEntry {
  TLuaDatum key;
  TLuaDatum value;
};

struct TLuaAssignment {
  std::string name;
  TLuaDatum value;
};

// Tables nested deeper than this are refused; the writer never goes deeper.
inline constexpr int kMaxLuaDataDepth = 100;

// False, with a reason in error, when the text is not of the form above.
bool ReadLuaData(const char* text, std::size_t length, std::vector<TLuaAssignment>& out, std::string& error);

// Sets each global; false (with a log line) when Lua refused a step.
bool ApplyLuaData(lua_State* state, const std::vector<TLuaAssignment>& assignments);

// Whether the text is a Lua name that can be assigned (an identifier that
// is not a keyword).
bool IsLuaIdentifier(const char* text, std::size_t length);
