#include "core/foundation/TString.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "core/foundation/ThreadNumber.h"

namespace VK50 {

namespace {

// vsnprintf target on the stack; results this long or longer take the
// two-pass path into a block of their own.
constexpr int kFormatBufferSize = 1096;

// Whether the bytes [start, end) are one whole character as a walk from the
// start of the text sees it: the sequence at start ends at end, and no lead
// byte in the three bytes before start announces a sequence that would take
// start in. Always true in well-formed text; in malformed text a step back
// over continuation bytes can land elsewhere, and the walk must not trust it.
bool IsCharacterBefore(const char* data, int start, int end) {
  if (Utf8CharWidth(data + start) != end - start) return false;
  for (int at = std::max(0, start - 3); at < start; ++at) {
    if (Utf8SequenceLength(static_cast<unsigned char>(data[at])) > start - at) return false;
  }
  return true;
}

// Whether the text's last character is cut short by its end: a lead byte in
// its last three bytes announces more bytes than follow. Such a character
// takes in the bytes joined after it, so the two counts no longer add up.
bool EndsInCutSequence(const char* data, int used) {
  for (int at = std::max(0, used - 3); at < used; ++at) {
    if (Utf8SequenceLength(static_cast<unsigned char>(data[at])) > used - at) return true;
  }
  return false;
}

TStringData* NewBlock(int capacity) {
  auto* block = new TStringData;
  block->data = new char[capacity];
  block->data[0] = '\0';
  block->capacity = capacity;
  block->ownerThread = CurrentThreadNumber();
  return block;
}

}  // namespace

TStringData* TStringData::CreateEmpty(int capacity) { return NewBlock(std::max(capacity, 4)); }

TStringData* TStringData::CreateFromText(const char* text) {
  if (!text) {
    TStringData* block = NewBlock(4);
    block->SetCharCount(0);
    block->SetByteLength(0);
    return block;
  }
  const int length = static_cast<int>(std::strlen(text));
  TStringData* block = NewBlock(length + 1);
  std::memcpy(block->data, text, static_cast<size_t>(length) + 1);
  block->SetByteLength(length);
  block->SetCharCount(length == 0 ? 0 : length == 1 ? 1 : -1);
  return block;
}

TStringData* TStringData::CreateFromBytes(const char* bytes, int n) {
  if (n < 0 || !bytes) n = 0;
  // A text ends at its first NUL: bytes after an embedded one would count in
  // the byte length but not in any walk of the text.
  if (n > 0) n = static_cast<int>(strnlen(bytes, static_cast<size_t>(n)));
  TStringData* block = NewBlock(std::max(n + 1, 4));
  if (n > 0) std::memcpy(block->data, bytes, static_cast<size_t>(n));
  block->data[n] = '\0';
  block->SetByteLength(n);
  return block;
}

int TStringData::CharToByteOffset(int index) {
  if (index <= 0) return 0;
  int fromIndex = 0;
  int offset = 0;
  if (index >= cursorCharIndex) {
    fromIndex = cursorCharIndex;
    offset = cursorByteOffset;
  } else if (index > cursorCharIndex / 2) {
    int back = cursorByteOffset;
    int i = cursorCharIndex;
    for (; i > index && back > 0; --i) {
      const int end = back;
      --back;
      while (back > 0 && (static_cast<unsigned char>(data[back]) & 0xC0) == 0x80) --back;
      if (!IsCharacterBefore(data, back, end)) break;
    }
    if (i == index) {
      cursorCharIndex = index;
      cursorByteOffset = back;
      return back;
    }
    // Malformed text: the forward walk from the start below decides.
  }
  // Forward walk; the cursor records where the walk really ended, so an index
  // past the end never leaves it naming a position that is not a boundary.
  int reached = fromIndex;
  while (reached < index && data[offset] != '\0') {
    offset += Utf8CharWidth(data + offset);
    ++reached;
  }
  cursorCharIndex = reached;
  cursorByteOffset = offset;
  return offset;
}

void TStringData::Regrow(int newCapacity, int usedBytes) {
  char* grown = new char[newCapacity];
  std::memcpy(grown, data, static_cast<size_t>(usedBytes) + 1);
  delete[] data;
  data = grown;
  capacity = newCapacity;
}

void TStringData::Release() {
  if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    delete[] data;
    delete this;
  }
}

TString::TString(const char* text) : mData(TStringData::CreateFromText(text)) {}

TString::TString(const char* bytes, int n) : mData(TStringData::CreateFromBytes(bytes, n)) {}

TString::TString(const TString& other) : mData(other.mData) {
  if (mData) mData->AddRef();
}

TString::~TString() {
  if (mData) mData->Release();
  mData = nullptr;
}

TString& TString::operator=(const TString& other) {
  CopyRef(other);
  return *this;
}

TString& TString::operator=(TString&& other) noexcept {
  if (this != &other) {
    if (mData) mData->Release();
    mData = other.mData;
    other.mData = nullptr;
  }
  return *this;
}

TString& TString::operator=(const char* text) {
  // Built before the old block goes: the text may point into it.
  TStringData* block = TStringData::CreateFromText(text);
  if (mData) mData->Release();
  mData = block;
  return *this;
}

void TString::Assign(const char* bytes, int n) {
  TStringData* block = TStringData::CreateFromBytes(bytes, n);
  if (mData) mData->Release();
  mData = block;
}

void TString::CopyRef(const TString& other) {
  if (mData == other.mData) return;
  if (other.mData) other.mData->AddRef();
  if (mData) mData->Release();
  mData = other.mData;
}

TString TString::FromCodePoint(uint32_t codePoint) {
  char bytes[4];
  // U+0000 would make a one-byte text whose byte is its own terminator.
  if (codePoint == 0) return TString();
  const int n = EncodeUtf8(codePoint, bytes);
  if (n == 0) return TString();
  TString result(bytes, n);
  result.mData->SetCharCount(1);
  return result;
}

void TString::Reserve(int size) {
  const int used = ByteLength();
  TStringData* block = NewBlock(std::max({size, used + 1, 4}));
  if (mData) {
    std::memcpy(block->data, mData->data, static_cast<size_t>(used) + 1);
    block->SetCharCount(mData->CharCount());
    block->SetByteLength(mData->KnownByteLength());
    mData->Release();
  } else {
    block->SetCharCount(0);
    block->SetByteLength(0);
  }
  mData = block;
}

int TString::Length() const {
  if (!mData) return 0;
  int32_t n = mData->CharCount();
  if (n < 0) {
    n = Utf8CharCount(mData->data);
    mData->SetCharCount(n);
  }
  return n;
}

int TString::ByteLength() const {
  if (!mData) return 0;
  int32_t n = mData->KnownByteLength();
  if (n < 0) {
    n = static_cast<int32_t>(std::strlen(mData->data));
    mData->SetByteLength(n);
  }
  return n;
}

int TString::ResolveIndex(int index) const {
  if (index < 0) {
    index += Length();
    if (index < 0) index = 0;
  }
  return index;
}

int TString::ResolveStart(int start, bool backward) const {
  const int length = Length();
  if (start == kSearchFromEnd) return backward ? length - 1 : 0;
  start = std::min(ResolveIndex(start), length);
  if (start >= length && backward) start = length - 1;
  return start;
}

TStringData* TString::ReadBlock() const {
  if (mData && mData->ownerThread != CurrentThreadNumber() &&
      mData->refCount.load(std::memory_order_acquire) > 1) {
    TStringData* copy = TStringData::CreateFromText(mData->data);
    mData->Release();
    mData = copy;
  }
  return mData;
}

void TString::MakePrivate() {
  if (mData && mData->refCount.load(std::memory_order_acquire) > 1) *this = Data();
}

TStringData* TString::WritableBlock(int minCapacity) {
  MakePrivate();
  if (!mData) {
    mData = TStringData::CreateEmpty(minCapacity);
    mData->SetCharCount(0);
    mData->SetByteLength(0);
  }
  return mData;
}

uint32_t TString::GetChar(int index) const {
  if (!HasText()) return 0;
  index = ResolveIndex(index);
  if (index >= Length()) return 0;
  if (index == 0) return DecodeUtf8(mData->data);
  TStringData* block = ReadBlock();
  return DecodeUtf8(block->data + block->CharToByteOffset(index));
}

int TString::Compare(const TString& other, bool ignoreCase) const {
  if (mData == other.mData) return 0;
  const bool mine = HasText();
  const bool theirs = other.HasText();
  if (!mine || !theirs) return mine ? 1 : theirs ? -1 : 0;
  // strcmp compares the bytes as unsigned char.
  return ignoreCase ? strcasecmp(Data(), other.Data()) : std::strcmp(Data(), other.Data());
}

bool TString::operator==(const TString& other) const {
  return ByteLength() == other.ByteLength() && Compare(other) == 0;
}

bool TString::IsAscii() const {
  for (const char* p = Data(); *p; ++p) {
    if (static_cast<unsigned char>(*p) & 0x80) return false;
  }
  return true;
}

int TString::FindChar(uint32_t codePoint, int flags, int start) const {
  if (!HasText()) return -1;
  const bool backward = flags & kBackward;
  const bool ignoreCase = flags & kIgnoreCase;
  const int length = Length();
  start = ResolveStart(start, backward);
  if (!backward && start >= length) return -1;
  const uint32_t wanted = ignoreCase && codePoint < 0x80 ? AsciiToLower(codePoint) : codePoint;
  TStringData* block = ReadBlock();
  const int step = backward ? -1 : 1;
  for (int i = start; i >= 0 && i < length; i += step) {
    if (flags & kAnchored && i != start) break;
    uint32_t c = DecodeUtf8(block->data + block->CharToByteOffset(i));
    if (c == 0) break;
    if (ignoreCase && c < 0x80) c = AsciiToLower(c);
    if (c == wanted) return (flags & kIndexAfter) ? i + 1 : i;
  }
  return -1;
}

int TString::Find(TString needle, int flags, int start) const {
  if (!HasText()) return -1;
  const bool backward = flags & kBackward;
  const bool ignoreCase = flags & kIgnoreCase;
  if (ignoreCase) needle.ToLower();
  const int length = Length();
  const int needleLength = needle.Length();
  const int needleBytes = needle.ByteLength();
  start = ResolveStart(start, backward);
  if (!backward && start >= length) return -1;
  TStringData* block = ReadBlock();
  const int forwardLimit = length - needleLength + 1;
  const int step = backward ? -1 : 1;
  for (int i = start; i >= 0 && (backward || i < forwardLimit); i += step) {
    if (flags & kAnchored && i != start) break;
    const char* at = block->data + block->CharToByteOffset(i);
    if (DecodeUtf8(at) == 0) break;
    bool match;
    if (!ignoreCase) {
      // strncmp stops at the text's NUL, so a candidate near the end never
      // reads past it when the needle is longer than what is left.
      match = std::strncmp(at, needle.Data(), static_cast<size_t>(needleBytes)) == 0;
    } else {
      const char* t = at;
      const char* n = needle.Data();
      for (;;) {
        const uint32_t nc = DecodeUtf8(n);
        if (nc == 0 && *n == '\0') break;
        uint32_t tc = DecodeUtf8(t);
        if (tc < 0x80) tc = AsciiToLower(tc);
        if (tc != nc || *t == '\0') break;
        t += Utf8CharWidth(t);
        n += Utf8CharWidth(n);
      }
      match = *n == '\0';
    }
    if (match) return (flags & kIndexAfter) ? i + needleLength : i;
  }
  return -1;
}

int TString::FindFirstOf(const TString& set, int start) const {
  if (!HasText() || !set.HasText()) return -1;
  const int length = Length();
  start = ResolveStart(start, false);
  if (start >= length) return -1;
  std::vector<uint32_t> codePoints;
  for (const char* p = set.Data(); *p; p += Utf8CharWidth(p)) codePoints.push_back(DecodeUtf8(p));
  std::sort(codePoints.begin(), codePoints.end());
  TStringData* block = ReadBlock();
  const char* p = block->data + block->CharToByteOffset(start);
  for (int i = start; *p; ++i, p += Utf8CharWidth(p)) {
    if (std::binary_search(codePoints.begin(), codePoints.end(), DecodeUtf8(p))) return i;
  }
  return -1;
}

TString TString::Substring(int start, int count) const {
  if (!HasText() || count == 0 || count < -1) return TString();
  const int length = Length();
  start = ResolveIndex(start);
  if (start >= length) return TString();
  if (count == -1 || count > length - start) count = length - start;
  TStringData* block = ReadBlock();
  const int from = block->CharToByteOffset(start);
  const int bytes = Utf8ByteOffset(block->data + from, count);
  TString result(block->data + from, bytes);
  result.mData->SetCharCount(count);
  return result;
}

float TString::ToFloat() const {
  if (!HasText()) return 0.0f;
  return static_cast<float>(std::atof(ReadBlock()->data));
}

int TString::ToInt(int start) const {
  if (!HasText()) return 0;
  start = ResolveIndex(start);
  if (start >= Length()) return 0;
  TStringData* block = ReadBlock();
  return std::atoi(block->data + block->CharToByteOffset(start));
}

uint32_t TString::ToULong(int start, int base) const {
  if (!HasText()) return 0;
  start = ResolveIndex(start);
  if (start >= Length()) return 0;
  TStringData* block = ReadBlock();
  const char* p = block->data + block->CharToByteOffset(start);
  // Windows' unsigned long has 32 bits: out-of-range magnitudes saturate,
  // and a minus sign negates modulo 2^32.
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    ++p;
  }
  // A second sign would be taken by strtoul itself; the runtime gives 0 there.
  if (*p == '-' || *p == '+') return 0;
  const unsigned long magnitude = std::strtoul(p, nullptr, base);
  if (magnitude > 0xFFFFFFFFul) return 0xFFFFFFFFu;
  const auto value = static_cast<uint32_t>(magnitude);
  return negative ? 0u - value : value;
}

void TString::Append(const TString& other) {
  if (!other.HasText()) return;
  if (!HasText() && !mData) {
    CopyRef(other);
    return;
  }
  // Held so that appending a text to itself still reads intact bytes.
  const TString source(other);
  TStringData* block = WritableBlock(0);
  const int used = ByteLength();
  const int added = source.ByteLength();
  const int joined = used + added;
  if (block->capacity < joined + 1) block->Regrow(joined + 1, used);
  std::memcpy(block->data + used, source.Data(), static_cast<size_t>(added) + 1);
  const int32_t mineCount = EndsInCutSequence(block->data, used) ? -1 : block->CharCount();
  const int32_t theirCount = source.mData->CharCount();
  block->SetByteLength(joined);
  block->SetCharCount(mineCount >= 0 && theirCount >= 0 ? mineCount + theirCount : -1);
}

void TString::Append(const char* bytes, int n) { Append(TString(bytes, n)); }

void TString::AppendChar(uint32_t codePoint) {
  char bytes[4];
  const int n = codePoint == 0 ? 0 : EncodeUtf8(codePoint, bytes);
  if (n == 0) return;
  TStringData* block = WritableBlock(5);
  const int used = ByteLength();
  if (block->capacity < used + 5) block->Regrow(used + 5, used);
  const bool merges = EndsInCutSequence(block->data, used);
  std::memcpy(block->data + used, bytes, static_cast<size_t>(n));
  block->data[used + n] = '\0';
  block->SetByteLength(used + n);
  if (merges) {
    block->SetCharCount(-1);
  } else if (block->CharCount() >= 0) {
    block->SetCharCount(block->CharCount() + 1);
  }
}

TString TString::operator+(const TString& other) const {
  const int mine = ByteLength();
  const int theirs = other.ByteLength();
  TStringData* block = TStringData::CreateEmpty(mine + theirs + 1);
  std::memcpy(block->data, Data(), static_cast<size_t>(mine));
  std::memcpy(block->data + mine, other.Data(), static_cast<size_t>(theirs) + 1);
  // A null handle's count is known: it is 0.
  const int32_t a = !mData ? 0 : EndsInCutSequence(mData->data, mine) ? -1 : mData->CharCount();
  const int32_t b = other.mData ? other.mData->CharCount() : 0;
  block->SetCharCount(a >= 0 && b >= 0 ? a + b : -1);
  return TString(block);
}

TString TString::operator+(uint32_t codePoint) const {
  TString result(*this);
  if (codePoint != 0) result.AppendChar(codePoint);
  return result;
}

void TString::Insert(int index, const TString& other) {
  if (!other.HasText()) return;
  const TString source(other);
  index = ResolveIndex(index);
  if (index == 0) {
    *this = source + *this;
    return;
  }
  if (index >= Length()) {
    Append(source);
    return;
  }
  TStringData* block = WritableBlock(0);
  const int used = ByteLength();
  const int added = source.ByteLength();
  const int offset = block->CharToByteOffset(index);
  if (block->capacity < used + added + 1) block->Regrow(used + added + 1, used);
  std::memmove(block->data + offset + added, block->data + offset, static_cast<size_t>(used - offset) + 1);
  std::memcpy(block->data + offset, source.Data(), static_cast<size_t>(added));
  if (index < block->cursorCharIndex) block->ResetCursor();
  const int32_t mineCount = block->CharCount();
  const int32_t theirCount = EndsInCutSequence(source.Data(), added) ? -1 : source.mData->CharCount();
  block->SetByteLength(used + added);
  block->SetCharCount(mineCount >= 0 && theirCount >= 0 ? mineCount + theirCount : -1);
}

void TString::Erase(int index, int count) {
  if (!HasText()) return;
  index = ResolveIndex(index);
  const int length = Length();
  if (index >= length) return;
  TStringData* block = WritableBlock(0);
  const int used = ByteLength();
  const int offset = block->CharToByteOffset(index);
  if (count < 0 || count >= length - index) {
    block->data[offset] = '\0';
    block->SetByteLength(offset);
    block->SetCharCount(index);
  } else {
    const int removed = Utf8ByteOffset(block->data + offset, count);
    std::memmove(block->data + offset, block->data + offset + removed,
                 static_cast<size_t>(used - offset - removed) + 1);
    block->SetByteLength(used - removed);
    block->SetCharCount(length - count);
  }
  if (index < block->cursorCharIndex) block->ResetCursor();
}

void TString::SetChar(int index, uint32_t codePoint) {
  index = ResolveIndex(index);
  const int length = Length();
  if (index > length) return;
  if (index == length) {
    AppendChar(codePoint);
    return;
  }
  if (codePoint == 0) {
    Erase(index, -1);
    return;
  }
  char bytes[4];
  const int width = EncodeUtf8(codePoint, bytes);
  // A refused code point would otherwise delete the character it replaces.
  if (width == 0) return;
  TStringData* block = WritableBlock(0);
  const int used = ByteLength();
  const int offset = block->CharToByteOffset(index);
  const int oldWidth = Utf8CharWidth(block->data + offset);
  if (width != oldWidth) {
    const int newUsed = used - oldWidth + width;
    if (block->capacity < newUsed + 1) block->Regrow(newUsed + 1, used);
    std::memmove(block->data + offset + width, block->data + offset + oldWidth,
                 static_cast<size_t>(used - offset - oldWidth) + 1);
    block->SetByteLength(newUsed);
  }
  std::memcpy(block->data + offset, bytes, static_cast<size_t>(width));
  if (index < block->cursorCharIndex) block->ResetCursor();
}

void TString::Replace(const TString& search, const TString& replacement, int flags, int start) {
  // Held before the block is made private: either may be this very text.
  const TString what(search);
  const TString with(replacement);
  MakePrivate();
  if (!HasText()) return;
  const int searchBytes = what.ByteLength();
  const int searchChars = what.Length();
  const int withBytes = with.ByteLength();
  const int withChars = with.Length();
  const int charDelta = withChars - searchChars;
  const bool backward = flags & kBackward;
  const int findFlags = flags & ~kIndexAfter;
  for (;;) {
    const int match = Find(what, findFlags, start);
    if (match < 0) break;
    TStringData* block = mData;
    const int used = ByteLength();
    const int offset = block->CharToByteOffset(match);
    // The match in the text's own characters. Ignoring case, the match is
    // made character by character, so an overlong form on either side gives
    // it other bytes than the search text has. Matching bytes, a search text
    // whose last sequence is cut short may end inside a character of the
    // text, whose stray bytes then leave the count unknown.
    const int textBytes = Utf8ByteOffset(block->data + offset, searchChars);
    const int matchedBytes = (flags & kIgnoreCase) ? textBytes : searchBytes;
    const bool countKept = textBytes == matchedBytes && !EndsInCutSequence(with.Data(), withBytes);
    const int byteDelta = withBytes - matchedBytes;
    if (byteDelta > 0 && block->capacity < used + byteDelta + 1) block->Regrow(used + byteDelta + 1, used);
    if (byteDelta != 0) {
      std::memmove(block->data + offset + withBytes, block->data + offset + matchedBytes,
                   static_cast<size_t>(used - offset - matchedBytes) + 1);
    }
    std::memcpy(block->data + offset, with.Data(), static_cast<size_t>(withBytes));
    if (match < block->cursorCharIndex) block->ResetCursor();
    block->SetByteLength(used + byteDelta);
    if (!countKept) {
      block->SetCharCount(-1);
    } else if (block->CharCount() >= 0) {
      block->SetCharCount(block->CharCount() + charDelta);
    }
    if (!(flags & kReplaceAll)) break;
    if (backward) {
      // Index -1 would count from the end and start the walk over.
      start = match - 1;
      if (start < 0) break;
    } else {
      // An empty search matches everywhere: step over one character of the
      // text after each insertion so the walk reaches the end.
      start = match + withChars + (searchChars == 0 ? 1 : 0);
    }
  }
}

void TString::ToLower() {
  if (!HasText()) return;
  TStringData* block = WritableBlock(0);
  for (char* p = block->data; *p; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte < 0x80) *p = static_cast<char>(std::tolower(byte));
  }
}

TString TString::VFormat(const char* format, va_list args) {
  if (!format) return TString();
  char buffer[kFormatBufferSize];
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (length >= 0 && length < kFormatBufferSize) {
    va_end(again);
    return TString(buffer);
  }
  // The runtime reports failure (an unencodable wide argument) or a length
  // that a block's 32-bit capacity cannot hold: nothing usable was produced.
  if (length < 0 || length >= INT_MAX - 1) {
    va_end(again);
    return TString();
  }
  TStringData* block = TStringData::CreateEmpty(length + 1);
  std::vsnprintf(block->data, static_cast<size_t>(length) + 1, format, again);
  va_end(again);
  return TString(block);
}

TString TString::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  TString result = VFormat(format, args);
  va_end(args);
  return result;
}

TString IntToString(int value) { return TString::Printf("%d", value); }

TString BoolToString(bool value) { return TString(value ? "[true]" : "[false]"); }

TString FloatToString(double value) { return TString::Printf("%lf", value); }

float ParseFloat(const char* text) { return TString(text).ToFloat(); }

std::u16string Utf8ToWide(const TString& text) {
  std::u16string out;
  Utf8ToUtf16(out, text.Data(), text.Data() + text.ByteLength());
  return out;
}

TString WideToUtf8(const char16_t* text) {
  if (!text) return TString();
  const char16_t* end = text;
  while (*end) ++end;
  std::string out;
  Utf16ToUtf8(out, text, end);
  return TString(out.c_str());
}

}  // namespace VK50
