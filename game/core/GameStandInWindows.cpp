/*
 * Gives four game window classes their script creators and type tests. Each IsA accepts its own
 * creator's address as the identity and otherwise defers to its base class, and each Cast tests
 * that identity before converting. The 3D scene functions walk the window tree in two passes.
 * CollectScene3DObjects first gathers the scene windows below a root. Then, for each scene that
 * has a parent, it zeroes the object count and walks the parent's children with an object spider
 * bound to that scene.
 */
#include "game/core/GameStandInWindows.h"

#include "game/core/GameWindowTypes.h"

using VK50::TTypeIdentity;
using VK50::TypeIdentityOf;

// Each creator's address is its class's type identity (IsA compares against it), so the creators
// must remain separate functions with distinct addresses.
VK50_NO_ICF VK50::TWindow* Scene3D() { return new TScene3D; }
VK50_NO_ICF VK50::TWindow* FxEmitter() { return new TFxEmitter; }
VK50_NO_ICF VK50::TWindow* GameJoinPieces() { return new TGameJoinPieces; }
VK50_NO_ICF VK50::TWindow* GameWheels() { return new TGameWheels; }

bool TFxEmitter::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentityOf(&FxEmitter) || TWindowRGBA::IsA(identity);
}

TFxEmitter* TFxEmitter::Cast(VK50::TWindow* window) {
  return CastGameWindow<TFxEmitter>(window, TypeIdentityOf(&FxEmitter));
}

// A second Skip while skip is held does nothing. The first hides the buttons, holds skip and marks
// the dialog solved.
void TMiniGameDialog::Skip() {
  if (IsSkipHeld()) return;
  HideButtons();
  SetSkipHeld(true);
  mSolved = true;
}

bool TGameJoinPieces::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentityOf(&GameJoinPieces) || TBaseDialog::IsA(identity);
}

TGameJoinPieces* TGameJoinPieces::Cast(VK50::TWindow* window) {
  return CastGameWindow<TGameJoinPieces>(window, TypeIdentityOf(&GameJoinPieces));
}

bool TGameWheels::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentityOf(&GameWheels) || TBaseDialog::IsA(identity);
}

TGameWheels* TGameWheels::Cast(VK50::TWindow* window) {
  return CastGameWindow<TGameWheels>(window, TypeIdentityOf(&GameWheels));
}

bool TScene3D::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentityOf(&Scene3D) || VK50::TWindow::IsA(identity);
}

TScene3D* TScene3D::Cast(VK50::TWindow* window) {
  // Unlike the other Casts, this tests the identity and then uses dynamic_cast. A window that
  // answers IsA for the identity but is not a TScene3D therefore gives null.
  if (window == nullptr || !window->IsA(TypeIdentityOf(&Scene3D))) return nullptr;
  return dynamic_cast<TScene3D*>(window);
}

bool Enum3DScenesSpider::Visit(VK50::TWindow* window) {
  // Scenes past kMaxScenes are dropped, but the walk still goes on into the children of every
  // window, scene or not, so nested scenes are found as well.
  if (TScene3D* scene = TScene3D::Cast(window); scene != nullptr && mScenes.size() < kMaxScenes) mScenes.push_back(scene);
  window->VisitChildren(*this, false);
  return true;
}

bool Enum3DObjectsSpider::Visit(VK50::TWindow* window) {
  window->VisitChildren(*this, false);
  return true;
}

void CollectScene3DObjects(VK50::TWindow* root) {
  Enum3DScenesSpider scenes;
  root->VisitChildren(scenes, false);
  for (TScene3D* scene : scenes.GetScenes()) {
    VK50::TWindow* parent = scene->GetParent();
    if (parent == nullptr) continue;
    // The count is reset before each walk so that it starts from zero for this scene.
    scene->SetObjectCount(0);
    Enum3DObjectsSpider objects(scene);
    // The walk covers the parent's children, which are the scene and its siblings.
    parent->VisitChildren(objects, false);
  }
}
