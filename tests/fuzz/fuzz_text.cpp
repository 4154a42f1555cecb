// Feeds arbitrary bytes to the text type and the formatter: as text (walks,
// searches, edits, UTF-16 round trip) and as a format with typed arguments.
#include <cstddef>
#include <cstdint>

#include "core/foundation/FormatString.h"
#include "core/foundation/TString.h"

using namespace VK50;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::size_t half = size / 2;
  const TString text(reinterpret_cast<const char*>(data), static_cast<int>(half));
  const TString other(reinterpret_cast<const char*>(data + half), static_cast<int>(size - half));

  const int length = text.Length();
  for (int i = -length - 1; i <= length + 1; ++i) (void)text.GetChar(i);
  for (int flags = 0; flags < 0x20; flags += 3) {
    (void)text.Find(other, flags);
    TString edited(text);
    edited.Replace(other, "x", flags);
    (void)edited.Length();
  }
  TString edited(text);
  edited.Insert(length / 2, other);
  edited.Erase(-3, 2);
  (void)edited.Substring(-2);
  (void)WideToUtf8(Utf8ToWide(edited).c_str());

  (void)FormatString(text, 42, -7.5, "word", other, static_cast<const void*>(data), 'c', 1ull << 40);
  return 0;
}
