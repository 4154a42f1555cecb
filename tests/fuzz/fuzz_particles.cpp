// Builds particle effect scripts from the particle library's vocabulary out
// of the fuzzer's bytes (registers, counts, expressions of every node,
// operators and indexing, malformed command nodes, odd values) and runs each
// through TLuaParticleSystem::Load, a few updates and a draw. The log is
// captured and dropped.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/sprite/LuaParticleSystem.h"
#include "platform/posix/test_api.h"
#include "quiet_log.h"

using namespace VK50;

namespace {

// Hands out the fuzzer's bytes one at a time; once they run out, every draw answers 0, so the
// writer falls back to its first, non-recursive choices and stops growing.
class TByteReader {
 public:
  TByteReader(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
  bool Empty() const { return mPosition >= mSize; }
  // Returns the next byte modulo range, so range must be positive; e.g. byte 200 with range 16
  // gives 8.
  int Next(int range) { return mPosition < mSize ? mData[mPosition++] % range : 0; }

 private:
  const std::uint8_t* mData;
  std::size_t mSize;
  std::size_t mPosition = 0;
};

// The table sizes are written out at the draw sites (9 here, 20 functions, 14 commands, 16
// numbers, 7 odd values); changing a table without changing its count leaves entries unreachable
// or reads past the end.
const char* const kMembers[] = {"pPosition", "pUp", "pScale", "pColor", "pFrame", "r1", "r2", "dLocus", "pVelocity"};
const char* const kFunctions[] = {"fTimeScale", "fAge",     "fPick",      "fSelect",     "fFade",   "fHsl",
                                  "fOpenCycle", "fClosedCycle", "fAlpha",  "fDebug",      "fDistance", "f2dRadius",
                                  "f2dRotation", "fVec",    "fRange",     "fExpire",     "fLess",   "fLessEqual",
                                  "fGreater",   "fGreaterEqual"};
// The last two names are not commands, so CreateValue also gets an unknown and an empty command
// name.
const char* const kCommands[] = {"assign", "lt", "le", "add", "unm", "mul", "div", "sub", "index", "vindex",
                                 "newindex", "fVec", "nosuch", ""};
// Besides plain values these give NaN, infinity, a huge float, a string and values at the edges of
// byte and 16-bit ranges.
const char* const kNumbers[] = {"0", "1", "2", "3", "4", "0.5", "-1", "10", "255", "256", "-32768", "1e30",
                                "(0/0)", "(1/0)", "'2'", "12"};

class TScriptWriter {
 public:
  explicit TScriptWriter(TByteReader& bytes) : mBytes(bytes) {}

  std::string Expression(int depth) {
    // Past depth 5 only kinds 0 to 2 are drawn, and of these only Vec2 recurses; each level
    // consumes a byte, so nesting is bounded by the input.
    const int kind = depth > 5 ? mBytes.Next(3) : mBytes.Next(16);
    switch (kind) {
      case 0: return kNumbers[mBytes.Next(16)];
      case 1: return kMembers[mBytes.Next(9)];
      case 2: return "Vec2(" + Expression(depth + 1) + ", " + Expression(depth + 1) + ")";
      case 3: return "Color(" + Arguments(depth, 4) + ")";
      case 4: return Expression(depth + 1) + " + " + Expression(depth + 1);
      case 5: return "(" + Expression(depth + 1) + ") * " + Expression(depth + 1);
      case 6: return "(" + Expression(depth + 1) + ") / " + Expression(depth + 1);
      case 7: return "-(" + Expression(depth + 1) + ")";
      case 8: return std::string(kMembers[mBytes.Next(9)]) + "[" + kNumbers[mBytes.Next(16)] + "]";
      case 9: return "(" + Expression(depth + 1) + ")[" + kNumbers[mBytes.Next(16)] + "]";
      // Two kinds share this case, so function calls are drawn twice as often as other kinds, with
      // 0 to 6 arguments.
      case 10:
      case 11: return std::string(kFunctions[mBytes.Next(20)]) + "(" + Arguments(depth, mBytes.Next(7)) + ")";
      case 12:
        return "CreateValue('" + std::string(kCommands[mBytes.Next(14)]) + "', {" + Arguments(depth, mBytes.Next(5)) +
               "})";
      case 13: return "{" + Arguments(depth, mBytes.Next(6)) + "}";
      case 14: return "Value(" + Expression(depth + 1) + ")";
      // Reached only by kind 15.
      default: {
        static const char* const kOdd[] = {"nil", "_SCRIPT", "'text'", "true", "{cmd = 5, params = 'ab'}",
                                           "{cmd = 'fVec'}", "Vec3(1, 2, 3) - 1"};
        return kOdd[mBytes.Next(7)];
      }
    }
  }

  std::string Statement(int depth) {
    // Case 14 nests a function only at depth 0; inside it a second 14 yields Done(), so functions
    // never nest.
    switch (mBytes.Next(16)) {
      // Allocates into r1 or r2, the registers that kMembers also names.
      case 0: return "r" + std::to_string(1 + mBytes.Next(2)) + " = Allocate(" + kNumbers[mBytes.Next(16)] + ")";
      // Particle counts range from 0 to 64.
      case 1: return "SetNumParticles(" + std::to_string(mBytes.Next(65)) + ")";
      case 2:
      case 3: return std::string(kMembers[mBytes.Next(9)]) + ":Init(" + Expression(0) + ")";
      case 4:
      case 5: return std::string(kMembers[mBytes.Next(9)]) + ":Anim(" + Expression(0) + ")";
      case 6: return "CreateParticles(" + std::string(kNumbers[mBytes.Next(16)]) + ")";
      case 7: return "Init(" + Expression(0) + ")";
      case 8: return "Anim(" + Expression(0) + ")";
      case 9: return "CompileParam(" + Expression(0) + ")";
      case 10: return "SetBlendMode(" + std::string(kNumbers[mBytes.Next(16)]) + ")";
      case 11: return "RequireVelocity() SetUpGravity(" + std::string(kNumbers[mBytes.Next(16)]) + ")";
      case 12: return "Spawn(" + std::string(kNumbers[mBytes.Next(16)]) + ")";
      case 13: return "AccumulateAnimStream() GetParticleMemberParts(" + Expression(0) + ")";
      case 14:
        if (depth > 0) return "Done()";
        return "function Update(s) " + Statement(depth + 1) + " " + Statement(depth + 1) + " end";
      default: return "local g = NewParticleGenerator() CreateParticles(g(" + std::string(kNumbers[mBytes.Next(16)]) +
                      ", 12))";
    }
  }

 private:
  std::string Arguments(int depth, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
      if (i > 0) out += ", ";
      out += Expression(depth + 1);
    }
    return out;
  }

  TByteReader& mBytes;
};

// A data source of width 2 that answers a fixed point.
class TFuzzSource : public TParticleFunction {
 public:
  std::uint8_t GetResultWidth(int, const std::uint8_t*) const override { return 2; }
  // Pushes the fixed pair (3, 4), two floats to match the width of 2 reported above, and passes on
  // whether the push succeeded.
  bool Evaluate(TParticleRegisters&, TParticleEvalContext& context) override {
    const float value[2] = {3, 4};
    return context.stack->Push(context, value, 2);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Inputs over 4096 bytes are skipped.
  if (size > 4096) return 0;
  platform_test::CaptureDebugOutput(true);
  TByteReader bytes(data, size);
  TScriptWriter writer(bytes);
  std::string script;
  // At most 24 statements; a statement begun as the bytes run out is finished with zero draws.
  for (int i = 0; i < 24 && !bytes.Empty(); ++i) script += writer.Statement(0) + "\n";
  {
    // Declared before the system so that it is destroyed after it, outliving the registration
    // below.
    TFuzzSource source;
    TLuaParticleSystem system;
    // Registered under "dLocus", a name kMembers can draw, so generated scripts can read this
    // source.
    system.RegisterDataSource("dLocus", &source);
    system.Load(script.c_str());
    for (int step = 0; step < 3; ++step) {
      system.Update(12);
      system.CreateParticles(2.5f);
      system.Draw(TVec3(1, 2, 0));
    }
    // Binds again and loads the same script a second time into the used system, then runs one long
    // update.
    system.RegisterBindings();
    system.Load(script.c_str());
    system.Update(1000);
  }
  // Takes the log captured since the start of the run and discards it.
  platform_test::TakeDebugOutput();
  return 0;
}
