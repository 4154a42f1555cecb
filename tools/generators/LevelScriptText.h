// Text helpers of the developer generators: the level scripts are read as
// text and searched for a few fixed words, never run. Positions are
// character indices of the UTF-8 text; white space and punctuation are the
// C library's classes of the ASCII characters (other characters are
// neither). Every search moves forward through the text, so every loop
// ends. Main thread only.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/TString.h"

// An opening and a closing delimiter.
using TDelimiterPair = std::pair<const char*, const char*>;

// The whole file read through the engine file layer; empty when it cannot be
// opened or is larger than the generators read. A name that holds text read
// from data is opened as outside text ("::" and ".." refused).
VK50::TString ReadTextFile(const VK50::TString& name, bool outside = false);

// The text without Lua comments: first every "--[[" through its "]]" (an
// unclosed one stays), then every "--" through its line feed (the line feed
// goes too; one without a line feed after it stays). Quotes are not
// respected.
VK50::TString StripLuaComments(VK50::TString text);

// Answers of earlier searches in one text, so that a loop whose searches
// start further on each time reads the text once, not once a search: for
// each needle and role (opening or closing) the last start and its answer.
// Only for one text, and only while it is not changed.
class TSearchMemo {
 public:
  int Find(const VK50::TString& text, const char* needle, bool closing, int start);

 private:
  struct TEntry {
    int from = -1;
    int result = -1;
  };
  std::map<std::pair<std::string, bool>, TEntry> mEntries;
};

// The text between the earliest opening delimiter at or after start and its
// closing delimiter, both at or before end (-1: the end of the text); on
// equal openings the pair whose closing comes first. Empty when no pair is
// found. A loop over one text passes its memo.
VK50::TString FindDelimited(const VK50::TString& text, int start, int end, const std::vector<TDelimiterPair>& pairs,
                            TSearchMemo* memo = nullptr);

// FindDelimited with the Lua string forms "[[" "]]", '"' '"', "'" "'".
VK50::TString ExtractLuaString(const VK50::TString& text, int start, int end, TSearchMemo* memo = nullptr);

// The text without leading and trailing white space.
VK50::TString TrimSpaces(const VK50::TString& text);

// Every "_" becomes a blank; the first character and every character after
// a blank or "_" become capitals; the others stay as they are.
VK50::TString CapitalizeWords(const VK50::TString& text);

// White space, or punctuation other than "_".
bool IsWordBreak(std::uint32_t c);
// White space or punctuation.
bool IsSpaceOrPunct(std::uint32_t c);
// Position 0, or one after a word break.
bool IsWordStart(const VK50::TString& text, int position);
// Whether the word stands exactly at the position.
bool StandsAt(const VK50::TString& text, const VK50::TString& word, int position);
bool Contains(const VK50::TString& text, const VK50::TString& part);
bool ContainsIgnoringCase(const VK50::TString& text, const VK50::TString& part);
