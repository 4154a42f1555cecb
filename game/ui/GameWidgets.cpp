/*
 * Implements the three game widgets. Each one reads its extra description keys in PostChildrenInit
 * (the text edit also in Init), then overrides drawing and input handlers and still calls the
 * engine widget's handler. Lua hooks are read once into owned functions and run through RunHook,
 * which first stores the widget's name in the global "currentButtonName". The text and the text
 * edit share DrawFitted, which shrinks the text scale for one draw only. The text edit's AllowEdit
 * is the one gate for typed, pasted and deleted characters, and it keeps the "enablewindow"
 * window's visibility in step with the text's length.
 */
#include "game/ui/GameWidgets.h"

#include <algorithm>
#include <cmath>

#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TModalWindow.h"
#include "core/text/TStringTable.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TRenderer.h"
#include "core/render/TTextGraphic.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game/base/TGameBase.h"
#include "game/base/TWindowRGBA.h"

using VK50::TColor;
using VK50::TLuaFunction;
using VK50::TPoint;
using VK50::TString;
using VK50::TTypeIdentity;
using VK50::TWindow;
using VK50::TWindowStyle;
using VK50::TypeIdentityOf;

// IsA compares against each creator's address, so the three creators need distinct addresses.
VK50_NO_ICF VK50::TWindow* ExButton() { return new TExButton; }
VK50_NO_ICF VK50::TWindow* ExText() { return new TExText; }
VK50_NO_ICF VK50::TWindow* CustomTextEdit() { return new TCustomTextEdit; }

namespace {

// The description keys' Lua functions are optional.
std::unique_ptr<TLuaFunction> ReadFunction(TWindowStyle& style, const char* key) {
  return std::unique_ptr<TLuaFunction>(style.GetFunction(key));
}

// The global goes through the Lua API, so any name arrives unchanged.
void SetCurrentButtonName(const TWindow* window) {
  if (TGameBase* game = TGameBase::Get()) game->SetLuaString("currentButtonName", window->GetName());
}

// A null hook does nothing, and then the global is not set either; otherwise the name is stored
// first so the hook can read which widget fired it.
void RunHook(const TWindow* window, const std::unique_ptr<TLuaFunction>& hook) {
  if (hook == nullptr) return;
  SetCurrentButtonName(window);
  hook->Call(0, 0);
}

void MarkLayoutChanged() {
  if (VK50::TWindowManager* manager = VK50::TWindowManager::Get()) manager->SetLayoutChanged();
}

// The nearest game window above the window.
TWindowRGBA* FindGameAncestor(const TWindow* window) {
  for (TWindow* parent = window->GetParent(); parent != nullptr; parent = parent->GetParent()) {
    if (TWindowRGBA* game = TWindowRGBA::Cast(parent)) return game;
  }
  return nullptr;
}

// The share of the text's own scale at which the laid-out text fits the
// window: 1 when it fits already, never above.
float FitFactor(const VK50::TText& text) {
  const std::shared_ptr<VK50::TTextGraphic>& graphic = text.GetGraphic();
  const float scale = text.GetScale();
  if (graphic == nullptr || !(scale > 0)) return 1.0f;
  const VK50::TRect rect = graphic->GetTextRect(1.0f);
  float factor = 1.0f;
  const auto fit = [&factor, scale](std::int32_t room, std::int32_t size) {
    if (size > 0 && static_cast<float>(size) * scale > static_cast<float>(room))
      factor = std::min(factor, static_cast<float>(room) / (static_cast<float>(size) * scale));
  };
  fit(text.GetWidth(), rect.right - rect.left);
  fit(text.GetHeight(), rect.bottom - rect.top);
  return factor;
}

// Draws the text through draw, scaled down to fit its window when fit is set.
template <typename Draw>
void DrawFitted(VK50::TText& text, bool fit, Draw draw) {
  if (!fit) {
    draw();
    return;
  }
  const float scale = text.GetScale();
  // The scale is restored after the draw; without that, each frame would shrink the stored scale
  // again by the same factor.
  text.SetScale(scale * FitFactor(text));
  draw();
  text.SetScale(scale);
}

TString TipString(const TString& label) {
  VK50::TPlatform* platform = VK50::TApplication::GetPlatform();
  // Without a platform or string table the raw label is shown as the tip.
  if (platform == nullptr || platform->GetStringTable() == nullptr) return label;
  return platform->GetStringTable()->GetString(label);
}

}  // namespace

// TExButton.

TExButton::TExButton() = default;
TExButton::~TExButton() = default;

bool TExButton::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentityOf(&ExButton) || VK50::TButton::IsA(identity);
}

VK50::TText* TExButton::GetLabelText() const { return VK50::CastToText(FindChild(this, "label", -1)); }

void TExButton::SetLabelColor(const TColor& colour) {
  if (VK50::TText* label = GetLabelText()) label->SetColor(colour.r, colour.g, colour.b, colour.a);
}

void TExButton::PostChildrenInit(TWindowStyle& style) {
  VK50::TButton::PostChildrenInit(style);
  mTipText = style.GetString("TipText", TString());
  mMouseOver = ReadFunction(style, "mouseover");
  mMouseLeave = ReadFunction(style, "mouseleave");

  VK50::TText* label = GetLabelText();
  // The default for both colours is the label graphic's colour, or opaque black when there is no
  // label or graphic.
  const auto labelColour = [label] {
    if (label == nullptr || label->GetGraphic() == nullptr) return TColor(0, 0, 0, 1);
    return label->GetGraphic()->GetColor();
  };
  mColorOver = style.GetColor("ColorOver", labelColour());
  mColorLeave = style.GetColor("ColorLeave", labelColour());
  // The button starts in the leave colour, whatever the label had.
  SetLabelColor(mColorLeave);

  const double textWidth = style.GetNumber("textwidth", GetWidth());
  const double textHeight = style.GetNumber("textheight", GetHeight());
  mAngle = static_cast<float>(style.GetNumber("angle", 0));
  if (label != nullptr) {
    // The label rotates about its own centre, then is centred in the textwidth by textheight box.
    // With left 10, a box 200 wide and a label 120 wide, the new left is 10 + trunc(40) = 50.
    label->SetRotation(mAngle, label->GetWidth() / 2, label->GetHeight() / 2);
    const VK50::TRect place = label->GetRect();
    label->SetPosition(VK50::TruncateToInt32(place.left + std::trunc((textWidth - label->GetWidth()) * 0.5)),
                       VK50::TruncateToInt32(place.top + std::trunc((textHeight - label->GetHeight()) * 0.5)));
    MarkLayoutChanged();
  }
  // A disabled description clears the visible flag; it does not disable the button.
  if (!style.GetBool("enabled", true)) SetFlag(VK50::kWindowVisible, false);
}

bool TExButton::OnMouseMove(const TPoint& point) {
  // Only a move that hits the button shows the tip. A miss (outside, or on
  // a masked-out pixel) is a leave, which clears the tip only when the state
  // changes: a tip set before it would stay.
  if (!VK50::TButton::OnMouseMove(point)) return false;
  if (mTipText.HasText()) {
    if (TGameBase* game = TGameBase::Get()) {
      game->SetTipIsButton(true);
      game->SetTip(TipString(mTipText), 0, 0, 0, 0);
      const VK50::TRect place = GetRect();
      game->SetTipPosition(TPoint{place.left + point.x + 44, place.top + point.y - 44});
    }
  }
  return true;
}

void TExButton::OnStateChanged(int newState, int oldState) {
  VK50::TButton::OnStateChanged(newState, oldState);
  // The base handler runs even for an unchanged state; the hooks and colours react only to real
  // changes.
  if (newState == oldState) return;
  switch (newState) {
    case kPressed:
      // A press sets only the name: no hook runs and the label colour stays as it is.
      SetCurrentButtonName(this);
      break;
    case kRollover:
      SetLabelColor(mColorOver);
      RunHook(this, mMouseOver);
      break;
    case kUp:
      // The leave hook runs before the tip is cleared and the leave colour is restored.
      RunHook(this, mMouseLeave);
      if (TGameBase* game = TGameBase::Get()) {
        game->SetTipIsButton(false);
        game->SetTip(TString(), 0, 0, 0, 0);
      }
      SetLabelColor(mColorLeave);
      break;
    default:
      break;
  }
}

// TExText.

TExText::TExText() = default;
TExText::~TExText() = default;

bool TExText::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentityOf(&ExText) || VK50::TText::IsA(identity);
}

void TExText::PostChildrenInit(TWindowStyle& style) {
  VK50::TText::PostChildrenInit(style);
  mMouseClick = ReadFunction(style, "mouseclick");
  mMouseOver = ReadFunction(style, "mouseover");
  mMouseLeave = ReadFunction(style, "mouseleave");
  mClip = style.GetBool("clip", true);
  mClipByParent = style.GetBool("clipByParent", false);
  mFit = style.GetBool("fitText", false);
  const auto angle = static_cast<float>(style.GetNumber("angle", 0));
  if (angle != 0.0f && GetGraphic() != nullptr) {
    const auto w = VK50::TruncateToInt32(style.GetNumber("w", 0) * 0.5);
    const auto h = VK50::TruncateToInt32(style.GetNumber("h", 0) * 0.5);
    // The rotation origin is half the description's "w" and "h", truncated; it applies only for a
    // nonzero angle and an existing graphic.
    SetRotation(angle, w, h);
  }
  if (!style.GetBool("enabled", true)) SetFlag(VK50::kWindowVisible, false);
}

void TExText::Draw() {
  DrawFitted(*this, mFit, [this] { DrawClipped(); });
}

void TExText::DrawClipped() {
  TWindowRGBA* game = FindGameAncestor(this);
  // Without a game window above it, the draw factor is left as it was.
  if (game != nullptr) SetDrawFactor(game->GetEffectiveAlpha());
  VK50::TRenderer* renderer = VK50::TRenderer::GetInstance();
  const VK50::TRect device(0, 0, 1024, 768);
  // Drawing unclipped pushes a viewport and clip covering a fixed 1024 by 768 rect. The offset is
  // set again after the pop as well, since the pop may also reset it.
  if (!mClip) {
    // A new viewport resets the window's drawing offset: keep it.
    const VK50::TVec3 offset = renderer->GetProjectionOffset();
    renderer->PushViewport(device);
    renderer->SetProjectionOffset(offset);
    renderer->PushClipRect(device);
    VK50::TText::Draw();
    renderer->PopClipRect();
    renderer->PopViewport();
    renderer->SetProjectionOffset(offset);
  } else if (mClipByParent && game != nullptr) {
    renderer->PushClipRect(game->GetScreenRect());
    VK50::TText::Draw();
    renderer->PopClipRect();
  } else {
    VK50::TText::Draw();
  }
}

bool TExText::OnMouseDown(const TPoint& point) {
  // The click hook runs before the engine text handles the press.
  RunHook(this, mMouseClick);
  return VK50::TText::OnMouseDown(point);
}

bool TExText::OnMouseMove(const TPoint& point) {
  // Hover is entered once per stay. Without a mouseover hook, mHovered stays false and tracking is
  // not switched on.
  if (!mHovered && mMouseOver != nullptr) {
    SetMouseTracking(true);
    mHovered = true;
    RunHook(this, mMouseOver);
  }
  return VK50::TText::OnMouseMove(point);
}

bool TExText::OnMouseLeave() {
  if (mHovered) SetMouseTracking(false);
  mHovered = false;
  // The leave hook runs on every leave, even when no hover was recorded.
  RunHook(this, mMouseLeave);
  if (GetGraphic() != nullptr) {
    // The graphic's hover is reset to none, and the layout is redrawn to show it.
    GetGraphic()->UpdateHover(nullptr);
    MarkLayoutChanged();
  }
  SetMouseTracking(false);
  return true;
}

// TCustomTextEdit.

TCustomTextEdit::TCustomTextEdit() = default;
TCustomTextEdit::~TCustomTextEdit() = default;

bool TCustomTextEdit::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentityOf(&CustomTextEdit) || VK50::TTextEdit::IsA(identity);
}

void TCustomTextEdit::Init(TWindowStyle& style) {
  // mCleared is true when there is no initial text to clear; "clearinitial" makes the first click
  // or key clear it.
  mCleared = !style.GetBool("clearinitial", false);
  mEnableWindow = style.GetString("enablewindow", TString());
  VK50::TTextEdit::Init(style);
}

void TCustomTextEdit::PostChildrenInit(TWindowStyle& style) {
  VK50::TTextEdit::PostChildrenInit(style);
  mAlphaOnly = style.GetBool("alphaonly", false);
  mOnEnter = ReadFunction(style, "OnEnter");
  mFit = style.GetBool("fitText", false);
}

void TCustomTextEdit::Draw() {
  DrawFitted(*this, mFit, [this] { VK50::TTextEdit::Draw(); });
}

void TCustomTextEdit::ClearInitialText() {
  // One-shot: only the first call empties the text.
  if (mCleared) return;
  mCleared = true;
  SetText(TString());
}

bool TCustomTextEdit::OnMouseUp(const TPoint& point) {
  // The first click only clears the initial text and is consumed, so the engine edit does not see
  // it.
  if (!mCleared) {
    ClearInitialText();
    return true;
  }
  return VK50::TTextEdit::OnMouseUp(point);
}

bool TCustomTextEdit::OnKeyDown(std::uint8_t key, int modifiers) {
  constexpr std::uint8_t kKeyPaste = 0x84;
  constexpr int kModifierCtrl = 2;
  // A paste is either the Ctrl modifier with 'V' or the dedicated paste key; any other key, or a
  // paste into an unfiltered edit, goes to the engine edit.
  const bool paste = (key == 'V' && (modifiers & kModifierCtrl) != 0) || key == kKeyPaste;
  if (!paste || !mAlphaOnly) return VK50::TTextEdit::OnKeyDown(key, modifiers);

  // The engine pastes the whole clipboard at once; here it is typed, so the
  // filter sees every character.
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  // AllowEdit here also clears a pending initial text before the paste is checked.
  if (!AllowEdit(kEditPaste, 0) || manager == nullptr || !manager->GetHost().clipboardText) {
    return (modifiers & (2 | 4 | 8)) == 0;
  }
  const TString clipboard = manager->GetHost().clipboardText();
  if (!clipboard.HasText()) return (modifiers & (2 | 4 | 8)) == 0;
  // The paste replaces the whole text rather than inserting at the cursor. The enable window is
  // updated for the now empty text before any character is typed.
  SetText(TString());
  UpdateEnableWindow(0);
  for (int i = 0, n = clipboard.Length(); i < n; ++i) {
    const std::uint32_t c = clipboard.GetChar(i);
    // Control characters below 32 are dropped; each other character goes through OnChar and so
    // through the same filter as a key.
    if (c >= 32) OnChar(TString::FromCodePoint(c));
  }
  return true;
}

bool TCustomTextEdit::AllowEdit(int action, int character) {
  const bool clearing = !mCleared;
  ClearInitialText();
  // The cleared text has nothing to move over or delete: the cursor the
  // engine checked against is gone.
  if (clearing && action == kEditMoveOrDelete) {
    UpdateEnableWindow(0);
    return false;
  }
  switch (action) {
    case kEditEnter:
      // An OnEnter hook replaces the engine's handling of Enter and counts as allowed.
      if (mOnEnter == nullptr) return VK50::TTextEdit::AllowEdit(action, character);
      mOnEnter->Call(0, 0);
      return true;
    case kEditInsert: {
      if (mAlphaOnly) {
        // Only ASCII letters, digits and space pass the filter: 'é' (233) and '-' are refused.
        const bool letter = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
        const bool digit = character >= '0' && character <= '9';
        if (character < 0 || character > 127 || !(letter || digit || character == ' ')) return false;
      }
      if (!VK50::TTextEdit::AllowEdit(action, character)) return false;
      // The check runs before the character is inserted, so the length is counted one higher: an
      // empty text with a typed 'a' gives 0 + 1, and the window shows.
      UpdateEnableWindow(1);
      return true;
    }
    default:
      if (!VK50::TTextEdit::AllowEdit(action, character)) return false;
      // Character 8 is a backspace, counted one lower since the deletion follows: "a" gives 1 - 1
      // = 0, and the window hides.
      if (action == kEditMoveOrDelete && character == 8) UpdateEnableWindow(-1);
      return true;
  }
}

void TCustomTextEdit::UpdateEnableWindow(int change) {
  if (!mEnableWindow.HasText()) return;
  VK50::TModalWindow* modal = GetModalWindow();
  // The window is looked up under the edit's modal window; with no modal window or no such child
  // nothing changes.
  TWindow* window = modal != nullptr ? FindChild(modal, mEnableWindow, -1) : nullptr;
  if (window == nullptr) return;
  window->SetFlag(VK50::kWindowVisible, GetText().Length() + change >= 1);
  MarkLayoutChanged();
}
