/*
 * Checks how the particle system's Lua bindings compile expressions into postfix instruction
 * records. CompileParam leaves records on the pending list and AccumulateInitStream moves them to
 * the init list, so Compile reads the results first and the records after. Anim calls leave
 * nothing pending, and their records land on the anim list. Describe turns each record into a
 * short string so whole lists compare at once.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "tests/common/ParticleTestSupport.h"
#include "core/sprite/ParticleNodes.h"

using namespace VK50;

namespace {

// Records as "push 5", "push (1,2)", "member 10/2" or "<class>/<argument count>".
std::vector<std::string> Describe(const std::vector<TParticleInstruction>& list) {
  // Float and vector pushes show their values cut to int, member reads show offset and width, and
  // every other node shows its class and argument count.
  std::vector<std::string> out;
  for (const TParticleInstruction& record : list) {
    const TParticleFunction& node = *record.node;
    if (node.IsA(FPush<float>::Identity())) {
      out.push_back("push " + std::to_string(static_cast<int>(static_cast<const FPush<float>&>(node).GetValue())));
    } else if (node.IsA(FPush<TVec2>::Identity())) {
      const TVec2& v = static_cast<const FPush<TVec2>&>(node).GetValue();
      out.push_back("push (" + std::to_string(static_cast<int>(v.x)) + "," + std::to_string(static_cast<int>(v.y)) +
                    ")");
    } else if (node.IsA(FGetParticleParam::Identity())) {
      const auto& member = static_cast<const FGetParticleParam&>(node);
      out.push_back("member " + std::to_string(member.GetOffset()) + "/" + std::to_string(member.GetWidth()));
    } else {
      out.push_back(std::string(node.GetClassName()) + "/" + std::to_string(record.argCount));
    }
  }
  return out;
}

class ParticleCompiler : public particle_test::ParticleFixture {
 protected:
  // The results of CompileParam on the expression, as "n:<count> <values>".
  std::string Compile(const std::string& expression) {
    // The first result is the width of the compiled value; a call that returns nothing reports
    // only n:0.
    Run("results = {CompileParam(" + expression + ")} count = select('#', CompileParam(" + expression + "))");
    std::string out = "n:" + std::to_string(static_cast<int>(Number("count")));
    if (Number("count") > 0) out += " " + std::to_string(static_cast<int>(Number("results[1]")));
    Run("AccumulateInitStream()");
    return out;
  }
};

// A compiled value returns its width: 1 for a number or numeric text, 2 for a vector, and 0 with
// no records for nil, other text or light userdata. A table returns nothing. Nested calls emit
// their arguments before the command, and a failed CreateValue still leaves the records of
// arguments already compiled.
TEST_F(ParticleCompiler, CompilesValuesAndCommandsInPostfixOrder) {
  const struct {
    const char* expression;
    const char* result;
    std::vector<std::string> records;
  } cases[] = {
      {"5", "n:1 1", {"push 5"}},
      {"'5'", "n:1 1", {"push 5"}},
      {"Vec2(1, 2)", "n:1 2", {"push (1,2)"}},
      {"Value(3)", "n:1 1", {"push 3"}},
      {"{1, 2, 3, 4, 5}", "n:0", {}},
      {"{}", "n:0", {}},
      {"nil", "n:1 0", {}},
      {"'text'", "n:1 0", {}},
      {"_SCRIPT", "n:1 0", {}},
      {"Vec2(fRange(0, 1), 5)", "n:1 1", {"push 0", "push 1", "FRange/2", "push 5", "FVec/2"}},
      {"pPosition", "n:1 2", {"member 0/2"}},
      {"pColor[4]", "n:1 1", {"push 5", "push 4", "FIndex/2"}},
      {"CreateValue('nosuch', {1})", "n:0", {"push 1"}},
      {"CreateValue(\"it's'); x = ('\", {})", "n:0", {}},
  };
  for (const auto& c : cases) {
    // Compiled twice by the helper: the records appear twice.
    std::vector<std::string> expected = c.records;
    expected.insert(expected.end(), c.records.begin(), c.records.end());
    // Only records added by this case are compared, from the init list's earlier size onward.
    const std::size_t before = mSystem->GetInitList().size();
    EXPECT_EQ(Compile(c.expression), c.result) << c.expression;
    const std::vector<std::string> all = Describe(mSystem->GetInitList());
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), expected) << c.expression;
  }
  const std::vector<std::string> log = TakeLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "Lua error: Type not found: nosuch"), log.end());
  // The name reaches the alert as text, never as Lua code.
  EXPECT_NE(std::find(log.begin(), log.end(), "Lua error: Type not found: it's'); x = ('"), log.end());
}

// Allocate(2) yields the member at offset 10, after the built-in members. The value comes first;
// then the target offset 0 and width 2 are pushed, and FAssign takes all three.
TEST_F(ParticleCompiler, CompilesTheWorkedExampleIntoTheAnimList) {
  Run("pVelocity = Allocate(2) pPosition:Anim(pPosition + fTimeScale(pVelocity))");
  EXPECT_EQ(Describe(mSystem->GetAnimList()),
            (std::vector<std::string>{"member 0/2", "member 10/2", "FTimeScale/1", "FAdd/2", "push 0", "push 2",
                                      "FAssign/3"}));
  EXPECT_TRUE(mSystem->GetPendingList().empty());
  EXPECT_TRUE(mSystem->GetInitList().empty());
}

// Allocate hands out offsets after the built-in members, starting at 10. A data source has no
// particle storage: RegisterDataSource returns -1, and GetParticleMemberParts reports -1 with the
// source's own result width. The source also takes the registered name.
TEST_F(ParticleCompiler, MembersAreRegistersAndDataSources) {
  Run("m = Allocate(2) base, size = GetParticleMemberParts(m)");
  EXPECT_EQ(Number("base"), 10);
  EXPECT_EQ(Number("size"), 2);
  struct TSource : TParticleFunction {
    std::uint8_t GetResultWidth(int, const std::uint8_t*) const override { return 2; }
    bool Evaluate(TParticleRegisters&, TParticleEvalContext&) override { return false; }
  } source;
  EXPECT_EQ(mSystem->RegisterDataSource("dLocus", &source), -1);
  Run("base, size = GetParticleMemberParts(dLocus)");
  EXPECT_EQ(Number("base"), -1);
  EXPECT_EQ(Number("size"), 2);
  EXPECT_EQ(source.GetName(), TString("dLocus"));
  // Only member userdata are members: never a light userdata.
  EXPECT_EQ(Number("select('#', GetParticleMemberParts(_SCRIPT))"), 0);
  EXPECT_EQ(Number("select('#', GetParticleMemberParts(5))"), 0);
}

// Allocate is refused once SetNumParticles has made the records, and the float count stays 10.
// After RegisterBindings, Allocate(245) raises it to 255, the largest accepted, so one more float
// is refused.
TEST_F(ParticleCompiler, AllocateIsRefusedOnceTheRecordsAreMadeOrPast255Floats) {
  Run("SetNumParticles(4) late = Allocate(1)");
  EXPECT_EQ(Number("late == nil and 1 or 0"), 1);
  EXPECT_TRUE(Logged("Allocate(1) refused"));
  EXPECT_EQ(mSystem->GetFloatsPerParticle(), 10);

  mSystem->RegisterBindings();
  Run("big = Allocate(245) over = Allocate(1)");
  EXPECT_EQ(Number("over == nil and 1 or 0"), 1);
  EXPECT_TRUE(Logged("Allocate(1) refused"));
  EXPECT_EQ(mSystem->GetFloatsPerParticle(), 255);
}

// 300 parameters exceed the 255 a command can take, so no record reaches the pending list and
// nothing is returned.
TEST_F(ParticleCompiler, ACommandOfMoreThan255ParametersCompilesNothing) {
  Run("local p = {} for i = 1, 300 do p[i] = 1 end n = select('#', CompileParam(CreateValue('fPick', p)))");
  EXPECT_EQ(Number("n"), 0);
  EXPECT_TRUE(mSystem->GetPendingList().empty());
  EXPECT_TRUE(Logged("at most 255"));
}

// With CompileParameters removed, compilation fails inside the binding. The failure comes back
// through luaL_dostring as an error value, which is popped to keep the stack balanced.
TEST_F(ParticleCompiler, ScriptErrorsInsideTheCompilerReachTheScriptAsLuaErrors) {
  Run("CompileParameters = nil");
  lua_State* state = L();
  EXPECT_NE(luaL_dostring(state, "CompileParam(fAge())"), 0);
  lua_pop(state, 1);
  // Deep nesting ends in Lua's own C-stack limit, reported as an error.
  Run("function CompileParameters(list) local w = {} for i = 1, #list do w[i] = CompileParam(list[i]) end return w end");
  EXPECT_NE(luaL_dostring(state, "local v = fAge() for i = 1, 1000 do v = fTimeScale(v) end CompileParam(v)"), 0);
  lua_pop(state, 1);
}

}  // namespace
