// The item's saved record read back into a fresh item (file names from a
// crafted save refused, without blocking on a FIFO), the return to the
// state at creation, the scene-prefixed names, and the appear and sparkle
// visitors.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "ItemTestSupport.h"
#include "tests/common/ChildTest.h"
#include "tests/common/WaitUntil.h"
#include "core/foundation/TBuffer.h"
#include "core/render/TAssetManager.h"
#include "game/base/GameWindowLookup.h"
#include "game/base/TAni.h"
#include "game/items/ItemNames.h"
#include "game/items/ItemVisitors.h"
#include "game/items/TISpyWindow.h"
#include "platform/posix/test_clock.h"

using namespace VK50;

namespace {

class ItemSaveTest : public ItemTest {
 protected:
  // An item with an image, a drag image and an animation of its own, saved
  // after its image changed to "img/saved" (so that the image is written).
  std::string SaveOwnNames() {
    TGameItem* item = Make("w = 20, h = 20, image = 'img/own', dragimage = 'img/drag', animation = 'anim/own.xml', "
                           "morphPhase = 0");
    item->SetImageName("img/saved");
    TBuffer saved;
    item->Serialize(saved);
    return std::string(reinterpret_cast<const char*>(saved.GetData()), static_cast<std::size_t>(saved.GetSize()));
  }
};

// The record with one saved text (its length word and bytes) replaced, as a
// crafted save would hold it, in the buffer.
void WithSavedText(std::string bytes, const std::string& from, const std::string& to, TBuffer& crafted) {
  const auto word = [](const std::string& text) {
    const std::int32_t length = static_cast<std::int32_t>(text.size());
    std::string bytes(sizeof length, '\0');
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes + text;
  };
  const std::size_t at = bytes.find(word(from));
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) bytes.replace(at, word(from).size(), word(to));
  crafted.AppendBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  crafted.SetPosition(0);
}

TEST_F(ItemSaveTest, NamePrefixesSplitAtTheFirstColon) {
  StartField();
  TWindow* hall = Add<TWindow>(mGame, "hall");
  struct Case {
    const char* name;
    const char* prefix;
    const char* rest;
    bool found;
  } cases[] = {
      {"hall:lamp", "hall", "lamp", true},   {"lamp", "", "lamp", false},
      {":lamp", "", ":lamp", false},         {"hall:a:b", "hall", "a:b", true},
      {"attic:lamp", "attic", "lamp", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TString taken = c.name;
    EXPECT_STREQ(TakeNamePrefix(taken).Data(), c.prefix);
    EXPECT_STREQ(taken.Data(), c.rest);
    TString split = c.name;
    TString prefix = "old";
    EXPECT_EQ(SplitNamePrefix(split, prefix), c.prefix[0] != 0);
    EXPECT_STREQ(prefix.Data(), c.prefix);
    EXPECT_STREQ(split.Data(), c.rest);
    TString looked = c.name;
    EXPECT_EQ(FindPrefixedWindow(looked), c.found ? hall : nullptr);
    EXPECT_STREQ(looked.Data(), c.rest);  // the prefix is gone even when no window has it
  }
}

TEST_F(ItemSaveTest, APlainItemComesBackIntoAFreshItem) {
  TGameItem* item = Make("x = 10, y = 10, w = 20, h = 20, image = 'images/a.png', dragimage = 'images/d.png', "
                         "maxcount = 4, count = 2, useCount = 3, morphPhase = 0, hFlip = true");
  item->ApplyState(itUsable | 0x40000000, 1);
  item->SetAngle(0.5f);
  item->SetOriginOffset({3, 4});
  item->SetHudImageFactor(0.25f);
  TBuffer saved;
  item->Serialize(saved);

  TGameItem* fresh = Make("x = 10, y = 10, w = 20, h = 20, image = 'images/a.png', morphPhase = 0");
  saved.SetPosition(0);
  ASSERT_TRUE(fresh->Deserialize(saved));
  EXPECT_EQ(fresh->GetState(), item->GetState());
  EXPECT_EQ(fresh->GetCount(), 2);
  EXPECT_EQ(fresh->GetMaxCount(), 4);
  EXPECT_EQ(fresh->GetUseCount(), 3);
  EXPECT_STREQ(fresh->GetDragImage().Data(), "images/d.png");
  EXPECT_FLOAT_EQ(fresh->GetAngle(), 0.5f);
  EXPECT_EQ(fresh->GetOriginOffset().y, 4.0f);
  EXPECT_TRUE(fresh->GetHFlip());
  EXPECT_FALSE(fresh->GetVFlip());
  // No HUD image: the factor reads as 0.
  EXPECT_EQ(fresh->GetHudImageFactor(), 0.0f);
  EXPECT_EQ(saved.GetPosition(), saved.GetSize());

  // A cut record is refused.
  TBuffer cut;
  cut.AppendBytes(saved.GetData(), saved.GetSize() - 3);
  cut.SetPosition(0);
  EXPECT_FALSE(Make("w = 1, h = 1, morphPhase = 0")->Deserialize(cut));
}

// An angle an endless turn carried past the saved range comes back reduced
// into one turn, facing the same way, instead of held at the bound.
TEST_F(ItemSaveTest, AnAngleBeyondTheSavedRangeComesBackFacingTheSameWay) {
  TGameItem* item = Make("w = 20, h = 20, image = 'images/a.png', morphPhase = 0");
  const float turned = 70000.25f;
  item->SetAngle(turned);
  TBuffer saved;
  item->Serialize(saved);
  TGameItem* fresh = Make("w = 20, h = 20, image = 'images/a.png', morphPhase = 0");
  saved.SetPosition(0);
  ASSERT_TRUE(fresh->Deserialize(saved));
  EXPECT_NEAR(std::sin(fresh->GetAngle()), std::sin(turned), 1e-2);
  EXPECT_NEAR(std::cos(fresh->GetAngle()), std::cos(turned), 1e-2);
}

// A saved float that is not finite makes the record damaged, as a cut one:
// the age would reach a float-to-int cast when the item is drawn.
TEST_F(ItemSaveTest, ASavedFloatThatIsNotFiniteIsRefused) {
  const std::string saved = SaveOwnNames();
  // Each float by its distance from the record's end: ... age, origin x and
  // y, angle, two flip bytes, the image "img/saved" (13 bytes), the HUD and
  // the swap factors.
  const struct {
    const char* field;
    std::size_t fromEnd;
  } fields[] = {{"age", 39}, {"origin x", 35}, {"origin y", 31}, {"angle", 27}, {"hud factor", 8}, {"swap factor", 4}};
  for (const auto& field : fields) {
    for (const float value : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()}) {
      SCOPED_TRACE(std::string(field.field) + " " + std::to_string(value));
      std::string bytes = saved;
      std::memcpy(bytes.data() + bytes.size() - field.fromEnd, &value, sizeof value);
      TBuffer crafted;
      crafted.AppendBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
      crafted.SetPosition(0);
      EXPECT_FALSE(Make("w = 20, h = 20, image = 'img/own', morphPhase = 0")->Deserialize(crafted));
    }
  }
}

// Image, drag image and animation names from a save keep to the game's
// files: a raw path ("::") or a ".." component is refused with a log line
// and the item keeps its own name; the rest of the record still loads.
TEST_F(ItemSaveTest, SavedFileNamesOutsideTheGameAreRefused) {
  const std::string saved = SaveOwnNames();
  struct Case {
    const char* field;
    const char* savedName;
  } fields[] = {{"image", "img/saved"}, {"dragimage", "img/drag"}, {"animation", "anim/own.xml"}};
  for (const Case& field : fields) {
    for (const char* refused : {"::/etc/passwd", "::relative/x.png", "images/../../x.png", "user:../x.png"}) {
      SCOPED_TRACE(std::string(field.field) + " " + refused);
      TBuffer crafted;
      WithSavedText(saved, field.savedName, refused, crafted);
      TGameItem* fresh = Make("w = 20, h = 20, image = 'img/own', dragimage = 'img/drag', animation = 'anim/own.xml', "
                              "morphPhase = 0");
      mLog.Take();
      ASSERT_TRUE(fresh->Deserialize(crafted));
      EXPECT_EQ(crafted.GetPosition(), crafted.GetSize());
      EXPECT_TRUE(mLog.Contains(std::string("Warning: refused the file name \"") + refused +
                                "\": \"::\" and \"..\" are not allowed here"));
      const bool image = std::strcmp(field.field, "image") == 0;
      EXPECT_STREQ(fresh->GetImageName().Data(), image ? "img/own" : "img/saved");
      EXPECT_STREQ(fresh->GetDragImage().Data(), "img/drag");
      EXPECT_STREQ(fresh->GetAnimationName().Data(), "anim/own.xml");
    }
  }
}

// The load of a save whose image names a FIFO, run in a child process by the
// test below: the name is refused as a file name before anything opens it,
// so the load returns instead of waiting on the FIFO for a writer.
TEST_F(ItemSaveTest, FifoChild) {
  const char* fifo = std::getenv("HM_ITEM_SAVE_FIFO");
  if (fifo == nullptr) GTEST_SKIP() << "run by SavedImageNamingAFifoIsRefusedWithoutBlocking";
  const std::string name = std::string("::") + fifo;
  TBuffer crafted;
  WithSavedText(SaveOwnNames(), "img/saved", name, crafted);
  TGameItem* fresh = Make("w = 20, h = 20, image = 'img/own', morphPhase = 0");
  // An asset manager, so that a requested image is really read.
  auto assets = std::make_unique<TAssetManager>();
  SetAssetManager(assets.get());
  const bool loaded = fresh->Deserialize(crafted);
  fresh->LoadImage();
  SetAssetManager(nullptr);
  ASSERT_TRUE(loaded);
  EXPECT_STREQ(fresh->GetImageName().Data(), "img/own");
  EXPECT_TRUE(mLog.Contains("Warning: refused the file name \"" + name +
                            "\": \"::\" and \"..\" are not allowed here"));
}

TEST_F(ItemSaveTest, SavedImageNamingAFifoIsRefusedWithoutBlocking) {
  // Engine file names are lower-cased: the folder's name has no capitals.
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("item-save-fifo-" + std::to_string(getpid()))).string();
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const std::string fifo = folder + "/image.png";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  // Only a load blocked on the FIFO reaches the bound.
  child_test::TestChild child("ItemSaveTest.FifoChild", {"HM_ITEM_SAVE_FIFO=" + fifo});
  const bool ended = child.Wait(test_wait::kHangBound);
  const std::string verdict = child.Verdict();
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(ended) << "the load blocked on the FIFO";
  EXPECT_EQ(verdict, "");
}

TEST_F(ItemSaveTest, TheImagePathIsWrittenOnlyWhenChanged) {
  TGameItem* same = Make("w = 20, h = 20, image = 'images/a.png', morphPhase = 0");
  TGameItem* changed = Make("w = 20, h = 20, image = 'images/a.png', morphPhase = 0");
  changed->SetImageName("images/b.png");
  TBuffer a, b;
  same->Serialize(a);
  changed->Serialize(b);
  EXPECT_EQ(b.GetSize() - a.GetSize(), static_cast<int>(std::string("images/b.png").size()));

  // Loaded into an item whose image moved on, the empty text keeps it.
  TGameItem* target = Make("w = 20, h = 20, image = 'images/a.png', morphPhase = 0");
  target->SetImageName("images/c.png");
  a.SetPosition(0);
  ASSERT_TRUE(target->Deserialize(a));
  EXPECT_STREQ(target->GetImageName().Data(), "images/c.png");
  b.SetPosition(0);
  ASSERT_TRUE(target->Deserialize(b));
  EXPECT_STREQ(target->GetImageName().Data(), "images/b.png");
}

TEST_F(ItemSaveTest, AFadingItemResumesItsFadeAndKeepsItsTask) {
  StartField();
  TGameItem* item = Make("w = 20, h = 20, morphPhase = 0");
  item->SetAlpha(0.0f, 1.0f);
  ASSERT_NE(item->GetFade(), nullptr);
  TBuffer saved;
  item->Serialize(saved);

  TGameItem* fresh = Make("w = 20, h = 20, morphPhase = 0");
  saved.SetPosition(0);
  ASSERT_TRUE(fresh->Deserialize(saved));
  ASSERT_NE(fresh->GetFade(), nullptr);
  EXPECT_EQ(fresh->GetAnimUseCount(), 1);
  for (int i = 0; i < 60 && fresh->GetFade() != nullptr; ++i) {
    Step(20);
    fresh->Update();
  }
  EXPECT_EQ(fresh->GetFade(), nullptr);
  EXPECT_EQ(fresh->GetAnimUseCount(), 0);
  EXPECT_TRUE(fresh->HasState(itHidden));
}

TEST_F(ItemSaveTest, RestoreReturnsToTheStateAtCreationAboveTheDepthNeighbour) {
  TGameItem* item = Make("x = 5, y = 6, w = 20, h = 20, state = 1, angle = 90, image = 'images/a.png', "
                         "morphPhase = 0");
  TWindow* parent = item->GetParent();
  TGameItem* below = Add<TGameItem>(parent, "below");
  TGameItem* top = Add<TGameItem>(parent, "top");
  item->SetDepthNeighbour(below);
  item->ApplyState(itDisabled | itUsable, 1);
  item->SetAngle(0);
  item->SetImageName("images/b.png");
  item->SetPosition(100, 100);
  item->Reorder(1, nullptr);
  item->RestoreInitialState();
  EXPECT_EQ(item->GetState(), 1u);
  EXPECT_FLOAT_EQ(item->GetAngle(), 1.5707964f);
  EXPECT_STREQ(item->GetImageName().Data(), "images/a.png");
  EXPECT_EQ(item->GetRect(), (TRect{5, 6, 25, 26}));
  EXPECT_NE(item->GetFlags() & kWindowVisible, 0u);
  // The child order, back to front: below, item, top.
  std::vector<TWindow*> order;
  for (TQvIterator<TWindow*> at(parent->GetChildren().Begin()); at.Value() != nullptr; at.Next())
    order.push_back(*at.Value());
  std::vector<TWindow*> expected{below, item, top};
  if (order.front() != below) std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(order, expected);
}

TEST_F(ItemSaveTest, TheAppearVisitorFadesItemsAndShowsOtherWindows) {
  StartField();
  TWindow* scene = Add<TWindow>(mGame, "scene", 0, 0, 500, 400);
  TGameItem* lamp = Add<TGameItem>(scene, "lamp");
  TGameItem* inner = Add<TGameItem>(lamp, "lamp");  // not visited below a faded item
  TWindow* sign = Add<TWindow>(scene, "lamp");
  inner->SetAlpha(0.3f);
  AppearItemSpider hide("lamp", 0, 0, AppearItemSpider::kDisappear);
  mGame->VisitChildren(hide, false);
  EXPECT_EQ(lamp->GetAlpha(), 0.0f);
  EXPECT_TRUE(lamp->HasState(itHidden));
  EXPECT_EQ(inner->GetAlpha(), 0.3f);
  EXPECT_EQ(sign->GetFlags() & kWindowVisible, 0u);

  AppearItemSpider half("lamp", 0, 0.5f, AppearItemSpider::kSetAlpha);
  mGame->VisitChildren(half, false);
  EXPECT_EQ(lamp->GetAlpha(), 0.5f);
  EXPECT_FALSE(lamp->HasState(itHidden));
  EXPECT_NE(sign->GetFlags() & kWindowVisible, 0u);
}

TEST_F(ItemSaveTest, TheSparkleVisitorPicksTheLongestWaitingCandidate) {
  StartField();
  TWindow* scene = Add<TWindow>(mGame, "scene", 0, 0, 500, 400);
  struct Item {
    const char* name;
    std::uint32_t state;
    std::uint32_t lastSparkle;
    const char* cursor;
  } items[] = {
      {"recent", itAvailable, 5000, ""},
      {"older", itAvailable, 1000, "CurHand"},
      {"mirror", itAvailable, 3000, "SetCursor('CurMirror')"},
      {"wrongCursor", itAvailable, 0, "CurEye"},
      {"dont", itAvailable | itDontSparkle, 0, ""},
      {"ownEffect", itAvailable | itIspyEffect, 0, ""},
      {"unavailable", 0, 0, ""},
  };
  for (const Item& i : items) {
    TGameItem* item = Add<TGameItem>(scene, i.name);
    item->SetState(i.state);
    item->SetLastSparkleTime(i.lastSparkle);
    item->SetOnSetCursor(i.cursor);
  }
  FindSparkleItemSpider main;
  mGame->VisitChildren(main, false);
  ASSERT_NE(main.GetBest(), nullptr);
  EXPECT_STREQ(main.GetBest()->GetName().Data(), "older");

  // In a hidden-object scene only triggers that click and itSparkle count.
  TISpyWindow* ispy = Add<TISpyWindow>(mGame, "ispy", 0, 0, 500, 400);
  scene->SetFlag(kWindowVisible, false);
  TGameItem* plain = Add<TGameItem>(ispy, "plain");
  plain->SetState(itAvailable);
  TGameItem* sparkle = Add<TGameItem>(ispy, "sparkle");
  sparkle->SetState(itAvailable | itSparkle);
  sparkle->SetLastSparkleTime(100);
  TGameItem* door = Add<TGameItem>(ispy, "door");
  door->SetState(itAvailable | itTrigger);
  door->SetOnClick("x = 1");
  door->SetLastSparkleTime(50);
  FindSparkleItemSpider hidden;
  mGame->VisitChildren(hidden, false);
  EXPECT_EQ(hidden.GetBest(), door);
}

}  // namespace
