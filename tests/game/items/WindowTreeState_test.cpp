// Window-tree states: a rebuilt tree matching its records on the first
// guess, skipped subtrees, windows without or with a used record, root
// visibility, the tags, the motion record, the script functions on the
// current save buffer, and one table of damaged states and lists.
#include "game/items/WindowTreeState.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AniTestSupport.h"
#include "core/foundation/TBuffer.h"
#include "core/foundation/TDrawTransform.h"
#include "game/items/SaveSpiders.h"
#include "game/base/TAni.h"
#include "game/base/TAniList.h"
#include "game/items/TGameItem.h"

using namespace VK50;

namespace {

class WindowTreeStateTest : public AniTest {
 protected:
  void TearDown() override {
    SetCurrentSaveBuffer(nullptr);
    AniTest::TearDown();
  }
  // A scene of rows of items, built in child order or in reverse, with a
  // subtree that is not saved in the middle.
  TWindow* BuildScene(const char* name, int rows, bool reverse) {
    TWindow* scene = Add<TWindowRGBA>(mStage, name);
    for (int r = 0; r < rows; ++r) {
      if (r == rows / 2) {
        auto* hud = Add<TWindowRGBA>(scene, "hud");
        hud->SetSerializable(false);
        Add<TGameItem>(Add<TWindowRGBA>(hud, "panel"), "button");
      }
      const int row = reverse ? rows - 1 - r : r;
      TWindow* parent = Add<TWindowRGBA>(scene, ("row" + std::to_string(row)).c_str());
      for (int i = 0; i < 3; ++i) {
        const int item = reverse ? 2 - i : i;
        Add<TGameItem>(parent, ("item" + std::to_string(item)).c_str(), 0, 0);
      }
    }
    return scene;
  }
  // Moves every window of the subtree by (dx, dy).
  static void Shift(TWindow* window, int dx) {
    window->SetPosition(window->GetRect().left + dx, window->GetRect().top);
    for (auto it = TQvIterator<TWindow*>(window->GetChildren().Begin()), end = TQvIterator<TWindow*>(
                                                                             window->GetChildren().End());
         !it.Equals(end); it.Next()) {
      Shift(*it.Value(), dx);
    }
  }
};

TEST_F(WindowTreeStateTest, ARebuiltSceneMatchesEveryRecordOnTheFirstGuess) {
  TWindow* scene = BuildScene("scene", 3, false);
  Shift(scene, 7);
  TBuffer buffer;
  SerializeWindowTree(buffer, scene, true);
  EXPECT_EQ(GetCurrentSaveBuffer(), &buffer);
  mStage->RemoveChild(scene);
  delete scene;

  for (bool reverse : {false, true}) {
    SCOPED_TRACE(reverse);
    TWindow* rebuilt = BuildScene("scene", 3, reverse);
    buffer.SetPosition(0);
    EXPECT_EQ(buffer.ReadInt(), kWindowTreeTag);
    EXPECT_EQ(buffer.ReadByte(), 1);
    SerializeSpider loader(SerializeSpider::kLoad);
    ASSERT_TRUE(loader.ReadRecords(buffer));
    EXPECT_EQ(loader.GetRecords().size(), 1u + 3 + 9);  // the hud is neither saved nor counted
    mLog.Take();
    loader.Visit(rebuilt);
    EXPECT_TRUE(mLog.Take().empty());
    EXPECT_EQ(loader.GetScanCount() > 0, reverse);
    EXPECT_EQ(TWindow::FindChild(rebuilt, "item2", -1)->GetRect().left, 7);
    EXPECT_EQ(rebuilt->GetRect().left, 7);
    EXPECT_NE(TWindow::FindChild(rebuilt, "button", -1), nullptr);  // not taken for a removed item
    mStage->RemoveChild(rebuilt);
    delete rebuilt;
  }
}

TEST_F(WindowTreeStateTest, RootVisibilityAndTheTags) {
  StartGame();
  TWindow* scene = BuildScene("scene", 1, false);
  TBuffer buffer;
  SerializeWindowTree(buffer, scene, true);
  scene->SetFlag(kWindowVisible, false);
  buffer.SetPosition(0);
  EXPECT_EQ(DeserializeWindowTree(buffer, mGame, scene, true), kWindowTreeTag);
  EXPECT_TRUE((scene->GetFlags() & kWindowVisible) != 0);

  // 103 reads alike.
  std::int32_t tag = kWindowTreeTagAlt;
  std::memcpy(const_cast<std::uint8_t*>(buffer.GetData()), &tag, 4);
  buffer.SetPosition(0);
  EXPECT_EQ(DeserializeWindowTree(buffer, mGame, scene, true), kWindowTreeTagAlt);
  EXPECT_EQ(buffer.GetPosition(), buffer.GetSize());

  // Any other tag: the save state goes idle and nothing else is read.
  tag = 101;
  std::memcpy(const_cast<std::uint8_t*>(buffer.GetData()), &tag, 4);
  mGame->SetSaveState(2);
  scene->SetFlag(kWindowVisible, false);
  buffer.SetPosition(0);
  EXPECT_EQ(DeserializeWindowTree(buffer, mGame, scene, true), 0);
  EXPECT_EQ(mGame->GetSaveState(), 0);
  EXPECT_EQ(buffer.GetPosition(), 4);
  EXPECT_FALSE((scene->GetFlags() & kWindowVisible) != 0);
}

TEST_F(WindowTreeStateTest, EqualWindowsShareOneRecordAndTheSecondIsTold) {
  TWindow* scene = Add<TWindow>(mStage, "scene");
  Add<TWindow>(scene, "cup", 5, 5);
  TBuffer buffer;
  SerializeWindowTree(buffer, scene, false);
  // The twin stands in front, so it is visited first and takes the record.
  TWindow* twin = Add<TWindow>(scene, "cup", 0, 0);
  buffer.SetPosition(0);
  mLog.Take();
  EXPECT_EQ(DeserializeWindowTree(buffer, nullptr, scene, false), kWindowTreeTag);
  // The first window of the name took the record; the second finds it used
  // and has none.
  EXPECT_EQ(mLog.Take(), (std::vector<std::string>{
                             "[GetSavedWindowState] WindowState for item 'cup' is deserialized!",
                             "[Deserialize] GetSavedWindowState return NULL: name: cup, parentName: scene"}));
  EXPECT_EQ(twin->GetRect().left, 5);
}

// A window whose own saved data is always refused, as a damaged record is.
class TRefusingWindow : public TWindowRGBA {
 public:
  bool Deserialize(TBuffer&) override { return false; }
};

// A record whose window refuses its data is damage of the whole state: the
// load answers 0 and drops the current save buffer, as for a state that
// does not read, so that no caller goes on as if it were applied.
TEST_F(WindowTreeStateTest, ARecordItsWindowRefusesFailsTheWholeState) {
  TWindow* scene = Add<TWindowRGBA>(mStage, "scene");
  Add<TGameItem>(scene, "cup", 5, 5);
  Add<TRefusingWindow>(scene, "drawer", 7, 7);
  TBuffer buffer;
  SerializeWindowTree(buffer, scene, false);
  buffer.SetPosition(0);
  SetCurrentSaveBuffer(&buffer);
  mLog.Take();
  EXPECT_EQ(DeserializeWindowTree(buffer, nullptr, scene, false), 0);
  EXPECT_EQ(GetCurrentSaveBuffer(), nullptr);
  const std::vector<std::string> lines = mLog.Take();
  for (const char* line : {"ERROR: [Deserialize] damaged saved state of drawer",
                           "ERROR: [DeserializeWindowTree] damaged window state: a window refused its saved data"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }
}

TEST_F(WindowTreeStateTest, TheMotionRecordKeepsItsWordOrder) {
  TDrawTransform record;
  std::uint32_t words[22];
  for (std::uint32_t i = 0; i < 22; ++i) words[i] = 1000 + i;
  std::memcpy(&record, words, sizeof words);
  TBuffer buffer;
  WriteMotionState(record, buffer);
  ASSERT_EQ(buffer.GetSize(), 88);
  const int order[22] = {15, 21, 9, 10, 20, 0, 1, 2, 3, 4, 5, 6, 7, 8, 16, 18, 17, 19, 14, 11, 12, 13};
  buffer.SetPosition(0);
  for (int index : order) EXPECT_EQ(buffer.ReadInt(), 1000 + index);

  TDrawTransform back;
  buffer.SetPosition(0);
  ASSERT_TRUE(ReadMotionState(buffer, back));
  EXPECT_EQ(std::memcmp(&back, &record, sizeof record), 0);
  TBuffer cut;
  cut.AppendBytes(buffer.GetData(), 87);
  cut.SetPosition(0);
  TDrawTransform untouched;
  EXPECT_FALSE(ReadMotionState(cut, untouched));
  EXPECT_EQ(untouched.factor, 1.0f);
}

TEST_F(WindowTreeStateTest, TheScriptFunctionsKeepTheirPairsAlignedOverMissingWindows) {
  TWindow* door = Add<TWindow>(mStage, "door", 1, 1);
  TWindow* gate = Add<TWindow>(mStage, "gate", 2, 2);
  // Outside a save or load nothing happens.
  SerializeWindow("door");
  DeserializeWindow("door");

  TBuffer buffer;
  SetCurrentSaveBuffer(&buffer);
  SerializeWindow("door");
  SerializeWindow("missing");
  SerializeWindow("gate");
  door->SetPosition(0, 0);
  gate->SetPosition(0, 0);
  gate->SetFlag(kWindowVisible, false);
  buffer.SetPosition(0);
  DeserializeWindow("door");
  DeserializeWindow("missing");
  DeserializeWindow("gate");
  EXPECT_EQ(door->GetRect().left, 1);
  EXPECT_EQ(gate->GetRect().left, 2);
  EXPECT_TRUE((gate->GetFlags() & kWindowVisible) != 0);
  EXPECT_EQ(buffer.GetPosition(), buffer.GetSize());
  EXPECT_EQ(GetCurrentSaveBuffer(), &buffer);
}

// Damaged bytes come back from the user folder: each case fails cleanly.
TEST_F(WindowTreeStateTest, DamagedStatesAndListsFailCleanly) {
  TWindow* scene = Add<TWindowRGBA>(mStage, "scene");
  auto* item = Add<TGameItem>(scene, "key", 5, 6);
  TBuffer good;
  SerializeWindowTree(good, scene, true);

  using TBytes = std::function<void(TBuffer&)>;
  const auto state = [](std::int32_t count, const TBytes& records) {
    return [=](TBuffer& b) {
      b.AppendInt(kWindowTreeTag);
      b.AppendByte(1);
      b.AppendInt(count);
      records(b);
    };
  };
  const auto record = [](std::int32_t nameLength, std::int32_t blobLength) {
    return [=](TBuffer& b) {
      b.AppendInt(nameLength);
      b.AppendBytes("key", 3);
      for (int i = 0; i < 17 + 2 + 8; ++i) b.AppendByte(0);
      b.AppendByte(1);
      b.AppendInt(blobLength);
      b.AppendInt(0);
    };
  };
  const struct {
    const char* what;
    TBytes bytes;
  } states[] = {
      {"empty", [](TBuffer&) {}},
      {"tag only", [](TBuffer& b) { b.AppendInt(kWindowTreeTag); }},
      {"negative count", state(-1, [](TBuffer&) {})},
      {"huge count", state(0x7fffffff, record(3, 4))},
      {"count past the records", state(2, record(3, 4))},
      {"huge name", state(1, record(0x7ffffff0, 4))},
      {"negative name", state(1, record(-5, 4))},
      {"huge blob", state(1, record(3, 0x7ffffff0))},
      {"negative blob", state(1, record(3, -4))},
      {"cut short", [&](TBuffer& b) { b.AppendBytes(good.GetData(), good.GetSize() - 1); }},
  };
  for (const auto& c : states) {
    SCOPED_TRACE(c.what);
    item->SetPosition(50, 60);
    scene->SetFlag(kWindowVisible, false);
    TBuffer bad;
    c.bytes(bad);
    bad.SetPosition(0);
    SetCurrentSaveBuffer(&bad);
    mLog.Take();
    EXPECT_EQ(DeserializeWindowTree(bad, nullptr, scene, true), 0);
    EXPECT_EQ(item->GetRect().left, 50);
    EXPECT_FALSE((scene->GetFlags() & kWindowVisible) != 0);
    EXPECT_EQ(GetCurrentSaveBuffer(), nullptr);
    EXPECT_FALSE(mLog.Take().empty());
  }

  const auto list = [](std::int32_t count, const char* kind, std::int32_t kindLength) {
    return [=](TBuffer& b) {
      b.AppendInt(count);
      b.AppendInt(kindLength);
      b.AppendBytes(kind, static_cast<std::int32_t>(std::strlen(kind)));
      b.AppendInt(TAni::kRecordTag);
    };
  };
  const struct {
    const char* what;
    TBytes bytes;
  } lists[] = {
      {"empty", [](TBuffer&) {}},
      {"negative count", list(-1, "class TAniMove", 14)},
      {"huge count", list(0x7fffffff, "class TAniMove", 14)},
      {"huge kind name", list(1, "class TAniMove", 0x7ffffff0)},
      {"negative kind name", list(1, "class TAniMove", -14)},
      {"unknown kind", list(1, "class TAniWobble", 16)},
      {"cut record", list(1, "class TAniMove", 14)},
      {"huge path", [](TBuffer& b) {
         b.AppendInt(1);
         b.AppendString("class TAniPathMove");
         b.AppendInt(0);
         b.AppendInt(0x10000000);
       }},
  };
  for (const auto& c : lists) {
    SCOPED_TRACE(c.what);
    TBuffer bad;
    c.bytes(bad);
    bad.SetPosition(0);
    TAniList loaded;
    mLog.Take();
    EXPECT_FALSE(TAniList::Load(loaded, bad));
    EXPECT_TRUE(loaded.IsEmpty());
    EXPECT_FALSE(mLog.Take().empty());
  }
}

}  // namespace
