// The scrolling credits screen (script type "CreditsWindow"). Its
// description lists the entries ("items", see TCreditsItem.h); the window
// stacks them with "padding" between them, centres each horizontally and
// scrolls the stack up by "speed" units a second after "waitTime" seconds,
// starting with the top of the first entry at "startOffset". When the whole
// stack has passed above the top it starts again from the bottom edge and
// "onEnd" (a Lua function) is called. "paused" or Credits_SetPaused stops
// it. The window's own timer stops while another modal window covers it.
//
// Description keys (Init): "paused", "padding", "speed" (default 1),
// "startOffset", "waitTime", "onEnd", "defaults" (the text style: "w",
// default the window's width, "align", default 5, and "font"), "items".
// Main thread only.
#pragma once

#include <lua.hpp>

#include <memory>
#include <vector>

#include "game/base/TWindowRGBA.h"
#include "game/ui/TCreditsItem.h"

namespace VK50 {
class TLuaFunction;
}

VK50::TWindow* CreditsWindow();

class TCredits : public TWindowRGBA {
 public:
  TCredits();
  ~TCredits() override;

  static VK50::TTypeIdentity TypeIdentity() { return VK50::TypeIdentityOf(&CreditsWindow); }
  static TCredits* Cast(VK50::TWindow* window);

  VK50_WINDOW_KIND("TCredits")
  // Reads the keys, builds the items and starts the 1 ms task.
  void Init(VK50::TWindowStyle& style) override;
  void Draw() override;
  // Wait, scroll and wrap on the own timer; keeps the task.
  bool Update() override;

  void SetPaused(bool paused) { mPaused = paused; }
  bool IsPaused() const { return mPaused; }
  float GetOffset() const { return mOffset; }
  float GetSpeed() const { return mSpeed; }
  float GetWaitTime() const { return mWaitTime; }
  float GetPadding() const { return mPadding; }
  float GetTotalHeight() const { return mTotalHeight; }
  const std::vector<std::unique_ptr<TCreditsItem>>& GetItems() const { return mItems; }
  const TCreditsTextStyle& GetDefaultStyle() const { return mDefaults; }
  // The indices of the items a Draw at the current offset draws.
  std::vector<int> GetVisibleItems();

 private:
  void BuildItems(const VK50::TLuaTable& items);
  // Calls visit with each item that shows in the window (partly inside
  // counts) and the y of its centre, stacked from the offset.
  template <typename F>
  void ForEachVisible(F visit);

  std::vector<std::unique_ptr<TCreditsItem>> mItems;
  bool mPaused = false;
  float mOffset = 0;
  float mSpeed = 1.0f;
  float mWaitTime = 0;
  float mPadding = 0;
  float mTotalHeight = 0;
  TCreditsTextStyle mDefaults;
  std::unique_ptr<VK50::TLuaFunction> mOnEnd;
};

// "Credits_SetPaused" (window name, paused) and the Lua table constructors
// "CreditsPadding", "CreditsImage" and "CreditsText", which set an entry's
// "type" to their own name and return it.
void RegisterCreditsBindings(lua_State* state);
