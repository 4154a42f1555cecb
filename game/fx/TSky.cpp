/*
 * Implements the scrolling sky window. PostChildrenInit reads the description, collects the holes,
 * builds the hole mesh only when there are holes, and schedules the window's animation every 20
 * ms. Modify advances and wraps the texture offsets and runs the splash cycle that sets the
 * window's alpha. Draw switches to wrap addressing with the offsets as texture origin, then draws
 * either one quad or the mesh. For the mesh it rebuilds the drawn vertices from mBase, using
 * scrolled coordinates and hole alpha times window alpha. Afterwards it restores the drawer's
 * origin and addressing.
 */
#include "game/fx/TSky.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TColor.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TDraw2d.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game/fx/GridMesh.h"
#include "platform/win32_system.h"

using VK50::TWindow;

// Its address is TSky's type identity, which IsA and Cast compare against.
VK50_NO_ICF TWindow* Sky() { return new TSky; }

namespace {

constexpr std::int32_t kPeriodMs = 20;
constexpr int kWrapAddressing = 1;
constexpr float kMinFreq = 0.1f;

// Keeps only the fractional part, with its sign, of an offset past 1.
float WrapOffset(float offset) { return std::fabs(offset) > 1 ? std::fmod(offset, 1.0f) : offset; }

}  // namespace

TSky::TSky() = default;
TSky::~TSky() = default;

bool TSky::IsA(VK50::TTypeIdentity identity) const {
  return identity == TypeIdentity() || TModifyWindow::IsA(identity);
}

TSky* TSky::Cast(TWindow* window) { return VK50::CastByIdentity<TSky>(window, TypeIdentity()); }

void TSky::SetSplash(float splash, float freq) {
  mSplash = splash;
  // A frequency stored as 0 makes Modify skip splashes entirely.
  mFreq = freq < kMinFreq ? 0 : freq;
}

void TSky::PostChildrenInit(VK50::TWindowStyle& style) {
  TModifyWindow::PostChildrenInit(style);
  mAnimActive = style.GetBool("anim_active", true);
  mSpeed = static_cast<float>(style.GetNumber("speed", 0));
  mSpeedY = static_cast<float>(style.GetNumber("speedy", 0));
  SetSplash(static_cast<float>(style.GetNumber("splash", 0)), static_cast<float>(style.GetNumber("freq", 1.0)));
  mColumns = style.GetInt("horzVCount", 2);
  mRows = style.GetInt("vertVCount", 2);
  // Holes are read from Lua array indices 1 up to the table's length. Entries that are not tables
  // are skipped, and coordinates are truncated to ints in grid units.
  if (std::unique_ptr<VK50::TLuaTable> holes{style.GetTable("holes")}) {
    const int count = holes->GetLength();
    for (int i = 1; i <= count; ++i) {
      std::unique_ptr<VK50::TLuaTable> hole{holes->GetTableAt(i)};
      if (hole == nullptr) continue;
      AddHole({VK50::TruncateToInt32(hole->GetNumber("x", 0)), VK50::TruncateToInt32(hole->GetNumber("y", 0)),
               VK50::TruncateToInt32(hole->GetNumber("r", 0))});
    }
  }
  LoadImage();
  // Without holes no mesh is built, and Draw falls back to a single quad.
  if (!mHoles.empty()) BuildMesh(mColumns, mRows, VK50::TRect(0, 0, GetWidth(), GetHeight()));
  if (VK50::TWindowAnim* anim = GetAnim()) anim->Schedule(kPeriodMs);
}

bool TSky::BuildMesh(int columns, int rows, const VK50::TRect& rect) {
  mBase.clear();
  mVertices.clear();
  mIndices.clear();
  // Clearing first means a failed build leaves mBase empty, which Draw reads as draw one quad.
  if (columns < 2 || rows < 2) return false;
  if (static_cast<long long>(columns) * rows > VK50::TDraw2d::kBatchVertices) {
    VK50::Log(VK50::FormatString("TSky: a %d x %d hole mesh is over the drawer's %d vertices; drawn as one image",
                                 columns, rows, VK50::TDraw2d::kBatchVertices));
    return false;
  }
  const float width = static_cast<float>(rect.right - rect.left);
  const float height = static_cast<float>(rect.bottom - rect.top);
  mBase.reserve(static_cast<std::size_t>(columns) * rows);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      // u and v run from 0 to 1 across the grid. The columns - 1 divisor is at least 1 after the
      // check above.
      const float u = static_cast<float>(c) / static_cast<float>(columns - 1);
      const float v = static_cast<float>(r) / static_cast<float>(rows - 1);
      std::uint32_t color = 0xFFFFFFFFu;
      for (const THole& hole : mHoles) {
        const float dx = static_cast<float>(c) - static_cast<float>(hole.x);
        const float dy = static_cast<float>(r) - static_cast<float>(hole.y);
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d >= static_cast<float>(hole.r)) continue;
        // d / r becomes the alpha byte, so alpha grows from 0 at a hole's centre to full at its
        // rim, and where holes overlap the smallest alpha wins. Example: a hole at (2, 2) with r 4
        // gives vertex (2, 4) the byte for 0.5.
        const std::uint32_t alpha = VK50::ChannelToByte(d / static_cast<float>(hole.r));
        if (alpha < (color >> 24)) color = WithAlphaByte(color, static_cast<std::uint8_t>(alpha));
      }
      mBase.push_back({rect.left + width * u, rect.top + height * v, 0, color, u, v});
    }
  }
  mVertices = mBase;
  MakeGridIndices(columns, rows, mIndices);
  return true;
}

void TSky::StartSplash() {
  mSplashStart = mSplashLevel;
  // A random 0 to 1 is added to the current level and clamped, so every splash peaks between 0.5
  // and 1.
  mSplashTarget = std::clamp(static_cast<float>(crt_rand() % 101) / 100 + mSplashLevel, 0.5f, 1.0f);
  // Rise time is 0 to 0.05 s plus 0.05 / freq; at freq 1 that is 0.05 to 0.10 s.
  mSplashDuration = static_cast<float>(crt_rand() % 6) / 100 + 0.05f / mFreq;
  ++mSplashCount;
  mSplashWait = static_cast<float>(crt_rand() % 51) / (mFreq * 100) + 0.1f;
  // Every third splash adds 0.5 to 2.5 s to the wait, grouping splashes into bursts of three.
  if (mSplashCount >= 3) {
    mSplashCount = 0;
    mSplashWait += static_cast<float>(crt_rand() % 201) / 100 + 0.5f;
  }
  mSplashTimer = 0;
}

void TSky::Modify(float dt) {
  if (!mAnimActive) return;
  mOffsetX = WrapOffset(mOffsetX + mSpeed * dt);
  mOffsetY = WrapOffset(mOffsetY + mSpeedY * dt);
  if (VK50::TWindowManager* manager = VK50::TWindowManager::Get()) manager->SetLayoutChanged();
  // A frequency of 0 would make every splash endless: no splashes then.
  if (mSplash <= 0 || mFreq <= 0) return;
  mSplashTimer += dt;
  // During the rise the level interpolates from start to target. Afterwards it falls by 1 per
  // second, so a peak of 1 fades out in one second.
  if (mSplashTimer < mSplashDuration) {
    mSplashLevel = mSplashStart + (mSplashTarget - mSplashStart) * std::clamp(mSplashTimer / mSplashDuration, 0.0f, 1.0f);
  } else {
    mSplashLevel -= dt;
  }
  mSplashLevel = std::clamp(mSplashLevel, 0.0f, 1.0f);
  mSplashWait -= dt;
  // mSplashDuration is 0 only before the first splash, so the first tick with splashes on starts
  // one at once instead of waiting out the initial 2 s.
  if (mSplashWait < 0 || mSplashDuration == 0) StartSplash();
  // Example: level 1 with splash 1 gives alpha 0.7.
  SetAlpha(std::clamp(mSplashLevel * 0.7f * mSplash, 0.0f, 1.0f));
}

void TSky::Draw() {
  LoadImage();
  const std::shared_ptr<VK50::TTexture>& texture = GetTexture();
  if (texture == nullptr) return;
  const VK50::TRect rect = GetScreenRect();
  const float alpha = GetEffectiveAlpha();
  VK50::TDraw2d& drawer = VK50::TDraw2d::GetInstance();
  // The returned mode is set back at the end, so later drawing keeps its own addressing.
  const int addressing = drawer.SetAddressMode(kWrapAddressing);
  drawer.SetTexOrigin(mOffsetX, mOffsetY);
  if (mBase.empty()) {
    drawer.DrawImage(rect, texture, VK50::TColor(1, 1, 1, alpha));
  } else {
    for (std::size_t i = 0; i < mBase.size(); ++i) {
      const VK50::TVertex2d& base = mBase[i];
      VK50::TVertex2d& vertex = mVertices[i];
      // Starting each frame from mBase keeps the offsets from accumulating across frames.
      vertex = base;
      vertex.u += mOffsetX;
      vertex.v += mOffsetY;
      // The hole alpha from the build scales the window's alpha: a hole alpha of 0.5 with window
      // alpha 0.7 draws at 0.35.
      const float holeAlpha = static_cast<float>(base.color >> 24) / 255.0f;
      vertex.color = WithAlphaByte(base.color, static_cast<std::uint8_t>(VK50::ChannelToByte(holeAlpha * alpha)));
    }
    drawer.DrawTexturedMesh(texture, rect, mVertices.data(), static_cast<int>(mVertices.size()), mIndices.data(),
                            static_cast<int>(mIndices.size()));
  }
  drawer.SetTexOrigin(0, 0);
  drawer.SetAddressMode(addressing);
}
