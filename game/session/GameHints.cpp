/*
 * Implements the hint and sparkle effects and the small scene queries. Names are looked up either
 * below the window manager's root or below the game window, and are cast to the class each
 * function needs. TNamedEmitter holds one emitter flight: MoveAbilityFx sets it and
 * UpdateNamedEmitter advances it on each game update. The sparkle, inventory and opaque effect
 * sprites are each made once, on first need, and then kept by TGame.
 */
#include "game/session/GameHints.h"

#include <cmath>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/gui/TWindow.h"
#include "core/render/TTexture.h"
#include "game/base/GameWindowLookup.h"
#include "game/base/TAni.h"
#include "game/base/TAniList.h"
#include "game/session/TGame.h"
#include "game/base/TGameThread.h"
#include "game/base/TWindowRGBA.h"
#include "game/fx/TFxEmitter.h"
#include "game/fx/TFxSprite.h"
#include "game/fx/THintAnimation.h"
#include "game/items/ItemVisitors.h"
#include "game/items/TGameItem.h"
#include "game/items/TISpyWindow.h"

using VK50::TString;
using VK50::TWindow;

namespace {

// A byte of a pixel counts as opaque above this.
constexpr std::uint32_t kOpaqueByte = 10;

TWindow* FindOnScreen(const TString& name) {
  TWindow* root = GetRootWindow();
  return root != nullptr ? TWindow::FindChild(root, name, -1) : nullptr;
}

TWindow* FindInGameWindow(const TString& name) {
  TGame* game = TGame::Get();
  return game != nullptr ? TWindow::FindChild(game, name, -1) : nullptr;
}

TFxEmitter* FindEmitterOnScreen(const TString& name) { return TFxEmitter::Cast(FindOnScreen(name)); }

}  // namespace

TWindow* FindSparkleItemBelow(TGame&, TWindow* root) {
  if (root == nullptr) return nullptr;
  FindSparkleItemSpider spider;
  root->VisitChildren(spider, false);
  TGameItem* item = spider.GetBest();
  // Only the item the spider chose gets the sparkle request.
  if (item != nullptr) item->SetSparkleRequested(true);
  return item;
}

std::vector<std::uint8_t> MakeOpaqueMask(VK50::TTexture& texture, int& width, int& height) {
  width = 0;
  height = 0;
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  const int w = texture.GetWidth();
  const int h = texture.GetHeight();
  // A zero-sized texture or a failed lock gives an empty mask, with width and height left at 0.
  if (w <= 0 || h <= 0 || !texture.Lock(pixels, pitch, 1)) return {};
  std::vector<std::uint8_t> mask;
  // The row length of the surface may exceed the picture's width; the mask
  // keeps only the picture, so the frame reads it with the width it gets.
  if (pixels != nullptr && pitch >= w) {
    mask.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
      // The pitch counts whole pixels; with w 3 and pitch 4, row 1 starts at pixel 4 of the
      // surface but at index 3 of the mask.
      const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch);
      for (int x = 0; x < w; ++x) {
        const std::uint32_t p = row[x];
        // Every byte must exceed the threshold: 0xFF0B0B0B counts as opaque (0x0B is 11), while
        // 0xFF0A0A0A does not (0x0A is 10).
        const bool opaque = (p & 0xFF) > kOpaqueByte && ((p >> 8) & 0xFF) > kOpaqueByte &&
                            ((p >> 16) & 0xFF) > kOpaqueByte && ((p >> 24) & 0xFF) > kOpaqueByte;
        mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = opaque ? 1 : 0;
      }
    }
    // The sizes are set only once the mask is filled, so an empty mask always comes with width and
    // height 0.
    width = w;
    height = h;
  }
  // Unlock follows every successful lock, including when the pixels could not be used.
  texture.Unlock();
  return mask;
}

const std::shared_ptr<TFxSprite>& TGame::GetSparkleFx() {
  // Made on the first call; later calls return the same member.
  if (mSparkleFx == nullptr) mSparkleFx = CreateFxSprite(0, "fx/sparkle.lua");
  return mSparkleFx;
}

void TGame::CreateInventoryFx() {
  if (mInventoryFx.GetSprite() != nullptr) return;
  mInventoryFx.SetSprite(CreateFxSprite(0, "fx/inventory.lua"));
  // Parked far off screen and inactive until a script moves it.
  mInventoryFx.SetPosition(-1000.0f, -1000.0f, 1.0f);
  mInventoryFx.RunScript("gActive = false;");
}

void TGame::CreateOpaqueFx() {
  if (mOpaqueFx.GetSprite() == nullptr) mOpaqueFx.SetSprite(CreateFxSprite(0, "fx/sparkling_op.lua"));
}

void TGame::UpdateNamedEmitter(float seconds) {
  TNamedEmitter& flight = mNamedEmitter;
  if (!flight.name.HasText()) return;
  // Time keeps counting while no emitter of the name is found.
  flight.elapsed += seconds;
  TFxEmitter* emitter = FindEmitterOnScreen(flight.name);
  if (emitter == nullptr || flight.elapsed < kEmitterWaitSeconds) return;
  // This branch runs only when wait ≤ elapsed < duration − hold, so span is always positive. With
  // duration 2, span is 1.25, and at elapsed 1.0 (t 0.5) the emitter has covered 0.4 of the way.
  if (flight.elapsed < flight.duration - kEmitterHoldSeconds) {
    const float t = flight.elapsed - kEmitterWaitSeconds;
    const float span = flight.duration - kEmitterWaitSeconds - kEmitterHoldSeconds;
    const float dx = (flight.target[0] - flight.start[0]) * t / span;
    const float dy = (flight.target[1] - flight.start[1]) * t / span;
    // Across the line of flight; a zero offset stays zero.
    float nx = dy;
    float ny = -dx;
    const float length = std::sqrt(nx * nx + ny * ny);
    if (length > 0.0f) {
      nx /= length;
      ny /= length;
    }
    // The amplitude shrinks linearly; at t 0.5 of span 1.25 it is 40 × 0.6 = 24 pixels before the
    // sine.
    const float wobble = std::sin(kEmitterWobbleRate * t) * (1.0f - t / span) * kEmitterWobblePixels;
    emitter->SetFxPosition(flight.start[0] + dx + nx * wobble, flight.start[1] + dy + ny * wobble);
    return;
  }
  // From duration − hold until duration the emitter only holds the target; at the end the flight
  // is cleared and the effect is switched off. A duration below 0.75 s skips the flight and goes
  // straight to holding.
  if (flight.elapsed >= flight.duration) {
    flight.name = TString();
    flight.elapsed = 0.0f;
    emitter->DeactivateFx();
  }
  emitter->SetFxPosition(flight.target[0], flight.target[1]);
}

namespace HintApi {

void Hint_MoveFx(int index, float x1, float y1, float x2, float y2) {
  TGame* game = TGame::Get();
  if (game == nullptr) return;
  if (THintAnimation* hint = game->GetHintAnimation(index)) hint->Start(x1, y1, x2, y2);
}

// Always the first hint animation.
void MoveHintFx(float x1, float y1, float x2, float y2) { Hint_MoveFx(0, x1, y1, x2, y2); }

void HideHintFx() {
  if (TGame* game = TGame::Get()) game->HideHintFx();
}

void AnimateFxOpaque(TString name, float seconds) {
  TGame* game = TGame::Get();
  TGameItem* item = TGameItem::Cast(FindOnScreen(name));
  if (game == nullptr || item == nullptr) return;
  game->CreateOpaqueFx();
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> mask;
  // Without a texture the mask stays empty, with width 0.
  if (item->GetTexture() != nullptr) mask = MakeOpaqueMask(*item->GetTexture(), width, height);
  game->StartOpaqueFx(item, std::move(mask), width, seconds);
}

void MoveAbilityFx(TString name, float x, float y, float seconds) {
  TGame* game = TGame::Get();
  if (game == nullptr) return;
  TNamedEmitter& flight = game->GetNamedEmitter();
  // The name is stored before the lookup, so when no emitter is found only the name changes and
  // the other fields keep their earlier values.
  flight.name = name;
  TFxEmitter* emitter = FindEmitterOnScreen(name);
  if (emitter == nullptr) return;
  const VK50::TVec2 start = emitter->GetFxPosition();
  flight.start[0] = start.x;
  flight.start[1] = start.y;
  flight.start[2] = 1.0f;
  flight.target[0] = x;
  flight.target[1] = y;
  flight.target[2] = 1.0f;
  flight.duration = seconds;
  flight.elapsed = 0.0f;
  // The effect is loaded before it is switched on.
  emitter->LoadFx();
  SetFxActive(emitter->GetFx(), true);
}

float GetSkyAlpha(TString name) {
  TWindowRGBA* window = TWindowRGBA::Cast(FindInGameWindow(name));
  return window != nullptr ? window->GetAlpha() : 0.0f;
}

bool IsISpyContoursInHud(TString name) {
  TISpyWindow* scene = TISpyWindow::Cast(FindOnScreen(name));
  return scene != nullptr && scene->IsContours();
}

void InitISpy(TString name, TString item) {
  if (TISpyWindow* scene = TISpyWindow::Cast(FindOnScreen(name))) scene->SetNameText(TISpyWindow::kLocalItemName, item);
}

bool ISpy_GetHintItem(TString name, VK50::TLuaTable* table) {
  // The table belongs to the script that passed it.
  TISpyWindow* scene = TISpyWindow::Cast(FindInGameWindow(name));
  return scene != nullptr && table != nullptr && scene->GetHintItem(*table);
}

float GetISpyHint(TString name, int coordinate) {
  VK50::Log("'GetISpyHint(ispyName, cindex)' function is now deprecated use 'ISpy_GetHintItem(ispyName)' instead!");
  TISpyWindow* scene = TISpyWindow::Cast(FindInGameWindow(name));
  if (scene == nullptr) return 0.0f;
  const VK50::TPoint point = scene->GetHintPosition();
  // Any nonzero coordinate selects y.
  return static_cast<float>(coordinate != 0 ? point.y : point.x);
}

bool StopGlobalAction(TString name) {
  TGame* game = TGame::Get();
  TGameThread* thread = game != nullptr ? game->GetGameThread() : nullptr;
  // The answer is true even without a game or a game thread.
  if (thread == nullptr) return true;
  TAni** slot = TAniList::FindActionSlot(thread->GetAniList(), name, false);
  // A slot may exist yet hold no action, and then nothing is stopped.
  if (slot != nullptr && *slot != nullptr) (*slot)->Stop();
  return true;
}

}  // namespace HintApi

VK50::TWindow* TGame::FindSparkleItem(VK50::TWindow* window) { return FindSparkleItemBelow(*this, window); }

void TGame::UpdateHint(THintAnimation& hint, float delta) { hint.Update(delta); }

// Only the first animation is stopped, and the index matches MoveHintFx.
void TGame::HideHintFx() {
  if (THintAnimation* hint = GetHintAnimation(0)) hint->Stop();
}
