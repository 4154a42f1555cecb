/*
 * Implements the debug overlay window. Construction makes the window the target of
 * TDebugWindow::AddLine, and Init binds the script function "DebugInGameOut" to a second pointer;
 * the destructor clears each pointer only while it still names the dying window. Lines pass
 * through a fixed five-slot buffer in which index 0 is the oldest. When a renderer and a game
 * exist, Draw paints the game's overlay effects. Then, as the developer flags allow, it builds the
 * message, focus and held-item texts fresh and renders each one through a text graphic made for
 * that call.
 */
#include "tools/debug/TDebugWindow.h"

#include <lua.hpp>

#include "core/foundation/FormatString.h"
#include "core/foundation/TScalar.h"
#include "core/gui/TWindowManager.h"
#include "core/render/TRenderer.h"
#include "core/render/TTextGraphic.h"
#include "core/script/LuaBinding.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/TScript.h"
#include "game/base/DeveloperFlags.h"
#include "game/session/TGame.h"
#include "game/fx/TFxSprite.h"
#include "game/fx/THintAnimation.h"
#include "game/items/TGameItem.h"

using VK50::TString;
using VK50::TWindow;

// Its address is the type identity (TypeIdentity uses &DebugWindow), so it must stay a function of
// its own.
VK50_NO_ICF TWindow* DebugWindow() { return new TDebugWindow; }

// Bits are not in table order: itPixelMap is bit 23 and comes before itNoPixelMap (bit 13), and
// bit 22 has no name. MakeItemText prints the set flags in this array order.
const TItemFlagName kItemFlagNames[kItemFlagNameCount] = {
    {"itAvailable", 0},    {"itUsable", 1},       {"itHidden", 2},      {"itOnlyDrag", 3},
    {"itGoInventory", 4},  {"itGoEliminate", 5},  {"itSwapImages", 6},  {"itTaskDone", 7},
    {"itTrigger", 8},      {"itIspyEliminate", 9}, {"itForced", 10},    {"itDisabled", 11},
    {"itTemporal", 12},    {"itPixelMap", 23},    {"itNoPixelMap", 13}, {"itRadial", 14},
    {"itIspyEffect", 15},  {"itInactive", 16},    {"itNoShowAlpha", 17}, {"itNotZoomArea", 18},
    {"itSparkle", 19},     {"itGoArea", 20},      {"itDontSparkle", 21},
};

namespace {

// The newest window made, and the one "DebugInGameOut" feeds; each is
// forgotten by its window's destructor.
TDebugWindow* sDebugWindow = nullptr;
TDebugWindow* sLuaWindow = nullptr;

// Converts item angles for display; for example, an angle of kPi / 2 prints as 90.0.
constexpr float kRadiansToDegrees = 180.0f / VK50::kPi;

// Bound as a Lua closure by Init; the line is dropped once the bound window has been destroyed.
void DebugInGameOut(TString text) {
  if (sLuaWindow != nullptr) sLuaWindow->PushLine(text);
}

// A new text graphic is created and drawn on every call, so each overlay text is laid out again
// every frame.
void DrawOverlayText(const TString& text, int width, int height, int size, const VK50::TColor& colour) {
  std::shared_ptr<VK50::TTextGraphic> graphic =
      VK50::TTextGraphic::Create(text, width, height, 0, TDebugWindow::kFont, size, colour);
  graphic->Draw(0, 0, height, 1.0f, 1.0f, false);
}

}  // namespace

// Clearing first makes every slot an empty text. The newest window replaces any earlier one as the
// AddLine target, and the earlier window is not told.
TDebugWindow::TDebugWindow() {
  ClearLines();
  sDebugWindow = this;
}

// Each pointer is cleared only if it still names this window, so destroying an older window leaves
// a newer one registered.
TDebugWindow::~TDebugWindow() {
  if (sDebugWindow == this) sDebugWindow = nullptr;
  if (sLuaWindow == this) sLuaWindow = nullptr;
}

bool TDebugWindow::IsA(VK50::TTypeIdentity identity) const {
  return identity == TypeIdentity() || TWindow::IsA(identity);
}

TDebugWindow* TDebugWindow::Cast(TWindow* window) { return VK50::CastByIdentity<TDebugWindow>(window, TypeIdentity()); }

TDebugWindow* TDebugWindow::Get() { return sDebugWindow; }

void TDebugWindow::AddLine(const TString& text) {
  if (sDebugWindow != nullptr) sDebugWindow->PushLine(text);
}

// Shifts every slot one place toward index 0, dropping mLines[0]; after six pushes of A to F the
// slots hold B, C, D, E, F.
void TDebugWindow::PushLine(const TString& text) {
  for (int i = 0; i + 1 < kLineCount; ++i) mLines[i] = mLines[i + 1];
  mLines[kLineCount - 1] = text;
}

void TDebugWindow::ClearLines() {
  for (TString& line : mLines) line = TString();
}

// Name, place and size are set before the GUI script is looked up. Without a GUI script nothing is
// bound, and sLuaWindow keeps its earlier value.
void TDebugWindow::Init(VK50::TWindowStyle& style) {
  TWindow::Init(style);
  SetName("DebugWindow");
  SetPosition(0, 0);
  SetSize(1024, 768);
  VK50::TWindowScript* script = VK50::GetGuiScript();
  if (script == nullptr) return;
  lua_State* state = script->GetState();
  // The Lua function finds its window through sLuaWindow, so a later Init on another window
  // redirects it.
  sLuaWindow = this;
  VK50::LuaPushClosure(state, &DebugInGameOut);
  VK50::LuaRawSetGlobal(state, "DebugInGameOut");
}

void TDebugWindow::PostChildrenInit(VK50::TWindowStyle& style) {
  TWindow::PostChildrenInit(style);
  SetName("DebugWindow");
  SetPosition(0, 0);
  SetSize(1024, 768);
}

// While the click lock count is non-zero the press is consumed (true). Otherwise the cursor is
// reapplied and false is returned; with no game, false is returned at once.
bool TDebugWindow::OnMouseDown(const VK50::TPoint&) {
  TGame* game = TGame::Get();
  if (game == nullptr) return false;
  if (game->GetClickLockCount() != 0) return true;
  game->ApplyCursor(false);
  return false;
}

// Records the pointer for the focus text, and always returns false.
bool TDebugWindow::OnMouseMove(const VK50::TPoint& point) {
  mCursorX = point.x;
  mCursorY = point.y;
  if (TGame* game = TGame::Get()) {
    game->SetTipPosition(point);
    game->ApplyCursor(false);
  }
  return false;
}

// Gives four blank lines, the lock state with its count, then the five lines oldest first, each
// ending in a newline; a lock count of 2 shows "Mouse locked: true (2)".
TString TDebugWindow::MakeMessageText() const {
  TString lines;
  for (const TString& line : mLines) lines = lines + line + TString("\n");
  const TGame* game = TGame::Get();
  const std::int32_t lock = game != nullptr ? game->GetClickLockCount() : 0;
  return VK50::FormatString("<outline color=\"000000\" size='1'>\n\n\n\nMouse locked: %s (%d)\n%s</outline>",
                      TString(lock != 0 ? "true" : "false"), lock, lines);
}

// With no window manager or no focused window, the focus shows as NULL.
TString TDebugWindow::MakeFocusText() const {
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  TWindow* focus = manager != nullptr ? manager->GetFocus() : nullptr;
  if (focus == nullptr) return VK50::FormatString(" Edit Mode  Cursor = %d,%d\n\r key focus: NULL", mCursorX, mCursorY);
  return VK50::FormatString(" Edit Mode  Cursor = %d,%d\n\r key focus: %s", mCursorX, mCursorY, focus->GetName());
}

// "%64s" pads one space to 64 columns to indent both item lines. The rect is printed as left, top,
// width, height: left 10 and right 110 give a width of 100.
TString TDebugWindow::MakeItemText(const TGameItem& item) {
  TString text = VK50::FormatString(" %64s Item '%s':", TString(" "), item.GetName());
  text = text + TString(" flags: ");
  for (const TItemFlagName& flag : kItemFlagNames) {
    if ((item.GetState() >> flag.bit) & 1u) text = text + TString(flag.name) + TString(", ");
  }
  text = text + TString("\n");
  const VK50::TRect rect = item.GetRect();
  text = text + VK50::FormatString(" %64s Rect %d,%d,%d,%d   Angle=%1.1f\n", TString(" "), rect.left, rect.top,
                             rect.right - rect.left, rect.bottom - rect.top, item.GetAngle() * kRadiansToDegrees);
  return text;
}

// Nothing is drawn without a renderer. Edit mode draws both the message and the focus text, while
// debug text mode alone draws only the message; the item text also needs a captured item.
void TDebugWindow::Draw() {
  if (VK50::TRenderer::GetInstance() == nullptr) return;
  TGame* game = TGame::Get();
  VK50::T2dDrawScope scope;
  if (game != nullptr) {
    // The game's overlay effects, above the scene: the held item's glow,
    // the hints, then the sparkles of an opaque effect.
    if (const auto& sprite = game->GetInventoryFx().GetSprite()) sprite->Draw(VK50::TDrawTransform(), -1);
    for (int i = 0; i < game->GetHintAnimationCount(); ++i) game->GetHintAnimation(i)->DrawSprite();
    if (const auto& sprite = game->GetOpaqueFx().GetSprite()) sprite->Draw(VK50::TDrawTransform(), -1);
  }
  if (!IsEditMode() && !IsDebugTextMode()) return;
  DrawOverlayText(MakeMessageText(), 512, 512, 15, VK50::TColor(0.8f, 0.8f, 1, 1));
  if (!IsEditMode()) return;
  DrawOverlayText(MakeFocusText(), 1024, 128, 24, VK50::TColor(1, 1, 1, 1));
  if (TGameItem* item = game != nullptr ? game->GetCapturedItem() : nullptr) {
    DrawOverlayText(MakeItemText(*item), 1024, 128, 18, VK50::TColor(0.7f, 1, 0.7f, 1));
  }
}
