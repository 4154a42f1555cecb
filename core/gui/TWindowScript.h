// The GUI script: the Lua state in which the screens and dialogs run and
// window descriptions are read. This is the part the application shell and
// the window tree rely on; the window functions, the window-type registry
// and the message wait come with the GUI script's bindings.
//
// Rules: main thread only; owned by the window manager (RegisterBindings).
#pragma once

#include "core/foundation/TString.h"
#include "core/script/TScript.h"

namespace VK50 {

class TWindowScript : public TScript {
 public:
  TWindowScript() = default;
  // Runs a text of Lua in the script's current state; errors are logged.
  void RunString(const TString& lua);
  // The label-translation flag: text windows translate their labels while
  // it is on (the string table has loaded).
  void SetStringsLoaded(bool loaded) { mStringsLoaded = loaded; }
  bool AreStringsLoaded() const { return mStringsLoaded; }

 private:
  bool mStringsLoaded = false;
};

}  // namespace VK50
