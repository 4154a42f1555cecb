// The embedded GUI library: the Lua functions and constants the screens and
// dialogs are written with, run in the GUI script as the chunk "gScreenInit"
// while the script is set up.
#pragma once

namespace VK50 {

class TWindowScript;

void RunGuiLibrary(TWindowScript& script);

}  // namespace VK50
