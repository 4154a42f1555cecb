// The saved script variables on a bare Lua state: each Serialize form as one
// table of cases, the text of all of them read back by the data reader into
// a fresh state, the reader refusing everything that is not data, the
// saved-globals list (six decimals, "GameTotalTime" exact, a carriage return
// read back as a line feed, a name that is not a Lua name skipped), the
// exclusion set filled once, a damaged save that would replace code,
// objects, libraries or excluded names, and "DumpVars".
#include <gmock/gmock.h>

#include <lua.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/LogCapture.h"
#include "LuaTestHelpers.h"
#include "core/foundation/TBuffer.h"
#include "game/base/LuaDataReader.h"
#include "game/base/LuaVariables.h"

using VK50::TString;

namespace {

// Owns a bare lua_State with no libraries opened and closes it on destruction; copying is deleted
// so two owners never close one state.
struct LuaState {
  LuaState() : state(luaL_newstate()) {}
  ~LuaState() { lua_close(state); }
  LuaState(const LuaState&) = delete;
  LuaState& operator=(const LuaState&) = delete;
  lua_State* state;
};

class LuaVariablesTest : public ::testing::Test {
 protected:
  // The serialized text of one global in the form asked for; a false result from
  // MakeSerializedForm fails the test as well.
  std::string Form(TSerializeForm form, const char* name) {
    TString out;
    EXPECT_TRUE(MakeSerializedForm(mLua.state, form, name, out)) << name;
    return out.Data();
  }
  // Reads the text as data into a fresh state; false when refused.
  bool ReadInto(lua_State* target, const std::string& text) {
    std::vector<TLuaAssignment> assignments;
    std::string error;
    // ApplyLuaData runs only after the whole text has parsed, so a refused text leaves the target
    // state unchanged, as the nil check on x in the refusal test relies on.
    if (!ReadLuaData(text.data(), text.size(), assignments, error)) return false;
    return ApplyLuaData(target, assignments);
  }

  LogCapture mLog;
  LuaState mLua;
};

TEST_F(LuaVariablesTest, EachFormAsATable) {
  // The globals cover each kind the forms meet: a string with a quote, backslash, line feed and
  // carriage return, mixed and sparse tables, nested tables, float, negative and huge keys,
  // infinities, NaN, a table holding itself, and a number where a table is wanted.
  RunLuaText(mLua.state,
             "b = true  n = 1/3  s = 'q\"b\\\\l\\nc\\re'  nt = {1, 2.5, '3', 'x'}  st = {'a', 2, true} "
             "bt = {true, false, done = true}  sparse = {[5] = true}  vt = {10, 'a', {x = true}} "
             "keys = {[2.9] = 1, [-3] = 2, [1e20] = 3}  odd = {1/0, -1/0}  nan = 0/0 "
             "me = {}  me.me = me  notable = 4");
  struct {
    TSerializeForm form;
    const char* name;
    const char* text;
  } const cases[] = {
      {TSerializeForm::kBool, "b", "b=true; "},
      {TSerializeForm::kBool, "missing", "missing=false; "},
      {TSerializeForm::kNumber, "n", "n=0.333333; "},
      {TSerializeForm::kNumber, "missing", "missing=0.000000; "},
      {TSerializeForm::kNumber, "nan", "nan=0/0; "},
      {TSerializeForm::kString, "s", "s=\"q\\\"b\\\\l\\nc\\re\"; "},
      {TSerializeForm::kString, "n", "n=\"0.33333333333333\"; "},
      {TSerializeForm::kString, "missing", "missing=\"\"; "},
      {TSerializeForm::kNumberTable, "nt", "nt={1.000000,2.500000,3.000000,0.000000}; "},
      {TSerializeForm::kNumberTable, "odd", "odd={1/0,-1/0}; "},
      {TSerializeForm::kNumberTable, "notable", "notable=nil; "},
      {TSerializeForm::kStringTable, "st", "st={\"a\",\"2\",\"\"}; "},
      {TSerializeForm::kBoolTable, "bt", "bt={true,false,[\"done\"]=true}; "},
      {TSerializeForm::kBoolTable, "sparse", "sparse={[5]=true}; "},
      {TSerializeForm::kVectorTable, "vt", "vt={[1]=10.000000,[2]=\"a\",[3]={[\"x\"]=true}}; "},
      {TSerializeForm::kVectorTable, "me", "me={[\"me\"]=nil}; "},
      {TSerializeForm::kVectorTable, "missing", "missing=nil; "},
  };
  // Numbers keep six decimals and NaN is written 0/0; a number read as a string keeps 14
  // significant digits; in a number table '3' becomes 3.000000 and 'x' becomes 0.000000; in a
  // string table 2 becomes "2" and true becomes ""; a missing or non-table value becomes nil; the
  // table holding itself ends at nil, so the cycle stops.
  for (const auto& c : cases) EXPECT_EQ(Form(c.form, c.name), c.text) << c.name;

  // Exact keys: the order of a hash part is Lua's, so each key is looked for.
  const std::string keys = Form(TSerializeForm::kVectorTable, "keys");
  // Keys of the hash part come in Lua's order, so each expected key is searched for in the text;
  // 1e20 appears as 1e+20.
  for (const char* key : {"[2.9]=1.000000", "[-3]=2.000000", "[1e+20]=3.000000"}) {
    EXPECT_NE(keys.find(key), std::string::npos) << keys;
  }
  TString out;
  // A dotted name and the reserved word "end" are not plain global names, so no text is made for
  // them.
  EXPECT_FALSE(MakeSerializedForm(mLua.state, TSerializeForm::kNumber, "a.b", out));
  EXPECT_FALSE(MakeSerializedForm(mLua.state, TSerializeForm::kNumber, "end", out));
}

TEST_F(LuaVariablesTest, EveryFormReadsBackAsData) {
  // The string ends in byte 200 (octal), above 127, to check that such a byte survives the round
  // trip.
  RunLuaText(mLua.state,
             "b = true  n = 2.5  s = 'q\"b\\\\l\\nc\\r\\200'  nt = {1, 2.5}  st = {'a', 'b\\n'} "
             "bt = {true, false, done = true}  vt = {10, 'a', {x = true, [7] = {y = 'z'}}, [2.5] = -1} "
             "odd = {1/0, -1/0, 0/0}");
  std::string text;
  for (auto [form, name] : std::vector<std::pair<TSerializeForm, const char*>>{
           {TSerializeForm::kBool, "b"},          {TSerializeForm::kNumber, "n"},
           {TSerializeForm::kString, "s"},        {TSerializeForm::kNumberTable, "nt"},
           {TSerializeForm::kStringTable, "st"},  {TSerializeForm::kBoolTable, "bt"},
           {TSerializeForm::kVectorTable, "vt"},  {TSerializeForm::kNumberTable, "odd"},
           {TSerializeForm::kBool, "missing"}}) {
    // Every form ends in "; ", so the texts join into one data text that the reader takes in a
    // single pass.
    text += Form(form, name);
  }
  LuaState back;
  ASSERT_TRUE(ReadInto(back.state, text)) << text;
  for (const char* check :
       {"b == true", "n == 2.5", "s == 'q\"b\\\\l\\nc\\r\\200'", "nt[1] == 1 and nt[2] == 2.5 and #nt == 2",
        "st[1] == 'a' and st[2] == 'b\\n'", "bt[1] == true and bt[2] == false and bt.done == true",
        "vt[1] == 10 and vt[2] == 'a' and vt[3].x == true and vt[3][7].y == 'z' and vt[2.5] == -1",
        "odd[1] == 1/0 and odd[2] == -1/0 and odd[3] ~= odd[3]", "missing == false"}) {
    EXPECT_TRUE(LuaBoolOf(back.state, check)) << check << "\n" << text;
  }
}

TEST_F(LuaVariablesTest, TheReaderRefusesAnythingButData) {
  std::string deep = "x=";
  // One more level of braces than kMaxLuaDataDepth allows, so the nesting limit itself is what
  // refuses this text.
  for (int i = 0; i <= kMaxLuaDataDepth; ++i) deep += "{";
  for (int i = 0; i <= kMaxLuaDataDepth; ++i) deep += "}";
  // Each text is refused for a different reason: calls, code after data, functions, an unclosed
  // string, a NaN or nil key, a reserved name, a broken or hex number, arithmetic, a variable
  // reference, single quotes, ';' inside a table, a raw line feed or an unknown escape or one
  // above 255 inside a string, a dotted name, trailing words, a comment, parentheses, a negated
  // name, an unclosed table, and a missing name.
  const char* const texts[] = {
      "os.exit()",        "x=os.exit()",     "x=1; os.exit()", "x=function() end", "x=\"open",
      "x={[0/0]=1}",      "end=1",           "x=1e",           "x=1/2",            "x=y",
      "x={f()}",          "x='single'",      "x=0x10",         "x={1;2}",          "x=\"a\nb\"",
      "x=\"\\q\"",        "x=\"\\300\"",     "x={[nil]=1}",    "x.y=1",            "x=1 y",
      "x=--[[c]]1",       "x=(1)",           "x=-y",           "x={",              "=1",
  };
  for (const char* text : texts) {
    LuaState target;
    EXPECT_FALSE(ReadInto(target.state, text)) << text;
    EXPECT_TRUE(LuaBoolOf(target.state, "x == nil")) << text;
  }
  LuaState target;
  EXPECT_FALSE(ReadInto(target.state, deep));
  // Accepted: spaces around tokens, a trailing comma, assignments split by ';' or by nothing, a
  // number such as -.5e1, and an assignment of nil.
  EXPECT_TRUE(ReadInto(target.state, "x = { 1 , [\"k\"] = \"v\" , nested = {} , } ; y=-.5e1 z=nil"));
  EXPECT_TRUE(LuaBoolOf(target.state, "x[1] == 1 and x.k == 'v' and x.nested ~= nil and y == -5"));
}

TEST_F(LuaVariablesTest, SavedGlobalsComeBackAsTheirTextWouldGiveThem) {
  // The first field is Lua's type tag: 3 is a number, 4 a string, 1 a boolean.
  std::vector<TSavedGlobal> globals(5);
  globals[0] = {3, "third", false, 1.0 / 3.0, TString()};
  globals[1] = {3, "GameTotalTime", false, 1234.56789012345, TString()};
  globals[2] = {4, "line", false, 0.0, "a\r\nb\"\\"};
  globals[3] = {1, "flag", true, 0.0, TString()};
  globals[4] = {1, "not a name", true, 0.0, TString()};

  VK50::TBuffer buffer;
  WriteSavedGlobals(buffer, globals);
  buffer.SetPosition(0);
  std::vector<TSavedGlobal> read;
  ASSERT_TRUE(ReadSavedGlobals(buffer, read));
  ASSERT_EQ(read.size(), 5u);

  ApplySavedGlobals(mLua.state, read);
  // A saved number comes back at six decimals, 1/3 as 0.333333, while GameTotalTime keeps every
  // digit.
  EXPECT_TRUE(LuaBoolOf(mLua.state, "third == 0.333333"));
  EXPECT_TRUE(LuaBoolOf(mLua.state, "GameTotalTime == 1234.56789012345"));
  // The "\r\n" pair reads back as two line feeds, and the quote and backslash come back unchanged.
  EXPECT_TRUE(LuaBoolOf(mLua.state, "line == 'a\\n\\nb\"\\\\'"));
  EXPECT_TRUE(LuaBoolOf(mLua.state, "flag == true"));
  EXPECT_TRUE(mLog.Contains("[LoadVariables] skipped the saved global 'not a name': not a Lua name"));
}

TEST_F(LuaVariablesTest, DamagedSavedGlobalsAreRefused) {
  // A buffer holding a count, the single name "x", a type tag and one byte of value, rewound for
  // reading.
  const auto make = [](int count, int type) {
    auto buffer = std::make_unique<VK50::TBuffer>();
    buffer->AppendInt(count);
    buffer->AppendString("x");
    buffer->AppendInt(type);
    buffer->AppendByte(1);
    buffer->SetPosition(0);
    return buffer;
  };
  std::vector<TSavedGlobal> read;
  // A huge count, a negative count, type 5, and a number that needs 8 bytes where only 1 is left
  // are all refused, and a failed read adds nothing to the list; a boolean needs only the one
  // byte.
  EXPECT_FALSE(ReadSavedGlobals(*make(0x7fffffff, 1), read));
  EXPECT_FALSE(ReadSavedGlobals(*make(-1, 1), read));
  EXPECT_FALSE(ReadSavedGlobals(*make(1, 5), read));
  EXPECT_FALSE(ReadSavedGlobals(*make(1, 3), read));  // 8 bytes wanted, 1 there
  EXPECT_TRUE(read.empty());
  EXPECT_TRUE(ReadSavedGlobals(*make(1, 1), read));
}

TEST_F(LuaVariablesTest, TheExclusionSetIsFilledOnce) {
  // The set is the process's: filled once, by whoever comes first.
  if (!GetExclusionVariables().empty()) GTEST_SKIP() << "filled earlier in this process";
  // Only the three non-table values join the set; kTable does not.
  RunLuaText(mLua.state, "kConst = 1  kName = 'x'  kFlag = false  kTable = {}");
  FillExclusionVariablesFrom(mLua.state);
  EXPECT_EQ(GetExclusionVariables().size(), 3u);
  RunLuaText(mLua.state, "later = 2  kConst = 'now a text'");
  // The second call changes nothing: "later" stays out even though it is new, and kConst stays
  // excluded after turning into a string.
  FillExclusionVariablesFrom(mLua.state);
  EXPECT_FALSE(IsExcludedVariable("later"));
  std::vector<std::string> names;
  // Only "later" is listed: the three constants are excluded, and kTable, a table, is not
  // collected.
  for (const TSavedGlobal& global : CollectLuaGlobals(mLua.state)) names.push_back(global.name.Data());
  EXPECT_THAT(names, ::testing::ElementsAre("later"));
}

TEST_F(LuaVariablesTest, ADamagedSaveLeavesCodeObjectsLibrariesAndExcludedNamesAlone) {
  // The exclusion set is the process's: one of its names, or one made here.
  if (GetExclusionVariables().empty()) {
    LuaState constants;
    RunLuaText(constants.state, "kNeverSaved = 1");
    FillExclusionVariablesFrom(constants.state);
  }
  ASSERT_FALSE(GetExclusionVariables().empty());
  // Any name from the set serves, since only its membership matters.
  const std::string excluded = GetExclusionVariables().begin()->Data();

  // The saved value is a data literal; skip is the log line's reason, or
  // empty when the value loads; the exclusion holds for the snapshot of
  // globals only (the scripts name the variables text's globals themselves).
  struct Case {
    std::string name;
    std::string value;
    std::string skip;
    bool snapshotOnly = false;
  };
  const Case cases[] = {
      {"Game_GoTo", "true", "it holds a function"},
      {"pairs", "\"nope\"", "it holds a function"},
      {"string", "1", "it holds a Lua library"},
      {"_G", "\"gone\"", "it holds a Lua library"},
      {"gLibraryAlias", "2", "it holds a Lua library"},
      {"gCoroutine", "3", "it holds a thread"},
      {"gObject", "4", "it holds a userdata"},
      {"_SCRIPT", "5", "it holds a userdata"},
      {excluded, "6", "excluded from saving", true},
      {"gScore", "7", ""},
      {"gPlainTable", "\"now a text\"", ""},
      {"gNew", "false", ""},
  };
  const auto prepare = [](lua_State* state) {
    luaL_openlibs(state);
    RunLuaText(state,
               "function Game_GoTo() end  gLibraryAlias = table  gCoroutine = coroutine.create(function() end) "
               "gObject = newproxy(false)  gScore = 1  gPlainTable = {}");
    // A light userdata under _SCRIPT, so the userdata refusal is tested for a name the game itself
    // sets.
    lua_pushlightuserdata(state, state);
    lua_setglobal(state, "_SCRIPT");
  };
  // A boolean literal gives a boolean, a quoted one gives a string with its quotes stripped, and
  // anything else is parsed as a number.
  const auto toGlobal = [](const Case& c) {
    TSavedGlobal global;
    global.name = c.name.c_str();
    if (c.value == "true" || c.value == "false") {
      global.type = LUA_TBOOLEAN;
      global.boolean = c.value == "true";
    } else if (c.value[0] == '"') {
      global.type = LUA_TSTRING;
      global.text = c.value.substr(1, c.value.size() - 2).c_str();
    } else {
      global.type = LUA_TNUMBER;
      global.number = std::stod(c.value);
    }
    return global;
  };

  for (const bool snapshot : {true, false}) {
    SCOPED_TRACE(snapshot ? "saved globals" : "variables text");
    LuaState target;
    prepare(target.state);
    // What each name held before, by reference, to compare after.
    std::vector<int> before;
    for (const Case& c : cases) {
      lua_getglobal(target.state, c.name.c_str());
      // A registry reference keeps each old value reachable so that it can be compared by identity
      // after loading.
      before.push_back(luaL_ref(target.state, LUA_REGISTRYINDEX));
    }
    // Emptying the log first leaves only the lines this load writes.
    mLog.Take();
    if (snapshot) {
      std::vector<TSavedGlobal> globals;
      for (const Case& c : cases) globals.push_back(toGlobal(c));
      ApplySavedGlobals(target.state, globals);
    } else {
      std::string text;
      for (const Case& c : cases) text += c.name + "=" + c.value + "; ";
      EXPECT_TRUE(ReadInto(target.state, text)) << text;
    }
    const std::vector<std::string> lines = mLog.Take();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(c.name);
      // The excluded name is skipped only when the snapshot is applied; through the variables text
      // it loads like any other name.
      const bool skipped = !c.skip.empty() && (snapshot || !c.snapshotOnly);
      if (skipped) {
        lua_rawgeti(target.state, LUA_REGISTRYINDEX, before[i]);
        lua_getglobal(target.state, c.name.c_str());
        // Raw equality shows the very same function, table, thread or userdata is still in place,
        // not a copy or a new value.
        EXPECT_TRUE(lua_rawequal(target.state, -1, -2));
        lua_pop(target.state, 2);
      } else {
        EXPECT_TRUE(LuaBoolOf(target.state, c.name + " == " + c.value));
      }
      // One line for a skipped name, none for a loaded one.
      const std::string prefix = "[LoadVariables] skipped the saved global '" + c.name + "': ";
      std::vector<std::string> about;
      for (const std::string& line : lines) {
        // A prefix match at offset 0 gathers every line about this name, so a repeated line would
        // also fail the comparison.
        if (line.rfind(prefix, 0) == 0) about.push_back(line);
      }
      EXPECT_EQ(about, skipped ? std::vector<std::string>{prefix + c.skip} : std::vector<std::string>{});
    }
    // Every later call of the game's functions still works.
    EXPECT_TRUE(LuaBoolOf(target.state, "type(Game_GoTo) == 'function' and string.format('%d', 1) == '1'"));
  }
}

TEST_F(LuaVariablesTest, DumpVarsLogsTheScalarGlobalsBetweenItsFrameLines) {
  // On an empty state only the two frame lines are logged.
  DumpVars(mLua.state);
  EXPECT_THAT(mLog.Take(), ::testing::ElementsAre("----- START VARIABLES DUMP -----", "----- END VARIABLES DUMP -----"));
  RunLuaText(mLua.state, "t = {} s = 'a\"b'");
  DumpVars(mLua.state);
  // The table is left out, and the string's inner quote is printed as it is, without an escape.
  EXPECT_THAT(mLog.Take(), ::testing::ElementsAre("----- START VARIABLES DUMP -----", "#000 | \"s\"[str] = \"a\"b\"",
                                                  "----- END VARIABLES DUMP -----"));
  RunLuaText(mLua.state, "s = nil b = true");
  DumpVars(mLua.state);
  EXPECT_THAT(mLog.Take(), ::testing::ElementsAre("----- START VARIABLES DUMP -----", "#000 | \"b\"[bool] = true",
                                                  "----- END VARIABLES DUMP -----"));
  RunLuaText(mLua.state, "b = nil n = 1.5");
  DumpVars(mLua.state);
  EXPECT_THAT(mLog.Take(), ::testing::ElementsAre("----- START VARIABLES DUMP -----", "#000 | \"n\"[num] = 1.500000",
                                                  "----- END VARIABLES DUMP -----"));
}

}  // namespace
