/*
 * Holds the particle test fixture and the one-node evaluator. The fixture turns on log capture and
 * owns a TLuaParticleSystem; it runs Lua in that system's script state and reads particle floats
 * back. EvaluateNode builds a value stack from the arguments and a one-entry register set from the
 * particle's floats by hand, then calls a single node's Evaluate.
 */
#include "tests/common/ParticleTestSupport.h"

#include "core/script/TScript.h"
#include "platform/posix/test_api.h"

using namespace VK50;

namespace particle_test {

void ParticleFixture::SetUp() {
  platform_test::CaptureDebugOutput(true);
  // Lines logged before the test are taken and dropped.
  platform_test::TakeDebugOutput();
  mSystem = std::make_unique<TLuaParticleSystem>();
}

void ParticleFixture::TearDown() {
  // The system goes while capture is still on, so what it logs as it shuts down goes to the
  // capture.
  mSystem.reset();
  platform_test::CaptureDebugOutput(false);
}

lua_State* ParticleFixture::L() const { return mSystem->GetScript()->GetState(); }

void ParticleFixture::Run(const std::string& text) {
  lua_State* state = L();
  const int top = lua_gettop(state);
  ASSERT_EQ(luaL_dostring(state, text.c_str()), 0) << lua_tostring(state, -1);
  // The stack is put back to its height from before the run, dropping results and error text.
  lua_settop(state, top);
}

double ParticleFixture::Number(const std::string& expression) {
  lua_State* state = L();
  const int top = lua_gettop(state);
  // "return " makes the chunk leave the expression's value on the stack; a value that is not a
  // number reads as 0.
  EXPECT_EQ(luaL_dostring(state, ("return " + expression).c_str()), 0) << lua_tostring(state, -1);
  const double value = lua_tonumber(state, -1);
  lua_settop(state, top);
  return value;
}

std::vector<std::string> ParticleFixture::TakeLog() {
  std::vector<std::string> lines;
  for (std::string line : platform_test::TakeDebugOutput()) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool ParticleFixture::Logged(const std::string& text) {
  for (const std::string& line : TakeLog()) {
    // This is a substring match, and it consumes every line it takes, matched or not.
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

std::vector<float> ParticleFixture::ParticleFloats(int offset, int count) {
  const TParticleList& active = mSystem->GetCollection().GetActive();
  // With no active particle the result is an empty vector.
  if (active.empty()) return {};
  return std::vector<float>(active.front() + offset, active.front() + offset + count);
}

NodeResult EvaluateNode(TParticleFunction& node, const std::vector<std::vector<float>>& arguments,
                        std::uint32_t elapsedMs, std::vector<float>* particle, TLuaParticleSystem* system,
                        std::uint8_t* alive) {
  // Static storage sized by the stack limits backs the stack, and every call reuses it.
  static float values[kParticleStackFloats];
  static std::uint8_t widths[kParticleStackEntries + 1];
  TParticleValueStack stack;
  stack.values = values;
  stack.widths = widths;
  TParticleEvalContext context;
  context.system = system;
  context.stack = &stack;
  for (const std::vector<float>& argument : arguments) {
    EXPECT_TRUE(stack.Push(context, argument.data(), static_cast<int>(argument.size())));
  }
  std::vector<float> noParticle;
  std::vector<float>& floats = particle != nullptr ? *particle : noParticle;
  // The particle's floats become one register entry whose width is their count, held in a byte,
  // and offsets[1] marks where that entry ends.
  std::uint8_t registerWidths[1] = {static_cast<std::uint8_t>(floats.size())};
  TParticleRegisters registers;
  registers.stack.values = floats.data();
  registers.stack.widths = registerWidths;
  registers.stack.count = 1;
  registers.stack.offsets[1] = static_cast<std::int32_t>(floats.size());
  registers.elapsedMs = elapsedMs;
  context.base = 0;
  // base and argCount are set only after the arguments are pushed.
  context.argCount = static_cast<std::uint8_t>(arguments.size());
  NodeResult result;
  result.ok = node.Evaluate(registers, context);
  if (alive != nullptr) *alive = registers.alive;
  // Values are copied out only when Evaluate succeeded and base ends at 1, taking stack entry 0 at
  // its width; otherwise values stays empty.
  if (result.ok && context.base == 1) result.values.assign(stack.At(0), stack.At(0) + stack.widths[0]);
  return result;
}

}  // namespace particle_test
