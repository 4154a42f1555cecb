// The process-wide owner of the window system's state: the modal stack (the
// screen at the bottom, dialogs above it), the overlay windows, the keyboard
// focus, the queue of windows waiting for deletion, the message queue and
// handlers, the layout-changed flag, the GUI script and the screen sprite.
// It draws the modal stack every frame and dispatches input events.
//
// Rules:
// - Main thread only. Get answers the manager alive now (the one made last),
//   null before it is made and after it is deleted.
// - Windows are deleted only by DestroyPendingWindows; SafeDestroyWindow
//   queues a window its parent has already removed.
// - Deleting the manager deletes every window on the stack and in the queue,
//   then the GUI script.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_set>

#include "core/foundation/TQvLinkList.h"
#include "core/foundation/TTaskList.h"
#include "core/gui/TInputEvent.h"
#include "core/gui/TMessage.h"
#include "core/gui/TPoint.h"
#include "core/gui/TWindowScript.h"

namespace VK50 {

class TMessage;
class TModalWindow;
class TScreen;
class TSprite;
class TWindow;

// What the window system needs of the host program, installed by the
// application: key names for unhandled keys, the quit request (the host
// window's WM_DESTROY), opening a checked web link and the clipboard's text
// (pasting into text edits). Unset entries give an empty name, a log line,
// nothing, and no text.
struct TWindowHost {
  std::function<TString(int code)> keyName;
  std::function<void()> quit;
  std::function<void(const TString& url)> openBrowser;
  std::function<TString()> clipboardText;
};

// A message handler: answers true when it consumed the message.
using TMessageHandler = std::function<bool(TMessage* message)>;

class TWindowManager {
 public:
  // The hook behind TWindow::OnPointerEvent; nothing installs one yet.
  using TPointHook = bool (*)(TWindow* window, const TPoint& point);

  TWindowManager();
  virtual ~TWindowManager();
  TWindowManager(const TWindowManager&) = delete;
  TWindowManager& operator=(const TWindowManager&) = delete;

  static TWindowManager* Get();

  // Takes ownership of the GUI script: registers the window type
  // "XSellWindow", puts the top modal window on its window stack, registers
  // the Lua "SetTopModalOnly" (on) and appends the script to the platform's
  // task list (given before), which runs it every frame.
  void RegisterBindings(TWindowScript* script);
  // The GUI script's loading progress (1 without a script).
  float GetLoadProgress() const { return mScript != nullptr ? mScript->GetLoadProgress() : 1.0f; }
  // Passes the pair to the GUI script's window-type registry.
  void RegisterWindowType(const TString& name, TWindowCreator creator);
  TWindowScript* GetScript() const { return mScript; }
  // Runs Lua in the GUI script with the window as the current window of the
  // Lua window functions.
  void RunLuaWithWindow(TWindow* window, const TString& lua);
  // The screen becomes the bottom of the modal stack and is activated; the
  // manager owns it from now on.
  void SetScreen(TScreen* screen);
  TScreen* GetScreen() const { return mScreen; }
  TModalWindow* GetTopModal() const;
  TWindow* GetTopWindow() const { return mModalStack.IsEmpty() ? nullptr : mModalStack.Front(); }

  // The modal stack. PushModal puts the window on top (its width 0 takes
  // the size of the window below); PopTopModal queues the top for deletion
  // without resuming the one below; DoPopModal pops up to and including the
  // window named so (name or id) and resumes the new top; a pop that would
  // take the screen is refused with a log line.
  void PushModal(TWindow* window);
  void PopTopModal();
  void DoPopModal(const TString& name);
  void SetTopModalOnly(bool on) { mTopModalOnly = on; }
  bool GetTopModalOnly() const { return mTopModalOnly; }
  // The manager owns overlay windows; the newest is first.
  void AddOverlay(TWindow* window);

  // The sprite the screen draws beneath every screen and dialog.
  void SetScreenSprite(const std::shared_ptr<TSprite>& sprite) { mScreenSprite = sprite; }
  const std::shared_ptr<TSprite>& GetScreenSprite() const { return mScreenSprite; }

  void SetHost(TWindowHost host) { mHost = std::move(host); }
  const TWindowHost& GetHost() const { return mHost; }
  TString GetKeyName(int code) const;
  void Quit();
  void OpenBrowser(const TString& url);

  // Messages: the queue takes the message over.
  void PostMessage(TMessage* message);
  // Delivers until the queue is empty, including messages posted meanwhile.
  void DispatchMessages();
  void DeliverMessage(TMessage* message);
  // Handlers are offered every message without target, in order.
  void AddMessageHandler(TMessageHandler handler);
  // Hands a message (and the button command, or null) to the GUI script;
  // without one the message is logged and deleted.
  void OnScriptMessage(void* command, TMessage* message);
  std::size_t GetQueuedMessageCount() const { return mMessageQueue.size(); }
  const std::list<std::unique_ptr<TMessage>>& GetMessageQueue() const { return mMessageQueue; }

  // Input: tracked windows, overlays, then the deepest window under the
  // point in the top modal window; key events go to the focus window.
  void HandleInput(const TInputEvent& event);
  // Where the last pointer event given to HandleInput put the pointer, in
  // screen units; false before the first one.
  bool GetPointer(TPoint& point) const {
    point = mPointer;
    return mPointerKnown;
  }
  // Set by a modal window's hot key: the next character event is ignored.
  void SetSwallowNextChar(bool on) { mSwallowNextChar = on; }
  bool TakeSwallowNextChar();

  std::int32_t GetGuiTime() const { return mGuiTime; }

  // The platform's task list, run with phase 0 by Update and phase 1 by
  // Render; the platform object hands it over.
  void SetPlatformTaskList(TTaskList* tasks) { mPlatformTasks = tasks; }
  TTaskList* GetPlatformTaskList() const { return mPlatformTasks; }
  // The platform's tasks, the top modal's tasks, then the queued deletions.
  bool Update();
  // With a top modal window: the platform's and the top modal's tasks in
  // the draw phase (once the renderer has its implementation), then one
  // renderer frame, whose end presents.
  void Render();
  // Draws the stack from the topmost window covering the screen upwards.
  void DrawModalStack();
  bool IsDrawInterrupted() const { return mDrawInterrupted; }
  // Pops every modal window, deletes the queued windows, the overlays and
  // the queued messages, and forgets the message handlers.
  void Shutdown();

  void SetLayoutChanged() { mLayoutChanged = true; }
  void ClearLayoutChanged() { mLayoutChanged = false; }
  bool IsLayoutChanged() const { return mLayoutChanged; }

  TWindow* GetFocus() const { return mFocus; }
  // Old focus OnLoseFocus (new), new focus OnFocus (old); true when the
  // focus changed. A modal window passes the focus on to its focus child.
  bool SetFocus(TWindow* window);

  // Queues a detached window for deletion (a second call is logged).
  void SafeDestroyWindow(TWindow* window);
  bool IsPendingDestroy(const TWindow* window) const;
  void DestroyPendingWindows();
  // Called by the window destructor: the focus, the modal windows' focus
  // children, the tracking lists, the screen, the modal stack, the deletion
  // queue, the overlays, message targets and the script's window stack
  // forget the window.
  void OnWindowDestroyed(TWindow* window);
  // Removes the window from the tracking list of every modal window on the
  // stack.
  void ForgetWindow(TWindow* window);
  // Queued and script-held messages whose target is the window or below it
  // lose their target.
  void ForgetMessageTargets(TWindow* window);

  TPointHook GetPointHook() const { return mPointHook; }

 private:
  // Takes the script out of the task list that runs it, then deletes it.
  void DeleteScript();

  static TWindowManager* sInstance;

  TWindowManager* mPrevious;
  TScreen* mScreen = nullptr;
  TQvLinkList<TWindow*> mModalStack;  // front: top
  TQvLinkList<TWindow*> mPendingDestroy;
  // The windows in mPendingDestroy: leaving a scene queues every item, and
  // each queuing and each deletion asks whether a window is queued.
  std::unordered_set<const TWindow*> mPendingSet;
  TQvLinkList<TWindow*> mOverlays;
  std::shared_ptr<TSprite> mScreenSprite;
  bool mDrawInterrupted = false;
  bool mTopModalOnly = false;
  bool mSwallowNextChar = false;
  std::int32_t mGuiTime = 0;
  std::list<std::unique_ptr<TMessage>> mMessageQueue;
  std::list<TMessageHandler> mMessageHandlers;
  TWindowHost mHost;
  bool mLayoutChanged = true;
  TWindow* mFocus = nullptr;
  TWindowScript* mScript = nullptr;
  TTaskList* mPlatformTasks = nullptr;
  // The list the script was appended to.
  TTaskList* mScriptTasks = nullptr;
  TPointHook mPointHook = nullptr;
  TPoint mPointer;
  bool mPointerKnown = false;
};

}  // namespace VK50
