// What buttons and the cross-sell page need of the text window until it
// exists: access to a window's text that answers "not a text window" for
// every window unless something installs the real answer.
//
// Rules: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/foundation/TString.h"

namespace VK50 {

class TWindow;

// The text of text windows. set answers false, changing nothing, for a
// window that is not a text window; get answers false likewise.
struct TTextWindowAccess {
  std::function<bool(TWindow* window, const TString& text)> set;
  std::function<bool(TWindow* window, TString& text)> get;
};
// An empty record (the default) makes no window a text window.
void SetTextWindowAccess(const TTextWindowAccess& access);
bool SetWindowText(TWindow* window, const TString& text);
bool GetWindowText(TWindow* window, TString& text);

}  // namespace VK50
