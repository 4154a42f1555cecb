/*
 * Draws particle lists as textured quads. Draw makes sure the shared vertex array (and, with four
 * vertices per particle, the index array) is large enough. FillQuad writes each particle's corners
 * from its script registers, and DrawBatch sends runs of particles to the renderer. The arrays are
 * file statics shared by all renderers and freed when the last one is destroyed. Texture
 * coordinates are written only when the vertex array is allocated, so each draw rewrites only
 * position and colour. On animated textures the frame is set on the texture itself, so each change
 * of frame ends a batch.
 */
#include "core/sprite/T2dParticleRenderer.h"

#include <algorithm>
#include <new>

#include "core/foundation/Log.h"
#include "core/foundation/Settings.h"
#include "core/foundation/TColor.h"
#include "core/render/TAsset.h"
#include "core/render/TAssetManager.h"
#include "core/render/TDrawCache.h"
#include "core/render/TEffect.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/render/TVertexList.h"
#include "core/sprite/LuaParticleSystem.h"
#include "core/sprite/TAnimatedTexture.h"

namespace VK50 {

namespace {

// Register layout written by the register script: pPosition 0-1, pUp 2-3,
// pScale 4, pColor 5-8, pFrame 9.
constexpr int kPosition = 0;
constexpr int kUp = 2;
constexpr int kScale = 4;
constexpr int kColor = 5;
// Each constant is the index of a register within one particle's float array.
constexpr int kFrame = 9;

constexpr int kTriangleList = 4;
constexpr int kVertexFormat2d = 2;
// Above this the vertex array's byte size no longer fits 32 bits.
constexpr std::int64_t kMaxVertices = 178956971;

// Corner offsets from the centre, in units of the scaled width and height, in the same order as
// kFourUv.
constexpr float kCornerOffsets[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
constexpr float kFourUv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
// kFourUv read at kSixCorners, so both layouts map each corner to the same coordinates.
constexpr float kSixUv[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
// The six-vertex layout's two triangles, as corners of the quad.
constexpr int kSixCorners[6] = {0, 1, 2, 1, 3, 2};

TVertex2d* sVertices = nullptr;
// Counted in vertices, not particles.
std::int32_t sVertexCapacity = 0;
// Sized for kMaxBatch particles; since every batch's vertex list starts at its own first vertex,
// the same indices serve each batch.
std::uint16_t* sIndices = nullptr;
// The layout whose texture coordinates the vertex array holds.
bool sSixVertexArray = false;
// Counts live renderers so the last destructor can free the shared arrays.
int sLiveRenderers = 0;

void FreeSharedArrays() {
  delete[] sVertices;
  delete[] sIndices;
  sVertices = nullptr;
  sIndices = nullptr;
  sVertexCapacity = 0;
}

// pFrame truncated toward zero; a value no int holds is no frame (-1).
std::int32_t FrameIndex(float value) {
  std::int32_t frame = -1;
  return ParticleFloatToInt(value, frame) ? frame : -1;
}

TParticleRenderer* MakeRenderer() { return new T2dParticleRenderer; }

// Usable: the asset exists and, after a waiting load when it was not loaded
// yet, has not failed.
TParticleTextureLookup Usable(const std::shared_ptr<TAsset>& asset) {
  TParticleTextureLookup found;
  if (asset == nullptr) return found;
  if (asset->GetLoadState() == TAsset::kNotLoaded) asset->LoadNow();
  found.usable = asset->GetLoadState() != TAsset::kFailed;
  if (found.usable) found.texture = TTexture::FromAsset(asset);
  return found;
}

TParticleTextureLookup FindTexture(const TString& name) {
  TAssetManager* assets = GetAssetManager();
  return assets != nullptr ? Usable(assets->FindAsset(name)) : TParticleTextureLookup{};
}

TParticleTextureLookup LoadTexture(const TString& name) {
  TAssetManager* assets = GetAssetManager();
  return assets != nullptr ? Usable(assets->LoadAsset(name, false, true)) : TParticleTextureLookup{};
}

}  // namespace

T2dParticleRenderer::T2dParticleRenderer()
    : mSixVertices(GetSetting(TString("brokenindexedverts"), TString("")).ToInt() != 0) {
  ++sLiveRenderers;
}

T2dParticleRenderer::~T2dParticleRenderer() {
  if (--sLiveRenderers == 0) FreeSharedArrays();
}

std::int32_t T2dParticleRenderer::GetSharedVertexCapacity() { return sVertexCapacity; }

void T2dParticleRenderer::SetTexture(const std::shared_ptr<TTexture>& texture) {
  TNullParticleRenderer::SetTexture(texture);
  // A null texture keeps the previous quad size.
  if (texture == nullptr) return;
  mWidth = static_cast<float>(texture->GetWidth());
  mHeight = static_cast<float>(texture->GetHeight());
}

bool T2dParticleRenderer::EnsureVertexCapacity(std::int32_t count) {
  const int perParticle = mSixVertices ? 6 : 4;
  const std::int64_t needed = static_cast<std::int64_t>(count) * perParticle;
  // The index array covers one batch: indices past it would wrap.
  const bool needIndices = !mSixVertices && sIndices == nullptr;
  // The array grows but never shrinks, and it is rebuilt for the other layout because its texture
  // coordinates differ. For example, 1000 particles in four-vertex mode need 4000 vertices.
  const bool rebuild = needed > sVertexCapacity || sSixVertexArray != mSixVertices;
  if (!rebuild && !needIndices) return true;
  if (needed >= kMaxVertices) {
    Log(TString::Printf("Particle renderer: cannot allocate vertices for %d particles", count));
    return false;
  }
  if (rebuild) {
    delete[] sVertices;
    sVertexCapacity = 0;
    // Value-initialised, so vertex fields that are not yet written start at zero.
    sVertices = new (std::nothrow) TVertex2d[static_cast<std::size_t>(needed)]();
    if (sVertices == nullptr) {
      Log(TString("Particle renderer: out of memory for the vertex array"));
      FreeSharedArrays();
      return false;
    }
    sVertexCapacity = static_cast<std::int32_t>(needed);
    sSixVertexArray = mSixVertices;
    for (std::int32_t k = 0; k < sVertexCapacity; ++k) {
      const float* uv = mSixVertices ? kSixUv[k % 6] : kFourUv[k % 4];
      sVertices[k].u = uv[0];
      sVertices[k].v = uv[1];
    }
    // The index array is dropped with the vertices and made again below when four-vertex mode
    // needs it.
    delete[] sIndices;
    sIndices = nullptr;
  }
  if (mSixVertices) return true;
  if (sIndices == nullptr) {
    sIndices = new (std::nothrow) std::uint16_t[kMaxBatch * 6];
    if (sIndices == nullptr) {
      Log(TString("Particle renderer: out of memory for the index array"));
      return false;
    }
    // Quad i uses the triangles (4i, 4i+1, 4i+2) and (4i+1, 4i+3, 4i+2), the same corners as
    // kSixCorners; for i = 2 this gives 8, 9, 10, 9, 11, 10.
    for (std::int32_t i = 0; i < kMaxBatch; ++i) {
      const std::uint16_t a = static_cast<std::uint16_t>(4 * i);
      std::uint16_t* out = sIndices + 6 * i;
      out[0] = a;
      out[1] = static_cast<std::uint16_t>(a + 1);
      out[2] = static_cast<std::uint16_t>(a + 2);
      out[3] = static_cast<std::uint16_t>(a + 1);
      out[4] = static_cast<std::uint16_t>(a + 3);
      out[5] = static_cast<std::uint16_t>(a + 2);
    }
  }
  return true;
}

void T2dParticleRenderer::FillQuad(TVertex2d* out, const float* particle, const TVec3& offset, float alpha) const {
  const float sx = particle[kScale] * mWidth;
  const float sy = particle[kScale] * mHeight;
  const float px = particle[kPosition] + offset.x;
  const float py = particle[kPosition + 1] + offset.y;
  const float ux = particle[kUp];
  const float uy = particle[kUp + 1];
  // The particle's alpha and the system's, both from a script: NaN and any
  // value out of range are held in the byte by ChannelToByte.
  const std::uint32_t color =
      ColorToPacked(TColor(particle[kColor], particle[kColor + 1], particle[kColor + 2], particle[kColor + 3] * alpha));
  TVertex2d corners[4];
  for (int c = 0; c < 4; ++c) {
    const float cx = kCornerOffsets[c][0];
    const float cy = kCornerOffsets[c][1];
    // The corners are rotated by the up vector, whose length also scales them. With up (0, -1),
    // scale 1 and a 32x16 texture, corner 0 lands at (px-16, py-8).
    corners[c].x = px - uy * sx * cx - ux * sy * cy;
    corners[c].y = py + ux * sx * cx - uy * sy * cy;
    corners[c].z = offset.z;
    corners[c].color = color;
  }
  const int perParticle = mSixVertices ? 6 : 4;
  // Only position and colour are copied; u and v keep the values set at allocation.
  for (int k = 0; k < perParticle; ++k) {
    const TVertex2d& from = corners[mSixVertices ? kSixCorners[k] : k];
    out[k].x = from.x;
    out[k].y = from.y;
    out[k].z = from.z;
    out[k].color = from.color;
  }
}

void T2dParticleRenderer::DrawBatch(std::int32_t first, std::int32_t particles) {
  if (particles == 0) return;
  ++mBatchCount;
  TRenderer* renderer = TRenderer::GetInstance();
  if (mSixVertices) {
    // first counts particles, so it is scaled by the vertices per particle.
    renderer->DrawVertices(kTriangleList, TVertexList(kVertexFormat2d, sVertices + first * 6, particles * 6));
  } else {
    renderer->DrawIndexedVertices(kTriangleList, TVertexList(kVertexFormat2d, sVertices + first * 4, particles * 4),
                                  sIndices, particles * 6);
  }
}

void T2dParticleRenderer::Draw(const TVec3& offset, float alpha, const TParticleList& particles,
                               std::int32_t count) {
  // Reset even when nothing is drawn, so the count always describes the last call.
  mBatchCount = 0;
  if (count <= 0) return;
  TRenderer* renderer = TRenderer::GetInstance();
  const std::shared_ptr<T2dEffect> effect = renderer->GetDefaultEffect();
  if (effect == nullptr || !EnsureVertexCapacity(count)) return;
  const int perParticle = mSixVertices ? 6 : 4;
  // A batch must also fit the draw cache, which drops a larger draw.
  TDrawCache* cache = renderer->GetDrawCache();
  cache->SetVertexFormat(kVertexFormat2d);
  const std::int32_t batchSize =
      std::min({kMaxBatch, cache->GetCapacity() / perParticle, TDrawCache::kIndexCapacity / 6});
  if (batchSize <= 0) return;
  effect->SetTexture(GetTexture());
  effect->SetBlendMode(GetBlendMode());
  // Shifts every quad by half a pixel on x and y.
  const TVec3 base(offset.x - 0.5f, offset.y - 0.5f, offset.z);
  // Particles beyond what the shared array holds are skipped.
  const std::int32_t limit = std::min(count, sVertexCapacity / perParticle);
  const std::shared_ptr<TAnimatedTexture> animated = TAnimatedTexture::CastShared(GetTexture());

  // Frame 0 is the reference: every frame is placed so that its
  // registration point meets frame 0's, and centred for its own size.
  std::int32_t frameCount = 0;
  // Without a frame 0, the reference size and registration point are all 0.
  float w0 = 0, h0 = 0, regX0 = 0, regY0 = 0;
  if (animated != nullptr) {
    frameCount = animated->GetFrameCount();
    if (const TAnimatedTextureFrame* first = animated->GetFrame(0)) {
      w0 = static_cast<float>(first->w);
      h0 = static_cast<float>(first->h);
      regX0 = static_cast<float>(first->regX);
      regY0 = static_cast<float>(first->regY);
    }
  }
  std::int32_t lastFrame = -1;
  float dx = 0, dy = 0;
  TVec3 at = base;
  std::int32_t first = 0;
  std::int32_t gathered = 0;
  for (const float* particle : particles) {
    if (first + gathered >= limit) break;
    if (animated != nullptr) {
      const std::int32_t frame = FrameIndex(particle[kFrame]);
      // Consecutive particles on the same frame share a batch; frames 1, 1, 2 give two batches.
      if (frame != lastFrame) {
        lastFrame = frame;
        DrawBatch(first, gathered);
        first += gathered;
        gathered = 0;
        animated->SetCurrentFrame(frame);
        // A frame the texture does not have has no registration point of
        // its own: it keeps frame 0's, so it is not moved.
        const TAnimatedTextureFrame* shown = frame < frameCount ? animated->GetFrame(frame) : nullptr;
        dx = shown != nullptr ? regX0 - static_cast<float>(shown->regX) : 0.0f;
        dy = shown != nullptr ? regY0 - static_cast<float>(shown->regY) : 0.0f;
        // Read after SetCurrentFrame, so the quad takes the size the texture reports for that
        // frame.
        mWidth = static_cast<float>(animated->GetWidth());
        mHeight = static_cast<float>(animated->GetHeight());
      }
      const float s = particle[kScale];
      // A frame 80 wide against a frame 0 64 wide, with the same registration point and scale 1,
      // moves right by 8.
      at = TVec3(base.x + s * dx + s * (mWidth - w0) / 2, base.y + s * dy + s * (mHeight - h0) / 2, base.z);
    }
    FillQuad(sVertices + (first + gathered) * perParticle, particle, at, alpha);
    if (++gathered == batchSize) {
      DrawBatch(first, gathered);
      first += gathered;
      gathered = 0;
    }
  }
  // Draws the particles still gathered after the loop.
  DrawBatch(first, gathered);
  // The default effect is left in blend mode 0 for later draws.
  effect->SetBlendMode(0);
}

// Registers this renderer's factory and the asset-manager texture lookups with the particle
// system.
void InstallParticleRenderer() {
  SetParticleRendererFactory(&MakeRenderer);
  TParticleTextureSource source;
  source.find = &FindTexture;
  source.load = &LoadTexture;
  SetParticleTextureSource(source);
}

}  // namespace VK50
