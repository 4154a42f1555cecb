// Effect sprites with the renderer running: a throw-away game folder for the
// effect scripts, the 2D particle renderer, the window manager with the GUI
// script, and the fake clock. The shared effect task is run by hand
// (RunTask) and deleted at the end when no task list holds it.
#pragma once

#include <lua.hpp>

#include <memory>
#include <string>

#include "GameWindowFixture.h"
#include "tests/common/RenderTestSupport.h"
#include "tests/common/TempGameFolder.h"
#include "core/script/TScript.h"
#include "core/sprite/T2dParticleRenderer.h"
#include "core/sprite/TParticleRenderer.h"
#include "game/fx/TFxSprite.h"
#include "platform/posix/test_clock.h"

// An effect that counts its steps in "steps" and draws one particle of the
// given size and colour ("r, g, b") at its locus when asked for one with
// "emit = true".
inline std::string CountingEffect(const std::string& colour = "1, 1, 1", int size = 10) {
  return "steps = 0\n"
         "SetNumParticles(4)\n"
         "pPosition:Init(dLocus)\n"
         "pScale:Init(Value(" + std::to_string(size) + "))\n"
         "pColor:Init(Color(" + colour + ", 1))\n"
         "function Update(seconds)\n"
         "  steps = steps + 1\n"
         "  if emit then CreateParticles(1) emit = false end\n"
         "end\n";
}

class FxTest : public VK50::testing::RenderTest {
 protected:
  void SetUp() override {
    platform_test::SetFakeClock(100000);
    Start();
    VK50::InstallParticleRenderer();
    mWindows = std::make_unique<TestWindows>();
  }
  void TearDown() override {
    delete TFxSpriteAnimTask::Find();
    mWindows.reset();
    VK50::SetParticleRendererFactory(nullptr);
    RenderTest::TearDown();
    platform_test::UseRealClock();
  }

  // Writes assets/<path>.
  void WriteFx(const std::string& path, const std::string& text) { mFolder.Write("assets/" + path, text); }
  // Moves the clock on and runs the shared task once, deleting it when it
  // ends (no task list owns it here).
  void RunTask(int ms) {
    platform_test::AdvanceFakeClock(static_cast<DWORD>(ms));
    TFxSpriteAnimTask* task = TFxSpriteAnimTask::Find();
    if (task != nullptr && !task->Animate()) delete task;
  }
  // A global number of the effect's script.
  static double FxNumber(TFxSprite& sprite, const char* name) {
    lua_State* state = sprite.GetParticles().GetScript()->GetState();
    lua_getglobal(state, name);
    const double value = lua_tonumber(state, -1);
    lua_pop(state, 1);
    return value;
  }
  static void FxRun(TFxSprite& sprite, const std::string& text) {
    RunLuaText(sprite.GetParticles().GetScript()->GetState(), text);
  }
  static void DrawAt(TFxSprite& sprite, float x, float y) { sprite.Draw(VK50::TDrawTransform(VK50::TVec2(x, y)), -1); }

  TempGameFolder mFolder;
  std::unique_ptr<TestWindows> mWindows;
};
