// The game controller's cursor and tip (TGame members declared in TGame.h).
#include "core/script/LuaScriptAccess.h"
#include "game/session/GameCursor.h"

#include <algorithm>
#include <cstring>

#include "core/app/TMainWindow.h"
#include "core/app/TWin32Input.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TText.h"
#include "core/render/TTextGraphic.h"
#include "core/gui/TKeptChildLookup.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/script/TScript.h"
#include "core/sprite/TAnimatedSprite.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/render/TTexture.h"
#include "game/ui/TCustomCursor.h"
#include "game/session/TGame.h"
#include "game/base/ItemSetters.h"
#include "game/base/TSettings.h"
#include "game/base/TWindowRGBA.h"

using VK50::TString;

namespace {

struct TCursorName {
  const char* name;
  std::int32_t id;
};

constexpr TCursorName kCursorNames[] = {
    {"cursor/cursor", 0},           {"cursor/cursor_in", 1},          {"cursor/cursor_up", 1},
    {"cursor/cursor_down", 1},      {"cursor/hand", 2},               {"cursor/mirror", 3},
    {"cursor/ability_01_cursor", 4}, {"cursor/ability_02_cursor", 4}, {"cursor/ability_03_cursor", 4},
    {"cursor/ability_04_cursor", 4}, {"cursor/ability_05_cursor", 4}, {"cursor/cursor_ab1", 5},
    {"cursor/cursor_ab2", 5},        {"cursor/cursor_ab3", 5},        {"cursor/cursor_ab4", 5},
    {"cursor/cursor_ab5", 5},        {"cursor/cursor_right", 6},      {"cursor/cursor_left", 6},
};

// The Windows cursor of each id 0 to 6.
const LPCWSTR kSystemCursors[] = {IDC_ARROW, IDC_SIZENS, IDC_HAND, IDC_HELP, IDC_NO, IDC_HELP, IDC_SIZEWE};

HCURSOR sLoadedCursor = nullptr;

VK50::TWin32Input* HostInput() {
  VK50::TMainWindow* host = VK50::TMainWindow::GetInstance();
  return host != nullptr ? host->GetInput() : nullptr;
}

TCustomCursor* CustomCursor() {
  TSettings* settings = TSettings::Get();
  return settings != nullptr ? settings->GetCustomCursor() : nullptr;
}

bool UsesCustomCursor() {
  TSettings* settings = TSettings::Get();
  return settings != nullptr && settings->IsCustomCursor();
}

void SetCustomCursorVisible(bool visible) {
  if (TCustomCursor* cursor = CustomCursor()) cursor->SetCursorVisible(visible);
}

// The pointer's picture without a custom cursor of the game's: a square of
// this size from the pointer down and right, as the system arrow covers.
constexpr std::int32_t kPointerSize = 32;
// Room left between a tip and the pointer's picture.
constexpr std::int32_t kTipGap = 4;
// A button's tip stands on its back, which starts this far left of the text.
constexpr std::int32_t kTipBackOffset = -30;

// An offset from the pointer (the tip's shift, the hot spot) past any screen
// is held there, so that the places made from it (the pointer's plus the
// offset, and the tip's edges around them) stay in the 32-bit range.
float HeldPointerOffset(float offset) {
  constexpr float kMaxOffset = 1 << 20;
  return std::clamp(offset, -kMaxOffset, kMaxOffset);
}

bool Overlap(const VK50::TRect& a, const VK50::TRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

VK50::TRect Moved(const VK50::TRect& r, std::int32_t x, std::int32_t y) {
  return {r.left + x, r.top + y, r.right + x, r.bottom + y};
}

// The area a tip covers relative to where its text starts: the text's own
// extent (not its window's, which may be wider than the words) and, for a
// button's tip, the back behind it at the back's offset. Empty without a
// laid-out text.
VK50::TRect TipBox(VK50::TWindow* tip, VK50::TWindow* back, VK50::TPoint backOffset) {
  VK50::TText* text = VK50::CastToText(tip);
  if (text == nullptr || text->GetGraphic() == nullptr) return {0, 0, 0, 0};
  const VK50::TRect extent = text->GetGraphic()->GetTextRect(1.0f);
  const VK50::TRect box{0, 0, std::max(extent.right, 0), std::max(extent.bottom, text->GetHeight())};
  if (back == nullptr) return box;
  return VK50::TRect::Union(box, Moved({0, 0, back->GetWidth(), back->GetHeight()}, backOffset.x, backOffset.y));
}

// Where the text of a tip asked for at `wanted` starts so that the tip lies
// whole inside `bounds` and clear of `pointer` (the pointer's picture), all
// in one frame of reference. Tried in turn, each first moved into the
// bounds: the place asked for, right of the pointer, below it, above it;
// when none is clear, the last. With no pointer, the place asked for.
VK50::TPoint PlaceTip(const VK50::TRect& box, VK50::TPoint wanted, const VK50::TRect* pointer,
                      const VK50::TRect& bounds) {
  const auto inside = [&](VK50::TPoint at) {
    // The right and bottom edges first, so a tip wider than the bounds
    // keeps its start on them.
    if (at.x + box.right > bounds.right) at.x = bounds.right - box.right;
    if (at.x + box.left < bounds.left) at.x = bounds.left - box.left;
    if (at.y + box.bottom > bounds.bottom) at.y = bounds.bottom - box.bottom;
    if (at.y + box.top < bounds.top) at.y = bounds.top - box.top;
    return at;
  };
  VK50::TPoint at = inside(wanted);
  if (pointer == nullptr || !Overlap(Moved(box, at.x, at.y), *pointer)) return at;
  const VK50::TPoint tries[] = {
      {pointer->right + kTipGap - box.left, wanted.y},
      {wanted.x, pointer->bottom + kTipGap - box.top},
      {wanted.x, pointer->top - kTipGap - box.bottom},
  };
  for (const VK50::TPoint& place : tries) {
    at = inside(place);
    if (!Overlap(Moved(box, at.x, at.y), *pointer)) return at;
  }
  return at;
}

// Makes the loaded cursor the current one when it differs.
void ShowLoadedCursor() {
  if (sLoadedCursor != nullptr && GetCursor() != sLoadedCursor) SetCursor(sLoadedCursor);
}

VK50::TWindow* FindUnderRoot(const char* name) {
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  return manager != nullptr ? VK50::TWindow::FindChild(manager->GetScreen(), name, -1) : nullptr;
}

void SetWindowText(VK50::TWindow* window, const TString& text) {
  if (VK50::TText* t = VK50::CastToText(window)) t->SetText(text);
}

void SetWindowAlpha(VK50::TWindow* window, float alpha) {
  if (TWindowRGBA* rgba = TWindowRGBA::Cast(window)) rgba->SetAlpha(alpha);
}

bool IsZero(const float (&colour)[4]) {
  return colour[0] == 0.0f && colour[1] == 0.0f && colour[2] == 0.0f && colour[3] == 0.0f;
}

// Where a tip's text starts: PlaceTip in the frame of the text's parent,
// clear of the game's pointer.
VK50::TPoint PlaceTipText(const TGame& game, VK50::TWindow* text, VK50::TWindow* back, VK50::TPoint wanted) {
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  const VK50::TWindow* screen = manager != nullptr ? manager->GetScreen() : nullptr;
  VK50::TWindow* parent = text->GetParent();
  if (screen == nullptr || parent == nullptr) return wanted;
  // In the tip's parent's frame, where its position is given.
  const VK50::TRect origin = parent->GetScreenRect();
  const VK50::TRect bounds = Moved(screen->GetScreenRect(), -origin.left, -origin.top);
  const VK50::TRect box = TipBox(text, back, {kTipBackOffset, 0});
  TCustomCursor* cursor = CustomCursor();
  if (cursor == nullptr) return PlaceTip(box, wanted, nullptr, bounds);
  // The pointer's picture: the game's cursor drawn at the pointer plus its
  // hot spot, or the system's arrow.
  VK50::TRect pointer{VK50::TruncateToInt32(cursor->GetX()) - origin.left,
                      VK50::TruncateToInt32(cursor->GetY()) - origin.top, 0, 0};
  std::int32_t width = kPointerSize, height = kPointerSize;
  const std::shared_ptr<VK50::TTexture> picture =
      UsesCustomCursor() && game.GetCursorSprite() != nullptr ? game.GetCursorSprite()->GetTexture() : nullptr;
  if (picture != nullptr) {
    pointer.left += VK50::TruncateToInt32(game.GetCursorHotX());
    pointer.top += VK50::TruncateToInt32(game.GetCursorHotY());
    width = picture->GetWidth();
    height = picture->GetHeight();
  }
  pointer.right = pointer.left + width;
  pointer.bottom = pointer.top + height;
  return PlaceTip(box, wanted, &pointer, bounds);
}

}  // namespace

std::int32_t CursorIdFromName(const TString& name) {
  for (const TCursorName& entry : kCursorNames) {
    if (std::strcmp(name.Data(), entry.name) == 0) return entry.id;
  }
  return 0;
}

bool LoadSystemCursor(std::int32_t id) {
  if (id >= 0 && id < static_cast<std::int32_t>(std::size(kSystemCursors))) {
    sLoadedCursor = LoadCursorW(nullptr, kSystemCursors[id]);
  }
  return sLoadedCursor != nullptr;
}

HCURSOR GetLoadedSystemCursor() { return sLoadedCursor; }

void TGame::ApplyCursor(bool force) {
  if (UsesCustomCursor()) {
    if (!force || mCursorId == mAppliedCursorId) return;
    mAppliedCursorId = mCursorId;
    if (mCursorId == 0) return;
  } else {
    ShowSystemCursor();
    SetCustomCursorVisible(false);
  }
  if (mGameScript == nullptr) return;
  lua_State* state = mGameScript->GetState();
  // A missing function is reported by the script's error handler.
  VK50::LuaRawGetGlobal(state, "OnSetCursor");
  lua_pushnumber(state, mCursorId);
  mGameScript->RunFunction(1, 0);
}

bool TGame::SetCursor(int id) {
  mCursorId = id;
  if (id == 0) mAppliedCursorId = 0;
  return true;
}

void TGame::ShowSystemCursor() {
  if (VK50::TWin32Input* input = HostInput()) input->SetUseSystemCursor(true);
}

void TGame::HideSystemCursor() {
  if (VK50::TWin32Input* input = HostInput()) input->SetUseSystemCursor(false);
}

void TGame::ChangeCursor(TString name, float hotX, float hotY) {
  if (!AreScriptNumbers("ChangeCursor", {hotX, hotY})) return;
  hotX = HeldPointerOffset(hotX);
  hotY = HeldPointerOffset(hotY);
  mCursorHotX = hotX;
  mCursorHotY = hotY;
  if (!UsesCustomCursor()) {
    if (LoadSystemCursor(CursorIdFromName(name))) ShowLoadedCursor();
    return;
  }
  if (mCursorSprite == nullptr) mCursorSprite = VK50::TAnimatedSprite::Create();
  const TCachedImage image = GetCachedImage(name);
  if (image.texture == nullptr) {
    // No picture of the name: back to the Windows arrow.
    ShowSystemCursor();
    SetCustomCursorVisible(false);
    if (LoadSystemCursor(0)) ShowLoadedCursor();
    return;
  }
  HideSystemCursor();
  SetCustomCursorVisible(true);
  mCursorSprite->SetTexture(image.texture);
  mCursorSprite->PlayAnimation("main");
  if (TCustomCursor* cursor = CustomCursor()) cursor->SetSprite(mCursorSprite, hotX, hotY);
}

void TGame::ChangeCursorTipShift(float x, float y) {
  if (!AreScriptNumbers("ChangeCursorTipShift", {x, y})) return;
  mTipShiftX = VK50::TruncateToInt32(HeldPointerOffset(x));
  mTipShiftY = VK50::TruncateToInt32(HeldPointerOffset(y));
}

float TGame::GetCursorPos(float axis) {
  TCustomCursor* cursor = CustomCursor();
  if (cursor == nullptr) return 0.0f;
  return axis != 0.0f ? cursor->GetY() : cursor->GetX();
}

TCachedImage TGame::GetCachedImage(const TString& name) {
  for (const TCachedImage& record : mImageCache) {
    if (record.name == name) return record;
  }
  TCachedImage record{name, VK50::TAnimatedTexture::Get(name, true)};
  // A full cache keeps its records; the caller still gets the texture.
  if (static_cast<int>(mImageCache.size()) < kMaxCachedImages) mImageCache.push_back(record);
  return record;
}

void TGame::SetTip(const TString& text, float r, float g, float b, float a) {
  mTipText = text;
  mTipColor[0] = r;
  mTipColor[1] = g;
  mTipColor[2] = b;
  mTipColor[3] = a;
}

void TGame::SetTipPosition(const VK50::TPoint& point) {
  if (FindUnderRoot("Tip") == nullptr) return;
  mTipX = point.x;
  mTipY = point.y;
}

void TGame::DrawTip() {
  // Drawn every frame: the three lookups are kept while the window tree stands.
  static VK50::TKeptChildLookup sTip, sButton, sBack;
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  const VK50::TWindow* screen = manager != nullptr ? manager->GetScreen() : nullptr;
  VK50::TWindow* tip = sTip.Find(screen, "Tip", -1);
  VK50::TWindow* button = sButton.Find(screen, "TipButton", -1);
  VK50::TWindow* back = sBack.Find(screen, "TipBack", -1);
  if (tip == nullptr) return;
  if (mClickLockCount != 0 || !mTipText.HasText()) {
    // A click lock also forgets the tip, so it does not come back after.
    if (mClickLockCount != 0) mTipText = TString();
    SetWindowText(tip, TString());
    SetWindowText(button, TString());
    SetWindowAlpha(back, 0.0f);
    return;
  }
  VK50::TText* tipText = VK50::CastToText(tip);
  if (IsZero(mTipDefaultColor) && tipText != nullptr && tipText->GetGraphic() != nullptr) {
    const VK50::TColor colour = tipText->GetGraphic()->GetColor();
    mTipDefaultColor[0] = colour.r;
    mTipDefaultColor[1] = colour.g;
    mTipDefaultColor[2] = colour.b;
    mTipDefaultColor[3] = colour.a;
  }
  const float(&colour)[4] = IsZero(mTipColor) ? mTipDefaultColor : mTipColor;
  if (!mTipIsButton) {
    SetWindowText(tip, mTipText);
    const VK50::TPoint at = PlaceTipText(*this, tip, nullptr, {mTipX + mTipShiftX, mTipY + mTipShiftY});
    tip->SetPosition(at.x, at.y);
    if (tipText != nullptr) tipText->SetColor(colour[0], colour[1], colour[2], colour[3]);
    // A button's tip shown before this one goes.
    SetWindowText(button, TString());
    SetWindowAlpha(back, 0.0f);
    return;
  }
  SetWindowText(tip, TString());
  if (button == nullptr) return;
  SetWindowText(button, mTipText);
  // The back stands behind the text, from 30 pixels left of it, and moves
  // with it.
  const VK50::TPoint at = PlaceTipText(*this, button, back, {mTipX, mTipY + 15});
  button->SetPosition(at.x, at.y);
  if (VK50::TText* text = VK50::CastToText(button)) text->SetColor(colour[0], colour[1], colour[2], colour[3]);
  if (back != nullptr) {
    back->SetPosition(at.x + kTipBackOffset, at.y);
    SetWindowAlpha(back, 1.0f);
  }
}
