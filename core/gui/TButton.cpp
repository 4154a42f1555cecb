#include "core/gui/TButton.h"

#include "core/gui/TMessage.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"

namespace VK50 {

TWindow* Button() { return new TButton; }

TButton* CastToButton(TWindow* window) {
  if (window == nullptr || !window->IsA(TypeIdentityOf(&Button))) return nullptr;
  return static_cast<TButton*>(window);
}

bool TButton::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentityOf(&Button) || TLayeredWindow::IsA(identity);
}

bool TButton::IsUnderScreen() const {
  TWindowManager* manager = TWindowManager::Get();
  const TWindow* screen = manager != nullptr ? manager->GetScreen() : nullptr;
  for (const TWindow* w = GetParent(); w != nullptr; w = w->GetParent())
    if (w == screen) return true;
  return false;
}

bool TButton::Click() {
  if (!DoAction()) {
    TWindowManager* manager = TWindowManager::Get();
    if (manager != nullptr && manager->GetTopModal() == GetModalWindow()) return true;
  }
  OnMouseLeave();
  return false;
}

bool TButton::DoAction() {
  TWindowManager* manager = TWindowManager::Get();
  if (manager == nullptr) return false;
  TModalWindow* modal = GetModalWindow();
  if ((mFlags & kButtonClose) != 0 && modal != nullptr) {
    manager->PostMessage(new TMessage(kCloseWindow, modal->GetID(), nullptr));
    if (TWindowScript* script = manager->GetScript()) script->SetGlobalString("gReturnValue", GetName());
  }
  const bool toParent = (mFlags & kButtonSendToParent) != 0;
  TWindow* top = manager->GetTopWindow();
  TWindow* target = toParent ? (top != nullptr ? top->GetParent() : nullptr) : GetParent();
  auto* message = new TMessage(kButtonPress, GetName(), target);
  bool left = false;
  if (mAction) {
    mAction(this);
    // The action may have queued the button for deletion; it is still
    // alive until the manager's next deferred deletion.
    if (!IsUnderScreen()) {
      left = true;
      if (!toParent) {
        delete message;
        return true;
      }
    }
  }
  manager->PostMessage(message);
  return left;
}

}  // namespace VK50
