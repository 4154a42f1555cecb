// The base of every widget and game window: a rectangle in its parent's
// coordinates with an owned, ordered list of children, a name (entered in one
// process-wide name index), a flag word and a serial number, and the 35
// virtual operations through which windows are initialised from their Lua
// description, drawn, given input and messages. Later classes override these
// operations and must keep their order.
//
// Rules for callers:
// - Main thread only.
// - A window owns its children. Windows are deleted only by the window
//   manager's deferred deletion (TWindowManager::SafeDestroyWindow), after
//   their parent has removed them (RemoveChild); deleting a window deletes
//   its whole subtree.
// - The front of the child list is the topmost child: hit-tests go from the
//   front, drawing from the back.
// - Every change of geometry, order, visibility or zoom mode sets the window
//   manager's layout-changed flag.
// - A class's type identity is the address of its script creator function
//   (TypeIdentityOf(&Window) for this class); IsA answers true for the own
//   identity and, through the base call, for the bases'.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>

#include "core/foundation/TQvLinkList.h"
#include "core/foundation/TRect.h"
#include "core/foundation/TString.h"
#include "core/foundation/TTask.h"
#include "core/foundation/TypeIdentity.h"
#include "core/gui/TInputEvent.h"
#include "core/gui/TPoint.h"

namespace VK50 {

class TMessage;
class TModalWindow;
class TWindow;
class TWindowAnim;
class TWindowSpider;
class TWindowStyle;
class TZoomController;

// The script creator of the plain type "Window"; its address is TWindow's
// type identity.
TWindow* Window();

// Removes the first entry of the list that is the window; false when none is.
bool RemoveWindowFrom(TQvLinkList<TWindow*>& list, const TWindow* window);

// Flag word bits.
enum : std::uint32_t {
  kWindowModal = 0x1,
  kWindowTakesFocus = 0x2,
  kWindowRadioGroupStart = 0x8,
  kWindowEnabled = 0x100,
  kWindowVisible = 0x200,
  kWindowCovers = 0x1000,
  kWindowInitPending = 0x2000,
  kWindowPostInitPending = 0x4000,
  kWindowDefaultButton = 0x40000,
  kWindowCancelButton = 0x80000,
};
// Bits SetFlags may change; the rest keep their values.
inline constexpr std::uint32_t kWindowChangeableFlags = 0x00ffff08;
inline constexpr std::uint32_t kWindowFixedFlags = 0xff0000f7;

// Zoom modes.
enum : std::int32_t {
  kZoomUnset = 0,
  kZoomNotZoomable = 1,
  kZoomFixedNotZoomable = 2,
  kZoomZoomable = 3,
};

// Layout codes of description tables, relative to the parent's extent.
inline constexpr std::int32_t kLayoutCenter = 80000;
inline constexpr std::int32_t kLayoutMax = 160000;

class TWindow {
 public:
  TWindow();

  // The 35 virtual operations, in their order.
  virtual TString GetClassName() const;
  virtual bool IsA(TTypeIdentity identity) const;
  virtual bool IsKindOf(TTypeIdentity identity) const;
  virtual ~TWindow();
  // Called when the window becomes the top modal or is added with
  // activation; false makes AddChild discard it.
  virtual bool Activate();
  // Reads "name", the layout keys, "clipping" and "visible".
  virtual void Init(TWindowStyle& style);
  // The second initialisation, once the children exist: "fit", the second
  // layout pass, "zoomable_childs" and "zoomable".
  virtual void PostChildrenInit(TWindowStyle& style);
  // Draws the window itself, before its children.
  virtual void Draw();
  // Draws over the children.
  virtual void DrawAfterChildren();
  // Puts the child at the front unless listed, re-applies its size; with
  // activate, a child whose Activate refuses is detached, queued for
  // deletion and false is answered.
  virtual bool AddChild(TWindow* child, bool activate);
  // Detaches a listed child (its modal window forgets it); true when it was
  // listed.
  virtual bool RemoveChild(TWindow* child);
  // Called on every window of a popped modal window, children first.
  virtual void OnModalPopped();
  // Scroll positions as fractions of the scrollable range (0 start, 1 end).
  virtual void Scroll(float vertical, float horizontal);
  virtual bool OnMessage(TMessage* message);
  // Called by the window's anim task; true keeps the task running.
  virtual bool Update();
  virtual void OnAnimCreated();
  virtual void ResetTimer();
  // True while another modal window covers the window's modal window.
  virtual void SetCovered(bool covered);
  // Adds the window to (true) or removes it from the tracking list of its
  // modal window.
  virtual void SetMouseTracking(bool on);
  virtual bool OnMouseDown(const TPoint& point);
  virtual bool OnMouseButton(const TPoint& point, int button);
  virtual bool OnMouseUp(const TPoint& point);
  virtual bool OnMouseMove(const TPoint& point);
  // The pointer left a tracked window.
  virtual bool OnMouseLeave();
  virtual bool ExtraInputQuery();
  virtual bool OnChar(const TString& character);
  virtual bool OnKeyDown(std::uint8_t key, int modifiers);
  virtual bool OnKeyUp(std::uint8_t key);
  // Hands the window and point to the window manager's point hook, if any.
  virtual bool OnPointerEvent(const TPoint& point);
  virtual void OnFocus(TWindow* previous);
  virtual void OnLoseFocus(TWindow* next);
  // Pinch and pan records go to the shown children in list order.
  virtual bool OnGesture(const std::shared_ptr<TGesture>& gesture);
  // Called by SetFlags when the word changed.
  virtual void OnFlagsChanged();
  virtual TZoomController* GetZoomController();
  virtual bool IsZoomControllerWindow() const;

  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  // Names and the name index.
  TString GetName() const { return mName; }
  void SetName(const TString& name);
  // The serial number printed with "%8x".
  TString GetID() const;
  // The window named so that is the root or lies under it within maxDepth
  // parent steps (-1: any depth): the shallowest, the most recently named
  // among equals; null when none qualifies.
  static TWindow* FindChild(const TWindow* root, const TString& name, int maxDepth);
  // Every such window, in index order (the list is cleared first).
  static void FindAllByName(const TWindow* root, const TString& name, int maxDepth, TQvList<TWindow*>& out);
  // Moves whenever an answer of FindChild may change: a window made,
  // destroyed or renamed, a child added or removed. A lookup kept while it
  // stands points at a live window.
  static std::uint64_t GetTreeRevision();

  // Geometry.
  std::int32_t GetWidth() const { return mRight - mLeft; }
  std::int32_t GetHeight() const { return mBottom - mTop; }
  TRect GetRect() const { return {mLeft, mTop, mRight, mBottom}; }
  void SetSize(std::int32_t width, std::int32_t height);
  void SetPosition(std::int32_t x, std::int32_t y);
  TRect GetLocalRect() const { return {0, 0, GetWidth(), GetHeight()}; }
  // The rectangle plus every ancestor's left and top.
  TRect GetScreenRect() const;
  // The screen rectangle, mapped content-to-screen for a zoomable window.
  TRect GetDisplayRect() const;
  // The screen rectangle clipped to the parent's visible rectangle (the
  // screen window's for a modal window or a root), left and top at least 0.
  TRect GetVisibleScreenRect() const;
  TPoint ScreenToLocal(const TPoint& point) const;
  TPoint LocalToScreen(const TPoint& point) const;
  TPoint ParentToLocal(const TPoint& point) const;
  TPoint LocalToParent(const TPoint& point) const;
  TRect GlobalToLocal(const TRect& rect) const;

  // Flags.
  std::uint32_t GetFlags() const { return mFlags; }
  // Applies the changeable bits of the new word and logs an attempt to
  // change the others.
  void SetFlags(std::uint32_t flags);
  void SetFlag(std::uint32_t bits, bool on);
  // Enabled and visible up to the modal boundary (or the root).
  bool IsShown() const;

  // Tree.
  TWindow* GetParent() const { return mParent; }
  TQvLinkList<TWindow*>& GetChildren() { return mChildren; }
  const TQvLinkList<TWindow*>& GetChildren() const { return mChildren; }
  // The nearest ancestor with the modal flag, when it is a modal window.
  TModalWindow* GetModalWindow() const;
  // Modes: 0 to the back, 1 to the front, 2 one place toward the front, 3
  // one place toward the back, any other just in front of the reference (to
  // the back when it is not a sibling).
  void Reorder(int mode, TWindow* reference);
  // Visits the direct children, front first (or from the back); stops at the
  // first visit that answers false. The visited child may be removed.
  void VisitChildren(TWindowSpider& visitor, bool backToFront);
  // Sizes the window to its own and its direct children's largest right and
  // bottom edges.
  void FitToChildren();
  // Detaches every child and queues it for deletion.
  void DeleteChildren();

  // Zoom.
  std::int32_t GetZoomMode() const { return mZoomMode; }
  bool IsZoomable() const { return mZoomMode == kZoomZoomable; }
  // False when nothing changed; convert keeps the window where it is on the
  // screen.
  bool SetZoomable(bool zoomable, bool convert);
  bool GetZoomableChildren() const { return mZoomableChildren; }
  void SetZoomableChildren(bool on) { mZoomableChildren = on; }
  bool GetClipping() const { return mClipping; }
  void SetClipping(bool on) { mClipping = on; }

  // Animation: the task made on first use in the task list of the window's
  // modal window (the window itself when it is one); null, with a log line,
  // for a window outside every modal window.
  TWindowAnim* GetAnim();
  bool HasAnim() const { return mAnim != nullptr; }
  // The task and the window forget each other; the task ends at its next
  // run, and a later GetAnim makes a new one.
  void DetachAnim();
  // Runs the anim task every ms milliseconds from now; nothing without one.
  void StartTimer(std::int32_t ms);

  // Layout codes (per axis: position P, size S, alignment bits).
  void Relayout(TWindowStyle& style, bool secondPass);
  void ResolveLayoutX(TWindowStyle& style, bool secondPass);
  void ResolveLayoutY(TWindowStyle& style, bool secondPass);
  // Resolves one axis against the parent's extent; false when nothing is
  // resolved.
  bool ResolveAxis(std::int32_t& position, std::int32_t& size, int align, int centreBit, int farBit,
                   bool horizontal) const;

  std::int32_t GetSerialId() const { return mSerialId; }

  // Drawing: false when the window is hidden (neither it nor its subtree is
  // drawn); otherwise draws the window in its own coordinates clipped to its
  // screen rectangle, then the non-modal children from the back, then
  // DrawAfterChildren.
  bool DrawTree();

  // Messages: the window and its parents up to the modal boundary; there the
  // modal window's focus child, then the GUI script. The message is consumed.
  void RouteMessage(TMessage* message);

  // Input: the window's handler for the event's type (the point in the
  // window's coordinates), a press's focus move, then bubbling to the
  // siblings under the point further back and to the parent, stopping at a
  // modal window.
  bool HandleEvent(const TInputEvent& event, bool keepFocus);
  // The deepest shown window under the point (in this window's
  // coordinates); this window when no child is hit.
  TWindow* ChildAtPoint(const TPoint& point);
  // The first shown child after the given one (from the front when it is
  // null) whose hit rectangle (grown to at least 42 pixels each way) holds
  // the point (in this window's coordinates); this window when none.
  TWindow* SiblingAtPoint(const TPoint& point, const TWindow* after);

 protected:
  std::uint32_t mFlags;

 private:
  friend class TWindowAnim;

  void ResolveLayout(TWindowStyle& style, bool secondPass, bool horizontal);
  // Tells the modal window whether the window covers it.
  void UpdateCoverState();
  void EnterNameIndex();
  void LeaveNameIndex();

  TWindow* mParent = nullptr;
  TQvLinkList<TWindow*> mChildren;
  // The windows in mChildren, so that AddChild learns whether a window is
  // listed without walking the list (a scene may have thousands of items).
  // Changed wherever mChildren gains or loses an entry.
  std::unordered_set<const TWindow*> mListedChildren;
  std::int32_t mLeft = 0;
  std::int32_t mTop = 0;
  std::int32_t mRight = 0;
  std::int32_t mBottom = 0;
  TString mName;
  std::int32_t mSerialId;
  TWindowAnim* mAnim = nullptr;
  std::int32_t mZoomMode = kZoomUnset;
  bool mZoomableChildren = false;
  bool mClipping = false;
};

// A window's animation task, owned by the task list of its modal window: each
// run calls the window's Update and ends once the window is gone or answers
// false.
class TWindowAnim : public TAnimTask {
 public:
  TWindowAnim(TWindow* window, std::shared_ptr<TClock> clock);
  ~TWindowAnim() override;
  bool Animate() override;
  // Period ms, next run ms from now.
  void Schedule(std::int32_t ms);
  TWindow* GetWindow() const { return mWindow; }

 private:
  friend class TWindow;
  TWindow* mWindow;
};

}  // namespace VK50
