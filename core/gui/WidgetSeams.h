// What buttons and the cross-sell page need of the image and text windows
// until those widgets exist: a plain image window that shows one texture,
// and access to a window's text that answers "not a text window" for every
// window unless something installs the real answer.
//
// Rules: main thread only. MakeImageWindow answers a new window the caller
// adds to the tree (which then owns it).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/foundation/TString.h"

namespace VK50 {

class TTexture;
class TWindow;

// A new image window with the flags 0x4 and 0x1000 set: the texture at (0, 0), sized round(width x scale) by
// round(height x scale) (the two exchanged when rotated), drawn with the
// draw flags plus 0x8 and turned by a quarter turn when rotated.
TWindow* MakeImageWindow(float scale, const std::shared_ptr<TTexture>& texture, std::uint32_t drawFlags,
                         bool rotated);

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
