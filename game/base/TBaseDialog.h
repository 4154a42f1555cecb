// The base of the game's scene windows and full-screen dialogs (the image
// window and the mini-games derive from it). On top of TWindowRGBA it keeps:
// - children built on demand from the description's "childrenItems" text
//   (LoadChildren) and destroyed again (UnloadChildren);
// - deferred changes: visibility, item-state and appearance changes that
//   scripts make to named children while those do not exist, applied in the
//   order made once they do (ApplyDeferredChanges);
// - show and hide with an alpha fade of "showTime" seconds, running the
//   "OnShow" and "OnHide" texts;
// - the skip button family ("skip_", "skip_dis_" and "skip_prog_" followed
//   by the dialog's name), available once the Lua global "skipTime" seconds
//   were counted while the disabled twin showed, and the game-info pair
//   ("GameInfo_", "GameInfo_dis_"). These windows are not owned: they are
//   looked up by name below the screen before each use.
//
// Texts handed to Lua (the dialog's name, the image name) are quoted with
// the Lua escaper; saved deferred changes are read with every count and
// length checked against the bytes left. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/base/TWindowRGBA.h"

namespace VK50 {
class TBuffer;
class TLuaFunction;
}  // namespace VK50

// The class identity of TBaseDialog (not registered under a script type).
VK50::TWindow* BaseDialog();

class TBaseDialog : public TWindowRGBA {
 public:
  enum : std::int32_t {
    kDeferVisibility = 1,  // visibility, or an effect emitter's activity
    kDeferState = 2,       // item-state bits
    kDeferAppearance = 3,  // visibility and alpha at once
  };

  struct TDeferredChange {
    VK50::TString child;
    std::int32_t kind = 0;
    std::int32_t setBits = 0;
    std::int32_t clearBits = 0;
    bool flag = false;
  };

  TBaseDialog();
  ~TBaseDialog() override;

  VK50_WINDOW_KIND("TBaseDialog")
  static TBaseDialog* Cast(VK50::TWindow* window);

  // The description keys, the button reset and the 20 ms animation task;
  // registers "LoadSceneImages".
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  void Draw() override {}
  // The fade, then the skip timer.
  bool Update() override;
  // The click hooks; always consumed.
  bool OnMouseDown(const VK50::TPoint& point) override;
  bool OnMouseUp(const VK50::TPoint& point) override;
  bool OnMouseMove(const VK50::TPoint& point) override;

  // Runs "OnShow" when a timed fade up starts on a hidden dialog; at 0
  // seconds shows or hides at once with "OnShow" or "OnHide".
  void FadeTo(float alpha, float seconds) override;
  void CancelFade() override;
  // "OnHide" when the alpha ended at exactly 0.
  void OnFadeFinished() override;

  // Builds the background item and the children from the children text,
  // once; nothing without a children text.
  virtual void LoadChildren();
  // Called with the dialog each time LoadChildren built its children; one
  // at a time, none by default (the 3D scenes install theirs).
  using TChildrenBuiltObserver = void (*)(VK50::TWindow* dialog);
  static void SetChildrenBuiltObserver(TChildrenBuiltObserver observer);
  // Whether a drag-only item held over the dialog is placed by the dialog
  // itself when released (a mini-game's piece or wheel); false by default.
  virtual bool PlacesHeldDragOnlyItem() const { return false; }
  // Destroys every child through the window manager's deferred deletion.
  virtual void UnloadChildren();
  // Calls the "OnLoaded" function when there is one.
  virtual void RunOnLoaded();
  virtual void OnShown();
  virtual void OnHidden();

  // Fades in or out over the show time; while the game saves or loads, at
  // once.
  void ShowDialog(bool show);

  // Records the change while the children text is set and the children are
  // not built; false otherwise (the caller applies it itself).
  bool QueueDeferredChange(const VK50::TString& child, std::int32_t kind, std::int32_t bits, bool flag);
  // The newest entry of the child, kind and flag: for kind 2 whether the
  // bits share one with its bits, for the others whether they are equal.
  bool FindDeferredChange(const VK50::TString& child, std::int32_t kind, std::int32_t bits, bool flag) const;
  void ApplyDeferredChanges();
  const std::vector<TDeferredChange>& GetDeferredChanges() const { return mDeferred; }
  // Count, then per entry name, kind, set bits, clear bits and flag byte.
  void SaveDeferredChanges(VK50::TBuffer& buffer) const;
  // Empties the list, then reads it; a damaged list is refused with a log
  // line and leaves the list empty.
  bool LoadDeferredChanges(VK50::TBuffer& buffer);

  // The skip family and the game-info pair.
  void HideButtons();
  void ShowButtons();
  void EnableSkipButton(bool enable);
  bool IsSkipButtonShown();
  void ShowGameInfoButtons(bool show);
  void EnableGameInfoButton(bool enable);

  // Writes (reads) the skip state after the TWindowRGBA record, only while
  // serialisable.
  void Serialize(VK50::TBuffer& buffer) override;
  bool Deserialize(VK50::TBuffer& buffer) override;

  bool AreChildrenLoaded() const { return mChildrenLoaded; }
  const VK50::TString& GetChildrenText() const { return mChildrenText; }
  const VK50::TString& GetImageName() const { return mImage; }
  const VK50::TString& GetOnSkipText() const { return mOnSkip; }
  const VK50::TString& GetOnDoneText() const { return mOnDone; }
  float GetShowTime() const { return mShowTime; }
  bool IsSkipHeld() const { return mSkipHeld; }
  void SetSkipHeld(bool held) { mSkipHeld = held; }
  float GetSkipElapsed() const { return mSkipElapsed; }
  float GetSkipDelay() const { return mSkipDelay; }

 protected:
  // Runs a text in the GUI script; nothing for an empty text.
  static void RunText(const VK50::TString& text);
  void SetChildrenLoaded(bool loaded) { mChildrenLoaded = loaded; }

 private:
  void FindButtons();
  void ResetButtons();

  VK50::TString mChildrenText;
  bool mChildrenLoaded = false;
  std::vector<TDeferredChange> mDeferred;
  VK50::TString mOnLocate;
  std::unique_ptr<VK50::TLuaFunction> mOnLoaded;
  VK50::TString mOnShow;
  VK50::TString mOnHide;
  VK50::TString mImage;
  VK50::TString mOnSkip;
  VK50::TString mOnDone;
  float mShowTime = 0.25f;
  bool mSkipHeld = false;
  float mSkipElapsed = 0;
  bool mSkipTimerStarted = false;
  VK50::TWindow* mSkipButton = nullptr;
  VK50::TWindow* mSkipDisabled = nullptr;
  VK50::TWindow* mSkipProgress = nullptr;
  VK50::TWindow* mGameInfo = nullptr;
  VK50::TWindow* mGameInfoDisabled = nullptr;
  // The window tree's revision when the buttons above were looked up, with
  // the screen they were looked up under; they stand while both do.
  std::uint64_t mButtonsRevision = 0;
  VK50::TWindow* mButtonsScreen = nullptr;
  float mSkipDelay = 1.0f;
};

// "LoadSceneImages" (window name): reloads the images of the game items
// among the named window's children, descending into the items' children.
void LoadSceneImages(VK50::TString name);
