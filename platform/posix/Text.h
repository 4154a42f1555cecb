// UTF-16 <-> UTF-8 for the layer's own use (the layer never includes engine
// headers), and the Win32 rule for copying text into a caller's buffer.
// Unpaired surrogates and malformed UTF-8 become U+FFFD.
#pragma once

#include <string>
#include <string_view>

#include "platform/win32_system.h"

namespace platform_posix {

std::string ToUtf8(std::u16string_view text);
// nullptr gives "".
std::string ToUtf8(const WCHAR* text);
std::u16string ToUtf16(std::string_view text);

// Copies text and its NUL when it fits in bufferLength units and answers its
// length without NUL; otherwise leaves the buffer alone and answers the size
// needed including NUL (GetTempPathW, GetCurrentDirectoryW).
DWORD CopyOutOrNeeded(std::u16string_view text, LPWSTR buffer, DWORD bufferLength);

// ASCII case folding, as used for file names.
char FoldCase(char c);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace platform_posix
