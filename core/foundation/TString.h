// TString: the engine's text type. A handle of one pointer to a shared,
// reference-counted block holding NUL-terminated UTF-8. Positions are
// character (code point) indices; a negative index counts from the end
// (index + Length()) and one still negative counts as 0. A null handle is the
// empty text.
//
// Rules for callers:
// - Copies share the block; every change first gives the changing handle a
//   private block, so a copy never sees another handle's changes.
// - A handle is used by one thread at a time, reads included: a read from
//   another thread may swap in a private block. To hand a text to another
//   thread, hand over a copy of the handle; a global text that several
//   threads read is copied by each of them first (copying only reads the
//   handle). Sharing and releasing blocks is safe from any thread.
// - Indexed reads move a per-block cursor that makes walking a text by
//   increasing index cost one step per character. A thread other than the
//   block's creator never moves the cursor of a block that is still shared:
//   its handle first takes a private copy.
//
// The UTF-8 primitives the type rests on are in Utf8.h; Utf8ToWide and
// WideToUtf8 below carry text to and from the Win32 layer (WCHAR is char16_t).
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <string>

#include "core/foundation/Utf8.h"

namespace VK50 {

// The shared block behind a TString, fields in their fixed order.
// charCount and byteLength are -1 while unknown, else exact; they are filled
// lazily by readers on any thread, hence relaxed atomics. The cursor
// (cursorCharIndex, cursorByteOffset) names a character boundary or is (0, 0).
struct TStringData {
  char* data = nullptr;
  std::atomic<int32_t> refCount{1};
  std::atomic<int32_t> charCount{-1};
  std::atomic<int32_t> byteLength{-1};
  int32_t capacity = 0;
  int32_t cursorCharIndex = 0;
  int32_t cursorByteOffset = 0;
  int32_t ownerThread = 0;

  // Empty text with a buffer of at least 4 bytes; both counts -1.
  static TStringData* CreateEmpty(int capacity);
  // Copy of a C text, capacity length + 1; a null text gives an empty block
  // of capacity 4 with both counts 0.
  static TStringData* CreateFromText(const char* text);
  // Copy of the first n bytes plus a NUL, capacity at least max(n + 1, 4).
  static TStringData* CreateFromBytes(const char* bytes, int n);

  int32_t CharCount() const { return charCount.load(std::memory_order_relaxed); }
  int32_t KnownByteLength() const { return byteLength.load(std::memory_order_relaxed); }
  void SetCharCount(int32_t n) { charCount.store(n, std::memory_order_relaxed); }
  void SetByteLength(int32_t n) { byteLength.store(n, std::memory_order_relaxed); }

  // Byte offset of a character index (0 .. length), through the cursor.
  int CharToByteOffset(int index);
  void ResetCursor() { cursorCharIndex = 0; cursorByteOffset = 0; }

  // Replaces the buffer by one of exactly newCapacity bytes, keeping the
  // first usedBytes + 1 bytes (text and NUL).
  void Regrow(int newCapacity, int usedBytes);

  void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
  // Drops one reference; frees the buffer and the block at zero.
  void Release();
};

class TString {
 public:
  // Start value meaning "the natural starting end" of a search: index 0
  // forward, the last character backward.
  static constexpr int kSearchFromEnd = -100000000;

  // Search flags (one word of bits).
  enum : int {
    kIgnoreCase = 0x01,   // ASCII letters only
    kReplaceAll = 0x02,   // Replace only: every occurrence, not only the first
    kBackward = 0x04,     // from the start position toward index 0
    kIndexAfter = 0x08,   // answer the index just past the match
    kAnchored = 0x10,     // test only the start position
  };

  TString() = default;
  TString(const char* text);  // NOLINT: texts convert implicitly, as literals do
  TString(const char* bytes, int n);
  TString(const TString& other);
  TString(TString&& other) noexcept : mData(other.mData) { other.mData = nullptr; }
  ~TString();

  TString& operator=(const TString& other);
  TString& operator=(TString&& other) noexcept;
  TString& operator=(const char* text);
  void Assign(const char* bytes, int n);
  // Shares the other handle's block in place of this one's.
  void CopyRef(const TString& other);

  // One character; a null handle for 0 and for code points EncodeUtf8 refuses.
  static TString FromCodePoint(uint32_t codePoint);

  // Replaces the block by a private one of the given capacity (at least 4 and
  // at least the byte length + 1) holding the text and its counts.
  void Reserve(int size);

  int Length() const;
  int ByteLength() const;
  const char* Data() const { return mData ? mData->data : ""; }
  bool HasText() const { return mData && mData->data[0] != '\0'; }
  uint32_t GetChar(int index) const;
  int Compare(const TString& other, bool ignoreCase = false) const;
  bool operator==(const TString& other) const;
  bool operator<(const TString& other) const { return Compare(other) < 0; }
  bool IsAscii() const;

  int FindChar(uint32_t codePoint, int flags = 0, int start = kSearchFromEnd) const;
  int Find(TString needle, int flags = 0, int start = kSearchFromEnd) const;
  int FindFirstOf(const TString& set, int start = 0) const;

  // count -1 means to the end; null when empty, start past the end, count 0
  // or count below -1.
  TString Substring(int start, int count = -1) const;

  float ToFloat() const;
  int ToInt(int start = 0) const;
  // strtoul with a 32-bit unsigned long, as on Windows: values
  // above 0xFFFFFFFF give 0xFFFFFFFF and negative ones wrap modulo 2^32.
  uint32_t ToULong(int start = 0, int base = 10) const;

  void Append(const TString& other);
  void Append(const char* bytes, int n);
  void AppendChar(uint32_t codePoint);
  TString operator+(const TString& other) const;
  TString operator+(uint32_t codePoint) const;
  void Insert(int index, const TString& other);
  void Erase(int index, int count = -1);
  void SetChar(int index, uint32_t codePoint);
  void Replace(const TString& search, const TString& replacement, int flags = 0,
               int start = kSearchFromEnd);
  void ToLower();

  static TString VFormat(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
  static TString Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

  // The shared block, or null; for inspection of counts and sharing.
  const TStringData* Block() const { return mData; }

 private:
  explicit TString(TStringData* block) : mData(block) {}

  int ResolveIndex(int index) const;
  int ResolveStart(int start, bool backward) const;
  // Gives the handle its own block when the block is shared.
  void MakePrivate();
  // The block for a cursor-moving read: a thread other than the creator
  // first takes a private copy of a shared block.
  TStringData* ReadBlock() const;
  // Makes sure the handle has a block of its own (creating an empty one).
  TStringData* WritableBlock(int minCapacity);

  // Mutable: reads from another thread may swap in a private copy.
  mutable TStringData* mData = nullptr;
};

TString IntToString(int value);
TString BoolToString(bool value);
TString FloatToString(double value);
float ParseFloat(const char* text);

// Text crossing to and from the Win32 layer.
std::u16string Utf8ToWide(const TString& text);
TString WideToUtf8(const char16_t* text);

}  // namespace VK50
