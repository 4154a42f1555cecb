// The factory template and the animation-command and predicate factories:
// names resolved exactly, the first registration kept, builders deleted once,
// and the predicates' matching of animation commands by kind, target window
// and name.
#include "game/base/TAniFactory.h"

#include <memory>

#include "GameWindowFixture.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game/items/TGameItem.h"

using namespace VK50;

namespace {

// Takes ownership of the raw pointer a factory returns, so each command or predicate a test makes
// is deleted when it leaves scope; a null pointer gives an empty owner, which compares equal to
// nullptr in the checks below.
template <typename T>
std::unique_ptr<T> Own(T* object) {
  return std::unique_ptr<T>(object);
}

// Each name goes to the shared animation factory. A short kind name or its "class T..." form must
// make exactly that class. A different case, a trailing space, the empty name and kinds not made
// by name (alpha, transform) must give null.
TEST(AniFactory, ResolvesKindNamesAndShortNamesExactly) {
  const struct {
    const char* name;
    const char* className;  // null: not made by name
  } cases[] = {
      {"move", "TAniMove"},          {"class TAniMove", "TAniMove"},     {"shake", "TAniShake"},
      {"scale", "TAniScale"},        {"rotate", "TAniRotate"},           {"zoom", "TAniZoom"},
      {"func", "TAniFunc"},          {"action", "TAction"},              {"command", "TAniCommand"},
      {"pathMove", "TAniPathMove"},  {"class TAniPathMove", "TAniPathMove"}, {"class TAction", "TAction"},
      {"Move", nullptr},             {"alpha", nullptr},                 {"transform", nullptr},
      {"class TAniAlpha", nullptr},  {"", nullptr},                      {"move ", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto ani = Own(TAniFactory::Get().Create(c.name));
    if (c.className == nullptr) {
      EXPECT_EQ(ani, nullptr);
      continue;
    }
    // The assertion ends the case before a null command would be dereferenced; rejected names have
    // already continued above.
    ASSERT_NE(ani, nullptr);
    EXPECT_STREQ(ani->GetClassName(), c.className);
    // A new command is finished until resumed, with no target.
    EXPECT_TRUE(ani->IsFinished());
    EXPECT_EQ(ani->GetTarget(), nullptr);
    EXPECT_EQ(ani->GetElapsed(), 0.0f);
  }
  // These are counts of registrations in the two shared factories, not of the cases above: the
  // animation factory holds 18 names and the predicate factory 11.
  EXPECT_EQ(TAniFactory::Get().GetCount(), 18);
  EXPECT_EQ(TAniPredicateFactory::Get().GetCount(), 11);
  // A fresh function command reports a duration of -1. A fresh zoom starts at zoom 1; the
  // dynamic_cast relies on "zoom" making a TAniZoom, which the table above checks.
  EXPECT_EQ(Own(TAniFactory::Get().Create("func"))->GetDuration(), -1.0f);
  auto zoom = Own(dynamic_cast<TAniZoom*>(TAniFactory::Get().Create("zoom")));
  EXPECT_EQ(zoom->GetCurrent(), 1.0f);
}

// sLive counts the objects currently alive, so the test can see that registering builders and
// failed lookups leave no objects behind; the two subclasses differ only in what Which returns.
struct TCounted {
  static inline int sLive = 0;
  TCounted() { ++sLive; }
  virtual ~TCounted() { --sLive; }
  virtual int Which() const { return 0; }
};
struct TFirst : TCounted {
  int Which() const override { return 1; }
};
struct TSecond : TCounted {
  int Which() const override { return 2; }
};

TEST(AbstractFactory, TheFirstRegistrationStaysAndNamesAreCaseSensitive) {
  // A factory local to the test, so its registrations leave the shared factories untouched.
  TAbstractFactory<TCounted> factory;
  factory.Register<TFirst>("item");
  // The second registration under "item" is dropped: the count stays 2 and "item" still makes a
  // TFirst, while "Item" is a name of its own.
  factory.Register<TSecond>("item");
  factory.Register<TSecond>("Item");
  EXPECT_EQ(factory.GetCount(), 2);
  auto first = Own(factory.Create("item"));
  auto second = Own(factory.Create("Item"));
  EXPECT_EQ(first->Which(), 1);
  EXPECT_EQ(second->Which(), 2);
  // Lookup is case-sensitive, so "ITEM" matches neither name.
  EXPECT_EQ(factory.Create("ITEM"), nullptr);
  // Only the two objects owned above are alive, so registration and the failed lookup made none
  // that linger.
  EXPECT_EQ(TCounted::sLive, 2);
}

// Predicate builds a predicate from a Lua table literal the way the bindings do. Ani makes a
// command of a given kind aimed at a window.
class AniPredicateTest : public GameWindowTest {
 protected:
  // A predicate made and loaded the way the animation bindings do it.
  std::unique_ptr<TAniPredicate> Predicate(const std::string& table) {
    // The literal is evaluated into a global, pushed and wrapped. A missing "type" becomes the
    // empty string, which the predicate factory accepts as a predicate for any kind (the { target
    // = 'door' } case below). An unknown type gives null, and Load is skipped.
    RunLua("gPredicate = " + table);
    lua_getglobal(Lua(), "gPredicate");
    TLuaTable loaded(Lua());
    auto predicate = Own(TAniPredicateFactory::Get().Create(loaded.GetString("type", TString())));
    if (predicate != nullptr) predicate->Load(loaded);
    return predicate;
  }
  template <typename A>
  std::unique_ptr<A> Ani(TWindow* target) {
    // Commands are built directly rather than loaded, so neither target lookup nor Resume runs;
    // only kind and target matter to the predicates.
    auto ani = std::make_unique<A>();
    ani->SetTarget(target);
    return ani;
  }
};

TEST_F(AniPredicateTest, WindowPredicatesMatchTheirKindsOfTheTargetLookedUpBelowTheRoot) {
  // door sits below a "scene" window, and other sits directly under the screen. A predicate naming
  // 'door' must therefore search below the root, not just its children, and must not match a
  // command aimed at another window.
  TGameItem* door = Add<TGameItem>(Add<TWindow>(mScreen, "scene"), "door");
  TGameItem* other = Add<TGameItem>(mScreen, "other");
  auto shake = Ani<TAniShake>(door);
  auto zoom = Ani<TAniZoom>(door);
  auto func = Ani<TAniFunc>(door);
  auto path = Ani<TAniPathMove>(door);
  auto elsewhere = Ani<TAniShake>(other);
  auto untargeted = Ani<TAniShake>(nullptr);

  // With no type, every kind aimed at door matches. A command aimed elsewhere, one with no target
  // and a null command do not.
  auto any = Predicate("{ target = 'door' }");
  ASSERT_NE(any, nullptr);
  for (const TAni* ani : {static_cast<TAni*>(shake.get()), static_cast<TAni*>(zoom.get()),
                          static_cast<TAni*>(func.get())})
    EXPECT_TRUE(any->Matches(ani)) << ani->GetClassName();
  EXPECT_FALSE(any->Matches(elsewhere.get()));
  EXPECT_FALSE(any->Matches(untargeted.get()));
  EXPECT_FALSE(any->Matches(nullptr));

  // 'transform' covers shakes, zooms and path moves but not function commands.
  auto transform = Predicate("{ type = 'transform', target = 'door' }");
  EXPECT_TRUE(transform->Matches(shake.get()));
  EXPECT_TRUE(transform->Matches(zoom.get()));
  EXPECT_TRUE(transform->Matches(path.get()));
  EXPECT_FALSE(transform->Matches(func.get()));

  // Kind names are distinct: 'move' does not match a shake, while 'pathMove' matches the path
  // move.
  auto move = Predicate("{ type = 'move', target = 'door' }");
  EXPECT_FALSE(move->Matches(shake.get()));
  EXPECT_TRUE(Predicate("{ type = 'pathMove', target = 'door' }")->Matches(path.get()));

  // A target that names no window matches nothing.
  EXPECT_FALSE(Predicate("{ target = 'nowhere' }")->Matches(untargeted.get()));
  // Type names are case-sensitive, so 'Move' makes no predicate.
  EXPECT_EQ(Predicate("{ type = 'Move' }"), nullptr);
}

// Case and a trailing space both count in the comparison. A 'command' predicate does not match an
// action even when its text equals the action's table name.
TEST_F(AniPredicateTest, NamedPredicatesCompareTheirTextExactly) {
  auto command = std::make_unique<TAniCommand>();
  command->Start(0, "OpenDoor()");
  auto action = std::make_unique<TAction>();
  action->LoadSteps("Intro");  // no such table: the name alone

  EXPECT_TRUE(Predicate("{ type = 'command', command = 'OpenDoor()' }")->Matches(command.get()));
  EXPECT_FALSE(Predicate("{ type = 'command', command = 'opendoor()' }")->Matches(command.get()));
  EXPECT_FALSE(Predicate("{ type = 'command', command = 'OpenDoor() ' }")->Matches(command.get()));
  EXPECT_FALSE(Predicate("{ type = 'command', command = 'Intro' }")->Matches(action.get()));
  EXPECT_TRUE(Predicate("{ type = 'action', table = 'Intro' }")->Matches(action.get()));
  EXPECT_FALSE(Predicate("{ type = 'action', table = 'intro' }")->Matches(action.get()));
}

}  // namespace
