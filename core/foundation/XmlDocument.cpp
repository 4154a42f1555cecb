#include "core/foundation/XmlDocument.h"

#include <cstring>
#include <string>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/Utf8.h"

namespace VK50 {

namespace {

// TinyXML may look up to three bytes past a character near the end of the
// text (a multi-byte character, an entity name); the zero bytes after the
// terminator keep those reads inside the buffer.
constexpr std::size_t kParserSlack = 4;

// Root element names quoted in log lines are cut to this many characters.
constexpr int kLoggedNameLength = 64;

// The nesting scan reads the markup step by step as TinyXML's parser does in
// UTF-8 mode, so that both agree on where every tag starts and ends.
class TMarkupScan {
 public:
  TMarkupScan(const char* text, std::size_t size)
      : mText(reinterpret_cast<const unsigned char*>(text)), mSize(size) {}

  int Run(int limit) {
    int depth = 0;
    int deepest = 0;
    std::size_t i = 0;
    while ((i = FindChar(i, '<')) < mSize) {
      // The same order of tests as TinyXML's node identification.
      if (At(i, "</")) {
        if (depth > 0) --depth;
        i = Past(FindChar(i + 2, '>'), 1);
      } else if (AtIgnoringCase(i, "<?xml")) {
        i = SkipDeclaration(i + 5);
      } else if (At(i, "<!--")) {
        i = Past(Find(i + 4, "-->"), 3);
      } else if (At(i, "<![CDATA[")) {
        i = Past(Find(i + 9, "]]>"), 3);
      } else if (i + 1 < mSize && IsNameStart(mText[i + 1])) {
        bool empty = false;
        i = SkipStartTag(i + 1, &empty);
        if (!empty && ++depth > deepest) {
          deepest = depth;
          if (deepest > limit) break;
        }
      } else {
        // "<!DOCTYPE ...>", "<?target ...>" and anything else after a '<':
        // TinyXML skips to the first '>', quotes or not.
        i = Past(FindChar(i + 1, '>'), 1);
      }
    }
    return deepest;
  }

 private:
  // A start tag from its name to its '>'; quoted attribute values may hold
  // '>' and '/'. A '/' right before the '>' closes the element at once.
  std::size_t SkipStartTag(std::size_t i, bool* empty) {
    while (i < mSize) {
      const unsigned char c = mText[i];
      if (c == '\'' || c == '"') {
        i = Past(FindChar(i + 1, static_cast<char>(c)), 1);
      } else if (c == '>') {
        *empty = mText[i - 1] == '/';
        return i + 1;
      } else {
        ++i;
      }
    }
    return mSize;
  }

  // The XML declaration after "<?xml": it ends at the first '>' outside the
  // values of its "version", "encoding" and "standalone" attributes, which
  // are the only values TinyXML reads there.
  std::size_t SkipDeclaration(std::size_t i) {
    while (i < mSize) {
      if (mText[i] == '>') return i + 1;
      i = SkipSpace(i);
      if (i >= mSize) break;
      if (AtIgnoringCase(i, "version") || AtIgnoringCase(i, "encoding") || AtIgnoringCase(i, "standalone")) {
        while (i < mSize && IsNameChar(mText[i])) ++i;
        i = SkipSpace(i);
        if (i < mSize && mText[i] == '=') {
          i = SkipSpace(i + 1);
          if (i < mSize && (mText[i] == '\'' || mText[i] == '"')) {
            i = Past(FindChar(i + 1, static_cast<char>(mText[i])), 1);
          } else {
            while (i < mSize && !IsSpace(mText[i]) && mText[i] != '/' && mText[i] != '>') ++i;
          }
          continue;
        }
      }
      while (i < mSize && mText[i] != '>' && !IsSpace(mText[i])) ++i;
    }
    return mSize;
  }

  // White space as TinyXML skips it in UTF-8 mode, byte order marks and the
  // two non-characters U+FFFE and U+FFFF included.
  std::size_t SkipSpace(std::size_t i) const {
    while (i < mSize) {
      if (mText[i] == 0xEF && mSize - i >= 3 &&
          ((mText[i + 1] == 0xBB && mText[i + 2] == 0xBF) ||
           (mText[i + 1] == 0xBF && (mText[i + 2] == 0xBE || mText[i + 2] == 0xBF)))) {
        i += 3;
      } else if (IsSpace(mText[i])) {
        ++i;
      } else {
        break;
      }
    }
    return i;
  }

  static bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
  static bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  // TinyXML counts every byte from 127 up as a letter.
  static bool IsNameStart(unsigned char c) { return IsLetter(c) || c == '_' || c >= 127; }
  static bool IsNameChar(unsigned char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
  }

  bool At(std::size_t i, const char* word) const {
    const std::size_t n = std::strlen(word);
    return mSize - i >= n && std::memcmp(mText + i, word, n) == 0;
  }
  bool AtIgnoringCase(std::size_t i, const char* word) const {
    const std::size_t n = std::strlen(word);
    if (mSize - i < n) return false;
    for (std::size_t k = 0; k < n; ++k) {
      unsigned char c = mText[i + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
      if (c != static_cast<unsigned char>(word[k])) return false;
    }
    return true;
  }
  // Offsets of the next match at or after i, or the size.
  std::size_t FindChar(std::size_t i, char c) const {
    if (i >= mSize) return mSize;
    const void* at = std::memchr(mText + i, c, mSize - i);
    return at ? static_cast<std::size_t>(static_cast<const unsigned char*>(at) - mText) : mSize;
  }
  std::size_t Find(std::size_t i, const char* word) const {
    for (; (i = FindChar(i, word[0])) < mSize; ++i)
      if (At(i, word)) return i;
    return mSize;
  }
  // The offset after a match of n bytes found at i; the size when none was.
  std::size_t Past(std::size_t i, std::size_t n) const { return i < mSize ? i + n : mSize; }

  const unsigned char* mText;
  std::size_t mSize;
};

}  // namespace

int XmlNestingDepth(const char* text, std::size_t size, int limit) {
  return TMarkupScan(text, size).Run(limit);
}

std::unique_ptr<TiXmlDocument> ParseXmlDocument(const char* data, std::size_t size, const TString& what,
                                                const char* requiredRoot, bool* noRoot, std::size_t maxBytes) {
  if (noRoot != nullptr) *noRoot = false;
  const auto refuse = [&what](const TString& reason) {
    Log(FormatString("ERROR: XML document %s %s", what, reason));
    return std::unique_ptr<TiXmlDocument>();
  };
  if (size > maxBytes) {
    return refuse(FormatString("is %u bytes, more than the %u accepted", size, maxBytes));
  }
  if (data == nullptr) size = 0;
  std::size_t start = 0;
  if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) start = 3;
  std::size_t bad = 0;
  if (!IsWellFormedUtf8(data + start, size - start, &bad)) {
    return refuse(FormatString("is not UTF-8 text (byte %u)", start + bad));
  }
  if (const void* nul = std::memchr(data + start, '\0', size - start)) {
    return refuse(FormatString("holds a NUL byte (byte %u)", static_cast<const char*>(nul) - data));
  }

  // Line ends as TinyXML's own file loader leaves them: "\r\n" and a lone
  // "\r" both become "\n".
  std::string text;
  text.reserve(size - start + kParserSlack);
  for (std::size_t i = start; i < size; ++i) {
    if (data[i] != '\r') {
      text += data[i];
      continue;
    }
    text += '\n';
    if (i + 1 < size && data[i + 1] == '\n') ++i;
  }
  if (XmlNestingDepth(text.data(), text.size(), kMaxXmlNesting) > kMaxXmlNesting) {
    return refuse(FormatString("nests elements more than %d deep", kMaxXmlNesting));
  }
  text.append(kParserSlack, '\0');

  auto document = std::make_unique<TiXmlDocument>();
  document->Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (document->Error()) {
    return refuse(FormatString("does not parse: %s (line %d, column %d)", document->ErrorDesc(),
                               document->ErrorRow(), document->ErrorCol()));
  }
  const TiXmlElement* root = document->RootElement();
  if (root == nullptr) {
    if (noRoot != nullptr) *noRoot = true;
    return refuse("has no root element");
  }
  if (requiredRoot != nullptr && std::strcmp(root->Value(), requiredRoot) != 0) {
    return refuse(FormatString("has the root element <%s>, not <%s>",
                               TString(root->Value()).Substring(0, kLoggedNameLength), requiredRoot));
  }
  return document;
}

}  // namespace VK50
