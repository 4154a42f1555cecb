// Feeds arbitrary bytes to the string table as one string file, and once more
// wrapped in a well-formed "ZXML" header, then formats every label read with
// parameters that exercise the "%" forms.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/text/TStringTable.h"

namespace {

void FormatAll(VK50::TStringTable& table, const std::vector<VK50::TString>& labels) {
  const VK50::TString params[] = {"%%", "%a%", "%", "x", ""};
  for (const VK50::TString& label : labels) (void)table.GetString(label, params[0], params[1], params[2], params[3], params[4]);
}

// The labels a table holds, found by reading the rows again.
std::vector<VK50::TString> Labels(const char* text, std::size_t size) {
  std::vector<VK50::TString> labels = {"a", "", "missing"};
  const std::string s(text, size);
  for (std::size_t row = s.find("<Row"); row != std::string::npos && labels.size() < 64;
       row = s.find("<Row", row + 4)) {
    const std::size_t next = s.find("<Row", row + 4);
    const char* end = s.data() + (next == std::string::npos ? s.size() : next);
    VK50::TString label;
    if (VK50::TStringTable::ReadDataCell(s.data() + row, end, label)) labels.push_back(label);
  }
  return labels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 16)) return 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  VK50::TStringTable table;
  table.SetQuiet(true);
  if (table.ParseBytes(bytes, size, "fuzz.xml")) FormatAll(table, Labels(bytes, size));

  uLongf packedSize = compressBound(size);
  std::string file(12 + packedSize, '\0');
  if (compress(reinterpret_cast<Bytef*>(file.data() + 12), &packedSize, data, size) != Z_OK) return 0;
  file.resize(12 + packedSize);
  file.replace(0, 4, "ZXML");
  for (int i = 0; i < 4; ++i) {
    file[4 + i] = static_cast<char>(packedSize >> (8 * i));
    file[8 + i] = static_cast<char>(size >> (8 * i));
  }
  VK50::TStringTable wrapped;
  wrapped.SetQuiet(true);
  if (!wrapped.ParseBytes(file.data(), file.size(), "fuzz.zxml")) __builtin_trap();
  return 0;
}
