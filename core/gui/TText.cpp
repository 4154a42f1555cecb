/*
 * Builds and drives the laid-out text of a text window. Init reads the font, flags, padding and
 * rotation from the style, translates the label when the GUI script's strings are loaded, runs the
 * base Init, and only then creates the TTextGraphic from the window's width and height. Every
 * later setter forwards to that graphic and does nothing while it is null. Setters that change
 * what is seen report it through the window manager's layout-changed flag. Height fitting runs
 * after each change that can alter the text's height, and a link click pairs OnMouseDown with
 * OnMouseUp through mPressedLink.
 */
#include "core/gui/TText.h"

#include <optional>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TVec.h"
#include "core/gui/TButton.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TPoint.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TRenderer.h"
#include "core/render/TTextGraphic.h"
#include "core/script/TLuaObjectWrapper.h"
#include "core/text/TStringTable.h"

namespace VK50 {

namespace {

constexpr int kAutoHeight = TTextGraphic::kAutoHeight;

// Tells the window manager, when one exists, that what is shown changed; without a manager the
// change goes unreported.
void MarkChanged() {
  if (TWindowManager* manager = TWindowManager::Get()) manager->SetLayoutChanged();
}

// True for labels made only of digits and points, such as "3.5" or "1.2.3"; an empty label also
// passes, which is why TranslateLabel checks for text first.
bool IsNumberLabel(const TString& label) {
  for (const char* c = label.Data(); *c != '\0'; ++c)
    if ((*c < '0' || *c > '9') && *c != '.') return false;
  return true;
}

// Reads a four-number colour entry of the table, falling back to defaultValue when the entry is
// missing.
TColor ColorAt(const TLuaTable& table, double index, const TColor& defaultValue) {
  const TVec4 v = table.GetVec4At(index, TVec4(defaultValue.r, defaultValue.g, defaultValue.b, defaultValue.a));
  return TColor(v.x, v.y, v.z, v.w);
}

// The font request of the description with its outline.
struct TFontEntry {
  TString name = "__DEFAULT";
  int size = 16;
  TColor colour{0, 1, 0, 1};
  float outlineSize = 0;
  TColor outlineColour{0, 0, 0, 0};
};

// Without a "font" table every field keeps its default; entries are read by position: 1 name, 2
// size, 3 colour, 4 outline size, 5 outline colour.
TFontEntry ReadFont(const TWindowStyle& style) {
  TFontEntry font;
  std::unique_ptr<TLuaTable> table(style.GetTable("font"));
  if (table == nullptr) return font;
  font.name = table->GetStringAt(1, font.name);
  font.size = TruncateToInt32(table->GetNumberAt(2, font.size));
  // An explicit size of 0 becomes 12, while a missing size keeps 16: {name, 0} gives 12, {name}
  // gives 16.
  if (font.size == 0) font.size = 12;
  font.colour = ColorAt(*table, 3, font.colour);
  font.outlineSize = static_cast<float>(table->GetNumberAt(4, font.outlineSize));
  font.outlineColour = ColorAt(*table, 5, font.outlineColour);
  return font;
}

// The label as shown while translation is on: "#word" shows word, a label
// of digits and points shows itself, any other is looked up in the string
// table (without one, the label itself).
TString TranslateLabel(const TWindowScript& script, const TString& label) {
  if (!label.HasText()) return label;
  if (label.GetChar(0) == '#') return label.Substring(1);
  if (IsNumberLabel(label)) return label;
  TStringTable* strings = script.GetStringTable();
  return strings != nullptr ? strings->GetString(label) : label;
}

}  // namespace

TWindow* TText::Create() { return new TText; }

TText* CastToText(TWindow* window) {
  if (window == nullptr || !window->IsA(TypeIdentityOf(&TText::Create))) return nullptr;
  return static_cast<TText*>(window);
}

TText::TText() = default;

TText::~TText() = default;

bool TText::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentityOf(&TText::Create) || TWindow::IsA(identity);
}

void TText::Init(TWindowStyle& style) {
  const TString name = style.GetString("name", TString());
  TString label = style.GetString("label", TString());
  const TFontEntry font = ReadFont(style);
  TWindowScript* script = TWindowScript::GetCurrent();
  // Translation happens only here; SetText later shows its text as given.
  if (script != nullptr && script->AreStringsLoaded()) label = TranslateLabel(*script, label);

  // "flags" falls back to "defflags", so {defflags = 4} alone gives flags 4; autoHeight then adds
  // the automatic-height bit to either.
  const int defaultFlags = style.GetInt("defflags", 0);
  int flags = style.GetInt("flags", defaultFlags);
  if (style.GetBool("autoHeight", false)) flags |= kAutoHeight;
  const int padding = style.GetInt("padding", 0);
  const float rotation = static_cast<float>(style.GetNumber("rotation", 0));
  std::int32_t originX = style.GetInt("rotationOriginX", 0);
  std::int32_t originY = style.GetInt("rotationOriginY", 0);
  const int rotationAlign = style.GetInt("rotationAlign", 0);

  TWindow::Init(style);

  // Width and height are taken as the base Init leaves them.
  const std::int32_t width = GetWidth();
  const std::int32_t height = GetHeight();
  // A zero side leaves mGraphic null, so this window then draws nothing and ignores every setter.
  if (width == 0 || height == 0) {
    Log(FormatString("ERROR: Attempting to create text window of size(0,0): named '%s', label '%s'", name, label));
    return;
  }
  mGraphic = TTextGraphic::Create(label, width, height, flags, font.name, font.size, font.colour);
  SetSize(width, height);
  SetText(label);

  SetPadding(padding);
  mGraphic->SetOutlineSize(font.outlineSize);
  mGraphic->SetOutlineColor(font.outlineColour);

  if (rotation != 0) {
    // The origin is placed in the parent like the window itself.
    std::int32_t w = width, h = height;
    ResolveAxis(originX, w, rotationAlign, 1, 2, true);
    ResolveAxis(originY, h, rotationAlign, 4, 8, false);
    // The graphic receives the resolved origin negated.
    mGraphic->SetRotation(-originX, -originY, rotation);
  }
  // The final fit covers the padding set above; with automatic height the window's height is from
  // here on the text's measured height, not the style's.
  FitHeightToText();
}

void TText::Draw() {
  if (mGraphic == nullptr) return;
  // A draw inside an open 2D block leaves the block to its opener.
  std::optional<T2dDrawScope> scope;
  // Opened only when no 2D block is open; the optional closes it when this method returns.
  if (!TRenderer::GetInstance()->IsIn2d()) scope.emplace();
  mGraphic->Draw(0, 0, GetHeight(), mScale, mDrawFactor, false);
}

void TText::SetText(const TString& text) {
  // Setting the text it already holds does nothing, so no re-layout is reported.
  if (mGraphic == nullptr || mGraphic->GetText() == text) return;
  // Replacing an empty text is not reported as a layout change; replacing a non-empty one is.
  if (mGraphic->GetText().HasText()) MarkChanged();
  mGraphic->SetText(text);
  FitHeightToText();
}

TString TText::GetText() const { return mGraphic != nullptr ? mGraphic->GetText() : TString(); }

void TText::SetColor(float r, float g, float b, float a) {
  if (mGraphic == nullptr) return;
  const TColor colour(r, g, b, a);
  // An unchanged colour returns early and leaves the layout-changed flag alone.
  if (mGraphic->GetColor() == colour) return;
  mGraphic->SetColor(colour);
  MarkChanged();
}

void TText::SetOutlineColor(const TColor& colour) {
  if (mGraphic != nullptr) mGraphic->SetOutlineColor(colour);
}

void TText::SetOutlineSize(float size) {
  if (mGraphic != nullptr) mGraphic->SetOutlineSize(size);
}

void TText::SetRotation(float degrees, int originX, int originY) {
  if (mGraphic != nullptr) mGraphic->SetRotation(originX, originY, degrees);
}

void TText::SetPadding(int pixels) {
  if (mGraphic == nullptr) return;
  mGraphic->SetLinePadding(pixels);
  FitHeightToText();
}

void TText::FitHeightToText() {
  // Without the automatic-height flag the window keeps the height it was given.
  if (mGraphic == nullptr || (mGraphic->GetFlags() & kAutoHeight) == 0) return;
  const TRect rect = mGraphic->GetTextRect(1.0f);
  const std::int32_t height = rect.bottom - rect.top;
  // Resizes only when the measured height differs, e.g. a text rect from top 0 to bottom 48 makes
  // a 20-high window 48 high.
  if (height != GetHeight()) SetSize(GetWidth(), height);
}

int TText::GetScrollLimit() const { return mGraphic != nullptr ? mGraphic->GetScrollLimit(mScale) : 0; }

void TText::Scroll(float vertical, float) {
  if (mGraphic == nullptr) return;
  const float line = (static_cast<float>(GetScrollLimit()) + mScrollMargin) * vertical;
  if (line == mGraphic->GetFirstLine()) return;
  mGraphic->SetFirstLine(line);
  MarkChanged();
}

bool TText::OnMouseMove(const TPoint& point) {
  if (mGraphic == nullptr) return false;
  const TVec2 at(static_cast<float>(point.x), static_cast<float>(point.y));
  const bool changed = mGraphic->UpdateHover(&at);
  MarkChanged();
  // Mouse tracking stays on only while the pointer is over a link area; a move off it turns
  // tracking off.
  SetMouseTracking(changed);
  return changed;
}

bool TText::OnMouseLeave() {
  if (mGraphic != nullptr) mGraphic->UpdateHover(nullptr);
  MarkChanged();
  SetMouseTracking(false);
  return true;
}

bool TText::OnMouseDown(const TPoint& point) {
  // A press outside any link stores the empty text, which makes the release below do nothing and
  // return false.
  mPressedLink = mGraphic != nullptr
                     ? mGraphic->GetLinkAt(TVec2(static_cast<float>(point.x), static_cast<float>(point.y)))
                     : TString();
  return mPressedLink.HasText();
}

bool TText::OnMouseUp(const TPoint& point) {
  if (!mPressedLink.HasText()) return false;
  const TString pressed = mPressedLink;
  // Cleared before the lookup, so each press can fire at most one action.
  mPressedLink = TString();
  const TString released =
      mGraphic != nullptr ? mGraphic->GetLinkAt(TVec2(static_cast<float>(point.x), static_cast<float>(point.y)))
                          : TString();
  // A release over a different link, or over none, runs nothing but still counts as handled.
  if (released == pressed) {
    // The link text is the name of the button searched for among the modal window's children.
    TWindow* target = FindChild(GetModalWindow(), pressed, -1);
    if (target == nullptr) {
      Log(FormatString("ERROR: Command window %s not found", pressed));
    } else if (TButton* button = CastToButton(target)) {
      button->DoAction();
    } else {
      Log(FormatString("ERROR: Command window %s not a derived class of TButton", pressed));
    }
  }
  return true;
}

}  // namespace VK50
