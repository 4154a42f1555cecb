// The demo's particle effects (assets/fx/): each loads without an error,
// makes particles only while the game holds gActive true, and once it is
// cleared what was made lives out its time and none follows.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "FxTestSupport.h"
#include "tests/common/LogCapture.h"
#include "game/fx/TFxSprite.h"

namespace {

std::string ReadDemoFile(const std::string& path) {
  std::ifstream in(std::string(HM_DEMO_ASSETS_DIR) + "/" + path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class DemoEffectsTest : public FxTest {};

TEST_F(DemoEffectsTest, EachEffectMakesParticlesOnlyWhileActive) {
  for (const char* path : {"fx/sparkle.lua", "fx/sparkling.lua", "fx/sparkling_op.lua", "fx/inventory.lua"}) {
    SCOPED_TRACE(path);
    LogCapture log;
    const std::string text = ReadDemoFile(path);
    ASSERT_FALSE(text.empty());
    WriteFx(path, text);
    std::shared_ptr<TFxSprite> fx = CreateFxSprite(0, path);
    ASSERT_NE(fx, nullptr);
    DrawAt(*fx, 100, 100);
    RunTask(0);
    for (int i = 0; i < 20; ++i) RunTask(20);
    EXPECT_EQ(fx->GetParticles().GetParticleCount(), 0) << "inactive";
    fx->DoLuaString("gActive = true");
    for (int i = 0; i < 20; ++i) RunTask(20);
    EXPECT_GT(fx->GetParticles().GetParticleCount(), 0) << "active";
    fx->DoLuaString("gActive = false");
    for (int i = 0; i < 60; ++i) {
      DrawAt(*fx, 100, 100);
      RunTask(20);
    }
    EXPECT_EQ(fx->GetParticles().GetParticleCount(), 0) << "ended";
    // The script's own complaints; the bare draws here stand outside a frame.
    for (const std::string& line : log.Take())
      EXPECT_EQ(line.find("rror"), std::string::npos) << line;
  }
}

}  // namespace
