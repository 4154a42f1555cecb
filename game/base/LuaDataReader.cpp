/*
 * Parses saved-variable text into assignment records with a hand-written recursive-descent reader,
 * then sets those records as Lua globals. ReadLuaData drives TParser. Its ReadValue dispatches to
 * the string, number, boolean, nil and table readers, which all advance one shared cursor and
 * record only the first failure with its byte offset. ApplyLuaData then runs ApplyAll inside
 * lua_cpcall: ProtectedKind classifies the current value of each assignment's global, and only
 * unprotected names receive the value that PushDatum builds. Skips and any Lua error are logged
 * after the protected call returns.
 */
#include "game/base/LuaDataReader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <lua.hpp>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/ScriptValueLog.h"

namespace {

// The reserved words that IsLuaIdentifier rejects as names; only an exact match is refused, so
// "end" fails while "ends" passes.
const char* const kKeywords[] = {"and",  "break", "do",     "else", "elseif", "end",   "false",
                                 "for",  "function", "if",  "in",   "local",  "nil",   "not",
                                 "or",   "repeat", "return", "then", "true",  "until", "while"};

// ASCII letters and underscore only, so bytes of other encodings never start or continue a name.
bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }

class TParser {
 public:
  // Works on a borrowed buffer of length bytes that must outlive the parser; no terminating zero
  // is needed, since every read checks against mEnd.
  TParser(const char* text, std::size_t length) : mText(text), mEnd(text + length), mAt(text) {}

  // Reads assignments until only blanks remain, so empty or all-blank text yields true with
  // nothing added. The ';' after a value is optional, so "a=1 b=2" and "a=1;b=2;" parse alike. On
  // failure, the assignments already read stay in out until ReadLuaData clears them.
  bool ReadAll(std::vector<TLuaAssignment>& out) {
    for (;;) {
      SkipBlanks();
      if (mAt == mEnd) return true;
      TLuaAssignment assignment;
      if (!ReadName(assignment.name)) return Fail("a name was expected");
      SkipBlanks();
      if (!Take('=')) return Fail("'=' was expected");
      if (!ReadValue(assignment.value, 0)) return false;
      SkipBlanks();
      Take(';');
      out.push_back(std::move(assignment));
    }
  }

  // The offset counts from the start of the text, e.g. a failure at the tenth byte reads " at byte
  // 9".
  std::string TakeError() {
    return mError + " at byte " + std::to_string(mErrorAt - mText);
  }

 private:
  // Keeps only the first failure, so outer readers that fail after a nested one do not overwrite
  // its more precise message and position.
  bool Fail(const char* what) {
    if (mError.empty()) {
      mError = what;
      mErrorAt = mAt;
    }
    return false;
  }

  // Only spaces, tabs and line breaks; a Lua comment is not skipped, so "--" fails as a malformed
  // number.
  void SkipBlanks() {
    while (mAt < mEnd && (*mAt == ' ' || *mAt == '\t' || *mAt == '\n' || *mAt == '\r')) ++mAt;
  }

  bool Take(char c) {
    if (mAt < mEnd && *mAt == c) {
      ++mAt;
      return true;
    }
    return false;
  }

  // Matches a whole word only: "true" matches in "true," but not in "trueish", so such names are
  // read as identifiers rather than booleans.
  bool LooksAt(const char* word) const {
    const std::size_t n = std::strlen(word);
    if (static_cast<std::size_t>(mEnd - mAt) < n || std::memcmp(mAt, word, n) != 0) return false;
    return mAt + n == mEnd || !IsNameChar(mAt[n]);
  }

  // Consumes the longest run of name characters, then rewinds to start if the run is a keyword, so
  // the caller's error points at the word's beginning.
  bool ReadName(std::string& name) {
    const char* start = mAt;
    if (mAt == mEnd || !IsNameStart(*mAt)) return false;
    while (mAt < mEnd && IsNameChar(*mAt)) ++mAt;
    if (!IsLuaIdentifier(start, static_cast<std::size_t>(mAt - start))) {
      mAt = start;
      return false;
    }
    name.assign(start, static_cast<std::size_t>(mAt - start));
    return true;
  }

  // Digits, an optional fraction and exponent, then optionally "/0".
  bool ReadNumber(double& value) {
    // The sign belongs to the literal, so "-1.5" is read whole; digits marks where the numeric
    // part must begin.
    const char* start = mAt;
    Take('-');
    const char* digits = mAt;
    while (mAt < mEnd && IsDigit(*mAt)) ++mAt;
    if (Take('.')) {
      while (mAt < mEnd && IsDigit(*mAt)) ++mAt;
    }
    // Refuses a bare "-", "." or "-." while taking "5.", ".5" and "-.5", which strtod reads as 5,
    // 0.5 and -0.5.
    if (mAt == digits || (mAt == digits + 1 && *digits == '.')) return Fail("a number was expected");
    if (mAt < mEnd && (*mAt == 'e' || *mAt == 'E')) {
      ++mAt;
      if (!Take('+')) Take('-');
      const char* exponent = mAt;
      while (mAt < mEnd && IsDigit(*mAt)) ++mAt;
      if (mAt == exponent) return Fail("an exponent was expected");
    }
    // Stops forms like "12abc" or "0x10" from splitting into a number and a stray name.
    if (mAt < mEnd && IsNameChar(*mAt)) return Fail("a malformed number");
    const std::string literal(start, static_cast<std::size_t>(mAt - start));
    // The literal is copied so that strtod stops at its end instead of reading past mEnd; the
    // checks above have already fixed its form.
    value = std::strtod(literal.c_str(), nullptr);
    SkipBlanks();
    if (Take('/')) {
      SkipBlanks();
      // Only the writer's forms of the infinities and not-a-number.
      if (!Take('0') || (mAt < mEnd && (IsNameChar(*mAt) || *mAt == '.'))) return Fail("only '/0' may follow a number");
      // IEEE division gives "1/0" as +infinity, "-1/0" as -infinity and "0/0" as not-a-number.
      value = value / 0.0;
    }
    return true;
  }

  // Appends to out without clearing it and takes double quotes only; a raw line break is refused,
  // but a backslash followed by a real line feed yields a line feed.
  bool ReadString(std::string& out) {
    if (!Take('"')) return Fail("a string was expected");
    for (;;) {
      if (mAt == mEnd) return Fail("an unfinished string");
      const char c = *mAt++;
      if (c == '"') return true;
      if (c == '\n' || c == '\r') return Fail("a line break inside a string");
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (mAt == mEnd) return Fail("an unfinished escape");
      const char e = *mAt++;
      switch (e) {
        case 'a': out.push_back('\a'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'v': out.push_back('\v'); break;
        case '\\': out.push_back('\\'); break;
        case '"': out.push_back('"'); break;
        case '\'': out.push_back('\''); break;
        case '\n': out.push_back('\n'); break;
        default: {
          if (!IsDigit(e)) return Fail("an unknown escape");
          int code = e - '0';
          // A decimal escape takes at most three digits: "\1234" gives byte 123 followed by '4',
          // and "\300" is refused.
          for (int i = 0; i < 2 && mAt < mEnd && IsDigit(*mAt); ++i) code = code * 10 + (*mAt++ - '0');
          if (code > 255) return Fail("an escape above 255");
          out.push_back(static_cast<char>(code));
        }
      }
    }
  }

  // position counts positional entries only, so in "{7, x=1, 8}" the values 7 and 8 get keys 1 and
  // 2. It rises before the value is read, so "{nil, 5}" stores 5 at key 2.
  bool ReadTable(TLuaDatum& table, int depth) {
    table.kind = TLuaDatum::kTable;
    double position = 0;
    for (;;) {
      SkipBlanks();
      if (Take('}')) return true;
      TLuaDatum key;
      TLuaDatum value;
      if (Take('[')) {
        SkipBlanks();
        if (mAt < mEnd && *mAt == '"') {
          key.kind = TLuaDatum::kString;
          if (!ReadString(key.text)) return false;
        } else {
          key.kind = TLuaDatum::kNumber;
          if (!ReadNumber(key.number)) return false;
          // A NaN key is refused, but "[1/0]" is taken as an infinite key.
          if (std::isnan(key.number)) return Fail("a key that is not a number");
        }
        SkipBlanks();
        if (!Take(']')) return Fail("']' was expected");
        SkipBlanks();
        if (!Take('=')) return Fail("'=' was expected");
      } else if (mAt < mEnd && IsNameStart(*mAt) && !LooksAt("true") && !LooksAt("false") && !LooksAt("nil")) {
        key.kind = TLuaDatum::kString;
        if (!ReadName(key.text)) return Fail("a key was expected");
        SkipBlanks();
        if (!Take('=')) return Fail("'=' was expected");
      } else {
        key.kind = TLuaDatum::kNumber;
        key.number = ++position;
      }
      if (!ReadValue(value, depth + 1)) return false;
      // A nil entry sets nothing, as in a constructor.
      if (value.kind != TLuaDatum::kNil) table.entries.push_back({std::move(key), std::move(value)});
      SkipBlanks();
      // A comma before '}' is accepted, because the next pass takes '}' first.
      if (Take(',')) continue;
      if (Take('}')) return true;
      return Fail("',' or '}' was expected");
    }
  }

  // depth counts the tables enclosing this value. Top-level values start at 0, and a '{' at depth
  // kMaxLuaDataDepth is refused, so at most that many levels are read.
  bool ReadValue(TLuaDatum& value, int depth) {
    SkipBlanks();
    if (mAt == mEnd) return Fail("a value was expected");
    if (*mAt == '"') {
      value.kind = TLuaDatum::kString;
      return ReadString(value.text);
    }
    if (*mAt == '{') {
      if (depth >= kMaxLuaDataDepth) return Fail("tables nested too deep");
      ++mAt;
      return ReadTable(value, depth);
    }
    if (LooksAt("true") || LooksAt("false")) {
      value.kind = TLuaDatum::kBoolean;
      // LooksAt has confirmed one of the two words, so the first letter decides and the cursor
      // skips 4 or 5 bytes.
      value.boolean = *mAt == 't';
      mAt += value.boolean ? 4 : 5;
      return true;
    }
    if (LooksAt("nil")) {
      value.kind = TLuaDatum::kNil;
      mAt += 3;
      return true;
    }
    // A leading '.' comes here so that ".5" reads as a number; a bare name or any other start is
    // refused.
    if (*mAt == '-' || *mAt == '.' || IsDigit(*mAt)) {
      value.kind = TLuaDatum::kNumber;
      return ReadNumber(value.number);
    }
    return Fail("a value was expected");
  }

  const char* mText;
  const char* mEnd;
  // The single cursor that every reader advances; mText stays at the start for error offsets.
  const char* mAt;
  std::string mError;
  const char* mErrorAt = nullptr;
};

// Pushes one value. Runs inside the protected call: its frames own no C++
// object, so a Lua error's long jump skips no destructor.
void PushDatum(lua_State* state, const TLuaDatum& datum) {
  // Tables recurse once per nesting level, bounded by the reader's depth limit. checkstack
  // reserves room for the table, a key and a value, and each rawset pops the pair, leaving only
  // the table per level.
  switch (datum.kind) {
    case TLuaDatum::kNil:
      lua_pushnil(state);
      return;
    case TLuaDatum::kBoolean:
      lua_pushboolean(state, datum.boolean ? 1 : 0);
      return;
    case TLuaDatum::kNumber:
      lua_pushnumber(state, datum.number);
      return;
    case TLuaDatum::kString:
      lua_pushlstring(state, datum.text.data(), datum.text.size());
      return;
    case TLuaDatum::kTable:
      luaL_checkstack(state, 3, "saved table");
      lua_createtable(state, 0, 0);
      for (const auto& entry : datum.entries) {
        PushDatum(state, entry.key);
        PushDatum(state, entry.value);
        lua_rawset(state, -3);
      }
      return;
  }
}

// What a protected global holds, named in the skip's log line.
enum TProtected : unsigned char { kNotProtected, kFunction, kUserData, kThread, kLibrary };

// Gives the empty string for kNotProtected, which is never logged.
const char* ProtectedText(TProtected kind) {
  switch (kind) {
    case kFunction:
      return "a function";
    case kUserData:
      return "a userdata";
    case kThread:
      return "a thread";
    case kLibrary:
      return "a Lua library";
    case kNotProtected:
      break;
  }
  return "";
}

// Whether the value on the top of the stack is one no save writes: code,
// engine objects, and the libraries (the globals table and every module
// the loader holds, under whatever name).
TProtected ProtectedKind(lua_State* state) {
  // Values other than code, userdata, threads and tables are never protected; tables go on to the
  // library checks.
  switch (lua_type(state, -1)) {
    case LUA_TFUNCTION:
      return kFunction;
    case LUA_TUSERDATA:
    case LUA_TLIGHTUSERDATA:
      return kUserData;
    case LUA_TTHREAD:
      return kThread;
    case LUA_TTABLE:
      break;
    default:
      return kNotProtected;
  }
  // A table counts as a library when it is the globals table itself or, compared by identity, any
  // value of the registry's _LOADED table, so a global that refers to a module under another name
  // is caught too.
  if (lua_rawequal(state, -1, LUA_GLOBALSINDEX)) return kLibrary;
  TProtected kind = kNotProtected;
  lua_pushliteral(state, "_LOADED");
  lua_rawget(state, LUA_REGISTRYINDEX);
  if (lua_istable(state, -1)) {
    lua_pushnil(state);
    while (VK50::LuaProtectedNext(state, -2)) {
      // The stack holds the examined table, _LOADED, a key and its value, so -4 is the examined
      // table; the pop keeps the key for the next step.
      if (lua_rawequal(state, -1, -4)) kind = kLibrary;
      lua_pop(state, 1);
    }
  }
  // Pops _LOADED, or whatever the registry held, so the examined value is back on top for the
  // caller's pop.
  lua_pop(state, 1);
  return kind;
}

struct TApplyJob {
  const std::vector<TLuaAssignment>* assignments;
  // One entry per assignment, sized before the protected call: nothing
  // allocates inside it.
  std::vector<TProtected>* skipped;
};

// Entered through lua_cpcall, whose only argument at index 1 is the job's address as a light
// userdata. Each verdict is stored before the global is written, so the caller can log skips even
// when a later step raises.
int ApplyAll(lua_State* state) {
  const auto* job = static_cast<const TApplyJob*>(lua_touserdata(state, 1));
  const std::vector<TLuaAssignment>& assignments = *job->assignments;
  for (std::size_t i = 0; i < assignments.size(); ++i) {
    const TLuaAssignment& assignment = assignments[i];
    lua_pushlstring(state, assignment.name.data(), assignment.name.size());
    lua_rawget(state, LUA_GLOBALSINDEX);
    (*job->skipped)[i] = ProtectedKind(state);
    lua_pop(state, 1);
    if ((*job->skipped)[i] != kNotProtected) continue;
    // Raw: the saved value lands as it was saved, running no script.
    PushDatum(state, assignment.value);
    VK50::LuaRawSetGlobal(state, assignment.name.c_str());
  }
  return 0;
}

}  // namespace

// Also refuses the empty text and names starting with a digit, such as "2x".
bool IsLuaIdentifier(const char* text, std::size_t length) {
  if (length == 0 || !IsNameStart(text[0])) return false;
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsNameChar(text[i])) return false;
  }
  for (const char* keyword : kKeywords) {
    if (std::strlen(keyword) == length && std::memcmp(keyword, text, length) == 0) return false;
  }
  return true;
}

// out is cleared first and again on failure, so the caller sees every assignment or none.
bool ReadLuaData(const char* text, std::size_t length, std::vector<TLuaAssignment>& out, std::string& error) {
  out.clear();
  TParser parser(text, length);
  if (parser.ReadAll(out)) return true;
  error = parser.TakeError();
  out.clear();
  return false;
}

// top restores the stack after lua_cpcall, which leaves an error message on failure. Skips are
// logged outside the protected call; entries after an error stay kNotProtected and are not logged.
bool ApplyLuaData(lua_State* state, const std::vector<TLuaAssignment>& assignments) {
  const int top = lua_gettop(state);
  std::vector<TProtected> skipped(assignments.size(), kNotProtected);
  TApplyJob job{&assignments, &skipped};
  const int status = lua_cpcall(state, &ApplyAll, &job);
  for (std::size_t i = 0; i < assignments.size(); ++i) {
    if (skipped[i] == kNotProtected) continue;
    VK50::Log(VK50::FormatString("[LoadVariables] skipped the saved global '%s': it holds %s",
                                 assignments[i].name.c_str(), ProtectedText(skipped[i])));
  }
  if (status != 0) {
    const VK50::TString message = VK50::LuaMessageForLog(state, -1);
    VK50::Log(VK50::FormatString("ERROR: [LoadVariables] the saved variables were not all set: %s",
                                 message.HasText() ? message : VK50::TString("?")));
  }
  lua_settop(state, top);
  return status == 0;
}
