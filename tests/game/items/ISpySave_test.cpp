// A hidden-object scene's saved state: round trips in both HUD modes, a
// finished scene restarting with a new list, the five script texts in their
// saved order (a saved icon outside the game's files dropped), and damaged
// records (bad counts, slot values, cut short) restarting the scene with a
// log line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ISpyTestSupport.h"
#include "core/foundation/TBuffer.h"
#include "game/base/TAniList.h"

using namespace VK50;

namespace {

// Round-trips the hidden-object scene's saved state through a buffer by hiding the scene, building
// fresh items and deserializing, and checks damaged records by writing them by hand.
class ISpySaveTest : public ISpyTest {
 protected:
  // A snapshot to compare before and after a reload: list names in order, the HUD slot of each
  // list position, the done flag of every HUD slot, and the found count.
  struct TState {
    std::vector<std::string> list;
    std::vector<int> slots;
    std::vector<bool> done;
    int found = 0;
  };
  TState State() const {
    TState state{ListNames(), {}, {}, mScene->GetFoundCount()};
    for (int i = 0; i < mScene->GetListCount(); ++i) state.slots.push_back(mScene->GetSlotOf(i));
    // All kMaxItems slots are read, not just the list's length, so a done slot left over from an
    // earlier find is compared too.
    for (int k = 0; k < TISpyWindow::kMaxItems; ++k) state.done.push_back(mScene->IsSlotDone(k));
    return state;
  }
  // Hides the scene, shows it again with a new seed, then restores it.
  bool Reload(TBuffer& saved) {
    // Hide destroys the items; deleting the pending windows next leaves no old item that a saved
    // name could still match.
    Hide();
    mManager->DestroyPendingWindows();
    // A seed other than the fixture's 7, so the freshly drawn list does not come from the same
    // sequence as the saved one.
    crt_srand(99);
    // The items must exist before Deserialize so the saved names can be matched to them.
    mScene->CreateSceneItems();
    // Reads the record from its start, whatever the writer left as the position.
    saved.SetPosition(0);
    return mScene->Deserialize(saved);
  }
  // A record in the saved layout with a colour part and the values given.
  static void WriteRecord(TBuffer& buffer, int count, const std::vector<std::string>& names,
                          const std::vector<int>& slots) {
    // Field order follows the saved layout: the colour part, a byte, an int and a byte, then
    // kNameCount script texts, the count, names, slots, an int and the animation list.
    const float colour[4] = {1, 1, 1, 1};
    buffer.AppendInt4(colour);
    buffer.AppendByte(0);
    buffer.AppendInt(0);
    buffer.AppendByte(1);
    for (int i = 0; i < TISpyWindow::kNameCount; ++i) buffer.AppendString("");
    // The count is written as given, apart from the names and slots that follow, so a count that
    // disagrees with them can be built.
    buffer.AppendInt(count);
    for (const std::string& name : names) buffer.AppendString(name.c_str());
    for (int slot : slots) buffer.AppendInt(slot);
    buffer.AppendInt(0);
    TAniList empty;
    TAniList::Save(buffer, empty);
  }
};

TEST_F(ISpySaveTest, ATextSceneComesBackWithItsListSlotsAndCount) {
  MakeScene(Plain(15) + Slots(false));
  Show();
  mScene->SetNameText(TISpyWindow::kTriggerName, "door");
  ASSERT_TRUE(Find(mScene->GetListItem(2)));
  const TState before = State();
  TBuffer saved;
  mScene->Serialize(saved);
  ASSERT_TRUE(Reload(saved));
  EXPECT_EQ(ListNames(), before.list);
  EXPECT_EQ(State().slots, before.slots);
  EXPECT_EQ(mScene->GetFoundCount(), 1);
  // List position 2 was found, so it holds no HUD slot (-1) after the reload as before.
  EXPECT_EQ(mScene->GetSlotOf(2), -1);
  EXPECT_STREQ(mScene->GetNameText(TISpyWindow::kTriggerName).Data(), "door");
  EXPECT_TRUE(mScene->IsStarted());
  // Every byte of the record is read, so nothing is left over for a caller that continues reading.
  EXPECT_EQ(saved.GetPosition(), saved.GetSize()) << "the whole record is read";
}

TEST_F(ISpySaveTest, AContourSceneKeepsItsDoneSlots) {
  RunLua("function UpdateISpyHudImages() end");
  MakeScene(Plain(6) + Slots(true), "isContours = true");
  Show();
  ASSERT_TRUE(Find(mScene->GetListItem(4)));
  const TState before = State();
  ASSERT_TRUE(before.done[4]);
  TBuffer saved;
  mScene->Serialize(saved);
  ASSERT_TRUE(Reload(saved));
  const TState after = State();
  EXPECT_EQ(after.list, before.list);
  EXPECT_EQ(after.slots, before.slots);
  EXPECT_EQ(after.done, before.done);
  EXPECT_EQ(after.found, 1);
  EXPECT_TRUE(Child("ITEM4")->HasState(itHidden)) << "the HUD was redrawn";
}

TEST_F(ISpySaveTest, AFinishedSceneSavesOnlyItsCountAndRestartsWithANewList) {
  MakeScene(Plain(15) + Slots(false));
  Show();
  const std::vector<std::string> first = ListNames();
  mScene->Finish();
  TBuffer saved;
  mScene->Serialize(saved);
  TBuffer colourOnly;
  mScene->TWindowRGBA::Serialize(colourOnly);
  // A finished scene writes only the colour part plus one 4-byte int after it.
  ASSERT_EQ(saved.GetSize(), colourOnly.GetSize() + 4);
  saved.SetPosition(colourOnly.GetSize());
  EXPECT_EQ(saved.ReadInt(), TISpyWindow::kMaxItems);

  ClearEvents();
  ASSERT_TRUE(Reload(saved));
  EXPECT_EQ(mScene->GetFoundCount(), 0);
  // Twelve of the fifteen plain items are drawn into the new list.
  EXPECT_EQ(mScene->GetListCount(), 12);
  // A restart is reported as leaving the old run and then starting again.
  EXPECT_EQ(Events(), "ISpyExited ISpyStarted");
}

TEST_F(ISpySaveTest, TheScriptTextsAreSavedInTheirOrder) {
  MakeScene(Plain(1));
  const char* texts[] = {"local", "world", "text", "trigger", "icon"};
  mScene->SetNameText(TISpyWindow::kLocalItemName, texts[0]);
  mScene->SetNameText(TISpyWindow::kWorldItemName, texts[1]);
  mScene->SetNameText(TISpyWindow::kItemTextName, texts[2]);
  mScene->SetNameText(TISpyWindow::kTriggerName, texts[3]);
  mScene->SetNameText(TISpyWindow::kIconName, texts[4]);
  TBuffer buffer;
  mScene->SaveNames(buffer);
  buffer.SetPosition(0);
  for (const char* text : texts) EXPECT_STREQ(buffer.ReadString().Data(), text);
  EXPECT_EQ(buffer.GetPosition(), buffer.GetSize());
}

// The saved icon is an image name: one outside the game's files is dropped
// with a log line, from the scene's record and from the common names.
TEST_F(ISpySaveTest, ASavedIconOutsideTheGameIsDropped) {
  MakeScene(Plain(15) + Slots(false));
  Show();
  // One icon uses a "::" prefix, the other a ".." component; both are expected to be refused with
  // the same log line.
  for (const char* icon : {"::/etc/passwd", "images/../../x.png"}) {
    SCOPED_TRACE(icon);
    const std::string refusal = std::string("Warning: refused the file name \"") + icon +
                                "\": \"::\" and \"..\" are not allowed here";
    mScene->SetNameText(TISpyWindow::kIconName, icon);
    TBuffer names;
    mScene->SaveNames(names);
    TBuffer saved;
    mScene->Serialize(saved);
    mScene->SetNameText(TISpyWindow::kIconName, "images/own.png");
    names.SetPosition(0);
    mLog.Take();
    // Loading the names alone already drops the icon, replacing the "images/own.png" set just
    // before.
    ASSERT_TRUE(mScene->LoadNames(names));
    EXPECT_STREQ(mScene->GetNameText(TISpyWindow::kIconName).Data(), "");
    EXPECT_TRUE(mLog.Contains(refusal));
    ASSERT_TRUE(Reload(saved));
    EXPECT_STREQ(mScene->GetNameText(TISpyWindow::kIconName).Data(), "");
    EXPECT_TRUE(mLog.Contains(refusal));
  }
}

TEST_F(ISpySaveTest, DamagedRecordsRestartTheSceneWithANewList) {
  struct Case {
    const char* what;
    int count;
    std::vector<std::string> names;
    std::vector<int> slots;
    // Bytes removed from the end, so the record ends partway through the name that follows the
    // count.
    int cut;  // bytes taken off the end
  };
  const Case cases[] = {
      {"a count above twelve", 13, {}, {}, 0},
      {"a negative count", -1, {}, {}, 0},
      {"a slot past the HUD", 1, {"p0"}, {12}, 0},
      {"a slot below none", 1, {"p0"}, {-2}, 0},
      {"a name past the record", 1, {"p0"}, {0}, 14},
  };
  MakeScene(Plain(15) + Slots(false));
  Show();
  for (const Case& c : cases) {
    TBuffer full;
    WriteRecord(full, c.count, c.names, c.slots);
    TBuffer record;
    // Copies the record without its last c.cut bytes.
    record.AppendBytes(full.GetData(), full.GetSize() - c.cut);
    ClearEvents();
    mLog.Take();
    EXPECT_FALSE(Reload(record)) << c.what;
    // The log line names the scene, here kSceneName "ISpyTest".
    EXPECT_TRUE(mLog.Contains("ERROR: TISpyWindow: damaged saved state of ISpyTest, the scene starts again")) << c.what;
    EXPECT_EQ(mScene->GetListCount(), 12) << c.what;
    EXPECT_EQ(mScene->GetFoundCount(), 0) << c.what;
    // A rejected record restarts the scene just as a finished one does: exited, then started.
    EXPECT_EQ(Events(), "ISpyExited ISpyStarted") << c.what;
  }
}

TEST_F(ISpySaveTest, ASavedItemThatNoLongerExistsDropsOutOfTheList) {
  MakeScene(Plain(3) + Slots(false));
  Show();
  TBuffer record;
  // "gone" matches no item in the scene, so only "p1" with its slot 1 stays in the list.
  WriteRecord(record, 2, {"gone", "p1"}, {0, 1});
  ASSERT_TRUE(Reload(record));
  EXPECT_EQ(ListNames(), std::vector<std::string>{"p1"});
}

}  // namespace
