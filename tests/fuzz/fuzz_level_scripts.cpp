// Reads arbitrary texts as a level's scripts: the input is cut at its first
// two NUL bytes into start.lua, items.lua and the script every scene folder
// reads (items.lua and triggers.lua alike). The reader and the item script
// walks must end and must not crash on any of them.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "quiet_log.h"
#include "tools/generators/ItemStringLists.h"
#include "tools/generators/LevelScriptText.h"
#include "tools/generators/THintTableGenerator.h"

using VK50::TString;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 16)) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  TString parts[3];
  std::size_t from = 0;
  for (int part = 0; part < 3; ++part) {
    const void* nul = from < size ? std::memchr(text + from, 0, size - from) : nullptr;
    const std::size_t end = part < 2 && nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - text)
                                                       : size;
    if (from < end) parts[part] = TString(text + from, static_cast<int>(end - from));
    from = end + 1;
    if (from > size) break;
  }
  auto read = [&parts](const TString& name, bool) {
    if (name == TString("level/start.lua")) return parts[0];
    if (name == TString("level/items.lua")) return parts[1];
    return parts[2];
  };
  for (const bool isCE : {true, false}) {
    ScenesMap scenes;
    THintTableGenerator::ReadScenesMap({"level/", isCE}, read, scenes);
  }
  const TString script = parts[2];
  ItemScriptScene(script);
  int blocks = 0;
  ForEachItemScriptBlock(script, [&blocks](const ItemScriptBlock&) { ++blocks; });
  TrimSpaces(CapitalizeWords(parts[0]));
  return 0;
}
