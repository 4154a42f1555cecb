/*
 * Builds achievements from Lua entry tables: counts, five text labels, optional onIncrement and
 * onComplete callbacks, and a map from event kind to action mask. HandleEvent passes the mask
 * either to the shared logic or to a per-argument logic created on first use. A logic that counts
 * a step calls Increment, which runs the Lua callback for a step or for completion. Texts choose a
 * label by the count's stage, look it up in the installed or the platform string table and fill
 * placeholders through the virtual FormatText. Deserialize validates a whole record before
 * changing any member. The timed kind adds a time limit and an event count and builds timed
 * logics.
 */
#include "game/achievements/TAchievement.h"

#include <cmath>

#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/TBuffer.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/text/TStringTable.h"
#include "core/script/LuaStack.h"
#include "core/script/TLuaObjectWrapper.h"

using VK50::TBuffer;
using VK50::TLuaFunction;
using VK50::TLuaTable;
using VK50::TString;

namespace {

// The order must follow the enum: GetGameEventName indexes this array by kind, and
// FindGameEventKind returns the index it matches.
const char* const kGameEventNames[kGameEventKindCount] = {
    "MiniGameStarted", "MiniGameEntered", "MiniGameExited", "MiniGameFinished",
    "MiniGameSkipped", "ISpyStarted",     "ISpyEntered",    "ISpyExited",
    "ISpyFinished",    "ISpyItemFound",   "ISpyHintUsed",
};

// The table is not owned. It overrides the platform's table until it is set back to null.
VK50::TStringTable* sInstalledStrings = nullptr;

void ReplaceAll(TString& text, const char* placeholder, const TString& value) {
  text.Replace(placeholder, value, TString::kReplaceAll);
}

// Event masks and counts are 32-bit patterns that scripts write unsigned
// (kGameEventAny is 0xFFFFFFFF) or signed (-1): each form is held in its
// own range.
std::uint32_t ToBits32(double number) {
  // Worked cases: -1 truncates to int32 -1 and is cast to 0xFFFFFFFF; 4294967295 takes the
  // unsigned path and gives the same bits.
  return number < 0 ? static_cast<std::uint32_t>(VK50::TruncateToInt32(number))
                    : VK50::TruncateToInteger<std::uint32_t>(number);
}

}  // namespace

const char* GetGameEventName(int kind) {
  return kind >= 0 && kind < kGameEventKindCount ? kGameEventNames[kind] : nullptr;
}

int FindGameEventKind(const TString& name) {
  for (int kind = 0; kind < kGameEventKindCount; ++kind) {
    if (name == TString(kGameEventNames[kind])) return kind;
  }
  return -1;
}

void SetAchievementStringTable(VK50::TStringTable* strings) { sInstalledStrings = strings; }

VK50::TStringTable* GetAchievementStringTable() {
  if (sInstalledStrings != nullptr) return sInstalledStrings;
  VK50::TPlatform* platform = VK50::TApplication::GetPlatform();
  return platform != nullptr ? platform->GetStringTable() : nullptr;
}

TAchievement::TAchievement() = default;

TAchievement::~TAchievement() = default;

void TAchievement::Load(const TLuaTable& entry) {
  mId = entry.GetString("id", TString());
  mCount = ToBits32(entry.GetNumber("count", 0));
  // An entry without "maxCount" completes on its first step. A maxCount of 0 makes the achievement
  // complete at count 0, so it ignores all events.
  mMaxCount = ToBits32(entry.GetNumber("maxCount", 1));
  // Each label defaults to the one it refines.
  mDefaultTextId = entry.GetString("defaultTextId", TString());
  // Example: with only defaultTextId "A", all four other labels become "A"; adding progressTextId
  // "P" makes alertProgressTextId "P" as well.
  mProgressTextId = entry.GetString("progressTextId", mDefaultTextId);
  mCompletedTextId = entry.GetString("completedTextId", mDefaultTextId);
  mAlertProgressTextId = entry.GetString("alertProgressTextId", mProgressTextId);
  mAlertCompletedTextId = entry.GetString("alertCompletedTextId", mCompletedTextId);
  mOnIncrement.reset(entry.GetFunction("onIncrement"));
  mOnComplete.reset(entry.GetFunction("onComplete"));
  // CreateLogic is virtual and is called here, after construction, so a timed achievement gets a
  // timed logic. With globalLogic false the shared logic stays null and HandleEvent builds one
  // logic per argument.
  if (entry.GetBool("globalLogic", true)) mSharedLogic.reset(CreateLogic());
  if (std::unique_ptr<TLuaTable> events{entry.GetTable("events")}) ReadEvents(*events);
}

void TAchievement::ReadEvents(const TLuaTable& events) {
  VK50::TLuaObjectWrapper* key = nullptr;
  while (VK50::TLuaObjectWrapper* value = events.Next(key)) {
    const int kind = FindGameEventKind(key->ToString());
    // The cast to int turns 0xFFFFFFFF into -1, which still has every bit set. Keys that name no
    // kind are skipped.
    const auto mask = static_cast<int>(ToBits32(value->ToNumber()));
    delete value;
    // Masks of one kind combine; a mask of 0 still enters the kind.
    if (kind >= 0) mEvents[kind] |= mask;
  }
}

void TAchievement::Serialize(TBuffer& buffer) {
  // The unsigned counts are written as their 32-bit signed patterns, and Deserialize casts them
  // back.
  buffer.AppendInt(static_cast<std::int32_t>(mCount));
  buffer.AppendInt(static_cast<std::int32_t>(mMaxCount));
  buffer.AppendByte(mSharedLogic ? 1 : 0);
  if (mSharedLogic) mSharedLogic->Serialize(buffer);
  buffer.AppendInt(static_cast<std::int32_t>(mArgumentLogics.size()));
  // The pairs are written in the map's sorted key order.
  for (auto& [argument, logic] : mArgumentLogics) {
    buffer.AppendString(argument);
    logic->Serialize(buffer);
  }
}

bool TAchievement::Deserialize(TBuffer& buffer) {
  const auto count = static_cast<std::uint32_t>(buffer.ReadInt());
  const auto maxCount = static_cast<std::uint32_t>(buffer.ReadInt());
  const std::uint8_t hasShared = buffer.ReadByte();
  if (buffer.Failed() || hasShared > 1) return false;
  std::unique_ptr<TAchievementLogic> shared;
  if (hasShared != 0) {
    shared.reset(CreateLogic());
    if (!shared->Deserialize(buffer)) return false;
  }
  const auto logicCount = static_cast<std::uint32_t>(buffer.ReadInt());
  // Each pair takes at least a length word and two flag bytes.
  const auto left = static_cast<std::uint32_t>(buffer.GetSize() - buffer.GetPosition());
  // Example: with 30 bytes left, at most 5 pairs fit, so a count of 6 is refused before the loop
  // runs.
  if (buffer.Failed() || logicCount > left / 6) return false;
  std::map<TString, std::unique_ptr<TAchievementLogic>> logics;
  for (std::uint32_t i = 0; i < logicCount; ++i) {
    const TString argument = buffer.ReadString();
    if (buffer.Failed()) return false;
    std::unique_ptr<TAchievementLogic> logic{CreateLogic()};
    if (!logic->Deserialize(buffer)) return false;
    // A duplicate argument in a record replaces the logic read earlier for it.
    logics.insert_or_assign(argument, std::move(logic));
  }
  // A record that this achievement reads shorter or longer than it is was
  // written by another kind of achievement.
  if (buffer.GetPosition() != buffer.GetSize()) return false;

  mCount = count;
  mMaxCount = maxCount;
  // A record without a shared logic keeps the current one. Loaded argument logics replace those
  // with the same argument and leave the others in place.
  if (shared) mSharedLogic = std::move(shared);
  for (auto& [argument, logic] : logics) mArgumentLogics.insert_or_assign(argument, std::move(logic));
  return true;
}

TString TAchievement::GetTextId() const {
  if (mCount == 0) return mDefaultTextId;
  // Example with maxCount 3: count 0 uses the default label, 1 or 2 the progress label, and 3 the
  // completed label.
  return mCount < mMaxCount ? mProgressTextId : mCompletedTextId;
}

TString TAchievement::GetAlertTextId() const {
  if (mCount == 0) return mDefaultTextId;
  return mCount < mMaxCount ? mAlertProgressTextId : mAlertCompletedTextId;
}

TString TAchievement::Localise(const TString& label) const {
  if (!label.HasText()) return TString();
  VK50::TStringTable* strings = GetAchievementStringTable();
  if (strings == nullptr) return TString();
  // The text is formatted after the lookup, so placeholders inside the table's string are filled,
  // including the timed ones through the override.
  return FormatText(strings->GetString(label));
}

TString TAchievement::GetText() const { return Localise(GetTextId()); }

TString TAchievement::GetAlertText() const { return Localise(GetAlertTextId()); }

TString TAchievement::FormatText(const TString& text) const {
  TString result = text;
  ReplaceAll(result, "<count>", TString::Printf("%d", static_cast<int>(mCount)));
  ReplaceAll(result, "<maxCount>", TString::Printf("%d", static_cast<int>(mMaxCount)));
  return result;
}

void TAchievement::Reset() { mCount = 0; }

void TAchievement::Increment() {
  // At or above maxCount nothing changes and no callback runs.
  if (mCount >= mMaxCount) return;
  ++mCount;
  // The last step runs only OnComplete, never OnIncrement as well.
  if (mCount == mMaxCount) {
    OnComplete();
  } else {
    OnIncrement();
  }
}

void TAchievement::SetCompleted() {
  // Setting an already completed achievement does not run OnComplete a second time.
  if (mCount == mMaxCount) return;
  mCount = mMaxCount;
  OnComplete();
}

void TAchievement::HandleEvent(std::uint32_t kind, const TString& argument) {
  // A completed achievement leaves its logics as they are.
  if (mCount == mMaxCount) return;
  const auto found = mEvents.find(static_cast<int>(kind));
  if (found == mEvents.end()) return;
  const int mask = found->second;
  if (mSharedLogic) {
    mSharedLogic->HandleAction(mask);
    return;
  }
  // operator[] inserts an empty slot for a new argument, which the next line fills, so each
  // distinct argument gets its own logic on its first event.
  std::unique_ptr<TAchievementLogic>& logic = mArgumentLogics[argument];
  if (!logic) logic.reset(CreateLogic());
  logic->HandleAction(mask);
}

void TAchievement::CallBack(TLuaFunction* function) {
  if (function == nullptr) return;
  lua_State* state = function->GetLuaState();
  VK50::TLuaStackGuard guard(state);
  // The id is pushed onto the callback's own Lua state before the call.
  VK50::LuaUtils::PushString(state, mId);
  function->Call(0, 1);
}

void TAchievement::OnIncrement() { CallBack(mOnIncrement.get()); }

void TAchievement::OnComplete() { CallBack(mOnComplete.get()); }

// Subclasses override this, so every logic an achievement creates (in Load, in HandleEvent or in
// Deserialize) is of the same kind.
TAchievementLogic* TAchievement::CreateLogic() { return new TAchievementLogic(this); }

TAchievementLogic* TAchievement::FindArgumentLogic(const TString& argument) const {
  const auto found = mArgumentLogics.find(argument);
  return found != mArgumentLogics.end() ? found->second.get() : nullptr;
}

void TTimedAchievement::Load(const TLuaTable& entry) {
  mMaxTime = static_cast<float>(entry.GetNumber("maxTime", 0));
  // The defaults are 2 events within 0 seconds, meaning both events must be recorded at the same
  // elapsed time.
  mMaxEventsCount = VK50::TruncateToInt32(entry.GetNumber("maxEventsCount", 2));
  // maxTime and maxEventsCount are read first because the base Load calls CreateLogic, which
  // passes them to the timed logic.
  TAchievement::Load(entry);
}

TString TTimedAchievement::FormatText(const TString& text) const {
  TString result = TAchievement::FormatText(text);
  ReplaceAll(result, "<seconds>", TString::Printf("%.0f", static_cast<double>(mMaxTime)));
  // Example: maxTime 100 gives "<seconds>" as "100" and "<minutes>" as "2", since 1.67 is rounded
  // by "%.0f".
  ReplaceAll(result, "<minutes>", TString::Printf("%.0f", static_cast<double>(mMaxTime / 60.0f)));
  ReplaceAll(result, "<maxEventsCount>", TString::Printf("%d", mMaxEventsCount));
  return result;
}

TAchievementLogic* TTimedAchievement::CreateLogic() {
  return new TTimedAchievementLogic(this, mMaxTime, mMaxEventsCount);
}

TAchievementsFactory::TAchievementsFactory() {
  // These names match the type strings that the Lua constructors set.
  Register<TAchievement>("Achievement");
  Register<TTimedAchievement>("TimedAchievement");
}
