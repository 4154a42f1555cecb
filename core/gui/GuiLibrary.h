// The GUI library: the Lua functions and constants screen scripts and dialog
// files are written with (core/scripts/guilibrary.lua), run once in the GUI
// script after its bindings are registered.
//
// Rules: main thread only; run on the script's main state, before its
// coroutine starts. Running it again resets the library's globals (the
// message and command queues among them).
#pragma once

namespace VK50 {

class TWindowScript;

// Runs the library text as the chunk "gScreenInit"; a parse or run error is
// not reported.
void RunGuiLibrary(TWindowScript& script);

}  // namespace VK50
