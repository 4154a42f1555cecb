// The game controller's screenshot and file copy functions.
//
// "GetScreenShot" draws the modal stack into a render target of the screen's
// size and saves it as an image file (JPEG for a ".jpg" name); the picture
// becomes the screen grab that items with the image "screenshot" show.
// While a frame is being drawn nothing is saved.
//
// "CopyPFile" copies a file through the engine's file names, so the source
// may lie in a package and the destination may be any writable root
// ("user:", "desktop:" ...). The destination is opened only once the whole
// source has been read, and written whole (TFile's mode 1): a source that
// cannot be read or a write that fails leaves the destination untouched, and
// a link at the destination is replaced, never written through.
//
// Main thread only.
#pragma once

#include "core/foundation/TString.h"

namespace GameFileApi {

// An empty path saves "desktop:screenshot.jpg". False when nothing was saved.
bool SaveScreenShot(VK50::TString path);
// False, with a log line starting with who, when the source cannot be read
// or the destination not written (written whole: what stood there is kept).
bool CopyFileByName(const VK50::TString& source, const VK50::TString& destination, const char* who);

// The Lua functions, which answer nothing.
void GetScreenShot(VK50::TString path);
void CopyPFile(VK50::TString source, VK50::TString destination);

}  // namespace GameFileApi
