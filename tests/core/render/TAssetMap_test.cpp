/*
 * Tests that the texture map matches names regardless of case and slash direction. It also checks
 * that missing textures are logged differently with automatic loading off and on. With automatic
 * loading on, the map finds a texture already registered with the test's asset manager.
 */
#include "core/render/TAssetMap.h"

#include <string>

#include "tests/common/RenderTestSupport.h"
#include "core/foundation/Log.h"
#include "core/render/TSurfaceTexture.h"

namespace VK50::testing {
namespace {

// True when the pending log holds the line anywhere.
bool Logged(const std::string& line) { return GetPendingLogText().find(line) != std::string::npos; }

class AssetMapTest : public RenderTest {
 protected:
  void SetUp() override { Start(); }
};

TEST_F(AssetMapTest, NamesAreNormalisedAndMissingOnesLogged) {
  TAssetMap map;
  std::shared_ptr<TSurfaceTexture> tree = TSurfaceTexture::CreateEmpty(4, 4, true, 0, false);
  map.AddAsset("art/tree.png", false, tree);
  EXPECT_EQ(map.GetTexture("Art\\Tree.PNG"), tree);

  EXPECT_FALSE(map.GetTexture("art/bush.png"));
  EXPECT_TRUE(Logged("Texture asset not found: art/bush.png (auto load set to false)\r\n"));
  // With automatic loading on, a miss tries a load and logs the load error instead.
  map.mAutoLoad = true;
  EXPECT_FALSE(map.GetTexture("Art/Rock.png"));
  EXPECT_TRUE(Logged("TAssetMap::AddAsset: Error loading art/rock.png\r\n"));
  // The true argument keeps a failed add out of the log.
  map.AddAsset("art/quiet.png", true, nullptr);
  EXPECT_FALSE(Logged("Error loading art/quiet.png"));

  // A registered texture is found by the automatic load.
  std::shared_ptr<TSurfaceTexture> stone = TSurfaceTexture::CreateEmpty(4, 4, true, 0, false);
  mAssets->RegisterAsset("art/stone.png", false, stone);
  EXPECT_EQ(map.GetTexture("ART/STONE.PNG"), stone);
}

}  // namespace
}  // namespace VK50::testing
