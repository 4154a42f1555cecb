#include "core/gui/TWindowManager.h"

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/gui/TModalWindow.h"
#include "core/render/TRenderer.h"

namespace VK50 {

TWindowManager* TWindowManager::sInstance = nullptr;

TWindowManager::TWindowManager() : mPrevious(sInstance) { sInstance = this; }

TWindowManager::~TWindowManager() {
  while (!mModalStack.IsEmpty()) {
    TWindow* top = mModalStack.Front();
    if (TWindow* parent = top->GetParent()) parent->RemoveChild(top);
    SafeDestroyWindow(top);
    mModalStack.PopFront();
    if (auto* modal = dynamic_cast<TModalWindow*>(top)) modal->DeleteTasks();
  }
  DestroyPendingWindows();
  mScreen = nullptr;
  delete mScript;
  mScript = nullptr;
  if (sInstance == this) sInstance = mPrevious;
}

TWindowManager* TWindowManager::Get() { return sInstance; }

void TWindowManager::RegisterBindings(TWindowScript* script) {
  if (script != mScript) delete mScript;
  mScript = script;
}

void TWindowManager::SetScreen(TScreen* screen) {
  mScreen = screen;
  if (screen == nullptr) return;
  mModalStack.PushFront(screen);
  SetFocus(screen);
  screen->Activate();
  mLayoutChanged = true;
}

TModalWindow* TWindowManager::GetTopModal() const {
  if (mModalStack.IsEmpty()) return nullptr;
  return dynamic_cast<TModalWindow*>(mModalStack.Front());
}

bool TWindowManager::Update() {
  if (mPlatformTasks != nullptr) mPlatformTasks->Run(0);
  if (TModalWindow* top = GetTopModal()) top->RunTasks(0);
  DestroyPendingWindows();
  return true;
}

void TWindowManager::Render() {
  TModalWindow* top = GetTopModal();
  if (top == nullptr) return;
  TRenderer* renderer = TRenderer::GetInstance();
  if (renderer->GetImpl() != nullptr) {
    if (mPlatformTasks != nullptr) mPlatformTasks->Run(1);
    top->RunTasks(1);
  }
  if (!renderer->BeginDraw()) return;
  renderer->Flush();
  renderer->ClearDepth(1.0f);
  mLayoutChanged = false;
  // The modal stack and the overlay windows are drawn here.
  renderer->EndDraw();
}

bool TWindowManager::SetFocus(TWindow* window) {
  TWindow* previous = mFocus;
  mFocus = window;
  if (previous != nullptr) previous->OnLoseFocus(window);
  if (mFocus != nullptr) mFocus->OnFocus(previous);
  return mFocus != previous;
}

bool TWindowManager::IsPendingDestroy(const TWindow* window) const {
  TQvIterator<TWindow*> it(mPendingDestroy.Begin());
  TQvIterator<TWindow*> end(mPendingDestroy.End());
  for (; !it.Equals(end); it.Next())
    if (*it.Value() == window) return true;
  return false;
}

void TWindowManager::SafeDestroyWindow(TWindow* window) {
  if (window == nullptr) return;
  if (IsPendingDestroy(window)) {
    Log(FormatString("Warning:: Calling SafeDestroyWindow twice on the same window[%p:%s]",
                     static_cast<const void*>(window), window->GetName()));
  } else {
    mPendingDestroy.PushBack(window);
  }
  ForgetWindow(window);
}

void TWindowManager::DestroyPendingWindows() {
  if (mPendingDestroy.IsEmpty()) return;
  // A destructor may queue further windows; they are deleted in this pass.
  while (!mPendingDestroy.IsEmpty()) {
    TWindow* window = mPendingDestroy.Front();
    mPendingDestroy.PopFront();
    delete window;
  }
  mLayoutChanged = true;
}

void TWindowManager::OnWindowDestroyed(TWindow* window) {
  if (mFocus == window) {
    mFocus = nullptr;
    window->OnLoseFocus(nullptr);
  }
  ForgetWindow(window);
  for (TWindow* w = mModalStack.IsEmpty() ? nullptr : mModalStack.Front(); w != nullptr; w = w->GetParent()) {
    auto* modal = dynamic_cast<TModalWindow*>(w);
    if (modal == nullptr) break;
    if (modal->GetFocusChild() != window) continue;
    modal->ForgetFocusChild();
    if (mFocus == modal) {
      mFocus = nullptr;
      modal->OnLoseFocus(nullptr);
    }
  }
}

void TWindowManager::ForgetWindow(TWindow* window) {
  TQvIterator<TWindow*> it(mModalStack.Begin());
  TQvIterator<TWindow*> end(mModalStack.End());
  for (; !it.Equals(end); it.Next())
    if (auto* modal = dynamic_cast<TModalWindow*>(*it.Value())) modal->UntrackWindow(window);
}

}  // namespace VK50
