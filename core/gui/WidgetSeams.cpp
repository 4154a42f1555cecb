/*
 * Holds one process-wide text-access record in a function-local static and routes window text
 * reads and writes through it; with nothing installed, both answer false.
 */
#include "core/gui/WidgetSeams.h"

#include "core/gui/TWindow.h"

namespace VK50 {

namespace {

TTextWindowAccess& TextAccess() {
  static TTextWindowAccess access;
  return access;
}

}  // namespace

void SetTextWindowAccess(const TTextWindowAccess& access) { TextAccess() = access; }

bool SetWindowText(TWindow* window, const TString& text) {
  // A null window or an unset function answers false without calling anything.
  return window != nullptr && TextAccess().set && TextAccess().set(window, text);
}

bool GetWindowText(TWindow* window, TString& text) {
  return window != nullptr && TextAccess().get && TextAccess().get(window, text);
}

}  // namespace VK50
