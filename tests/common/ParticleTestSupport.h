// Shared by the particle tests: a particle system with the log captured, Lua
// run in its script, and a direct evaluation of one node on given arguments.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/sprite/LuaParticleSystem.h"

namespace particle_test {

class ParticleFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the text in the system's script; fails the test on a Lua error.
  void Run(const std::string& text);
  // The number a Lua expression evaluates to.
  double Number(const std::string& expression);
  // Log lines since the last call, without their line ends.
  std::vector<std::string> TakeLog();
  // Whether some log line contains the text.
  bool Logged(const std::string& text);
  lua_State* L() const;
  // The floats of the first active particle from the offset on.
  std::vector<float> ParticleFloats(int offset, int count);

  std::unique_ptr<VK50::TLuaParticleSystem> mSystem;
};

// One node's evaluation: its result (empty when it pushed none) and whether
// it succeeded.
struct NodeResult {
  bool ok = false;
  std::vector<float> values;
};
NodeResult EvaluateNode(VK50::TParticleFunction& node, const std::vector<std::vector<float>>& arguments,
                        std::uint32_t elapsedMs = 0, std::vector<float>* particle = nullptr,
                        VK50::TLuaParticleSystem* system = nullptr, std::uint8_t* alive = nullptr);

}  // namespace particle_test
