// Window-state records and the save visitors: the record layout, which
// windows are saved, how saved records find their windows again, the common
// state of image windows and hidden-object scenes, the settling of items
// before a save, and damaged buffers refused with a log line.
#include "game/items/SaveSpiders.h"

#include <string>
#include <vector>

#include "GameWindowFixture.h"
#include "core/gui/TText.h"
#include "game/ui/GameWidgets.h"
#include "game/session/GameWindowTypes.h"
#include "game/base/TImageWindow.h"
#include "game/fx/TFxEmitter.h"
#include "game/items/TGameInventory.h"
#include "game/items/TGameItem.h"
#include "game/items/TISpyWindow.h"

using namespace VK50;

namespace {

// Fixture for round trips of a window subtree: SaveTree collects records with a save-mode visitor,
// and LoadTree reads every record before it visits any window, so a damaged buffer fails before a
// window is touched.
class SaveSpiderTest : public GameWindowTest {
 protected:
  // Saves the tree below the window into a buffer the way the game stores
  // it: the record count, then the records.
  void SaveTree(TWindow* root, TBuffer& buffer) {
    SerializeSpider saver(SerializeSpider::kSave);
    root->VisitChildren(saver, false);
    saver.WriteRecords(buffer);
    // Rewinds so LoadTree, or a test reading the buffer, starts at the record count; without it
    // the first read would start at the end and fail.
    buffer.SetPosition(0);
  }
  bool LoadTree(TWindow* root, TBuffer& buffer) {
    SerializeSpider loader(SerializeSpider::kLoad);
    // A truncated or damaged buffer stops here, and no window is visited.
    if (!loader.ReadRecords(buffer)) return false;
    root->VisitChildren(loader, false);
    // Visiting reports no error itself; a window whose own data does not read back is reported
    // only through Succeeded, as DamagedWindowStatesAreRefused checks.
    return loader.Succeeded();
  }
  // Copies only the first size bytes into a new buffer, rewound for reading; the caller owns it
  // and frees it through a unique_ptr.
  static TBuffer* Cut(const TBuffer& buffer, int size) {
    auto* cut = new TBuffer;
    cut->AppendBytes(buffer.GetData(), size);
    cut->SetPosition(0);
    return cut;
  }
};

TEST_F(SaveSpiderTest, ARecordWithoutNestedStateTakes36Bytes) {
  TWinState record;
  record.name = "door";
  record.key = MakeWindowKey(Add<TWindow>(mScreen, "door"));
  record.x = 10;
  record.y = 20;
  TBuffer buffer;
  record.Serialize(buffer);
  // The fixed part of a record; a record with one nested int grows by 8 bytes, 36 + 4 + 4, as
  // checked below.
  EXPECT_EQ(buffer.GetSize(), 36);

  TWinState loaded;
  loaded.GetNested().AppendInt(7);  // emptied by the read
  buffer.SetPosition(0);
  ASSERT_TRUE(loaded.Deserialize(buffer));
  EXPECT_FALSE(loaded.HasNested());
  EXPECT_EQ(loaded.x, 10);
  EXPECT_EQ(loaded.y, 20);
  // The record never set visible, yet it reads back as 1, so a fresh TWinState starts visible.
  EXPECT_EQ(loaded.visible, 1);
  EXPECT_TRUE(SameWindowKey(loaded.key, record.key));

  record.GetNested().AppendInt(5);
  TBuffer nested;
  record.Serialize(nested);
  EXPECT_EQ(nested.GetSize(), 36 + 4 + 4);
  nested.SetPosition(0);
  ASSERT_TRUE(loaded.Deserialize(nested));
  ASSERT_TRUE(loaded.HasNested());
  EXPECT_EQ(loaded.GetNested().ReadInt(), 5);
}

TEST_F(SaveSpiderTest, WindowsComeBackWithTheirPlaceVisibilityAndOwnData) {
  TWindow* scene = Add<TWindow>(mScreen, "scene");
  TGameItem* key = Add<TGameItem>(scene, "key", 5, 6);
  key->SetAlpha(0.25f);
  // A window marked not serializable is skipped with its whole subtree, so the item inside it
  // keeps the move made after the save.
  TWindowRGBA* excluded = Add<TWindowRGBA>(scene, "excluded");
  excluded->SetSerializable(false);
  TGameItem* inside = Add<TGameItem>(excluded, "inside", 1, 1);
  TBuffer buffer;
  SaveTree(scene, buffer);

  // Undoes the saved place, alpha and visibility, so the load must bring all three back.
  key->SetPosition(50, 60);
  key->SetAlpha(1);
  key->SetFlag(kWindowVisible, false);
  inside->SetPosition(9, 9);
  ASSERT_TRUE(LoadTree(scene, buffer));
  EXPECT_EQ(key->GetRect().left, 5);
  EXPECT_EQ(key->GetRect().top, 6);
  EXPECT_TRUE((key->GetFlags() & kWindowVisible) != 0);
  EXPECT_FLOAT_EQ(key->GetAlpha(), 0.25f);
  EXPECT_EQ(inside->GetRect().left, 9);  // neither saved nor restored
}

TEST_F(SaveSpiderTest, ATextWindowKeepsItsText) {
  mManager->RegisterWindowType("Text", &ExText);
  RunLua("MakeDialog { Window { name = 'textScene', Text { name = 'label', w = 50, h = 20 } } }");
  TText* label = CastToText(TWindow::FindChild(mScreen, "label", -1));
  ASSERT_NE(label, nullptr);
  label->SetText("before");
  TBuffer buffer;
  // The text is saved as the label's own data and replaces the later text on load.
  SaveTree(label->GetParent(), buffer);
  label->SetText("after");
  ASSERT_TRUE(LoadTree(label->GetParent(), buffer));
  EXPECT_STREQ(label->GetText().Data(), "before");
}

TEST_F(SaveSpiderTest, TextsAndEmittersOfAHiddenObjectSceneAreSkippedButCounted) {
  auto* scene = Add<TISpyWindow>(mScreen, "ispy");
  TWindow* text = ExText();
  text->SetName("caption");
  scene->AddChild(text, false);
  TWindow* emitter = FxEmitter();
  emitter->SetName("sparks");
  scene->AddChild(emitter, false);
  Add<TGameItem>(scene, "cup");
  SerializeSpider saver(SerializeSpider::kSave);
  // Inside the TISpyWindow the text and emitter children get no record, yet the counter counts
  // them: four windows are visited, while only cup and ispy are recorded, the child before its
  // scene.
  mScreen->VisitChildren(saver, false);
  std::vector<std::string> names;
  for (const TWinState* record : saver.GetRecords()) names.push_back(record->name.Data());
  EXPECT_EQ(names, (std::vector<std::string>{"cup", "ispy"}));
  EXPECT_EQ(saver.GetCounter(), 4);
}

TEST_F(SaveSpiderTest, RecordsFindTheirWindowsByNameAndKey) {
  TWindow* left = Add<TWindow>(mScreen, "left");
  TWindow* right = Add<TWindow>(mScreen, "right");
  TGameItem* leftCup = Add<TGameItem>(left, "cup", 1, 1);
  TGameItem* rightCup = Add<TGameItem>(right, "cup", 2, 2);
  auto* inventory = Add<TGameInventory>(mScreen, "inventory");
  TGameItem* coin = Add<TGameItem>(inventory, "coin", 3, 3);
  // Puts the coin into the inventory's state and slot before the save, so its record is made
  // there.
  coin->ApplyState(itUsable, 1);
  inventory->AppendSlot(coin);
  TBuffer buffer;
  SaveTree(mScreen, buffer);

  // The scene is rebuilt: the coin now lies elsewhere (another key), a new
  // item appears and a window loses its record.
  leftCup->SetPosition(0, 0);
  rightCup->SetPosition(0, 0);
  coin->SetPosition(0, 0);
  // The coin moves under a new parent, so its key differs from the saved one, yet its record is
  // still found by name and it gets back x = 3.
  TWindow* pocket = Add<TWindow>(mScreen, "pocket");
  inventory->RemoveChild(coin);
  pocket->AddChild(coin, false);
  TGameItem* fresh = Add<TGameItem>(right, "fresh");
  TWindow* plain = Add<TWindow>(right, "plain");
  // Clears the log so Contains sees only lines written by this load.
  mLog.Take();
  ASSERT_TRUE(LoadTree(mScreen, buffer));
  EXPECT_EQ(leftCup->GetRect().left, 1);
  EXPECT_EQ(rightCup->GetRect().left, 2);
  EXPECT_EQ(coin->GetRect().left, 3);
  // An item with no saved record is renamed with "_removed" and hidden, while a plain window
  // without one keeps its name and only a log line is written.
  EXPECT_STREQ(fresh->GetName().Data(), "fresh_removed");
  EXPECT_FALSE((fresh->GetFlags() & kWindowVisible) != 0);
  EXPECT_STREQ(plain->GetName().Data(), "plain");
  EXPECT_TRUE(mLog.Contains("[Deserialize] GetSavedWindowState return NULL: name: plain, parentName: right"));
}

TEST_F(SaveSpiderTest, DamagedWindowStatesAreRefused) {
  TWindow* scene = Add<TWindow>(mScreen, "scene");
  Add<TGameItem>(scene, "key", 5, 6);
  Add<TGameItem>(scene, "lock", 7, 8);
  TBuffer buffer;
  SaveTree(scene, buffer);
  // Each strict prefix, from 0 bytes up to one short of the full buffer, must fail and leave no
  // half-read records behind.
  for (int size = 0; size < buffer.GetSize(); ++size) {
    SCOPED_TRACE(size);
    std::unique_ptr<TBuffer> cut(Cut(buffer, size));
    SerializeSpider loader(SerializeSpider::kLoad);
    EXPECT_FALSE(loader.ReadRecords(*cut));
    EXPECT_TRUE(loader.GetRecords().empty());
  }
  TBuffer huge;
  // A record count far above what the buffer holds is refused at once, and the count appears in
  // the log line.
  huge.AppendInt(0x7fffffff);
  huge.SetPosition(0);
  mLog.Take();
  SerializeSpider loader(SerializeSpider::kLoad);
  EXPECT_FALSE(loader.ReadRecords(huge));
  EXPECT_TRUE(mLog.Contains("ERROR: SerializeSpider: damaged window states (2147483647 records)"));

  // A window's own data that does not read back fails the load.
  TWinState record;
  record.name = "key";
  record.key = MakeWindowKey(TWindow::FindChild(scene, "key", 1));
  record.GetNested().AppendByte(1);  // too short for the alpha
  TBuffer bad;
  // A count of one followed by one record, so the buffer itself parses and the failure comes from
  // the key's own data.
  bad.AppendInt(1);
  record.Serialize(bad);
  bad.SetPosition(0);
  EXPECT_FALSE(LoadTree(scene, bad));
}

TEST_F(SaveSpiderTest, SceneCommonStateComesBackToImageWindowsAndScenes) {
  auto* image = Add<TImageWindow>(mScreen, "map");
  image->GetFlagMap()["bridge"] = true;
  image->GetFlagMap()["gate"] = false;
  auto* scene = Add<TISpyWindow>(mScreen, "ispy");
  scene->SetNameText(TISpyWindow::kItemTextName, "list");
  auto* unsaved = Add<TImageWindow>(mScreen, "unsaved");
  unsaved->SetSerializable(false);
  unsaved->GetFlagMap()["kept"] = true;
  TBuffer buffer;
  // Saves the flag maps of image windows and the name text of hidden-object scenes, skipping
  // windows that are not serializable.
  SerializeScenesCommonSpider().Save(buffer, mScreen);

  image->GetFlagMap().clear();
  image->GetFlagMap()["stale"] = true;
  scene->SetNameText(TISpyWindow::kItemTextName, "");
  buffer.SetPosition(0);
  ASSERT_TRUE(SerializeScenesCommonSpider().Load(buffer, mScreen));
  // The load replaces the map rather than merging into it: "stale" is gone and only the two saved
  // flags remain.
  EXPECT_EQ(image->GetFlagMap().size(), 2u);
  EXPECT_TRUE(image->GetFlagMap()["bridge"]);
  EXPECT_STREQ(scene->GetNameText(TISpyWindow::kItemTextName).Data(), "list");
  // The unsaved window keeps its one flag because the load never touches it.
  EXPECT_EQ(unsaved->GetFlagMap().size(), 1u);

  for (int size = 0; size < buffer.GetSize(); ++size) {
    SCOPED_TRACE(size);
    std::unique_ptr<TBuffer> cut(Cut(buffer, size));
    // As with window records, every truncated length of the common-state buffer fails to load.
    EXPECT_FALSE(SerializeScenesCommonSpider().Load(*cut, mScreen));
  }
}

TEST_F(SaveSpiderTest, ItemsSettleTheirTransitionsBeforeASave) {
  TWindow* scene = Add<TWindow>(mScreen, "scene");
  TGameItem* vanishing = Add<TGameItem>(scene, "vanishing");
  vanishing->FadeTo(0, 1);
  TGameItem* eliminated = Add<TGameItem>(scene, "eliminated");
  eliminated->ApplyState(itGoEliminate, 1);
  auto* inventory = Add<TGameInventory>(mScreen, "inventory");
  // A piece flying to its stack entry in the inventory.
  TGameItem* coins = Add<TGameItem>(inventory, "coins");
  coins->SetMaxCount(5);
  coins->SetCount(1);
  inventory->AppendSlot(coins);
  TGameItem* flying = Add<TGameItem>(scene, "flying");
  flying->SetCountableName("coins");
  flying->ApplyState(itInInventory, 1);
  flying->SetMoving(true);
  TGameItem* swapping = Add<TGameItem>(scene, "swapping");
  swapping->SetSwappingImages(true);
  swapping->SetHudImageFactor(0.5f);
  TGameItem* dropper = Add<TGameItem>(scene, "dropper");
  dropper->SetDragItemName("eliminated");

  ItemsSerializePrepare prepare;
  // The visit ends each pending transition so the saved state is the final one: a finished fade
  // leaves the item hidden with no fade object; an item being eliminated is hidden and loses the
  // bit; a countable piece still flying stops, adds one to its stack entry (1 becomes 2) and
  // hides; an image swap stops and the HUD image factor goes back to 1.
  scene->VisitChildren(prepare, false);
  EXPECT_EQ(vanishing->GetFade(), nullptr);
  EXPECT_FALSE((vanishing->GetFlags() & kWindowVisible) != 0);
  EXPECT_FALSE((eliminated->GetFlags() & kWindowVisible) != 0);
  EXPECT_FALSE(eliminated->HasState(itGoEliminate));
  EXPECT_FALSE(flying->IsMoving());
  EXPECT_EQ(coins->GetCount(), 2);
  EXPECT_FALSE((flying->GetFlags() & kWindowVisible) != 0);
  EXPECT_FALSE(swapping->IsSwappingImages());
  EXPECT_EQ(swapping->GetHudImageFactor(), 1.0f);
}

}  // namespace
