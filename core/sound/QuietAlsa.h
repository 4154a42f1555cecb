// Keeps the ALSA library's own error printing off the terminal.
//
// libasound prints every error of its configuration and device code to
// stderr through a handler a program may replace; on a machine without a
// sound card, opening the default device gives eight or nine such lines.
// OpenAL Soft loads libasound at run time and reports a device it cannot
// open in one line of its own, and the engine logs the failure, so those
// lines tell nothing more.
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

}  // namespace VK50
