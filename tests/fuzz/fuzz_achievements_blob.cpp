// Reads achievements progress of arbitrary bytes the way it comes back from a
// player's profile, into a table of plain and timed achievements with shared
// and per-scene logics. The first byte chooses whether the blob's tag and
// version go first (so most inputs reach the records). Whatever was read must
// save, and that save must read back whole to the same counts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "quiet_log.h"

#include "achievement_fuzz_support.h"
#include "core/foundation/TBuffer.h"

namespace {

const char kTable[] =
    "Achievements = {"
    " Achievement{id = 'a', maxCount = 3, events = {ISpyFinished = kGameEventActionDefault}},"
    " Achievement{id = 'b', maxCount = 4, globalLogic = false, events = {ISpyStarted = 1, ISpyFinished = 2,"
    "  ISpyExited = 16, ISpyEntered = 32}},"
    " TimedAchievement{id = 'c', maxCount = 5, maxEventsCount = 3, maxTime = 10,"
    "  events = {ISpyItemFound = kGameEventActionDefault}},"
    " TimedAchievement{id = 'd', maxCount = 2, maxEventsCount = 2, maxTime = 100, globalLogic = false,"
    "  events = {ISpyItemFound = 3, ISpyExited = 16, ISpyEntered = 32}},"
    "}";

std::vector<std::uint32_t> Counts(TAchievementsManager& manager) {
  std::vector<std::uint32_t> counts;
  for (const char* id : {"a", "b", "c", "d"}) {
    const TAchievement* achievement = manager.Find(id);
    counts.push_back(achievement != nullptr ? achievement->GetCount() : 0xDEADu);
  }
  return counts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  achievement_fuzz::TFuzzScript fuzz;
  TAchievementsManager& manager = *fuzz.Manager();
  VK50::DoLuaString(fuzz.Script(), kTable);
  if (!manager.LoadGlobalTable()) std::abort();

  VK50::TBuffer blob;
  if (data[0] % 2 == 0) {
    blob.AppendBytes("ACHV", 4);
    blob.AppendInt(1);
  }
  blob.AppendBytes(data + 1, static_cast<std::int32_t>(size - 1));
  blob.SetPosition(0);
  (void)manager.Load(blob);
  // What was read drives on.
  manager.SendEvent(kGameEventISpyItemFound, "scene");
  manager.SendEvent(kGameEventISpyExited, "scene");

  VK50::TBuffer saved;
  manager.Save(saved);
  const std::vector<std::uint32_t> before = Counts(manager);
  manager.Reset();
  saved.SetPosition(0);
  if (!manager.Load(saved) || Counts(manager) != before) std::abort();
  return 0;
}
