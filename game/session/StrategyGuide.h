// The in-game strategy guide: a contents page and chapters of illustrated
// pages described in one XML file ("guide.xml" for the game controller's
// functions), given to the guide's Lua screens either as one Lua table
// ("LoadGuideIntoTable") or piece by piece as generated Lua assignments run
// in the GUI script ("LoadGuideContentsIntoTable",
// "LoadChapterPageIntoTables"), plus counts. Every call reads the file
// again.
//
//   <xml>
//     <toc><h2>title</h2><ul><li>chapter name</li>...</ul></toc>
//     <guide>
//       <chapter><h2>title</h2>
//         <page><img src="name" position="{ 10, 20 }"/>...<ul><li>text</li>...</ul></page>
//       </chapter>...
//     </guide>
//   </xml>
//
// Lists run from the first element of their name through every following
// sibling element. Chapter and page indices count from 0 in the Lua
// functions; the tables of "LoadGuideIntoTable" count from 1.
//
// Generated Lua: every text from the file is a quoted Lua string (escaped),
// and a picture's "position" is accepted only as a literal number or a
// table constructor of numbers (optionally named fields); any other drops
// that picture with a log line. A file that cannot be read, a missing
// element, or a chapter or page past the end answers 0 or "" and runs
// nothing.
//
// Main thread only.
#pragma once

#include <cstddef>

#include <lua.hpp>

#include "core/foundation/TString.h"

// The largest guide file read.
inline constexpr std::size_t kMaxGuideBytes = 4 * 1024 * 1024;

// Whether the text is a number literal or a table constructor of numbers.
bool IsGuidePositionLiteral(const VK50::TString& text);

// The builders over a document's bytes; false (and nothing built) for a
// document that does not hold what they need.
int CountGuideChapters(const char* data, std::size_t size);
int CountGuidePages(const char* data, std::size_t size, int chapter);
bool BuildGuideContents(const char* data, std::size_t size, const VK50::TString& name, VK50::TString& lua,
                        VK50::TString& title);
bool BuildGuidePage(const char* data, std::size_t size, const VK50::TString& textTable,
                    const VK50::TString& imageTable, int chapter, int page, VK50::TString& lua,
                    VK50::TString& title);
// Fills the table at index of the state (see "LoadGuideIntoTable").
bool FillGuideTable(lua_State* state, int index, const char* data, std::size_t size);

// "LoadGuideIntoTable" (file name, table) -> boolean, a global of the start.
int LoadGuideIntoTable(lua_State* state);

namespace GuideApi {

int GetChaptersCount();
int GetChapterPagesCount(int chapter);
VK50::TString LoadGuideContentsIntoTable(VK50::TString name);
VK50::TString LoadChapterPageIntoTables(VK50::TString textTable, VK50::TString imageTable, int chapter, int page);
// "isEnlargeLocked" in the GUI script and the game's forced click lock.
void ForceLockMouseClick();
void ForceUnlockMouseClick();

}  // namespace GuideApi
