#include "tools/generators/LevelScriptText.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <memory>
#include <new>

#include "core/foundation/TFile.h"

using VK50::TString;

namespace {

// Level scripts are a few hundred kilobytes at most; anything far larger is
// not a script.
constexpr int kMaxLevelScriptBytes = 16 * 1024 * 1024;

bool IsAsciiSpace(std::uint32_t c) { return c < 0x80 && std::isspace(static_cast<int>(c)) != 0; }
bool IsAsciiPunct(std::uint32_t c) { return c < 0x80 && std::ispunct(static_cast<int>(c)) != 0; }

std::uint32_t ToUpperAscii(std::uint32_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

}  // namespace

TString ReadTextFile(const TString& name, bool outside) {
  VK50::TFile file;
  if (!(outside ? file.OpenOutside(name, 0) : file.Open(name, 0))) return TString();
  const int length = file.GetLength();
  if (length <= 0 || length > kMaxLevelScriptBytes) return TString();
  std::unique_ptr<char[]> bytes(new (std::nothrow) char[static_cast<std::size_t>(length)]);
  if (bytes == nullptr) return TString();
  const unsigned got = file.Read(bytes.get(), static_cast<unsigned>(length));
  return TString(bytes.get(), static_cast<int>(got));
}

namespace {

// Erases every span from the opener through the closer, first to last, in
// one pass over the bytes (the delimiters are ASCII, so no UTF-8 sequence
// holds them). The text is held as kept[0, w) followed by the unread
// b[r, end). An erase joins the text around it, which can make a new opener
// that starts in the kept part: its last back bytes go back before r (the
// erased span left room for them) and are read again.
void EraseSpans(std::string& b, const std::string& opener, const std::string& closer) {
  const std::size_t back = opener.size() - 1;
  std::size_t w = 0, r = 0;
  for (;;) {
    const std::size_t open = b.find(opener, r);
    if (open == std::string::npos) break;
    const std::size_t close = b.find(closer, open);
    if (close == std::string::npos) break;
    std::copy(b.begin() + static_cast<std::ptrdiff_t>(r), b.begin() + static_cast<std::ptrdiff_t>(open),
              b.begin() + static_cast<std::ptrdiff_t>(w));
    w += open - r;
    r = close + closer.size();
    const std::size_t keep = std::min(back, w);
    for (std::size_t k = 0; k < keep; ++k) b[r - keep + k] = b[w - keep + k];
    w -= keep;
    r -= keep;
  }
  b.erase(w, r - w);
}

}  // namespace

TString StripLuaComments(TString text) {
  std::string bytes(text.Data(), static_cast<std::size_t>(text.ByteLength()));
  EraseSpans(bytes, "--[[", "]]");
  EraseSpans(bytes, "--", "\n");
  return TString(bytes.data(), static_cast<int>(bytes.size()));
}

int TSearchMemo::Find(const TString& text, const char* needle, bool closing, int start) {
  TEntry& entry = mEntries[std::make_pair(std::string(needle), closing)];
  // No occurrence lies in [from, result): the answer holds for every start in
  // between, and "none" holds for every later start.
  if (entry.from >= 0 && start >= entry.from && (entry.result < 0 || start <= entry.result)) return entry.result;
  entry.from = start;
  entry.result = text.Find(needle, 0, start);
  return entry.result;
}

TString FindDelimited(const TString& text, int start, int end, const std::vector<TDelimiterPair>& pairs,
                      TSearchMemo* memo) {
  if (start < 0) start = 0;
  if (end < 0) end = text.Length();
  auto find = [&](const char* needle, bool closing, int from) {
    return memo != nullptr ? memo->Find(text, needle, closing, from) : text.Find(needle, 0, from);
  };
  int bestOpen = -1, bestClose = -1, bestAfterOpen = 0;
  for (const TDelimiterPair& pair : pairs) {
    const int open = find(pair.first, false, start);
    if (open < 0 || open > end) continue;
    const int afterOpen = open + static_cast<int>(std::strlen(pair.first));
    const int close = find(pair.second, true, afterOpen);
    if (close < 0 || close > end) continue;
    if (bestOpen < 0 || open < bestOpen || (open == bestOpen && close < bestClose)) {
      bestOpen = open;
      bestClose = close;
      bestAfterOpen = afterOpen;
    }
  }
  if (bestOpen < 0 || bestClose <= bestAfterOpen) return TString();
  return text.Substring(bestAfterOpen, bestClose - bestAfterOpen);
}

TString ExtractLuaString(const TString& text, int start, int end, TSearchMemo* memo) {
  static const std::vector<TDelimiterPair> kLuaStrings = {{"[[", "]]"}, {"\"", "\""}, {"'", "'"}};
  return FindDelimited(text, start, end, kLuaStrings, memo);
}

// Both work on the bytes: only ASCII characters change or count, and no byte
// of a longer UTF-8 sequence is ASCII.
TString TrimSpaces(const TString& text) {
  const char* bytes = text.Data();
  int first = 0, last = text.ByteLength();
  while (first < last && IsAsciiSpace(static_cast<unsigned char>(bytes[first]))) ++first;
  while (last > first && IsAsciiSpace(static_cast<unsigned char>(bytes[last - 1]))) --last;
  return first < last ? TString(bytes + first, last - first) : TString();
}

TString CapitalizeWords(const TString& text) {
  std::string bytes(text.Data(), static_cast<std::size_t>(text.ByteLength()));
  bool startOfWord = true;
  for (char& c : bytes) {
    const bool breaks = c == '_' || c == ' ';
    if (c == '_') c = ' ';
    if (startOfWord) c = static_cast<char>(ToUpperAscii(static_cast<unsigned char>(c)));
    startOfWord = breaks;
  }
  return TString(bytes.data(), static_cast<int>(bytes.size()));
}

bool IsWordBreak(std::uint32_t c) { return IsAsciiSpace(c) || (IsAsciiPunct(c) && c != '_'); }

bool IsSpaceOrPunct(std::uint32_t c) { return IsAsciiSpace(c) || IsAsciiPunct(c); }

bool IsWordStart(const TString& text, int position) {
  return position == 0 || (position > 0 && IsWordBreak(text.GetChar(position - 1)));
}

bool StandsAt(const TString& text, const TString& word, int position) {
  return position >= 0 && text.Find(word, TString::kAnchored, position) == position;
}

bool Contains(const TString& text, const TString& part) { return text.Find(part) >= 0; }

bool ContainsIgnoringCase(const TString& text, const TString& part) {
  return text.Find(part, TString::kIgnoreCase) >= 0;
}
