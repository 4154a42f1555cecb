/*
 * Stores three Lua texts from the description and runs them in the GUI script when the pointer
 * enters, leaves or clicks. mHovered records whether the enter text has already run: OnMouseMove
 * runs that text only on the first move after a leave, and OnMouseLeave clears the flag again.
 * Before the enter and leave texts, SetThisItem writes the window's name into the game's Lua
 * global.
 */
#include "game/ui/TRolloverWindow.h"

#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/gui/TWindowStyle.h"
#include "game/base/TGameBase.h"
#include "game/fx/TFlashLight.h"

using VK50::TString;
using VK50::TWindow;

VK50_NO_ICF TWindow* RolloverWindow() { return new TRolloverWindow; }

namespace {

// Does nothing for an empty text or when there is no GUI script.
void RunText(const TString& text) {
  if (!text.HasText()) return;
  if (VK50::TWindowScript* script = VK50::GetGuiScript()) script->RunString(text);
}

}  // namespace

TRolloverWindow::TRolloverWindow() = default;

TRolloverWindow::~TRolloverWindow() { mHovered = false; }

bool TRolloverWindow::IsA(VK50::TTypeIdentity identity) const {
  return identity == TypeIdentity() || TWindow::IsA(identity);
}

void TRolloverWindow::PostChildrenInit(VK50::TWindowStyle& style) {
  TWindow::PostChildrenInit(style);
  mOnMouseEnter = style.GetString("OnMouseEnter", TString());
  mOnMouseLeave = style.GetString("OnMouseLeave", TString());
  mOnMouseClick = style.GetString("OnMouseClick", TString());
}

void TRolloverWindow::SetThisItem() {
  // Skipped when there is no game object.
  if (TGameBase* game = TGameBase::Get()) game->SetLuaString("thisItem", GetName());
}

bool TRolloverWindow::OnMouseMove(const VK50::TPoint& point) {
  SetMouseTracking(true);
  // Runs only on the first move after the pointer came in; later moves only move the spot.
  if (!mHovered) {
    SetThisItem();
    RunText(mOnMouseEnter);
  }
  if (TFlashLight* light = TFlashLight::FindSpot()) {
    const VK50::TRect rect = GetScreenRect();
    // Turns the point from window coordinates into screen coordinates by adding the window's
    // top-left corner.
    light->SetSpotFromMouse({rect.left + point.x, rect.top + point.y});
  }
  mHovered = true;
  return true;
}

bool TRolloverWindow::OnMouseLeave() {
  SetMouseTracking(false);
  SetThisItem();
  RunText(mOnMouseLeave);
  mHovered = false;
  return false;
}

bool TRolloverWindow::OnMouseDown(const VK50::TPoint&) {
  // With no click text, returns false and does not consume the click.
  if (!mOnMouseClick.HasText()) return false;
  RunText(mOnMouseClick);
  return true;
}
