/*
 * Keeps the modal windows as a stack whose front is the top window, together with overlays, the
 * focus window, a queue of owned messages, a deferred-deletion list and the Lua script. Update
 * runs platform tasks, delivers queued messages, runs the top modal window's tasks and then
 * deletes pending windows. Render draws the modal stack upward from the lowest window that covers
 * the screen, then the overlays. HandleInput offers point events to the top modal window's tracked
 * windows, then to shown overlays, then to the deepest window under the point, and gives key
 * events to the focus window.
 */
#include "core/gui/TWindowManager.h"

#include <lua.hpp>
#include <vector>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/PlatformTime.h"
#include "core/gui/TMessage.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowSpider.h"
#include "core/gui/TXSellWindow.h"
#include "core/render/TRenderer.h"
#include "core/script/LuaScriptAccess.h"

namespace VK50 {

// The most recently constructed manager still alive; each manager remembers the one before it and
// restores it on destruction only while it is still current.
TWindowManager* TWindowManager::sInstance = nullptr;

TWindowManager::TWindowManager() : mPrevious(sInstance) { sInstance = this; }

// The windows go before the script, because popping and forgetting windows still calls into the
// script.
TWindowManager::~TWindowManager() {
  Shutdown();
  mScreen = nullptr;
  DeleteScript();
  if (sInstance == this) sInstance = mPrevious;
}

void TWindowManager::Shutdown() {
  mMessageHandlers.clear();
  while (!mModalStack.IsEmpty()) PopTopModal();
  DestroyPendingWindows();
  while (!mOverlays.IsEmpty()) {
    TWindow* overlay = mOverlays.Front();
    mOverlays.PopFront();
    delete overlay;
  }
  // Deleting windows may post messages (a dialog's close notice).
  mMessageQueue.clear();
}

TWindowManager* TWindowManager::Get() { return sInstance; }

namespace {

// Lua "SetTopModalOnly" (on): draw only the top modal window.
int LuaSetTopModalOnly(lua_State* state) {
  if (TWindowManager* manager = TWindowManager::Get()) manager->SetTopModalOnly(lua_toboolean(state, 1) != 0);
  return 0;
}

}  // namespace

void TWindowManager::RegisterBindings(TWindowScript* script) {
  // A different script replaces the current one, which is taken off the task list and deleted;
  // registering the same script again keeps it.
  if (script != mScript) DeleteScript();
  mScript = script;
  if (script == nullptr) return;
  script->RegisterWindowType("XSellWindow", &XSellWindow);
  if (TWindow* top = GetTopWindow()) script->SetWindowStack(top);
  lua_State* state = script->GetState();
  lua_pushcfunction(state, &LuaSetTopModalOnly);
  LuaRawSetGlobal(state, "SetTopModalOnly");
  // The platform's task list runs the script every frame; the manager keeps
  // owning it and takes it back before deleting it.
  if (mPlatformTasks != nullptr) {
    mPlatformTasks->AddTask(script);
    mScriptTasks = mPlatformTasks;
  }
}

void TWindowManager::RegisterWindowType(const TString& name, TWindowCreator creator) {
  if (mScript != nullptr) mScript->RegisterWindowType(name, creator);
}

// Taken off the task list before deletion, so the list never runs a freed script.
void TWindowManager::DeleteScript() {
  if (mScript == nullptr) return;
  if (mScriptTasks != nullptr) mScriptTasks->RemoveTask(mScript);
  mScriptTasks = nullptr;
  delete mScript;
  mScript = nullptr;
}

void TWindowManager::RunLuaWithWindow(TWindow* window, const TString& lua) {
  if (mScript == nullptr) return;
  mScript->PushWindow(window);
  mScript->RunString(lua);
  mScript->PopWindow();
}

void TWindowManager::SetScreen(TScreen* screen) {
  mScreen = screen;
  if (screen == nullptr) return;
  // With an empty stack the screen becomes the bottom modal window; otherwise it is added as a
  // child of the current top.
  PushModal(screen);
  screen->Activate();
}

void TWindowManager::PushModal(TWindow* window) {
  if (window == nullptr) return;
  TWindow* below = GetTopWindow();
  // The current top's tracked windows get OnMouseLeave from a copy of its tracking list, because
  // the handlers may untrack themselves.
  if (auto* top = dynamic_cast<TModalWindow*>(below)) {
    std::vector<TWindow*> tracked;
    TQvIterator<TWindow*> it(top->GetTrackingList().Begin());
    for (; it.Value() != nullptr; it.Next()) tracked.push_back(*it.Value());
    for (TWindow* w : tracked)
      if (w->GetModalWindow() != nullptr) w->OnMouseLeave();
  }
  mModalStack.PushFront(window);
  if (below != nullptr) {
    // The covered window's clock is paused, it is marked covered, its children's animations are
    // suspended, and it becomes the new window's parent without activation.
    if (auto* top = dynamic_cast<TModalWindow*>(below)) top->GetClock()->Pause();
    below->SetCovered(true);
    TWindowAnimationSuspendedSpider suspend(true);
    below->VisitChildren(suspend, false);
    below->AddChild(window, false);
  }
  SetFocus(window);
  if (mScript != nullptr) mScript->SetWindowStack(window);
  window->Activate();
  // A window pushed with zero width takes its parent's full size, for instance the whole screen
  // window when pushed directly over it.
  if (window->GetWidth() == 0 && window->GetParent() != nullptr)
    window->SetSize(window->GetParent()->GetWidth(), window->GetParent()->GetHeight());
  mLayoutChanged = true;
}

void TWindowManager::PopTopModal() {
  if (mModalStack.IsEmpty()) return;
  TWindow* popped = mModalStack.Front();
  // The popped window is detached and queued rather than deleted, so it stays alive for the
  // OnModalPopped visit below; mDrawInterrupted stops a draw that is already walking the stack.
  if (TWindow* parent = popped->GetParent()) parent->RemoveChild(popped);
  SafeDestroyWindow(popped);
  mModalStack.PopFront();
  if (auto* modal = dynamic_cast<TModalWindow*>(popped)) modal->DeleteTasks();
  if (TWindow* top = GetTopWindow()) {
    if (mScript != nullptr) mScript->SetWindowStack(top);
    SetFocus(top);
  } else if (mScript != nullptr) {
    mScript->SetWindowStack(nullptr);
  }
  TModalPoppedSpider popSpider;
  popped->VisitChildren(popSpider, false);
  mLayoutChanged = true;
  mDrawInterrupted = true;
}

void TWindowManager::DoPopModal(const TString& name) {
  // A window matches by its name or by its serial number as GetID prints it.
  auto matches = [&name](const TWindow* w) { return w->GetName() == name || w->GetID() == name; };
  bool found = false;
  // The search follows parents from the top window, which walks down the stack because each pushed
  // window is a child of the one below it; a match on the screen cancels the pop.
  for (TWindow* w = GetTopWindow(); w != nullptr && !found; w = w->GetParent()) {
    found = matches(w);
    // The screen is the root every frame draws from and the display set-up
    // made once; a pop reaching it would leave nothing to show.
    if (found && w == mScreen) {
      Log(FormatString("DoPopModal: %s is the screen; nothing popped", name));
      found = false;
      break;
    }
  }
  // Pops down to and including the match: with the screen, B and C on the stack, popping B removes
  // C and then B.
  while (found && !mModalStack.IsEmpty()) {
    TWindow* top = mModalStack.Front();
    const bool last = matches(top);
    PopTopModal();
    if (last) break;
  }
  TWindow* top = GetTopWindow();
  if (top == nullptr) return;
  // Whatever is now on top resumes: its clock restarts, it is uncovered and its children's
  // animations resume.
  if (auto* modal = dynamic_cast<TModalWindow*>(top)) modal->GetClock()->Start();
  top->SetCovered(false);
  TWindowAnimationSuspendedSpider resume(false);
  top->VisitChildren(resume, false);
}

void TWindowManager::AddOverlay(TWindow* window) {
  if (window == nullptr) return;
  // Overlays stay outside the modal stack: they are drawn after it and offered point events before
  // the top window.
  mOverlays.PushFront(window);
  window->Activate();
}

TString TWindowManager::GetKeyName(int code) const { return mHost.keyName ? mHost.keyName(code) : TString(); }

void TWindowManager::Quit() {
  if (mHost.quit) {
    mHost.quit();
  } else {
    Log("TWindowManager: quit requested without a host window");
  }
}

void TWindowManager::OpenBrowser(const TString& url) {
  if (mHost.openBrowser) mHost.openBrowser(url);
}

bool TWindowManager::TakeSwallowNextChar() {
  const bool was = mSwallowNextChar;
  mSwallowNextChar = false;
  return was;
}

void TWindowManager::PostMessage(TMessage* message) {
  // From here the queue owns the message; a null one is ignored.
  if (message != nullptr) mMessageQueue.emplace_back(message);
}

void TWindowManager::DispatchMessages() {
  while (!mMessageQueue.empty()) {
    // Released before the pop so the queue's pointer does not delete it; messages posted during
    // delivery are handled in this same loop.
    TMessage* message = mMessageQueue.front().release();
    mMessageQueue.pop_front();
    DeliverMessage(message);
  }
}

// The message is owned from here: a quit message is deleted and Quit is called; a targeted one is
// routed from its target; otherwise each handler gets a view and the first true deletes it; then
// the focus or top window routes it, and with neither it is deleted.
void TWindowManager::DeliverMessage(TMessage* message) {
  if (message->GetType() == kQuitNow) {
    delete message;
    Quit();
    return;
  }
  if (TWindow* target = message->GetTarget()) {
    target->RouteMessage(message);
    return;
  }
  for (TMessageHandler& handler : mMessageHandlers) {
    if (handler(message->HandlerView())) {
      delete message;
      return;
    }
  }
  if (TWindow* to = mFocus != nullptr ? mFocus : GetTopWindow()) {
    to->RouteMessage(message);
    return;
  }
  delete message;
}

void TWindowManager::AddMessageHandler(TMessageHandler handler) { mMessageHandlers.push_back(std::move(handler)); }

void TWindowManager::OnScriptMessage(void* command, TMessage* message) {
  // A message the script delivers stays with the script; any other is logged and deleted here.
  if (mScript != nullptr && mScript->DeliverMessage(command, message)) return;
  Log(FormatString("TWindowManager::OnScriptMessage dumps message[%p] command[%p] without processing [no script]",
                   static_cast<const void*>(message), command));
  delete message;
}

TModalWindow* TWindowManager::GetTopModal() const {
  if (mModalStack.IsEmpty()) return nullptr;
  return dynamic_cast<TModalWindow*>(mModalStack.Front());
}

bool TWindowManager::Update() {
  // Tasks, messages and the top modal window's tasks run before deletions, so windows popped
  // during the frame are freed before the frame is drawn.
  if (mPlatformTasks != nullptr) mPlatformTasks->Run(0);
  DispatchMessages();
  if (TModalWindow* top = GetTopModal()) top->RunTasks(0);
  DestroyPendingWindows();
  return true;
}

void TWindowManager::Render() {
  mDrawInterrupted = false;
  mGuiTime = static_cast<std::int32_t>(GetPlatformTime());
  TWindow* topWindow = GetTopWindow();
  if (topWindow == nullptr) return;
  TRenderer* renderer = TRenderer::GetInstance();
  // Draw-phase tasks run only when the renderer has an implementation; they may pop modal windows,
  // so the interrupt flag is cleared again before drawing.
  if (renderer->GetImpl() != nullptr) {
    if (mPlatformTasks != nullptr) mPlatformTasks->Run(1);
    if (TModalWindow* top = GetTopModal()) top->RunTasks(1);
  }
  mDrawInterrupted = false;
  if (!renderer->BeginDraw()) return;
  renderer->Flush();
  renderer->ClearDepth(1.0f);
  mLayoutChanged = false;
  DrawModalStack();
  TQvIterator<TWindow*> it(mOverlays.Begin());
  for (; it.Value() != nullptr; it.Next()) (*it.Value())->DrawTree();
  renderer->EndDraw();
}

void TWindowManager::DrawModalStack() {
  if (mDrawInterrupted || mModalStack.IsEmpty()) return;
  if (mTopModalOnly) {
    mModalStack.Front()->DrawTree();
    return;
  }
  // The stack from the top down; drawing runs the other way.
  std::vector<TWindow*> stack;
  TQvIterator<TWindow*> it(mModalStack.Begin());
  for (; it.Value() != nullptr; it.Next()) stack.push_back(*it.Value());
  // Drawing starts at the bottom of the stack unless a window flagged to cover fills the screen
  // rectangle, in which case the topmost such window is drawn first; top-down D, C (covering), B,
  // A gives first 1 and draws C, then D.
  std::size_t first = stack.size() - 1;
  if (mScreen != nullptr) {
    const TRect screen = mScreen->GetScreenRect();
    for (std::size_t i = 0; i < stack.size(); ++i) {
      const TRect r = stack[i]->GetScreenRect();
      if ((stack[i]->GetFlags() & kWindowCovers) != 0 && r.left <= screen.left && r.top <= screen.top &&
          r.right >= screen.right && r.bottom >= screen.bottom) {
        first = i;
        break;
      }
    }
  }
  for (std::size_t i = first + 1; i-- > 0;) {
    stack[i]->DrawTree();
    // A pop during drawing leaves the copied stack out of date, so drawing stops at once.
    if (mDrawInterrupted) return;
  }
}

// Both callbacks run even when the window already has focus; the answer is true only when focus
// actually changed.
bool TWindowManager::SetFocus(TWindow* window) {
  TWindow* previous = mFocus;
  mFocus = window;
  if (previous != nullptr) previous->OnLoseFocus(window);
  if (mFocus != nullptr) mFocus->OnFocus(previous);
  return mFocus != previous;
}

bool TWindowManager::IsPendingDestroy(const TWindow* window) const { return mPendingSet.count(window) != 0; }

void TWindowManager::SafeDestroyWindow(TWindow* window) {
  if (window == nullptr) return;
  // A second request is logged instead of queued twice, and the set keeps that check
  // constant-time; message targets and tracking are cleared in either case.
  if (IsPendingDestroy(window)) {
    Log(FormatString("Warning:: Calling SafeDestroyWindow twice on the same window[%p:%s]",
                     static_cast<const void*>(window), window->GetName()));
  } else {
    mPendingDestroy.PushBack(window);
    mPendingSet.insert(window);
  }
  ForgetMessageTargets(window);
  ForgetWindow(window);
}

void TWindowManager::ForgetMessageTargets(TWindow* window) {
  // Queued messages, and those scripts hold and may post again, lose a
  // target at or below the window.
  auto forget = [window](TMessage* message) {
    // The target's parent chain is walked, so a message aimed at any descendant of the window
    // loses its target too and falls back to the focus or top window on delivery.
    for (TWindow* w = message->GetTarget(); w != nullptr; w = w->GetParent()) {
      if (w == window) {
        message->SetTarget(nullptr);
        break;
      }
    }
  };
  for (auto& message : mMessageQueue) forget(message.get());
  for (TMessage* message : TLuaMessage::GetHeld()) forget(message);
}

namespace {

void EraseAll(TQvLinkList<TWindow*>& list, const TWindow* window) {
  while (RemoveWindowFrom(list, window)) {
  }
}

}  // namespace

void TWindowManager::DestroyPendingWindows() {
  if (mPendingDestroy.IsEmpty()) return;
  // A destructor may queue further windows; they are deleted in this pass.
  while (!mPendingDestroy.IsEmpty()) {
    TWindow* window = mPendingDestroy.Front();
    mPendingDestroy.PopFront();
    mPendingSet.erase(window);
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
  // However the window went (a parent deleting its children, say), nothing
  // the manager or the script keeps may point at it any more.
  if (mScreen == window) mScreen = nullptr;
  EraseAll(mModalStack, window);
  if (mPendingSet.erase(window) != 0) EraseAll(mPendingDestroy, window);
  EraseAll(mOverlays, window);
  ForgetMessageTargets(window);
  if (mScript != nullptr) mScript->ForgetWindow(window);
  // Walks from the top modal window through its parents while they are modal windows; each one
  // whose focus child is the window forgets that child, and it loses the manager's focus if it
  // held it.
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

namespace VK50 {

namespace {

std::vector<TWindow*> Snapshot(const TQvLinkList<TWindow*>& list) {
  std::vector<TWindow*> out;
  TQvIterator<TWindow*> it(list.Begin());
  for (; it.Value() != nullptr; it.Next()) out.push_back(*it.Value());
  return out;
}

bool Contains(const TRect& r, int x, int y) { return r.left <= x && x < r.right && r.top <= y && y < r.bottom; }

TInputEvent At(const TInputEvent& event, const TPoint& point) {
  TInputEvent copy = event;
  copy.x = point.x;
  copy.y = point.y;
  return copy;
}

// The deepest window under the device point inside the window, and the
// event with the point in that window's coordinates.
bool DispatchInside(TWindow* window, const TInputEvent& event) {
  // The event's point is in screen coordinates; it is converted into the deepest window's own
  // coordinates.
  TWindow* deepest = window->ChildAtPoint(window->ScreenToLocal({event.x, event.y}));
  return deepest->HandleEvent(At(event, deepest->ScreenToLocal({event.x, event.y})), false);
}

}  // namespace

void TWindowManager::HandleInput(const TInputEvent& event) {
  if (event.type >= 1 && event.type <= 4) {
    mPointer = {event.x, event.y};
    mPointerKnown = true;
  }
  DispatchMessages();
  if (event.type == 0 && mScript != nullptr) mScript->Run();
  // Windows queued by message handlers or the script are deleted before any input can reach them.
  DestroyPendingWindows();
  if (mModalStack.IsEmpty()) return;
  TWindow* topWindow = mModalStack.Front();
  if (topWindow == nullptr) {
    Quit();
    return;
  }
  auto* top = dynamic_cast<TModalWindow*>(topWindow);
  switch (event.type) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
      break;
    case 5:
      // Type 5 sends OnMouseLeave to each tracked window of the top modal window, stopping once a
      // handler changes the top window and skipping windows untracked in the meantime.
      if (top != nullptr) {
        top->SetTrackingChanged(false);
        for (TWindow* w : Snapshot(top->GetTrackingList())) {
          if (GetTopWindow() != topWindow) break;
          if (top->GetTrackingChanged() && !top->IsTracked(w)) continue;
          w->OnMouseLeave();
        }
      }
      DispatchMessages();
      return;
    case 7:
    case 8:
    case 9:
      if (mFocus != nullptr) {
        // An unhandled key-down posts kPressAnyKey, named "key:" plus the host's key name for a
        // negative code, or "raw:" plus the code as a single byte.
        if (!mFocus->HandleEvent(event, false) && event.type == 7) {
          const char raw[2] = {static_cast<char>(event.code), 0};
          const TString name = event.code < 0 ? TString("key:") + GetKeyName(event.code) : TString("raw:") + raw;
          PostMessage(new TMessage(kPressAnyKey, name, nullptr));
        }
      } else {
        topWindow->HandleEvent(event, false);
      }
      DispatchMessages();
      return;
    case 12:
      return;
    // Every other type except 12 reaches the top window with the event unchanged.
    default:
      DispatchMessages();
      topWindow->HandleEvent(event, false);
      return;
  }

  if (top != nullptr) {
    top->SetTrackingChanged(false);
    for (TWindow* w : Snapshot(top->GetTrackingList())) {
      if (top->GetTrackingChanged() && !top->IsTracked(w)) continue;
      // A tracked window whose display rectangle misses the point gets OnMouseLeave; if it is
      // still tracked afterwards, it is offered the event anyway, in its own coordinates.
      const bool inside = Contains(w->GetDisplayRect(), event.x, event.y);
      if (!inside) {
        w->OnMouseLeave();
        if (!top->IsTracked(w)) continue;
      }
      if (w->HandleEvent(At(event, w->ScreenToLocal({event.x, event.y})), false)) return;
      if (GetTopWindow() != topWindow) return;
    }
  }
  for (TWindow* overlay : Snapshot(mOverlays)) {
    const std::uint32_t shown = kWindowEnabled | kWindowVisible;
    // Only overlays that are both enabled and visible are tried, front first.
    if ((overlay->GetFlags() & shown) != shown) continue;
    if (DispatchInside(overlay, event)) {
      DispatchMessages();
      return;
    }
  }
  if (DispatchInside(topWindow, event)) {
    DispatchMessages();
    return;
  }
  // An unhandled mouse-up also becomes a kPressAnyKey message.
  if (event.type == 3) PostMessage(new TMessage(kPressAnyKey, "mouse:up", nullptr));
  DispatchMessages();
}

}  // namespace VK50
