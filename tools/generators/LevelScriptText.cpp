#include "tools/generators/LevelScriptText.h"

#include <cctype>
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

// Erases every span from the opener through the closer, first to last. An
// erase joins the text around it, which can make a new opener that ends just
// after the join: the next search starts that far back.
void EraseSpans(TString& text, const TString& opener, const TString& closer) {
  const int back = opener.Length() - 1;
  int from = 0;
  for (;;) {
    const int open = text.Find(opener, 0, from);
    if (open < 0) return;
    const int close = text.Find(closer, 0, open);
    if (close < 0) return;
    text.Erase(open, close + closer.Length() - open);
    from = open > back ? open - back : 0;
  }
}

}  // namespace

TString StripLuaComments(TString text) {
  EraseSpans(text, "--[[", "]]");
  EraseSpans(text, "--", "\n");
  return text;
}

TString FindDelimited(const TString& text, int start, int end, const std::vector<TDelimiterPair>& pairs) {
  if (start < 0) start = 0;
  if (end < 0) end = text.Length();
  int bestOpen = -1, bestClose = -1, bestAfterOpen = 0;
  for (const TDelimiterPair& pair : pairs) {
    const TString opening(pair.first);
    const int open = text.Find(opening, 0, start);
    if (open < 0 || open > end) continue;
    const int afterOpen = open + opening.Length();
    const int close = text.Find(pair.second, 0, afterOpen);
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

TString ExtractLuaString(const TString& text, int start, int end) {
  static const std::vector<TDelimiterPair> kLuaStrings = {{"[[", "]]"}, {"\"", "\""}, {"'", "'"}};
  return FindDelimited(text, start, end, kLuaStrings);
}

TString TrimSpaces(const TString& text) {
  const int length = text.Length();
  int first = 0;
  while (first < length && IsAsciiSpace(text.GetChar(first))) ++first;
  if (first == length) return TString();
  int last = length - 1;
  while (last > first && IsAsciiSpace(text.GetChar(last))) --last;
  return text.Substring(first, last + 1 - first);
}

TString CapitalizeWords(const TString& text) {
  TString result;
  const int length = text.Length();
  bool startOfWord = true;
  for (int i = 0; i < length; ++i) {
    std::uint32_t c = text.GetChar(i);
    const bool breaks = c == '_' || c == ' ';
    if (c == '_') c = ' ';
    if (startOfWord) c = ToUpperAscii(c);
    result.AppendChar(c);
    startOfWord = breaks;
  }
  return result;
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
