/*
 * Checks how LuaPushClosure and LuaPushResolvedClosure turn C++ functions and member functions
 * into Lua callables. It covers argument conversion (strings to numbers, truncation, range
 * clamping, text, booleans, missing values, tables), how results come back, and what a resolved
 * closure does when its object getter returns null. Each target records what it received in the
 * global sCalls, which the fixture resets. The fixture binds the targets to Lua globals on its
 * TDerived object.
 */
#include "core/script/LuaBinding.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/common/LogCapture.h"
#include "ScriptTestSupport.h"

using namespace VK50;

namespace {

// Last arguments the targets received. low and high start at -1, so a call that never reached
// RandRange can be told apart.
struct TCalls {
  int low = -1, high = -1;
  TString text;
  bool flag = false;
  float single = 0;
  std::string table;
};
TCalls sCalls;

class TBase {
 public:
  virtual ~TBase() = default;
  virtual TString Name(TString prefix) { return prefix + TString("base"); }
  std::uint32_t RandRange(int low, int high) {
    sCalls.low = low;
    sCalls.high = high;
    // The largest uint32 value, so the tests can see it reach Lua as 4294967295 and not as -1.
    return 0xFFFFFFFFu;
  }
  float Half(float value) const { return value / 2; }
  // A raw target reads the Lua stack itself, and its return value is the count of results it
  // pushed: here the argument count and a tag.
  int Raw(lua_State* state) {
    lua_pushinteger(state, lua_gettop(state));
    lua_pushliteral(state, "raw");
    return 2;
  }
};

class TDerived : public TBase {
 public:
  // Name is overridden so a closure built from &TBase::Name can be seen dispatching to the
  // object's override.
  TString Name(TString prefix) override { return prefix + TString("derived"); }
};

void TakeText(TString text) { sCalls.text = text; }
bool TakeFlag(bool flag) {
  sCalls.flag = flag;
  return !flag;
}
void TakeFloat(float value) { sCalls.single = value; }
int Signed(int value) { return value; }
std::uint32_t Unsigned(std::uint32_t value) { return value; }
double Twice(double value) { return value * 2; }
// 'none' is the fallback when the table has no entry for key.
void TakeTable(TLuaTable* table, TString key) { sCalls.table = table->GetString(key.Data(), "none").Data(); }
TString Concat(TString a, TString b, TString c) { return a + b + c; }

// The object a resolved closure finds when it is called.
TBase* sCurrent = nullptr;
// Resolved closures call this getter on every call, so they reach whichever object sCurrent holds
// at that moment. The name "base" shows up in the log line written when there is no object.
TBase* Current() { return sCurrent; }
template <auto Member>
void PushCurrent(lua_State* state, const char* name) {
  LuaPushResolvedClosure(state, name, "base", &Current, Member);
}

class BindingTest : public script_test::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    sCalls = TCalls();
    // Each entry pushes one closure. Member entries bind the given object; free-function entries
    // ignore it.
    struct Entry { const char* name; void (*push)(lua_State*, TBase*); };
    static const Entry kEntries[] = {
        {"RandRange", [](lua_State* s, TBase* o) { LuaPushClosure(s, o, &TBase::RandRange); }},
        {"Name", [](lua_State* s, TBase* o) { LuaPushClosure(s, o, &TBase::Name); }},
        {"Half", [](lua_State* s, TBase* o) { LuaPushClosure(s, o, &TBase::Half); }},
        {"Raw", [](lua_State* s, TBase* o) { LuaPushClosure(s, o, &TBase::Raw); }},
        {"TakeText", [](lua_State* s, TBase*) { LuaPushClosure(s, &TakeText); }},
        {"TakeFlag", [](lua_State* s, TBase*) { LuaPushClosure(s, &TakeFlag); }},
        {"TakeFloat", [](lua_State* s, TBase*) { LuaPushClosure(s, &TakeFloat); }},
        {"Signed", [](lua_State* s, TBase*) { LuaPushClosure(s, &Signed); }},
        {"Unsigned", [](lua_State* s, TBase*) { LuaPushClosure(s, &Unsigned); }},
        {"Twice", [](lua_State* s, TBase*) { LuaPushClosure(s, &Twice); }},
        {"TakeTable", [](lua_State* s, TBase*) { LuaPushClosure(s, &TakeTable); }},
        {"Concat", [](lua_State* s, TBase*) { LuaPushClosure(s, &Concat); }},
    };
    // Each closure is bound to mObject, a TDerived, and stored as a global under the entry's name.
    for (const Entry& entry : kEntries) {
      entry.push(L(), &mObject);
      lua_setglobal(L(), entry.name);
    }
  }

  TDerived mObject;
};

TEST_F(BindingTest, NumbersAreConvertedFromStringsAndTruncated) {
  // '3' converts to 3 and 7.9 truncates to 7. In the next call, -2.7 truncates toward zero to -2
  // and the non-numeric 'x' becomes 0.
  Run("result = RandRange('3', 7.9)");
  EXPECT_EQ(sCalls.low, 3);
  EXPECT_EQ(sCalls.high, 7);
  Run("assert(result == 4294967295)");
  Run("RandRange(-2.7, 'x')");
  EXPECT_EQ(sCalls.low, -2);
  EXPECT_EQ(sCalls.high, 0);
  Run("TakeFloat(0.1) assert(Signed(-3.9) == -3) assert(Twice('2.5') == 5) assert(Half(3) == 1.5)");
  EXPECT_EQ(sCalls.single, 0.1f);
}

// Integers beyond the parameter's range are held at its ends, as the
// checked truncation holds them, instead of wrapping modulo 2^32.
TEST_F(BindingTest, IntegerArgumentsOutOfRangeAreHeldInTheTypesRange) {
  // For example, 4294967396 is held at 2147483647 as int and 4294967295 as uint32. 2^31 fits
  // uint32 but is held at 2147483647 as int, and NaN from 0/0 gives 0 for both.
  struct Case { const char* argument; double asSigned; double asUnsigned; };
  const Case cases[] = {
      {"4294967396", 2147483647, 4294967295},   {"2^31", 2147483647, 2147483648},
      {"-2^31 - 1", -2147483648.0, 0},          {"-1", -1, 0},
      {"1e300", 2147483647, 4294967295},        {"-1e300", -2147483648.0, 0},
      {"1/0", 2147483647, 4294967295},          {"-1/0", -2147483648.0, 0},
      {"0/0", 0, 0},                            {"4294967295.5", 2147483647, 4294967295},
  };
  for (const Case& c : cases) {
    Run((std::string("gSigned, gUnsigned = Signed(") + c.argument + "), Unsigned(" + c.argument + ")").c_str());
    lua_getglobal(L(), "gSigned");
    lua_getglobal(L(), "gUnsigned");
    EXPECT_EQ(lua_tonumber(L(), -2), c.asSigned) << c.argument;
    EXPECT_EQ(lua_tonumber(L(), -1), c.asUnsigned) << c.argument;
    lua_pop(L(), 2);
  }
}

TEST_F(BindingTest, TextsBooleansAndMissingArguments) {
  struct Case { const char* call; const char* text; };
  // A table gives empty text and a number its decimal form. A missing argument gives empty text,
  // an embedded zero ends the text at 'a', and extra arguments are ignored.
  for (const Case& c : {Case{"TakeText({})", ""}, {"TakeText(12)", "12"}, {"TakeText()", ""},
                        {"TakeText('a\\0b')", "a"}, {"TakeText('x', 'extra', 3)", "x"}}) {
    // A marker, so a target that was never called would fail the comparison.
    sCalls.text = "unset";
    Run(c.call);
    EXPECT_STREQ(sCalls.text.Data(), c.text) << c.call;
  }
  // Converting the argument to text leaves the script's variable a number.
  Run("n = 12 TakeText(n) assert(type(n) == 'number')");
  // 0 is true, as Lua counts it, so TakeFlag answers false. A missing flag then reads as false.
  Run("assert(TakeFlag(0) == false)");
  EXPECT_TRUE(sCalls.flag);
  Run("assert(TakeFlag() == true)");
  EXPECT_FALSE(sCalls.flag);
  // nil converts to empty text, so the three parts join to 'a1'.
  Run("assert(Concat('a', 1, nil) == 'a1')");
}

TEST_F(BindingTest, VirtualMembersRunTheObjectsOverride) {
  Run("assert(Name('the ') == 'the derived')");
}

TEST_F(BindingTest, RawTargetsReadTheirOwnArgumentsAndCountResults) {
  Run("local n, tag = Raw(1, 2, 3) assert(n == 3 and tag == 'raw')");
}

TEST_F(BindingTest, TableArgumentsAreWrappersAttachedToTheScript) {
  Run("TakeTable({ k = 'v' }, 'k')");
  EXPECT_EQ(sCalls.table, "v");
  // Not checked, and not an error either: a number reads as an empty table.
  Run("TakeTable(5, 'k')");
  EXPECT_EQ(sCalls.table, "none");
  // Frees the wrappers these two calls made, which stay attached to the script until released.
  mScript->ReleaseWrappers();
}

TEST_F(BindingTest, ResolvedMembersCallTheCurrentObjectAndWithoutOneLogAndAnswerNeutralValues) {
  struct Entry { const char* name; void (*push)(lua_State*, const char*); };
  static const Entry kEntries[] = {
      {"CurrentRandRange", &PushCurrent<&TBase::RandRange>},
      {"CurrentName", &PushCurrent<&TBase::Name>},
      {"CurrentHalf", &PushCurrent<&TBase::Half>},
      {"CurrentRaw", &PushCurrent<&TBase::Raw>},
  };
  for (const Entry& entry : kEntries) {
    entry.push(L(), entry.name);
    lua_setglobal(L(), entry.name);
  }
  // Setting sCurrent after the closures were pushed is enough, because they look it up on each
  // call.
  sCurrent = &mObject;
  Run("assert(CurrentName('a ') == 'a derived') assert(CurrentHalf(3) == 1.5)");
  // select(2, ...) picks Raw's second result, its 'raw' tag.
  Run("assert(select(2, CurrentRaw(1)) == 'raw') assert(CurrentRandRange(4, 5) == 4294967295)");
  EXPECT_EQ(sCalls.low, 4);
  // A replacement is what later calls reach.
  TDerived other;
  sCurrent = &other;
  Run("CurrentRandRange(6, 7)");
  EXPECT_EQ(sCalls.low, 6);

  // With no object, each closure writes one log line and answers a neutral value: 0, empty text,
  // or no results at all for the raw target.
  sCurrent = nullptr;
  sCalls = TCalls();
  LogCapture log;
  struct Case { const char* call; const char* name; };
  for (const Case& c : {Case{"assert(CurrentRandRange(1, 2) == 0)", "CurrentRandRange"},
                        {"assert(CurrentName('x') == '')", "CurrentName"},
                        {"assert(CurrentHalf(3) == 0)", "CurrentHalf"},
                        {"assert(select('#', CurrentRaw(1)) == 0)", "CurrentRaw"}}) {
    Run(c.call);
    EXPECT_EQ(log.Take(), std::vector<std::string>{std::string(c.name) + ": no base; the call does nothing"});
  }
  // low is still the -1 that TCalls() gave it, so no null-object call reached RandRange.
  EXPECT_EQ(sCalls.low, -1);
}

}  // namespace
