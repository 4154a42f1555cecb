// Files gathered for translators and artists: "CreateTexts" copies every
// level folder's string table into "assets/texts" and leaves a one-line
// loader "_info.txt" in the folder; "CreateImages" copies the picture of
// every hidden-object item into "Ispy_items", one folder per hidden-object
// scene, named after the item.
//
// Rules:
// - Plain paths relative to the current folder; nothing is reported, a file
//   that cannot be copied or written is skipped.
// - Copies of string tables already in "assets/texts" are kept; pictures
//   never replace one another (a taken name gets "_01", "_02" ...).
// - Picture and item names come from the scripts: one that would leave its
//   folder ("..", a root, a drive) is skipped with a log line.
// - Main thread only.
#pragma once

#include "core/foundation/TString.h"

// Copies folder + "strings.xml" to "assets/texts/<name>.xml" (level -1: the
// folder's own name) and writes folder + "_info.txt".
void CopyLevelStrings(const VK50::TString& folder, int level);
// Levels 1 to 18, their scene folders 1 to 18, then intro, final, final_ce
// and extras. True.
bool CollectLevelScriptTexts();
// The pictures of one script named like "items_ispy*.lua".
void CollectItemImage(const char* path);
// CollectItemImage over every script under "assets\scripts\levels".
void CreateImages();
