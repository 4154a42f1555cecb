// The game controller's cursor and tip (TGame members declared in TGame.h).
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

// How far a tip placed at (x, y) must move to keep its text on the screen:
// left when it would run off the right edge, up when it would run off the
// bottom, never past the left or top edge. The text's own extent counts,
// not its window's, which may be wider than the words.
VK50::TPoint TipShiftOntoScreen(VK50::TWindow* tip, std::int32_t x, std::int32_t y) {
  VK50::TText* text = VK50::CastToText(tip);
  VK50::TWindow* parent = tip != nullptr ? tip->GetParent() : nullptr;
  if (text == nullptr || text->GetGraphic() == nullptr || parent == nullptr) return {0, 0};
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  const VK50::TWindow* screen = manager != nullptr ? manager->GetScreen() : nullptr;
  if (screen == nullptr) return {0, 0};
  const VK50::TRect bounds = screen->GetScreenRect();
  const VK50::TRect origin = parent->GetScreenRect();
  const VK50::TRect extent = text->GetGraphic()->GetTextRect(1.0f);
  const std::int32_t right = origin.left + x + std::max(extent.right, 0);
  const std::int32_t bottom = origin.top + y + std::max(extent.bottom, text->GetHeight());
  VK50::TPoint shift{0, 0};
  if (right > bounds.right) shift.x = bounds.right - right;
  if (origin.left + x + shift.x < bounds.left) shift.x = bounds.left - origin.left - x;
  if (bottom > bounds.bottom) shift.y = bounds.bottom - bottom;
  if (origin.top + y + shift.y < bounds.top) shift.y = bounds.top - origin.top - y;
  return shift;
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
  lua_getglobal(state, "OnSetCursor");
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
  // A shift past any screen is held there, so that the tip's place (the
  // cursor's plus the shift) stays in range.
  constexpr float kMaxTipShift = 1 << 20;
  mTipShiftX = VK50::TruncateToInt32(std::clamp(x, -kMaxTipShift, kMaxTipShift));
  mTipShiftY = VK50::TruncateToInt32(std::clamp(y, -kMaxTipShift, kMaxTipShift));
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
    const VK50::TPoint shift = TipShiftOntoScreen(tip, mTipX + mTipShiftX, mTipY + mTipShiftY);
    tip->SetPosition(mTipX + mTipShiftX + shift.x, mTipY + mTipShiftY + shift.y);
    if (tipText != nullptr) tipText->SetColor(colour[0], colour[1], colour[2], colour[3]);
    // A button's tip shown before this one goes.
    SetWindowText(button, TString());
    SetWindowAlpha(back, 0.0f);
    return;
  }
  SetWindowText(tip, TString());
  // The back moves with the text it stands behind.
  VK50::TPoint shift{0, 0};
  if (button != nullptr) {
    SetWindowText(button, mTipText);
    shift = TipShiftOntoScreen(button, mTipX, mTipY + 15);
    button->SetPosition(mTipX + shift.x, mTipY + 15 + shift.y);
    if (VK50::TText* text = VK50::CastToText(button)) text->SetColor(colour[0], colour[1], colour[2], colour[3]);
  }
  if (back != nullptr) {
    back->SetPosition(mTipX - 30 + shift.x, mTipY + 15 + shift.y);
    SetWindowAlpha(back, 1.0f);
  }
}
