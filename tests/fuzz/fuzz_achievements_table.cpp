// Runs achievements files of arbitrary Lua text in a state of their own
// (memory capped, instructions bounded) and builds the achievements from the
// global table "Achievements" they leave: entries of any shape, metatables,
// callbacks that call the achievements' own functions. Then the built
// achievements take every event kind with a few arguments, and their progress
// must save and read back to the same counts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "quiet_log.h"

#include "achievement_fuzz_support.h"
#include "core/foundation/TBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 14)) return 0;
  achievement_fuzz::TFuzzScript fuzz;
  TAchievementsManager& manager = *fuzz.Manager();
  // DoLuaString names the chunk by its text, read up to a terminator.
  const std::string text(reinterpret_cast<const char*>(data), size);
  VK50::DoLuaString(fuzz.Script(), text.c_str(), static_cast<int>(size));
  (void)manager.LoadGlobalTable();

  for (std::uint32_t kind = 0; kind < kGameEventKindCount; ++kind) {
    for (const char* argument : {"", "hall", "attic"}) manager.SendEvent(kind, argument);
  }

  VK50::TBuffer saved;
  manager.Save(saved);
  std::map<VK50::TString, std::uint32_t> before;
  for (const char* id : {"a", "b", "c", ""}) {
    if (const TAchievement* achievement = manager.Find(id)) before[id] = achievement->GetCount();
  }
  manager.Reset();
  saved.SetPosition(0);
  if (!manager.Load(saved)) std::abort();
  for (const auto& [id, count] : before) {
    const TAchievement* achievement = manager.Find(id);
    if (achievement == nullptr || achievement->GetCount() != count) std::abort();
  }
  return 0;
}
