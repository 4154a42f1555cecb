// The game's window functions for Lua: move, size, show, hide, enable,
// re-parent and re-order windows by name, operate buttons, texts, sliders,
// text edits and progress bars, read window geometry and loading progress,
// and keep the scene-change triggers of scene windows.
//
// Each finds its window below the game window ("GameField") by one of these
// lookups:
// - game child: TWindow::FindChild below the game window, no scene prefix;
// - game: FindWindowInGame, with a scene prefix ("scene:name");
// - screen: TWindow::FindChild below the screen window;
// - prefixed screen: the rest of the name below the prefix's scene when it
//   exists, else below the screen window;
// - child (parent, child): the game-child lookup of the parent, then the
//   child below it.
// A missing window or one of another class makes a function do nothing and
// answer its neutral value (false, 0, -1 or the empty text); nothing is
// logged. Main thread only.
#pragma once

#include "core/foundation/TString.h"
#include "game/base/GameWindowLookup.h"

namespace VK50 {
class TWindow;
class TWindowScript;
}  // namespace VK50


void SetWindowRect(VK50::TString name, int x, int y, int w, int h);
void SetWindowVisible(VK50::TString name, bool visible);
// Queued for a prefixed name whose scene is an image window with children
// still to build; otherwise the visible flag at once.
void EnableWindow(VK50::TString name, bool visible);
void EnableChildWindow(VK50::TString parent, VK50::TString child, bool visible);
void SetButtonEnabled(VK50::TString name, bool enabled);
// Just in front of the reference among its siblings, drawn just above it;
// at the back when the reference is not a sibling.
void SetWindowDepth(VK50::TString name, VK50::TString reference);
void SetForeDepth(VK50::TString name);
// Moves the window under the parent, its coordinates unchanged. Nothing
// when the parent is already its parent, or when the parent is the window
// itself or lies below it (the tree would become a cycle).
void SetWindowParent(VK50::TString name, VK50::TString parent);
VK50::TString GetWindowParent(VK50::TString name);
float GetWindowCenter(VK50::TString name, int axis);
float GetWindowSize(VK50::TString name, int axis);
float GetHudWidth(VK50::TString name);
float GetHudHeight(VK50::TString name);
void ScrollMapping(VK50::TString name, float u, float v);
void PressButton(VK50::TString name);
void SetButtonOn(VK50::TString name, bool on);
void SetButtonLabel(VK50::TString name, VK50::TString text);
void SetTextLabel(VK50::TString name, VK50::TString text);
void SetTextScale(VK50::TString name, float scale);
void SetTextColor(VK50::TString name, float r, float g, float b, float a);
void SetTextEditClearInit(VK50::TString name, bool clear);
float GetSliderValue(VK50::TString name);
void SetSliderValue(VK50::TString name, float value);
void SetProgress(VK50::TString name, float value);
void UpdateMouseListener(VK50::TString name);
void UpdateMouseChildListener(VK50::TString parent, VK50::TString child);
float GetLoadingProgress();
float GetGameProgress(VK50::TString name);
bool GetSwitchScenesTriggerAvailibility(VK50::TString scene, VK50::TString trigger);
void SetSwitchScenesTriggerAvailibility(VK50::TString scene, VK50::TString trigger, bool available);
void AddSwitchScenesTriggerAvailibility(VK50::TString scene, VK50::TString trigger, bool available);
