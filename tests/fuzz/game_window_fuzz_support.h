// What the game windows' fuzz targets share: one window manager for the
// process with its 1024x768 screen and the GUI script, made on first use and
// kept (libFuzzer runs every input in the same process).
#pragma once

#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"

namespace game_window_fuzz {

inline VK50::TScreen* Screen() {
  static VK50::TScreen* screen = [] {
    auto* manager = new VK50::TWindowManager;
    auto* root = new VK50::TScreen;
    root->SetSize(1024, 768);
    manager->SetScreen(root);
    auto* script = new VK50::TWindowScript;
    manager->RegisterBindings(script);
    return root;
  }();
  return screen;
}

}  // namespace game_window_fuzz
