// Window-tree states: one binary record holding, for each saveable window of
// a subtree, its name, key, visibility, position and own data (TWinState,
// SaveSpiders.h). A rebuilt tree reads it back window by window: each record
// goes to the window of the same name and key (the first guess is the record
// at the window's visit index, so a tree rebuilt in the same shape needs no
// search).
//
// Layout: int32 tag 102 (103 is read alike), with root visibility one byte
// (the root's visible flag), int32 count, count records.
//
// Also the current save buffer that a running save or load uses (null
// otherwise) and the script functions "SerializeWindow" and
// "DeserializeWindow" that work on it. The motion record is MotionState.h.
//
// Saved states come back from the user folder: every count and length is
// checked against the bytes left. A damaged state ends that tree's load with
// a log line, changes no window and clears the current save buffer. A
// record whose own data its window refuses (the window's Deserialize
// answers false) is damage of the state too: the load goes through the
// other records, then answers 0 with a log line and clears the buffer.
// Main thread only.
#pragma once

#include <cstdint>

#include "core/foundation/TString.h"
#include "game/base/MotionState.h"

namespace VK50 {
class TBuffer;
class TWindow;
struct TDrawTransform;
}  // namespace VK50

class TGameBase;

inline constexpr std::int32_t kWindowTreeTag = 102;
inline constexpr std::int32_t kWindowTreeTagAlt = 103;

VK50::TBuffer* GetCurrentSaveBuffer();
void SetCurrentSaveBuffer(VK50::TBuffer* buffer);

// Appends the state of root and its subtree (after settling the items'
// transitions); the current save buffer becomes this buffer.
void SerializeWindowTree(VK50::TBuffer& buffer, VK50::TWindow* root, bool withRootVisibility);
// Reads a state and applies it to root's subtree; answers the tag (102 or
// 103). Another tag sets the game's save state to idle and answers 0; a
// damaged state, or a refused record, answers 0 too (see above).
std::int32_t DeserializeWindowTree(VK50::TBuffer& buffer, TGameBase* game, VK50::TWindow* root, bool withRootVisibility);
// Reads one state and applies nothing; false when it is damaged.
bool SkipWindowTree(VK50::TBuffer& buffer, bool withRootVisibility);

// The script functions, on the current save buffer (nothing without one):
// the window of the name anywhere below the screen window, with root
// visibility. A missing window writes an empty state (tag, root byte,
// count 0) and reads past one, so that the scripts' pairs stay aligned.
void SerializeWindow(VK50::TString name);
void DeserializeWindow(VK50::TString name);
