// The least scene change the demo game needs until progress saving lands:
// "ShowWindow" builds a scene's children when it is shown and destroys them
// when it is hidden, with no saved state read or written. The full change
// of scene (saving the scene and the common progress on hide, restoring
// them on show) replaces it.
#pragma once

#include "core/foundation/TString.h"

// "ShowWindow" (name, show): the named window below the game window; a
// dialog scene or a hidden-object scene is built or torn down, any other
// window only has its visible flag set or cleared.
void ShowGameWindow(VK50::TString name, bool show);
