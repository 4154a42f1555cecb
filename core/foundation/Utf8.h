// UTF-8 primitives under TString, and the UTF-8 <-> UTF-16 conversions used
// where text crosses to the Win32 layer. Pure functions; any thread.
//
// Every walk over a NUL-terminated text stops at its NUL, also when a lead
// byte announces a sequence that the NUL cuts short, so malformed text never
// makes a reader run past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace VK50 {

// 0 for NUL, 1 below 0xC0 (stray continuation bytes count as one character),
// 2 below 0xE0, 3 below 0xF0, else 4.
int Utf8SequenceLength(unsigned char lead);
// Bytes taken by the character at text (at least 1 unless at the NUL).
int Utf8CharWidth(const char* text);
int Utf8CharCount(const char* text);
// Bytes taken by the first n characters, stopping early at the NUL.
int Utf8ByteOffset(const char* text, int n);
// Writes 1 to 4 bytes and answers their number; nothing and 0 for U+FEFF,
// U+FFFE, U+FFFF and anything above U+10FFFF. Surrogate values are encoded
// like other three-byte values.
int EncodeUtf8(uint32_t codePoint, char* bytes);
// The code point starting at bytes; 0 at the NUL and for a malformed
// sequence (a lone byte with the high bit set, or a following byte without
// it). Overlong forms are not rejected.
uint32_t DecodeUtf8(const char* bytes);
bool IsAsciiDigit(uint32_t codePoint);
// Whether the n bytes are well-formed UTF-8 (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF, no sequence cut short by the end). A
// NUL byte is a well-formed character here. When not, *badOffset (if given)
// receives the offset of the first byte of the offending sequence.
bool IsWellFormedUtf8(const char* bytes, std::size_t n, std::size_t* badOffset = nullptr);
// tolower below 0x80, else 0.
uint32_t AsciiToLower(uint32_t codePoint);

// The output is replaced. Sequences of 2 to 6 bytes are recognised by their
// lead byte; surrogate values, values above U+10FFFF and a sequence cut short
// by the end of the range become "?".
void Utf8ToUtf16(std::u16string& out, const char* begin, const char* end);
// The output is replaced. A surrogate pair becomes one code point; an unpaired
// surrogate becomes "?" (the unit after it is kept).
void Utf16ToUtf8(std::string& out, const char16_t* begin, const char16_t* end);

}  // namespace VK50
