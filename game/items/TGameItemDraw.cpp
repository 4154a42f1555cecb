// The item's picture: its sprite or image with colour, alpha and transform,
// the cross-fades to the swap and HUD images, and the count text of an item
// in the inventory.
#include <algorithm>
#include <cmath>

#include <lua.hpp>

#include "core/foundation/TDrawTransform.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/render/TDraw2d.h"
#include "core/render/TRenderer.h"
#include "core/render/TTextGraphic.h"
#include "core/render/TTexture.h"
#include "core/script/LuaScriptAccess.h"
#include "core/sprite/TAnimatedSprite.h"
#include "core/script/TScript.h"
#include "game/items/ItemScript.h"
#include "game/base/TGameBase.h"
#include "game/items/TGameInventory.h"
#include "game/items/TGameItem.h"
#include "game/items/TISpyWindowBW.h"
#include "platform/win32_system.h"

using VK50::TColor;
using VK50::TRect;
using VK50::TString;

namespace {

constexpr int kCountTextFlags = 0x1a;  // right, bottom, no wrapping

// One image draw with the item's transform settings; the drawer keeps its
// settings between callers, so every one that is changed is put back.
struct TImageSettings {
  float angle = 0, zoom = 1;
  bool hFlip = false, vFlip = false;
  int blend = 0;
  VK50::TVec2 pivot, mapping;
};

void DrawWith(const TImageSettings& s, const TRect& rect, const std::shared_ptr<VK50::TTexture>& texture,
              const TColor& colour, bool quad, float zoomX, float zoomY, float skewX, float skewY) {
  if (texture == nullptr || colour.a <= 0) return;
  VK50::TDraw2d& draw = VK50::TDraw2d::GetInstance();
  draw.SetRotation(s.angle);
  draw.SetScale(s.zoom);
  draw.SetFlips(s.hFlip, s.vFlip);
  draw.SetOffset(s.pivot.x, s.pivot.y);
  draw.SetTexOrigin(s.mapping.x, s.mapping.y);
  const int oldBlend = draw.SetBlendMode(s.blend);
  if (quad) {
    draw.DrawTexturedQuad(rect, texture, colour, zoomX, zoomY, skewX, skewY);
  } else {
    draw.DrawImage(rect, texture, colour);
  }
  draw.SetBlendMode(oldBlend);
  draw.SetFlips(false, false);
  draw.SetOffset(0, 0);
  draw.SetTexOrigin(0, 0);
}

}  // namespace

bool TGameItem::NoClip() const {
  return mClipMode == 2 ||
         (mClipMode == 0 && (mAngle != 0 || mZoom != 1 || mSkewX != 0 || mSkewY != 0));
}

TGameItem::TMorphFrames TGameItem::MorphFrames(float age, int morphTime, int morphPhase, int frameCount,
                                               bool looped) {
  TMorphFrames frames;
  if (morphTime <= 0 || frameCount <= 0) return frames;
  // Checked: a live age may run past what a save holds.
  long long tms = VK50::TruncateToInteger<long long>(static_cast<double>(age) * 1000.0 + morphPhase);
  if (!looped) {
    const long long last = static_cast<long long>(frameCount) * morphTime - morphTime - 1;
    tms = std::clamp(tms, 0LL, std::max(0LL, last));
  }
  const long long k = tms / morphTime;
  frames.f = static_cast<float>(tms % morphTime) / static_cast<float>(morphTime);
  frames.a = static_cast<int>(k % frameCount);
  frames.b = static_cast<int>((k + 1) % frameCount);
  return frames;
}

void TGameItem::RenderMorphTarget() {
  if (mMorphMode != 2 || mMorphTime <= 0 || mSprite == nullptr || mTexture == nullptr || !mTexture->IsRenderTarget()) {
    return;
  }
  VK50::TRenderer* renderer = VK50::TRenderer::GetInstance();
  if (renderer == nullptr) return;
  const TMorphFrames frames = MorphFrames(mAge, mMorphTime, mMorphPhase, mSprite->GetFrameCount(), mLooped);
  const TRect whole(0, 0, mTexture->GetWidth(), mTexture->GetHeight());
  const VK50::TVec3 origin = renderer->GetProjectionOffset();
  renderer->SetProjectionOffset(VK50::TVec3());
  renderer->PushViewport(whole);
  renderer->PushClipRect(whole);
  if (renderer->BeginRenderTarget(mTexture)) {
    // Cleared while the new target's full viewport holds.
    renderer->ClearColor(TColor(0, 0, 0, 0));
    {
      VK50::T2dDrawScope scope;
      // Each frame added (blend mode 2) with its weight in the sprite's own
      // colour: opaque frames leave (1 - f) * a + f * b at full alpha.
      VK50::TDrawTransform transform(VK50::TVec2(0, 0));
      transform.mode = 2;
      const TColor own = mSprite->GetTransform().color;
      const float weights[2] = {1 - frames.f, frames.f};
      const int frame[2] = {frames.a, frames.b};
      for (int i = 0; i < 2; ++i) {
        if (weights[i] <= 0) continue;
        mSprite->GetTransform().color = TColor(weights[i], weights[i], weights[i], 1);
        mSprite->SetFrame(frame[i]);
        mSprite->Draw(transform, -1);
      }
      renderer->Flush();
      mSprite->GetTransform().color = own;
    }
    renderer->EndRenderTarget();
  }
  renderer->PopClipRect();
  renderer->PopViewport();
  renderer->SetProjectionOffset(origin);
}

TString TGameItem::GetCountText() const {
  if (!IsCountable() || HasState(itAvailable) || HasState(itJoinStack) || !HasState(itUsable)) return TString();
  return TString::Printf("%d/%d", mCount, mMaxCount);
}

void TGameItem::DrawIntoSceneImage() {
  if (!HasTexture()) return;
  const VK50::TRect rect = GetScreenRect();
  VK50::TRenderer::GetInstance()->SetProjectionOffset(
      VK50::TVec3(static_cast<float>(rect.left), static_cast<float>(rect.top), 0.0f));
  Draw();
}

void TGameItem::Draw() {
  LoadImage();
  float alpha = GetAlpha();
  if (const TWindowRGBA* parent = TWindowRGBA::Cast(GetParent())) alpha *= parent->GetEffectiveAlpha();
  const TRect local = GetLocalRect();
  if (!HasState(itHidden) && alpha > 0) {
    VK50::TRenderer* renderer = VK50::TRenderer::GetInstance();
    bool pushed = false;
    if (NoClip() && renderer != nullptr) {
      const VK50::TWindow* parent = GetParent();
      renderer->PushClipRect(mClipByParent && parent != nullptr ? parent->GetScreenRect() : TRect(0, 0, 1 << 20, 1 << 20));
      pushed = true;
    }
    const TColor colour = GetColor();
    const TColor tinted{colour.r, colour.g, colour.b, alpha};
    TImageSettings settings;
    settings.angle = mAngle;
    settings.zoom = mZoom;
    settings.hFlip = mHFlip;
    settings.vFlip = mVFlip;
    settings.blend = mBlend;
    settings.pivot = mOriginOffset;
    settings.mapping = mMappingOffset;
    if (mSprite != nullptr) {
      const int frameCount = mSprite->GetFrameCount();
      const TRect frame = mSprite->GetAnimatedTexture() != nullptr ? mSprite->GetAnimatedTexture()->GetFrameRect(0) : TRect();
      const float fw = static_cast<float>(std::max(1, frame.right - frame.left)) * mZoom;
      const float fh = static_cast<float>(std::max(1, frame.bottom - frame.top)) * mZoom;
      VK50::TDrawTransform transform(VK50::TVec2(0, 0));
      transform.transform[0] = static_cast<float>(GetWidth()) / fw;
      transform.transform[4] = static_cast<float>(GetHeight()) / fh;
      // A sprite draws in its own colour; a parent record passes on its
      // factor: the item's tint goes to the sprite, alpha and weights to the
      // factor.
      mSprite->GetTransform().color = TColor(colour.r, colour.g, colour.b, 1);
      transform.factor = alpha;
      if (mMorphTime == 0) {
        mSprite->Draw(transform, -1);
      } else if (mMorphMode == 2) {
        // The morph is already blended into the image texture (Update).
        if (mTexture != nullptr && mTexture->IsRenderTarget()) {
          DrawWith(settings, local, mTexture, tinted, false, 1, 1, 0, 0);
        }
      } else if (mMorphMode == 0 || mMorphMode == 1) {
        const TMorphFrames frames = MorphFrames(mAge, mMorphTime, mMorphPhase, frameCount, mLooped);
        transform.mode = mMorphMode == 0 ? 2 : 0;
        transform.factor = alpha * (1 - frames.f);
        mSprite->SetFrame(frames.a);
        mSprite->Draw(transform, -1);
        transform.factor = alpha * frames.f;
        mSprite->SetFrame(frames.b);
        mSprite->Draw(transform, -1);
      }
    } else if (mSwapTexture != nullptr) {
      DrawWith(settings, local, mTexture, {colour.r, colour.g, colour.b, alpha * (1 - mSwapFactor)}, false, 1, 1, 0, 0);
      DrawWith(settings, local, mSwapTexture, {colour.r, colour.g, colour.b, alpha * mSwapFactor}, false, 1, 1, 0, 0);
    } else {
      if (mHudImageFactor < 1) {
        const bool quad = mSkewX != 0 || mSkewY != 0 || mZoomX != 1 || mZoomY != 1;
        DrawWith(settings, local, mTexture, {colour.r, colour.g, colour.b, alpha * (1 - mHudImageFactor)}, quad,
                 mZoomX, mZoomY, mSkewX, mSkewY);
      }
      if (mHudImageFactor != 0 && mHudTexture != nullptr) {
        const int cx = local.right / 2;
        const int cy = local.bottom / 2;
        const TRect hud(cx - mHudDrawW / 2, cy - mHudDrawH / 2, cx - mHudDrawW / 2 + mHudDrawW,
                        cy - mHudDrawH / 2 + mHudDrawH);
        // The drawer places a rectangle at the window's origin: the HUD
        // image's place goes through the projection offset.
        const VK50::TVec3 origin = renderer != nullptr ? renderer->GetProjectionOffset() : VK50::TVec3();
        if (renderer != nullptr) {
          renderer->SetProjectionOffset(VK50::TVec3(origin.x + static_cast<float>(hud.left),
                                                    origin.y + static_cast<float>(hud.top), origin.z));
        }
        DrawWith(settings, hud, mHudTexture, {colour.r, colour.g, colour.b, alpha * mHudImageFactor}, false, 1, 1,
                 0, 0);
        if (renderer != nullptr) renderer->SetProjectionOffset(origin);
      }
    }
    const TString count = GetCountText();
    if (count.HasText()) {
      // The inventory's count style; the default one without an inventory.
      static const TFontStyle kDefaultFont;
      const TGameInventory* inventory = TGameInventory::Get();
      const TFontStyle& font = inventory != nullptr ? inventory->GetCountFont() : kDefaultFont;
      const VK50::TPoint offset = inventory != nullptr ? inventory->GetCountTextOffset() : VK50::TPoint();
      TRect box(std::max(0, offset.x), std::max(0, offset.y), std::max(0, local.right + offset.x),
                std::max(0, local.bottom + offset.y));
      std::shared_ptr<VK50::TTextGraphic> text = VK50::TTextGraphic::Create(
          font.WrapWithOutline(count), box.right - box.left, box.bottom - box.top, kCountTextFlags, font.font,
          font.size, font.color);
      if (text != nullptr) {
        const TRect extent = text->GetTextRect(1.0f);
        const int missing = (extent.right - extent.left) - (box.right - box.left);
        if (missing > 0) {
          // Widened on both sides, half the missing width each (rounded).
          box.left -= (missing + 1) / 2;
          box.right += missing - (missing + 1) / 2;
          text->SetWrapSize(box.right - box.left, box.bottom - box.top);
        }
        // Text goes through the 2D batch, which the image drawing above leaves.
        const bool began = renderer != nullptr && !renderer->IsIn2d() && renderer->Begin2d();
        // The offset may set the count beside the picture (below or right
        // of it): it keeps to the inventory, not to the item's rectangle.
        const VK50::TWindow* bar = GetParent();
        if (renderer != nullptr && bar != nullptr) renderer->PushClipRect(bar->GetScreenRect());
        text->Draw(static_cast<float>(box.left), static_cast<float>(box.top), box.bottom, 1.0f, alpha, false);
        if (renderer != nullptr && bar != nullptr) renderer->PopClipRect();
        if (began) renderer->End2d();
      }
    }
    if (pushed) renderer->PopClipRect();
  }
  UpdateSparkles();
  if (IsHitShapeDebugOn()) DrawShapes();
}

void TGameItem::UpdateSparkles() {
  // Every item asks on every frame: the script's switch is read only when
  // a sparkle waits.
  if (!mSparkleRequested) return;
  if (VK50::TScript* script = VK50::GetGuiScript()) {
    lua_State* state = script->GetState();
    VK50::LuaRawGetGlobal(state, "areSparklesNeeded");
    const bool off = lua_isnumber(state, -1) != 0 && lua_tonumber(state, -1) == 0;
    lua_pop(state, 1);
    if (off) mSparkleRequested = false;
  }
  if (!mSparkleRequested) return;
  mLastSparkleTime = timeGetTime();
  mSparkleRequested = false;
  // The game's shared sparkle goes to the item the sparkle search chose.
  TGameBase* game = TGameBase::Get();
  if (game == nullptr) return;
  const std::shared_ptr<TFxSprite>& sparkle = game->GetSparkleFx();
  if (sparkle != nullptr) {
    const VK50::TPoint centre = GetScreenCentre(this);
    sparkle->SetPosition(static_cast<float>(centre.x) + mSparkleOffset.x,
                         static_cast<float>(centre.y) + mSparkleOffset.y);
    SetFxActive(sparkle, true);
  }
}

void TGameItem::StartSwapBack(float time) {
  if (!mSwapped && mSwapTexture == nullptr && !mSwapImage.HasText()) return;
  if (TISpyWindowBW* scene = TISpyWindowBW::Cast(GetParent())) {
    const VK50::TRect r = GetRect();
    scene->RevealAt({r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2});
  }
  mSwapDuration = time;
  mSwapTime = 0;
  if (!mSwapActive) StartAnimTask();
  mSwapActive = true;
}
