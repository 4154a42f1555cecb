// How a log line shows a value or a text that came from a script: its type
// and a short prefix, never the whole of it. A script can hand the engine a
// string of many megabytes where it expects a name or a yes/no; a log line
// quoting it whole would grow the log by as much at every call.
//
// Every log line that quotes a script's value goes through these.
#pragma once

#include <lua.hpp>

#include "core/foundation/TString.h"

namespace VK50 {

// Texts longer than this are cut (at a character boundary) and their length
// is added.
constexpr int kLoggedTextBytes = 64;

// The text, or its first bytes followed by "... (N bytes)".
TString TextForLog(const TString& text);

// The value at the index: `string "text"` (cut as TextForLog does), `number
// 1.5`, `boolean true`, or the type's name for any other value.
TString LuaValueForLog(lua_State* state, int index);

}  // namespace VK50
