// An animation list: the animation commands (TAni.h) that the game's frame
// task or a scene window runs, in start order. The list owns its commands.
//
// Passes (Process) update every entry of one pass kind that is not finished,
// then delete every finished entry, whatever its kind. Entries appended
// during a pass are first seen by the next one. While a pass runs:
// - a nested pass over the same list, or a pass while the list is saved or
//   loaded, does nothing;
// - commands taken out (RemoveMatching) or replaced in their slot
//   (Discard) leave an empty place and are deleted at the end of the pass,
//   so a command's Lua may take out any command, its own included, and no
//   command is updated twice or touched after it was deleted.
// An empty place (null) otherwise exists only while a starter fills a slot
// that FindSlot made; every operation skips it.
//
// Saved form: a 32-bit count, then per command its kind name ("class " and
// the class name) and its record. A function command is saved as its name
// only and not restored. A damaged list or a kind the factory does not know
// ends the load with a log line, keeping the commands read before it.
// Main thread only.
#pragma once

#include <vector>

#include "core/foundation/TString.h"

namespace VK50 {
class TBuffer;
class TWindow;
}  // namespace VK50

class TAni;
class TAniPredicate;
class TAniList;

// The animation list of the nearest ancestor (the parent first) that is an
// image window or a hidden-object scene; null when none is.
TAniList* GetSceneAniList(VK50::TWindow* window);

class TAniList {
 public:
  TAniList() = default;
  ~TAniList();
  TAniList(const TAniList&) = delete;
  TAniList& operator=(const TAniList&) = delete;

  // Deletes every command and empties the list (during a pass the commands
  // are deleted when it ends).
  void DeleteAll();
  // Appends the command; the list takes it.
  void Add(TAni* ani);
  bool IsEmpty() const;
  int GetCurrentIndex() const { return mCurrent; }
  bool IsBusy() const { return mBusy; }
  bool IsLocked() const { return mLocked; }
  std::vector<TAni*>& GetAnis() { return mAnis; }
  // Deletes the command now, or parks it until the end of the running pass.
  void Discard(TAni* ani);

  // One pass: updates the entries of the pass kind (0 pausable, 1 not) with
  // the seconds, stops those whose update answers false, then deletes every
  // finished entry.
  static void Process(TAniList& list, int passKind, float dt);

  // The slot of the first entry that is empty or targets the window; with
  // create, an empty slot appended when none. Null otherwise.
  static TAni** FindSlot(VK50::TWindow* window, TAniList& list, bool create);
  // The same for the action of the table name.
  static TAni** FindActionSlot(TAniList& list, const VK50::TString& name, bool create);

  // Stop on every matching command; true when one matched.
  static bool StopMatching(TAniList& list, TAniPredicate& predicate);
  // Takes every matching command out without stopping it (deleted now, or at
  // the end of the running pass); true when one was taken out.
  static bool RemoveMatching(TAniList& list, TAniPredicate& predicate);
  // The first command that matches, or null.
  static TAni* FindFirstMatching(TAniPredicate& predicate, TAniList& list);
  // Takes out the delayed commands of the text; false without a list.
  static bool RemoveCommands(const VK50::TString& command, TAniList* list);
  // Appends a resumed delayed command (a negative delay counts as 0);
  // nothing without a list.
  static void AddCommand(TAniList* list, float delay, const VK50::TString& command);
  // The same for a hook the game may leave out: called by name when defined.
  static void AddHookCall(TAniList* list, float delay, const VK50::TString& hook);
  // Starts the action of the global Lua table of that name unless it runs: a
  // finished one is replaced in its slot. False when it still runs or the
  // table does not exist.
  static bool StartAction(const VK50::TString& tableName, TAniList& list);

  // Leaves out the command whose update is running.
  static void Save(VK50::TBuffer& buffer, TAniList& list);
  // Appends the saved commands; false (with a log line, the commands read
  // before kept) when the list is damaged or names an unknown kind.
  static bool Load(TAniList& list, VK50::TBuffer& buffer);

 private:
  // Drops empty places (after a pass, or when no pass runs).
  void Compact();
  void FlushParked();

  std::vector<TAni*> mAnis;
  std::vector<TAni*> mParked;
  int mCurrent = -1;
  bool mBusy = false;
  bool mLocked = false;
};
