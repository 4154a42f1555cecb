/*
 * Builds the scene window from its description and the GUI script, then keeps it running.
 * PostChildrenInit fills the trigger map and may create the render target. Each Update first draws
 * the scene's game items into that target, then runs the dialog's update. Serialize and
 * Deserialize chain the dialog's record and the animation list in the same order.
 */
#include "game/base/TImageWindow.h"

#include <lua.hpp>

#include "core/foundation/TBuffer.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/gui/TWindowSpider.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game/base/TGameBase.h"
#include "game/base/GameWindowLookup.h"

using VK50::TString;
using VK50::TWindow;

namespace {

// Passed as the last argument of CreateTexture for the scene's target, the same value
// TModifyWindow passes for its fallback texture.
constexpr int kRenderTargetKind = 1;

// Draws every game item with an image texture where it stands on screen and
// descends into every visited window's children, back to front.
class RenderSpider : public VK50::TWindowSpider {
 public:
  // Recursion happens here, by visiting the children with this same spider, so items at any depth
  // are drawn; windows that are not TWindowRGBA draw nothing but are still descended.
  bool Visit(TWindow* window) override {
    if (TWindowRGBA* rgba = TWindowRGBA::Cast(window)) rgba->DrawIntoSceneImage();
    window->VisitChildren(*this, true);
    return true;
  }
};

}  // namespace

// IsA, Cast and GetSceneNames all use this creator's address as the scene window's type identity.
VK50_NO_ICF TWindow* ImageWindow() { return new TImageWindow; }

TImageWindow::TImageWindow() = default;
TImageWindow::~TImageWindow() = default;

bool TImageWindow::IsA(VK50::TTypeIdentity identity) const {
  return identity == VK50::TypeIdentityOf(&ImageWindow) || TBaseDialog::IsA(identity);
}

TImageWindow* TImageWindow::Cast(TWindow* window) {
  return VK50::CastByIdentity<TImageWindow>(window, VK50::TypeIdentityOf(&ImageWindow));
}

void TImageWindow::PostChildrenInit(VK50::TWindowStyle& style) {
  TBaseDialog::PostChildrenInit(style);
  VK50::TWindowScript* script = VK50::GetGuiScript();
  // Without a GUI script or a ScenesHierarchy table, "renderScene" is never read, mRenderScene
  // stays false and no target is made.
  if (script == nullptr) return;
  std::unique_ptr<VK50::TLuaTable> hierarchy(script->GetGlobalTable("ScenesHierarchy"));
  if (hierarchy == nullptr) return;
  mRenderScene = style.GetBool("renderScene", false);
  if (mRenderScene) {
    mRenderTarget = VK50::TTexture::CreateTexture(kRenderWidth, kRenderHeight, true, kRenderTargetKind);
  }
  const TString name = GetName();
  std::unique_ptr<VK50::TLuaTable> rows(hierarchy->GetTable(name.Data()));
  // A scene with no row table keeps its target but gets no triggers.
  if (rows == nullptr) return;
  lua_State* state = script->GetState();
  // The table is pushed only to read its length, then popped so the Lua stack stays balanced.
  rows->Push();
  const int count = static_cast<int>(lua_objlen(state, -1));
  lua_pop(state, 1);
  for (int i = 1; i <= count; ++i) {
    std::unique_ptr<VK50::TLuaTable> row(rows->GetTableAt(i));
    if (row == nullptr) continue;
    const TString trigger = row->GetStringAt(1, "");
    // A number, or a text holding one, that equals 1; anything else is not.
    mTriggers[trigger] = row->GetNumberAt(4, 0) == 1;
  }
}

void TImageWindow::RenderScene() {
  VK50::TRenderer* renderer = VK50::TRenderer::GetInstance();
  // If the target cannot be bound, nothing is drawn and EndRenderTarget is not called.
  if (!renderer->BeginRenderTarget(mRenderTarget)) return;
  {
    VK50::T2dDrawScope scope;
    RenderSpider render;
    VisitChildren(render, true);
  }
  renderer->EndRenderTarget();
}

bool TImageWindow::Update() {
  if (mRenderScene && mRenderTarget != nullptr) RenderScene();
  return TBaseDialog::Update();
}

bool TImageWindow::OnMouseUp(const VK50::TPoint&) { return true; }

bool TImageWindow::OnMouseMove(const VK50::TPoint&) {
  if (TGameBase* game = TGameBase::Get()) game->SetCursorId(1);
  return true;
}

// The list is emptied while the children still exist.
void TImageWindow::UnloadChildren() {
  mAniList.DeleteAll();
  TBaseDialog::UnloadChildren();
}

void TImageWindow::Serialize(VK50::TBuffer& buffer) {
  TBaseDialog::Serialize(buffer);
  TAniList::Save(buffer, mAniList);
}

bool TImageWindow::Deserialize(VK50::TBuffer& buffer) {
  // The animation list is read only after the dialog's record loads, in the order Serialize wrote
  // it.
  if (!TBaseDialog::Deserialize(buffer)) return false;
  return TAniList::Load(mAniList, buffer);
}

bool TImageWindow::GetTriggerAvailability(const TString& trigger) const {
  const auto it = mTriggers.find(trigger);
  return it != mTriggers.end() && it->second;
}

void TImageWindow::SetTriggerAvailability(const TString& trigger, bool available) {
  const auto it = mTriggers.find(trigger);
  if (it != mTriggers.end()) it->second = available;
}

void TImageWindow::AddTriggerAvailability(const TString& trigger, bool available) { mTriggers[trigger] = available; }

// Example: children A (image), B (button), LockLayer (image) and C (image) give "A C ", with a
// trailing blank; a null parent gives an empty text.
TString TImageWindow::GetSceneNames(TWindow* parent) {
  TString names;
  if (parent == nullptr) return names;
  VK50::TQvIterator<TWindow*> it(parent->GetChildren().Begin());
  for (; it.Value() != nullptr; it.Next()) {
    TWindow* child = *it.Value();
    if (!child->IsA(VK50::TypeIdentityOf(&ImageWindow))) continue;
    const TString name = child->GetName();
    if (name == "LockLayer" || name == "WindowLayer") continue;
    names.Append(name);
    names.Append(" ", 1);
  }
  return names;
}

void TImageWindow::Skip() {
  // While the skip is held, further calls do nothing, so the skip text runs once per hold.
  if (IsSkipHeld()) return;
  HideButtons();
  SetSkipHeld(true);
  RunText(GetOnSkipText());
}

void TImageWindow::SaveCommon(VK50::TBuffer& buffer) { SaveDeferredChanges(buffer); }

bool TImageWindow::LoadCommon(VK50::TBuffer& buffer) { return LoadDeferredChanges(buffer); }
