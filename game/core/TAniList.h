// An animation list: the animation commands (TAni.h) a frame task or a scene
// window runs, with a current index and a busy flag for the pass that runs
// them. The list owns its commands; empty places (null) may stand in the
// vector and are skipped.
//
// The list operations take a predicate (TAniFactory.h) made by the caller
// for one call. Commands taken out while the list is busy are parked and
// deleted once it is not (FlushRemoved, or with the list), so a command may
// remove itself while it runs.
//
// Saved lists store, per command, its kind name ("class TAniMove") and its
// data as a blob; loading makes each kind through TAniFactory and skips
// kinds it does not know. Main thread only.
#pragma once

#include <vector>

#include "core/foundation/TString.h"

namespace VK50 {
class TBuffer;
}

class TAni;
class TAction;
class TAniPredicate;

class TAniList {
 public:
  // The most commands a saved list may hold; a larger count is damage.
  static constexpr int kMaxSavedCommands = 1 << 16;

  TAniList() = default;
  ~TAniList();
  TAniList(const TAniList&) = delete;
  TAniList& operator=(const TAniList&) = delete;

  // Deletes every command and empties the list.
  void DeleteAll();
  // Appends the command; the list takes it.
  void Add(TAni* ani);
  bool IsEmpty() const { return mAnis.empty(); }
  int GetCurrentIndex() const { return mCurrent; }
  bool IsBusy() const { return mBusy; }
  void SetBusy(bool busy) { mBusy = busy; }
  std::vector<TAni*>& GetAnis() { return mAnis; }
  // Deletes the commands taken out while the list was busy.
  void FlushRemoved();

  // The place of the action with the table name; with addSlot, an empty
  // place appended for it when there is none. Null when none.
  TAni** FindAction(const VK50::TString& tableName, bool addSlot);

  // Stop on every matching command; true when one matched.
  static bool StopMatching(TAniList& list, TAniPredicate& predicate);
  // Takes every matching command out, keeping the others' order; true when
  // one was taken out.
  static bool RemoveMatching(TAniList& list, TAniPredicate& predicate);
  // The first command (places skipped) that matches, or null.
  static TAni* FindFirstMatching(TAniPredicate& predicate, TAniList& list);
  // Takes out the delayed commands of the text; false without a list.
  static bool RemoveCommands(const VK50::TString& command, TAniList* list);
  // Appends a resumed delayed command (a negative delay counts as 0);
  // nothing without a list.
  static void AddCommand(TAniList* list, float delay, const VK50::TString& command);
  // Starts the action of the table name unless it is running: a finished one
  // is replaced in its place. False when it still runs.
  static bool StartAction(const VK50::TString& tableName, TAniList& list);

  void Serialize(VK50::TBuffer& buffer) const;
  // Replaces the commands by the saved ones; false (with a log line and the
  // list empty) when the buffer is damaged.
  bool Deserialize(VK50::TBuffer& buffer);

 private:
  void Discard(TAni* ani);

  std::vector<TAni*> mAnis;
  std::vector<TAni*> mRemoved;
  int mCurrent = -1;
  bool mBusy = false;
};
