// The game's window visitors: item state by name, drop targets of a held
// item, the deepest shown window of a name, image loading, tearing a subtree
// down, and the enlarge and hint questions of the hint system.
#include "game/items/GameSpiders.h"

#include <list>
#include <string>
#include <vector>

#include "GameWindowFixture.h"
#include "game/base/GameLuaText.h"
#include "game/session/GameWindowTypes.h"
#include "game/items/TGameItem.h"
#include "game/items/TGameItemEx.h"

using namespace VK50;

namespace {

// Fixture helpers that build items with given state bits and rectangle, or windows from a factory
// function.
class GameSpiderTest : public GameWindowTest {
 protected:
  TGameItem* Item(TWindow* parent, const char* name, std::uint32_t state, int x = 0, int y = 0, int w = 10,
                  int h = 10) {
    TGameItem* item = Add<TGameItem>(parent, name, x, y, w, h);
    item->ApplyState(state, 1);
    return item;
  }
  // dynamic_cast yields null if the factory builds another class, which the caller asserts
  // against.
  template <typename W>
  W* AddCreated(TWindow* parent, TWindow* (*creator)(), const char* name) {
    TWindow* window = creator();
    window->SetName(name);
    window->SetFlag(kWindowVisible, true);
    parent->AddChild(window, false);
    return dynamic_cast<W*>(window);
  }
};

// SetItemStateSpider takes bits, a mode and a name. Mode 1 gave both nested "key" items itUsable,
// so a match's own subtree is still searched.
TEST_F(GameSpiderTest, SetItemStateReachesEveryWindowOfTheNameByItsKind) {
  TWindow* scene = Add<TWindow>(mScreen, "scene");
  TGameItem* outer = Item(scene, "key", 0);
  TGameItem* inner = Item(outer, "key", 0);
  TGameItemEx* wheel = Add<TGameItemEx>(scene, "wheel");
  wheel->SetState(itAvailable | itTrigger);
  auto* quad = AddCreated<TWindowRGBA>(scene, &Window3D, "quad");
  ASSERT_NE(quad, nullptr);

  SetItemStateSpider setKey(itUsable, 1, "key");
  scene->VisitChildren(setKey, false);
  EXPECT_TRUE(outer->HasState(itUsable));
  EXPECT_TRUE(inner->HasState(itUsable));

  // Mode 0 clears only the given bit: Available|Trigger becomes Available. Then (0, mode 1) leaves
  // the item extension's state at exactly 0.
  SetItemStateSpider clearWheelBit(itTrigger, 0, "wheel");
  scene->VisitChildren(clearWheelBit, false);
  EXPECT_EQ(wheel->GetState(), static_cast<std::uint32_t>(itAvailable));
  SetItemStateSpider clearWheel(0, 1, "wheel");
  scene->VisitChildren(clearWheel, false);
  EXPECT_EQ(wheel->GetState(), 0u);

  // On the RGBA window the spider acts through alpha. Available alone keeps alpha 1,
  // Hidden|Available with mode 2 sets 0, and clearing Hidden restores 1.
  SetItemStateSpider notHidden(itAvailable, 1, "quad");
  scene->VisitChildren(notHidden, false);
  EXPECT_EQ(quad->GetAlpha(), 1.0f);
  SetItemStateSpider hide(itHidden | itAvailable, 2, "quad");
  scene->VisitChildren(hide, false);
  EXPECT_EQ(quad->GetAlpha(), 0.0f);
  SetItemStateSpider show(itHidden, 0, "quad");
  scene->VisitChildren(show, false);
  EXPECT_EQ(quad->GetAlpha(), 1.0f);
}

// With back-to-front visiting, only "inLayer" runs its click text. "full" spans the whole 1024×768
// screen, "noTrigger" lacks itTrigger, "far" lies outside the rectangle, "held" is the held item
// and "hidden" is not shown. "afterLayer" comes after WindowLayer, and no found window is
// recorded.
TEST_F(GameSpiderTest, ADropTakesShownTriggerItemsUpToTheWindowLayer) {
  const std::uint32_t target = itAvailable | itTrigger;
  const char* visit = "gVisited = (gVisited or '') .. thisItem .. ','";
  TWindow* scene = Add<TWindow>(mScreen, "scene");
  // Added first: the back of the list, visited first.
  TWindow* layer = Add<TWindow>(scene, "WindowLayer");
  Item(layer, "inLayer", target, 0, 0, 50, 50)->SetOnClick(visit);
  Item(layer, "full", target, 0, 0, 1024, 768)->SetOnClick(visit);
  Item(layer, "noTrigger", itAvailable, 0, 0, 50, 50)->SetOnClick(visit);
  Item(layer, "far", target, 500, 500, 50, 50)->SetOnClick(visit);
  TGameItem* held = Item(layer, "held", target, 0, 0, 50, 50);
  held->SetOnClick(visit);
  TGameItem* hidden = Item(layer, "hidden", target, 0, 0, 50, 50);
  hidden->SetOnClick(visit);
  hidden->SetFlag(kWindowVisible, false);
  Item(scene, "afterLayer", target, 0, 0, 50, 50)->SetOnClick(visit);

  // The drop rectangle (10,10)-(40,40) overlaps every item placed at 0,0 with size 50, but not the
  // one at 500,500.
  CheckOverlapItemSpider spider(TRect(10, 10, 40, 40), nullptr, held);
  scene->VisitChildren(spider, true);
  EXPECT_TRUE(LuaBool("gVisited == 'inLayer,'"));
  EXPECT_EQ(spider.GetFound(), nullptr);
}

TEST_F(GameSpiderTest, TheDeepestShownWindowOfTheNameWins) {
  TWindow* hiddenParent = Add<TWindow>(mScreen, "box");
  // A hidden window is not entered, so the "target" below it is never a candidate.
  hiddenParent->SetFlag(kWindowVisible, false);
  Add<TWindow>(hiddenParent, "target");
  GetEnabledChildSpider none(false, "target");
  mScreen->VisitChildren(none, false);
  EXPECT_EQ(none.GetBest(), nullptr);

  // Below a match nothing is looked at.
  TWindow* a = Add<TWindow>(mScreen, "a");
  TWindow* shallow = Add<TWindow>(a, "target");
  Add<TWindow>(shallow, "target");
  GetEnabledChildSpider first(false, "target");
  a->VisitChildren(first, false);
  EXPECT_EQ(first.GetBest(), shallow);

  // Once a deeper one is known, a shallower one no longer matches and its
  // subtree is searched; among equals the last one met wins.
  TWindow* b = Add<TWindow>(mScreen, "b");  // the front: visited first
  Add<TWindow>(Add<TWindow>(b, "c"), "target");
  // Depths from the screen: b=1, c=2, b's target=3, met first. Then a's shallow target at depth 2
  // is too shallow, so its subtree is searched, and shallow's child at depth 3 ties and wins as
  // the later match.
  GetEnabledChildSpider spider(false, "target");
  mScreen->VisitChildren(spider, false);
  EXPECT_EQ(spider.GetBest(), shallow->GetChildren().Front());
}

// Loading descends through game items only. The item under the plain window "plain" is never
// reached, so its count stays 0.
TEST_F(GameSpiderTest, ImagesLoadOnlyThroughGameItems) {
  TWindow* scene = Add<TWindow>(mScreen, "scene");
  TGameItem* top = Item(scene, "top", 0);
  TGameItem* nested = Item(top, "nested", 0);
  TGameItem* belowPlain = Item(Add<TWindow>(scene, "plain"), "belowPlain", 0);
  LoadChildImagesSpider spider;
  scene->VisitChildren(spider, false);
  EXPECT_EQ(top->GetImageLoadCount(), 1);
  EXPECT_EQ(nested->GetImageLoadCount(), 1);
  EXPECT_EQ(belowPlain->GetImageLoadCount(), 0);
}

// Every window of the subtree is detached, including a's child a1, and queued with the manager.
// One DestroyPendingWindows call then deletes them.
TEST_F(GameSpiderTest, DestroyingDetachesTheSubtreeAndQueuesEachWindowOnce) {
  TWindow* scene = Add<TWindow>(mScreen, "scene");
  TWindow* a = Add<TWindow>(scene, "a");
  Add<TWindow>(a, "a1");
  Add<TWindow>(Add<TWindow>(scene, "b"), "b1");
  DestroyWindowSpider spider(mManager);
  scene->VisitChildren(spider, false);
  EXPECT_TRUE(scene->GetChildren().IsEmpty());
  EXPECT_EQ(a->GetChildren().GetCount(), 0u);
  // Deleting twice would be reported by the sanitizer.
  mManager->DestroyPendingWindows();
  EXPECT_EQ(TWindow::FindChild(mScreen, "a1", -1), nullptr);
}

// Only a literal first argument in parentheses after the exact name counts. Spaces before "(" are
// allowed, and only the first call is taken. A variable argument, a call without parentheses,
// lower case, empty text or an unterminated string all give false.
TEST(EnlargeName, TheFirstShowEnlargeCallNamesIt) {
  const struct {
    const char* script;
    const char* enlarge;  // null: none
  } cases[] = {
      {"Show_Enlarge('cellar\")", "cellar"},
      {"x = 1; Show_Enlarge (\"attic\", 'b') Show_Enlarge('later')", "attic"},
      {"Show_Enlarge(name)", nullptr},
      {"Show_Enlarge 'x'", nullptr},
      {"show_enlarge('x')", nullptr},
      {"", nullptr},
      {"Show_Enlarge('open", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    TString enlarge;
    EXPECT_EQ(GetEnlargeName(c.script, enlarge), c.enlarge != nullptr);
    if (c.enlarge != nullptr) {
      EXPECT_STREQ(enlarge.Data(), c.enlarge);
    }
  }
}

// Expected order: the descendant it_knob before its parent it_door. it_door uses its OnLocate text
// "hall" rather than its click text. door2 and the it_under below it give nothing, the full-screen
// backdrop gives "full", and the disabled item gives nothing.
TEST_F(GameSpiderTest, EnlargesComeFromQualifyingItemsDescendantsFirst) {
  const std::uint32_t trigger = itAvailable | itTrigger;
  TWindow* scene = Add<TWindow>(mScreen, "scene");
  TGameItem* door = Item(scene, "it_door", trigger);
  door->SetOnLocate("Show_Enlarge('hall')");
  door->SetOnClick("Show_Enlarge('other')");
  Item(door, "it_knob", trigger)->SetOnClick("Show_Enlarge('knob')");
  TGameItem* notIt = Item(scene, "door2", trigger);
  notIt->SetOnClick("Show_Enlarge('skipped')");
  Item(notIt, "it_under", trigger)->SetOnClick("Show_Enlarge('under')");
  Item(scene, "backdrop", 0, 0, 0, 1024, 768)->SetOnClick("Show_Enlarge('full')");
  Item(scene, "disabled", itDisabled, 0, 0, 1024, 768)->SetOnClick("Show_Enlarge('never')");

  std::list<TNamePair> pairs;
  GetEnlargesSpider spider(pairs);
  scene->VisitChildren(spider, true);  // back to front: the order of adding
  std::vector<std::string> texts;
  for (const auto& [item, enlarge] : pairs) texts.push_back(std::string(item.Data()) + "=" + enlarge.Data());
  EXPECT_EQ(texts, (std::vector<std::string>{"it_knob=knob", "it_door=hall", "backdrop=full"}));
}

TEST_F(GameSpiderTest, HintsFollowTheUseTableForTheScene) {
  TWindow* scene = Add<TWindow>(mScreen, "scene");
  TGameItem* key = Item(scene, "key", itAvailable);
  // Count 1 is the maximum for these items; rope keeps its default count.
  key->SetCount(1);  // counts at their maximum (1)
  Item(scene, "chest", itAvailable | itUsable | itTrigger)->SetCount(1);
  Item(scene, "lever", itAvailable | itTrigger);
  Item(scene, "coin", itAvailable);
  Item(scene, "rope", itAvailable | itTrigger);
  Item(scene, "gem_removed", itAvailable);
  Item(scene, "elsewhere", itAvailable);
  // Marks these actions available; "unavailable" is left out.
  for (const char* action : {"key", "none", "hall:elsewhere", "rope"}) SetActionAvailable(action, true);
  RunLua(
      "UseTable = { { 'key', 'chest' }, { 'none', 'lever' }, { 'hall:elsewhere', 'x' }, 'junk',"
      "             { 'rope', 'chest' }, { 'unavailable', 'coin' } }");

  std::list<TString> hints;
  GetItemsToHintInEnlargeSpider spider(hints, "cellar");
  // Of the six UseTable entries two pairs remain: key/chest and none/lever. "hall:elsewhere" names
  // another scene, 'junk' is not a table, "unavailable" is not an available action and rope's
  // count is below its maximum.
  EXPECT_EQ(spider.GetPairs().size(), 2u);  // rope's count is not at its maximum
  EXPECT_EQ(spider.Classify("gem_removed"), 3);
  EXPECT_EQ(spider.Classify("key"), 1);
  EXPECT_EQ(spider.Classify("lever"), 4);
  EXPECT_EQ(spider.Classify("coin"), 0);
  // Visiting collects hint names in adding order; gem_removed, classified 3, is not among them.
  scene->VisitChildren(spider, true);
  std::vector<std::string> names;
  for (const TString& name : hints) names.push_back(name.Data());
  // key: its pair is ready; lever: named by a "none" pair, so a trigger
  // counts; coin and elsewhere: in no pair of this scene, available, no
  // trigger; chest and rope: triggers in no pair.
  EXPECT_EQ(names, (std::vector<std::string>{"key", "lever", "coin", "elsewhere"}));
}

}  // namespace
