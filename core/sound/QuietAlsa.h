// Keeps the ALSA library's and OpenAL Soft's own error printing off the
// terminal.
//
// libasound prints every error of its configuration and device code to
// stderr through a handler a program may replace; on a machine without a
// sound card, opening the default device gives eight or nine such lines.
// OpenAL Soft loads libasound at run time and reports a device it cannot
// open in a line of its own ("AL lib: (EE) ..."), and the engine logs the
// failure, so none of those lines tells anything more.
//
// Rules: call before the first OpenAL call that may load a backend (the
// first alcOpenDevice); calls after the first do nothing. Sound is not
// touched: only where ALSA's error text goes. Without libasound, nothing
// happens.
#pragma once

namespace VK50 {

// Loads libasound (kept loaded for the life of the process, so that the
// instance OpenAL gets later is this one) and gives it a handler that drops
// its error lines. False when the library or its handler call is missing.
bool QuietAlsaErrors();

// Turns OpenAL Soft's own log off (ALSOFT_LOGLEVEL 0, which the library reads
// at its first device call) unless the environment already sets a level: a
// user who asks for OpenAL's lines still gets them.
void QuietOpenAlLog();

}  // namespace VK50
