// How a log line shows a value or a text that came from a script: its type
// and a short prefix, never the whole of it. A script can hand the engine a
// string of many megabytes where it expects a name or a yes/no; a log line
// quoting it whole would grow the log by as much at every call.
//
// Every log line that quotes a script's value goes through these, and every
// log line that carries a script's error message (or another long text a
// script hands the log) through MessageForLog or LuaMessageForLog: an error
// may be a string of any size, raised again at every call.
#pragma once

#include <lua.hpp>

#include "core/foundation/TString.h"

namespace VK50 {

// Texts longer than this are cut (at a character boundary) and their length
// is added.
constexpr int kLoggedTextBytes = 64;

// The text, or its first bytes followed by "... (N bytes)".
TString TextForLog(const TString& text);

// Error messages are kept up to this many bytes: room for a real traceback.
constexpr int kLoggedMessageBytes = 4096;

// The message, or its first bytes followed by "... (N bytes cut)".
TString MessageForLog(const TString& message);

// The error value at the index as MessageForLog shows it: a string's or a
// number's text; empty for any other value.
TString LuaMessageForLog(lua_State* state, int index);

// The value at the index: `string "text"` (cut as TextForLog does), `number
// 1.5`, `boolean true`, or the type's name for any other value.
TString LuaValueForLog(lua_State* state, int index);

}  // namespace VK50
