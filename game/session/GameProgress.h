// The saved progress of a game: one common blob and one blob per visited
// scene in the current player's profile (TSettings' blobs). The save and
// load themselves are TGame's (GameProgress.cpp); this header names the
// blobs and lays out the common blob.
//
// Common blob, in order: click-lock counter (int32), forced click lock
// (byte), saved scenes (count, names), the script section written by
// "Common_Serialize", the saved globals (LuaVariables.h), the variables
// text, the scene commons (SerializeScenesCommonSpider), the actions (count,
// then name and byte in name order), the main scene's animation list (only
// while an image window "MainGameScene" exists), the inventory (its items,
// then its window-tree state) and the game tasks.
//
// Scene blob: the window-tree state of the scene, without root visibility.
//
// A load trusts nothing it reads: every count and length is held against
// the bytes left, the variables text is read as data (LuaDataReader.h), and
// the main scene's section must be there exactly when the main scene is. A
// damaged blob stops the load where the damage is, with one log line.
#pragma once

#include <cstdint>

#include "core/foundation/TString.h"
#include "game/base/SaveNames.h"

namespace VK50 {
class TBuffer;
}

// Save buffers grow in chunks of this many bytes.
inline constexpr std::int32_t kSaveBufferChunk = 65535;


// Whether the bytes from the buffer's position to its end are exactly an
// inventory section and a task section (the end of a common blob). Reads a
// copy: the buffer and its failure flag are not changed, and nothing is
// logged.
bool IsCommonBlobTail(const VK50::TBuffer& buffer);
