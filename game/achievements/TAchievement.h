// Achievements: a count that rises from 0 to maxCount, five string-table
// labels that describe it at each stage, optional Lua callbacks on a step and
// on completion, and a map from game event kinds to action masks that its
// logics interpret (TAchievementLogic.h). An achievement shares one logic among
// all events ("globalLogic", the default) or keeps one per event argument (the
// hidden-object scenes send their window name, so one logic per scene).
//
// An achievement is made by the achievements factory under its entry's
// "type" ("Achievement" or "TimedAchievement"), filled once by Load from its
// entry table, and deleted by the manager (TAchievementsManager.h) with its
// callbacks and logics. Completion is count == maxCount: events are then
// ignored and Increment does nothing.
//
// Rules for callers: main thread only. The callbacks run synchronously in
// Increment and SetCompleted, in the Lua state that defined the table; the
// Lua state must outlive the achievement.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "core/foundation/TString.h"
#include "game/achievements/TAchievementLogic.h"
#include "game/base/TAbstractFactory.h"

namespace VK50 {
class TBuffer;
class TLuaFunction;
class TLuaTable;
class TStringTable;
}  // namespace VK50

// Game event kinds, as the scripts' constants kGameEvent... name them.
enum : int {
  kGameEventMiniGameStarted = 0,
  kGameEventMiniGameEntered = 1,
  kGameEventMiniGameExited = 2,
  kGameEventMiniGameFinished = 3,
  kGameEventMiniGameSkipped = 4,
  kGameEventISpyStarted = 5,
  kGameEventISpyEntered = 6,
  kGameEventISpyExited = 7,
  kGameEventISpyFinished = 8,
  kGameEventISpyItemFound = 9,
  kGameEventISpyHintUsed = 10,
  kGameEventKindCount = 11,
};

// The name by which an entry's "events" table refers to a kind
// ("MiniGameStarted" ... "ISpyHintUsed"), or null outside 0..10.
const char* GetGameEventName(int kind);
// The kind of a name, or -1.
int FindGameEventKind(const VK50::TString& name);

class TAchievement {
 public:
  TAchievement();
  virtual ~TAchievement();
  TAchievement(const TAchievement&) = delete;
  TAchievement& operator=(const TAchievement&) = delete;

  // Reads the entry's keys (id, counts, labels, callbacks, logic, events).
  virtual void Load(const VK50::TLuaTable& entry);
  // The state record: count, maxCount, the shared logic and the
  // per-argument logics (no id).
  virtual void Serialize(VK50::TBuffer& buffer);
  // Reads a record written by Serialize, all of it or nothing: false, with
  // the achievement unchanged, when the record is damaged, does not end
  // exactly at the buffer's end, or holds logic states of another kind.
  virtual bool Deserialize(VK50::TBuffer& buffer);

  virtual VK50::TString GetTextId() const;
  virtual VK50::TString GetText() const;
  virtual VK50::TString GetAlertTextId() const;
  virtual VK50::TString GetAlertText() const;
  // Replaces "<count>" and "<maxCount>" (and the timed placeholders).
  virtual VK50::TString FormatText(const VK50::TString& text) const;

  // Count 0; no callback, the logics stay as they are.
  virtual void Reset();
  virtual void Increment();
  virtual void SetCompleted();
  virtual void HandleEvent(std::uint32_t kind, const VK50::TString& argument);
  virtual void OnIncrement();
  virtual void OnComplete();
  // A new logic of this achievement's kind, owned by the caller.
  virtual TAchievementLogic* CreateLogic();

  const VK50::TString& GetId() const { return mId; }
  std::uint32_t GetCount() const { return mCount; }
  std::uint32_t GetMaxCount() const { return mMaxCount; }
  bool IsCompleted() const { return mCount == mMaxCount; }
  // A one-step achievement is never in progress.
  bool IsInProgress() const { return mMaxCount > 1 && mCount > 0 && mCount < mMaxCount; }
  const std::map<int, int>& GetEvents() const { return mEvents; }
  TAchievementLogic* GetSharedLogic() const { return mSharedLogic.get(); }
  // Null when the argument has no logic yet.
  TAchievementLogic* FindArgumentLogic(const VK50::TString& argument) const;
  int GetArgumentLogicCount() const { return static_cast<int>(mArgumentLogics.size()); }

 protected:
  VK50::TString mId;
  std::uint32_t mCount = 0;
  std::uint32_t mMaxCount = 1;
  VK50::TString mDefaultTextId;
  VK50::TString mProgressTextId;
  VK50::TString mCompletedTextId;
  VK50::TString mAlertProgressTextId;
  VK50::TString mAlertCompletedTextId;
  std::unique_ptr<VK50::TLuaFunction> mOnIncrement;
  std::unique_ptr<VK50::TLuaFunction> mOnComplete;
  std::map<int, int> mEvents;
  std::unique_ptr<TAchievementLogic> mSharedLogic;
  std::map<VK50::TString, std::unique_ptr<TAchievementLogic>> mArgumentLogics;

 private:
  void ReadEvents(const VK50::TLuaTable& events);
  void CallBack(VK50::TLuaFunction* function);
  // The localised, formatted text of a label; empty for an empty label.
  VK50::TString Localise(const VK50::TString& label) const;
};

class TTimedAchievement : public TAchievement {
 public:
  // Reads "maxTime" and "maxEventsCount", then the plain keys.
  void Load(const VK50::TLuaTable& entry) override;
  // Also "<seconds>", "<minutes>" (maxTime / 60, "%.0f") and
  // "<maxEventsCount>".
  VK50::TString FormatText(const VK50::TString& text) const override;
  TAchievementLogic* CreateLogic() override;

  float GetMaxTime() const { return mMaxTime; }
  int GetMaxEventsCount() const { return mMaxEventsCount; }

 private:
  float mMaxTime = 0.0f;
  int mMaxEventsCount = 2;
};

// Builders "Achievement" and "TimedAchievement".
class TAchievementsFactory : public TAbstractFactory<TAchievement> {
 public:
  TAchievementsFactory();
};

// The string table the achievements' texts come from: the one installed here
// (tests install their own), else the platform's; null when there is none.
void SetAchievementStringTable(VK50::TStringTable* strings);
VK50::TStringTable* GetAchievementStringTable();
