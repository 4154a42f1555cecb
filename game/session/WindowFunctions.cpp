/*
 * Script-facing functions that find GUI windows by name and then read or change their geometry,
 * visibility and enabled bits, parent and depth, button, text, slider and progress state, and
 * scene trigger availability. Each function looks its window up again on every call, through
 * helpers that search below the game window, through the game instance, below the screen, or
 * inside a scene named by a prefix of the name. A missing window or one of the wrong type makes a
 * setter do nothing and a getter return a fixed default such as 0, -1, 1, false or an empty
 * string. No state is kept between calls.
 */
#include "game/session/WindowFunctions.h"

#include "core/gui/TButton.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TSlider.h"
#include "core/gui/TText.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/render/TTexture.h"
#include "game/session/GameTypeTests.h"
#include "game/ui/GameWidgets.h"
#include "game/base/GameWindowLookup.h"
#include "game/base/TGameBase.h"
#include "game/base/TImageWindow.h"
#include "game/items/TGameItem.h"
#include "game/ui/TProgress.h"

using VK50::TString;
using VK50::TWindow;

namespace {

// Gives null when no game instance exists, so callers need only one null check.
TWindow* FindInGame(const TString& name) {
  TGameBase* game = TGameBase::Get();
  return game != nullptr ? FindWindowInGame(game, name) : nullptr;
}

// Null when no window manager exists; the callers then fall back to null as well.
TWindow* Screen() {
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  return manager != nullptr ? manager->GetScreen() : nullptr;
}

// The scene of the name's prefix below the game window, or null; the name
// keeps the rest.
TWindow* TakeScene(TString& name) {
  const TString prefix = TakeNamePrefix(name);
  // An empty prefix skips the scene lookup and yields null, which makes callers search the screen
  // instead.
  return prefix.HasText() ? FindBelowGame(prefix) : nullptr;
}

// Works on a copy, so the caller's name keeps its prefix. If the prefix names a scene, the rest of
// the name is searched inside that scene; otherwise the rest is searched from the screen root.
TWindow* FindPrefixedOnScreen(const TString& name) {
  TString rest = name;
  TWindow* scene = TakeScene(rest);
  TWindow* root = scene != nullptr ? scene : Screen();
  return root != nullptr ? TWindow::FindChild(root, rest, -1) : nullptr;
}

// A missing parent gives null, and the child is searched only below that parent.
TWindow* FindChildOf(const TString& parent, const TString& child) {
  TWindow* root = FindBelowGame(parent);
  return root != nullptr ? TWindow::FindChild(root, child, -1) : nullptr;
}

// Only the visible bit changes: the enabled bit keeps its value.
void SetVisibleBit(TWindow* window, bool visible) {
  if (window == nullptr) return;
  const std::uint32_t flags = window->GetFlags();
  window->SetFlags(visible ? flags | VK50::kWindowVisible : flags & ~VK50::kWindowVisible);
}

// True only when the window is both disabled and hidden; either bit alone gives false. The window
// must not be null.
bool HasNeitherFlag(const TWindow* window) {
  return (window->GetFlags() & (VK50::kWindowEnabled | VK50::kWindowVisible)) == 0;
}

VK50::TText* FindText(const TString& name) { return VK50::CastToText(FindBelowGame(name)); }

VK50::TSlider* FindSlider(const TString& name) {
  TWindow* window = FindBelowGame(name);
  // The type check comes before the static_cast, so a window of another type gives null instead of
  // a bad cast.
  if (window == nullptr || !window->IsA(VK50::TypeIdentityOf(&VK50::Slider))) return nullptr;
  return static_cast<VK50::TSlider*>(window);
}

}  // namespace

// The name may carry a scene prefix. Position is set before size, and nothing happens if no window
// is found.
void SetWindowRect(TString name, int x, int y, int w, int h) {
  TWindow* window = FindPrefixedOnScreen(name);
  if (window == nullptr) return;
  window->SetPosition(x, y);
  window->SetSize(w, h);
}

void SetWindowVisible(TString name, bool visible) {
  // Searches with FindBelowScreen and never defers the change, unlike EnableWindow.
  if (TWindow* window = FindBelowScreen(name)) window->SetFlag(VK50::kWindowVisible, visible);
}

// Despite the name, only the visible bit changes. If the prefixed scene is a TImageWindow whose
// children are not loaded yet, QueueDeferredChange is offered the change. When it accepts, no
// window is touched now; when it refuses, the code falls through to the immediate path.
void EnableWindow(TString name, bool visible) {
  TString rest = name;
  TImageWindow* scene = TImageWindow::Cast(TakeScene(rest));
  if (scene != nullptr && !scene->AreChildrenLoaded() &&
      scene->QueueDeferredChange(rest, TBaseDialog::kDeferVisibility, 0, visible)) {
    return;
  }
  // Passes the full name, because FindPrefixedOnScreen splits the prefix off again.
  SetVisibleBit(FindPrefixedOnScreen(name), visible);
}

void EnableChildWindow(TString parent, TString child, bool visible) { SetVisibleBit(FindChildOf(parent, child), visible); }

void SetButtonEnabled(TString name, bool enabled) {
  if (TWindow* window = FindBelowGame(name)) window->SetFlag(VK50::kWindowEnabled, enabled);
}

void SetWindowDepth(TString name, TString reference) {
  TWindow* window = FindBelowGame(name);
  TWindow* other = FindBelowGame(reference);
  // Both windows must exist, or the depth stays unchanged.
  if (window != nullptr && other != nullptr) window->Reorder(4, other);
}

void SetForeDepth(TString name) {
  if (TWindow* window = FindBelowGame(name)) window->Reorder(1, nullptr);
}

void SetWindowParent(TString name, TString parent) {
  TWindow* window = FindBelowGame(name);
  TWindow* target = FindBelowGame(parent);
  // Returns early when the target is already the parent, so the window is not removed and
  // re-added.
  if (window == nullptr || target == nullptr || window->GetParent() == target) return;
  // Under itself or a descendant, the window would leave the tree for a
  // cycle that visits and drawing never leave.
  for (const TWindow* w = target; w != nullptr; w = w->GetParent()) {
    if (w == window) return;
  }
  // Detaching from the old parent first keeps the window from being listed under two parents.
  if (TWindow* old = window->GetParent()) old->RemoveChild(window);
  target->AddChild(window, true);
}

TString GetWindowParent(TString name) {
  TWindow* window = FindBelowGame(name);
  // Gives an empty string both for a missing window and for a window with no parent.
  if (window == nullptr || window->GetParent() == nullptr) return TString();
  return window->GetParent()->GetName();
}

float GetWindowCenter(TString name, int axis) {
  TWindow* window = FindBelowGame(name);
  if (window == nullptr) return 0;
  const VK50::TRect r = window->GetScreenRect();
  // Axis 0 gives x and any other value gives y. For example, left 100 and right 300 give 100 + 200
  // * 0.5 = 200.
  if (axis == 0) return static_cast<float>(r.left) + static_cast<float>(r.right - r.left) * 0.5f;
  return static_cast<float>(r.top) + static_cast<float>(r.bottom - r.top) * 0.5f;
}

float GetWindowSize(TString name, int axis) {
  TWindow* window = FindBelowGame(name);
  if (window == nullptr) return 0;
  const VK50::TRect r = window->GetScreenRect();
  // For example, top 50 and bottom 80 give 30. A missing window also gives 0.
  return static_cast<float>(axis == 0 ? r.right - r.left : r.bottom - r.top);
}

namespace {

// The HUD texture of the game item of the name (scene prefixes allowed), or null.
VK50::TTexture* HudTextureOf(const TString& name) {
  const TGameItem* item = TGameItem::Cast(FindInGame(name));
  return item != nullptr ? item->GetHudTexture().get() : nullptr;
}

}  // namespace

// Gives 0 when the name finds no game item or the item has no HUD texture.
float GetHudWidth(TString name) {
  VK50::TTexture* texture = HudTextureOf(name);
  return texture != nullptr ? static_cast<float>(texture->GetWidth()) : 0;
}

float GetHudHeight(TString name) {
  VK50::TTexture* texture = HudTextureOf(name);
  return texture != nullptr ? static_cast<float>(texture->GetHeight()) : 0;
}

void ScrollMapping(TString name, float u, float v) {
  if (TGameItem* item = TGameItem::Cast(FindBelowGame(name))) item->SetMappingOffset({u, v});
}

void PressButton(TString name) {
  TWindow* window = FindBelowGame(name);
  // Only TExButton windows are clicked; other buttons and other windows are ignored.
  if (window != nullptr && window->IsA(VK50::TypeIdentityOf(&ExButton))) static_cast<TExButton*>(window)->Click();
}

void SetButtonOn(TString name, bool on) {
  if (VK50::TButton* button = VK50::CastToButton(FindBelowGame(name))) button->SetOn(on);
}

void SetButtonLabel(TString name, TString text) {
  if (VK50::TButton* button = VK50::CastToButton(FindBelowGame(name))) button->SetLabel(text);
}

void SetTextLabel(TString name, TString text) {
  if (VK50::TText* label = FindText(name)) label->SetText(text);
}

void SetTextScale(TString name, float scale) {
  if (VK50::TText* label = FindText(name)) label->SetScale(scale);
}

void SetTextColor(TString name, float r, float g, float b, float a) {
  if (VK50::TText* label = FindText(name)) label->SetColor(r, g, b, a);
}

void SetTextEditClearInit(TString name, bool clear) {
  TGameBase* game = TGameBase::Get();
  // The lookup goes through the game instance. Passing clear as true turns keeping the initial
  // text off.
  if (TCustomTextEdit* edit = game != nullptr ? FindCustomTextEdit(game, name) : nullptr) edit->SetKeepInitialText(!clear);
}

float GetSliderValue(TString name) {
  VK50::TSlider* slider = FindSlider(name);
  // Gives -1 when no slider is found under that name.
  return slider != nullptr ? slider->GetValue() : -1.0f;
}

void SetSliderValue(TString name, float value) {
  if (VK50::TSlider* slider = FindSlider(name)) slider->SetValue(value, true);
}

void SetProgress(TString name, float value) {
  if (TProgress* bar = TProgress::Cast(FindInGame(name))) bar->SetProgress(value);
}

void UpdateMouseListener(TString name) {
  TGameItem* item = TGameItem::Cast(FindBelowGame(name));
  // OnMouseLeave fires only when the item is both hidden and disabled.
  if (item != nullptr && HasNeitherFlag(item)) item->OnMouseLeave();
}

void UpdateMouseChildListener(TString parent, TString child) {
  TWindow* window = FindChildOf(parent, child);
  if (window == nullptr) return;
  // For a game item, the child's own flags decide. For any other window, the parent's flags
  // decide, so a hidden and disabled parent makes the child leave.
  if (TGameItem::Cast(window) != nullptr) {
    if (HasNeitherFlag(window)) window->OnMouseLeave();
    return;
  }
  TWindow* root = FindBelowGame(parent);
  if (root != nullptr && HasNeitherFlag(root)) window->OnMouseLeave();
}

float GetLoadingProgress() {
  VK50::TWindowScript* script = VK50::GetGuiScript();
  // With no GUI script, loading is reported as complete, 1.0.
  return script != nullptr ? script->GetLoadProgress() : 1.0f;
}

// Ignores the name and always returns 0.
float GetGameProgress(TString) { return 0; }

bool GetSwitchScenesTriggerAvailibility(TString scene, TString trigger) {
  TImageWindow* window = TImageWindow::Cast(FindBelowGame(scene));
  // Gives false when the scene is missing or is not a TImageWindow.
  return window != nullptr && window->GetTriggerAvailability(trigger);
}

void SetSwitchScenesTriggerAvailibility(TString scene, TString trigger, bool available) {
  if (TImageWindow* window = TImageWindow::Cast(FindBelowGame(scene))) window->SetTriggerAvailability(trigger, available);
}

void AddSwitchScenesTriggerAvailibility(TString scene, TString trigger, bool available) {
  if (TImageWindow* window = TImageWindow::Cast(FindBelowGame(scene))) window->AddTriggerAvailability(trigger, available);
}
