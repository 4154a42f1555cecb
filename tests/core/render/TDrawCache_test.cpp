/*
 * Tests the draw cache that batches 2D vertex lists. Quads and fans become triangle-list batches,
 * while other primitives flush the batch and draw at once. Indexed batches have their indices
 * rebased onto the vertices already queued, and lists too large for a batch draw alone. Texture
 * coordinates are mapped into a surface's logical size. Each test starts inside Begin2d with the
 * render state bound and the trace empty. TearDown ends 2D mode and the frame only if still open,
 * so a failed assertion does not leave the renderer mid-frame.
 */
#include "core/render/TDrawCache.h"

#include <vector>

#include "tests/common/RenderTestSupport.h"
#include "core/render/TDx9DisplayHandler.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"

namespace VK50::testing {
namespace {

class DrawCacheTest : public RenderTest {
 protected:
  void SetUp() override {
    Start();
    ASSERT_TRUE(mRenderer->BeginDraw());
    ASSERT_TRUE(mRenderer->Begin2d());
    // Bind the state the draws will use, so the trace holds only draws.
    mRenderer->DrawVertices(4, TVertexList(2, Tri(0).data(), 3));
    Cache()->Flush();
    Trace(true);
    // Drops the trace of the priming draw and flush.
    TakeTrace();
  }
  void TearDown() override {
    if (mRenderer && mRenderer->IsIn2d()) mRenderer->End2d();
    if (mRenderer && mRenderer->IsDrawing()) mRenderer->EndDraw();
    RenderTest::TearDown();
  }
  TDrawCache* Cache() { return mRenderer->GetDrawCache(); }
  // One triangle with 4-pixel legs, starting at x.
  static std::vector<TVertex2d> Tri(float x) {
    return {{x, 0, 0.5f, 0xffffffffu, 0, 0}, {x + 4, 0, 0.5f, 0xffffffffu, 1, 0}, {x, 4, 0.5f, 0xffffffffu, 1, 1}};
  }
  // A 4 by 4 quad at x, given as a four-vertex fan.
  static std::vector<TVertex2d> Quad(float x) {
    return {{x, 0, 0.5f, 0xffffffffu, 0, 0},
            {x + 4, 0, 0.5f, 0xffffffffu, 1, 0},
            {x + 4, 4, 0.5f, 0xffffffffu, 1, 1},
            {x, 4, 0.5f, 0xffffffffu, 0, 1}};
  }
  // Draw calls only, as (call, primitive type, primitive count).
  std::vector<std::string> Draws() {
    std::vector<std::string> out;
    for (const d3d9test::TraceEntry& e : d3d9test::TakeTrace(Device()))
      if (e.call == d3d9test::TraceCall::DrawPrimitiveUP || e.call == d3d9test::TraceCall::DrawIndexedPrimitiveUP)
        out.push_back((e.call == d3d9test::TraceCall::DrawPrimitiveUP ? "draw " : "indexed ") +
                      std::to_string(e.arg0) + " x" + std::to_string(e.arg1));
    return out;
  }
};

TEST_F(DrawCacheTest, TwoQuadsBecomeOneDrawOfFourTriangles) {
  std::vector<TVertex2d> a = Quad(0), b = Quad(10);
  // Each four-vertex fan becomes two triangles in the batch, so two quads queue 12 vertices and
  // flush as one list of 4 triangles.
  mRenderer->DrawVertices(6, TVertexList(2, a.data(), 4));
  mRenderer->DrawVertices(6, TVertexList(2, b.data(), 4));
  EXPECT_TRUE(Draws().empty());
  Cache()->Flush();
  EXPECT_EQ(Draws(), std::vector<std::string>{"draw 4 x4"});
}

TEST_F(DrawCacheTest, OtherPrimitivesFlushAndDrawAtOnce) {
  std::vector<TVertex2d> tri = Tri(0), quad = Quad(0);
  std::vector<TVertex2d> strip(5, TVertex2d{0, 0, 0.5f, 0xffffffffu, 0, 0});
  // The triangle list is batched; the 5-vertex line strip after it cannot be, so it flushes the
  // batch and draws its 4 segments at once.
  Cache()->AddVertices(4, TVertexList(2, tri.data(), 3));
  Cache()->AddVertices(3, TVertexList(2, strip.data(), 5));
  EXPECT_EQ(Draws(), (std::vector<std::string>{"draw 4 x1", "draw 3 x4"}));
  // A format 1 fan is not split.
  Cache()->AddVertices(6, TVertexList(1, quad.data(), 4));
  EXPECT_EQ(Draws(), std::vector<std::string>{"draw 6 x2"});
}

TEST_F(DrawCacheTest, IndexedBatchesRebaseAndSwitchModes) {
  std::vector<TVertex2d> tri = Tri(0), quad = Quad(0);
  // The quad becomes two triangles in the plain batch.
  Cache()->AddVertices(6, TVertexList(2, quad.data(), 4));  // 6 batched vertices
  const std::uint16_t indices[3] = {0, 1, 2};
  Cache()->AddIndexedVertices(TVertexList(2, tri.data(), 3), 4, indices, 3);
  // Entering indexed mode flushed the plain batch.
  EXPECT_EQ(Draws(), std::vector<std::string>{"draw 4 x2"});
  Cache()->AddIndexedVertices(TVertexList(2, tri.data(), 3), 4, indices, 3);
  ASSERT_EQ(Cache()->GetBatchedIndexCount(), 6);
  // The second call's indices 0 to 2 were offset by the 3 vertices the first call queued.
  EXPECT_EQ(Cache()->GetIndices()[3], 3);
  EXPECT_EQ(Cache()->GetIndices()[5], 5);
  // A plain list after indexed ones flushes the indexed batch.
  Cache()->AddVertices(4, TVertexList(2, tri.data(), 3));
  EXPECT_EQ(Draws(), std::vector<std::string>{"indexed 4 x2"});
  Cache()->Flush();
  EXPECT_EQ(Draws(), std::vector<std::string>{"draw 4 x1"});
}

TEST_F(DrawCacheTest, IndicesAfterSixVerticesAreRebasedBySix) {
  std::vector<TVertex2d> six(6, TVertex2d{0, 0, 0.5f, 0xffffffffu, 0, 0}), tri = Tri(0);
  const std::uint16_t first[6] = {0, 1, 2, 3, 4, 5}, second[3] = {0, 1, 2};
  // Six vertices are queued first, so the next call's indices start at 6.
  Cache()->AddIndexedVertices(TVertexList(2, six.data(), 6), 4, first, 6);
  Cache()->AddIndexedVertices(TVertexList(2, tri.data(), 3), 4, second, 3);
  EXPECT_EQ(Cache()->GetIndices()[6], 6);
  EXPECT_EQ(Cache()->GetIndices()[7], 7);
  EXPECT_EQ(Cache()->GetIndices()[8], 8);
}

TEST_F(DrawCacheTest, OverLargeListsDrawOnTheirOwn) {
  // GetCapacity is the number of vertices that fit in one batch.
  EXPECT_EQ(Cache()->GetCapacity(), 19114);
  std::vector<TVertex2d> big(20000, TVertex2d{0, 0, 0.5f, 0xffffffffu, 0, 0});
  std::vector<std::uint16_t> indices(30000);
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint16_t>(19999 - i % 20000);
  std::vector<TVertex2d> tri = Tri(0);
  // Each flushes the waiting batch first, and none is kept for the next.
  Cache()->AddVertices(4, TVertexList(2, tri.data(), 3));
  // 19116 vertices exceed the capacity and draw alone as 6372 triangles; 20000 as a line list are
  // 10000 lines; 30000 indices make 10000 triangles.
  Cache()->AddVertices(4, TVertexList(2, big.data(), 19116));
  Cache()->AddVertices(2, TVertexList(2, big.data(), 20000));
  Cache()->AddIndexedVertices(TVertexList(2, big.data(), 20000), 4, indices.data(), 30000);
  EXPECT_EQ(Cache()->GetBatchedVertexCount(), 0);
  Cache()->Flush();
  EXPECT_EQ(Draws(), (std::vector<std::string>{"draw 4 x1", "draw 4 x6372", "draw 2 x10000", "indexed 4 x10000"}));
  // A list that fits but not beside the batch flushes it first.
  Cache()->AddVertices(4, TVertexList(2, big.data(), 12000));
  Cache()->AddVertices(4, TVertexList(2, big.data(), 12000));
  Cache()->Flush();
  EXPECT_EQ(Draws(), (std::vector<std::string>{"draw 4 x4000", "draw 4 x4000"}));
}

TEST_F(DrawCacheTest, TextureCoordinatesMapIntoTheSurface) {
  // A 4x1 surface whose logical size is 2x1: u is scaled by one half, so a
  // quad with u from 0 to 1 shows texels 0 and 1 only.
  std::shared_ptr<TSurfaceTexture> texture = TSurfaceTexture::CreateEmpty(4, 1, true, 0, false);
  const std::uint32_t texels[4] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu};
  ASSERT_TRUE(texture->GetData()->CopyRect(0, 0, 4, 1, texels));
  texture->GetData()->SetSize(2, 1);
  texture->UpdateTexCoordTransform();
  mRenderer->GetDefaultEffect()->SetTexture(texture);
  mRenderer->GetDefaultEffect()->SetFilter(0);
  std::vector<TVertex2d> quad = {{0, 0, 0.5f, 0xffffffffu, 0, 0},
                                 {4, 0, 0.5f, 0xffffffffu, 1, 0},
                                 {4, 1, 0.5f, 0xffffffffu, 1, 1},
                                 {0, 1, 0.5f, 0xffffffffu, 0, 1}};
  // The cache scales u into its own copy, so a u of 1 reaches the surface as one half.
  mRenderer->DrawVertices(6, TVertexList(2, quad.data(), 4));
  EXPECT_EQ(quad[1].u, 1.0f);  // the caller's vertices are not changed
  Cache()->Flush();
  const d3d9test::Pixels pixels = BackBuffer();
  EXPECT_EQ(pixels.At(0, 0), 0xffff0000u);
  EXPECT_EQ(pixels.At(1, 0), 0xffff0000u);
  EXPECT_EQ(pixels.At(2, 0), 0xff00ff00u);
  EXPECT_EQ(pixels.At(3, 0), 0xff00ff00u);
  // A list too large to batch, drawn on its own, is mapped the same way: the
  // quad one row down, then empty triangles.
  std::vector<TVertex2d> big(20001, TVertex2d{0, 0, 0.5f, 0xffffffffu, 0, 0});
  // The quad's fan corners as two triangles, since the list is drawn as a triangle list.
  const int corners[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) {
    big[i] = quad[corners[i]];
    big[i].y += 1;
  }
  // 20001 vertices exceed the capacity; past the first six, the list holds zero-area triangles at
  // the origin that light nothing.
  mRenderer->DrawVertices(4, TVertexList(2, big.data(), 20001));
  const d3d9test::Pixels again = BackBuffer();
  // Row 1 must match row 0 pixel for pixel.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(again.At(x, 1), pixels.At(x, 0)) << x;
}

}  // namespace
}  // namespace VK50::testing
