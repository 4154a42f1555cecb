#include "core/render/TDx9DisplayHandler.h"

#include "RenderTestSupport.h"

namespace VK50::testing {
namespace {

class DisplayHandlerTest : public RenderTest {};

TEST_F(DisplayHandlerTest, BlendModeThreeThenZeroThenZero) {
  Start();
  TDx9DisplayHandler* handler = mRenderer->GetDisplayHandler();
  Trace(true);
  handler->SetBlendMode(3);
  const std::vector<std::string> three = TakeTrace();
  ASSERT_FALSE(three.empty());
  EXPECT_EQ(three.front(), "SetRenderState(D3DRS_BLENDOP, 2)");
  handler->SetBlendMode(0);
  const std::vector<std::string> zero = TakeTrace();
  ASSERT_FALSE(zero.empty());
  EXPECT_EQ(zero.front(), "SetRenderState(D3DRS_BLENDOP, 1)");
  handler->SetBlendMode(0);
  EXPECT_TRUE(TakeTrace().empty());
}

}  // namespace
}  // namespace VK50::testing
