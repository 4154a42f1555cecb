// The ways a script's metamethod can fail while engine code reads or writes
// the script's value, one table for every reader's test: each case gives the
// metamethods and the text the Lua error that reaches the script holds.
// Header only: nothing to link.
#pragma once

#include <string>

namespace metamethod_cases {

struct TCase {
  const char* name;
  // The "__index" and "__newindex" functions.
  const char* index;
  const char* newIndex;
  // Part of the error the script gets back.
  const char* message;
};

inline constexpr TCase kCases[] = {
    {"raise", "function() error('boom') end", "function() error('boom') end", "boom"},
    {"raise a table", "function() error({}) end", "function() error({}) end", "(error object is a table value)"},
    // Suspending the engine's work half-way must be refused.
    {"yield", "function() coroutine.yield(1) end", "function() coroutine.yield(1) end",
     "attempt to yield across metamethod/C-call boundary"},
    {"self-recurse", "function(t, k) return t[k] end", "function(t, k, v) t[k] = v end", "stack overflow"},
};

// Lua text of a table with the fields whose missing keys run the case's
// "__index", and with `writes` its new keys the case's "__newindex" (for
// readers that also write into the table).
inline std::string BadTable(const TCase& c, const std::string& fields = "", bool writes = false) {
  std::string text = std::string("setmetatable({ ") + fields + " }, { __index = " + c.index;
  if (writes) text += std::string(", __newindex = ") + c.newIndex;
  return text + " })";
}

// The text run inside a coroutine, where a yield would otherwise suspend the
// engine's work.
inline std::string InCoroutine(const std::string& text) {
  return "coroutine.wrap(function() " + text + " end)()";
}

}  // namespace metamethod_cases
