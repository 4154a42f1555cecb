// Input scripts: timed mouse and key messages, one a line, as the SDL
// backend's recorder writes them (HM_RECORD_INPUT) and as the demo's play
// tests replay them. A line is "<ms> <verb> <arguments>", the time counted
// from the first frame of the game:
//   <ms> move <x> <y>      the pointer moves (client coordinates)
//   <ms> down <x> <y>      the left button goes down there
//   <ms> up <x> <y>        and up again
//   <ms> key <code>        a key is pressed and let go (a virtual key code)
//   <ms> char <code>       a typed character (its code point)
//   <ms> close             the close box (the game answers it itself)
//   <ms> look <name>       a test checkpoint: the picture is compared there
// Empty lines and lines starting with "#" are skipped.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

namespace demo_play {

struct TScriptEvent {
  int time = 0;
  std::string verb;
  int a = 0;
  int b = 0;
  std::string name;
};

// The events of the text in time order; a line that does not read gives
// an error text naming it and stops the reading.
std::vector<TScriptEvent> ParseInputScript(const std::string& text, std::string& error);
std::string ReadTextFile(const std::string& path);

// Posts one input event to the window as the desktop would; checkpoints
// post nothing.
void PostScriptEvent(HWND hwnd, const TScriptEvent& event);

}  // namespace demo_play
