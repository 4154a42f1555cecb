/*
 * Implements the Lua-facing animation functions on top of animation lists. Helpers pick a list: a
 * window's scene list, the active or main scene list through the frame hooks, or the game thread's
 * list. Table functions build commands or predicates through the factories and append commands
 * with Add. Window starters check their numbers with AreScriptNumbers, start a new command and
 * hand it to PlaceInSlot, which resumes it and puts it in the window's slot; move starters then
 * repeat themselves on each attached item. Delayed calls are Lua texts built by QueueCall for the
 * main scene list, and the quake chains such texts, each StartAniQuakeMove step queueing the next.
 */
#include "game/items/GameAniFunctions.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "core/foundation/TColor.h"
#include "core/foundation/TVec.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game/base/GameFrameHooks.h"
#include "game/base/GameLuaText.h"
#include "game/base/ItemSetters.h"
#include "game/items/ItemPropertyFunctions.h"
#include "game/items/ItemStateFunctions.h"
#include "game/base/TAni.h"
#include "game/base/TAniFactory.h"
#include "game/base/TAniList.h"
#include "game/base/TGameBase.h"
#include "game/base/TGameThread.h"
#include "game/items/TGameItem.h"
#include "game/items/TGameItemEx.h"

using VK50::TString;
using VK50::TWindow;

namespace {

// Used both to turn whole degrees into radians and inside the quake's sine envelope.
constexpr double kPi = 3.1415927;

// Null when the frame hooks hold no function for the active scene; otherwise whatever the hook
// returns, which may itself be null.
TAniList* ActiveSceneList() {
  const auto& hook = GetGameFrameHooks().activeSceneAniList;
  return hook ? hook() : nullptr;
}

TAniList* MainSceneList() {
  const auto& hook = GetGameFrameHooks().mainSceneAniList;
  return hook ? hook() : nullptr;
}

// The predicate the table's "type" names, loaded from the table; null for a
// type no predicate has.
std::unique_ptr<TAniPredicate> MakePredicate(VK50::TLuaTable* table) {
  // A null table yields no predicate, so StopAniIn, RemoveAniIn and IsAniActiveIn answer false for
  // it.
  if (table == nullptr) return nullptr;
  std::unique_ptr<TAniPredicate> predicate(TAniPredicateFactory::Get().Create(table->GetString("type", TString())));
  // The result of Load is not checked: a created predicate is used whatever its table held.
  if (predicate != nullptr) predicate->Load(*table);
  return predicate;
}

// Whether the window's slot holds a command that still runs.
bool IsSlotRunning(TAniList& list, TWindow* window) {
  // Looks up only (create is false), so asking never adds a slot for the window.
  TAni** slot = TAniList::FindSlot(window, list, false);
  // A slot holding a finished command counts as free, which is how the refuse rule replaces
  // finished commands.
  return slot != nullptr && *slot != nullptr && !(*slot)->IsFinished();
}

// The started command takes the window's slot; the command there before is
// deleted (at the end of a running pass, when it may be the one updating).
void PlaceInSlot(TAniList& list, TWindow* window, TAni* ani) {
  ani->Resume();
  // Create is true here, so a window that had no slot gets one for the new command.
  TAni** slot = TAniList::FindSlot(window, list, true);
  list.Discard(*slot);
  *slot = ani;
}

// The scene list of the window for a refusing starter: null when there is
// no window, no list, or a running command in the window's slot.
TAniList* FreeSlotList(TWindow* window) {
  // The refuse rule lives here: a running command in the slot makes the starter answer false
  // before anything is allocated.
  TAniList* list = window != nullptr ? GetSceneAniList(window) : nullptr;
  return list != nullptr && !IsSlotRunning(*list, window) ? list : nullptr;
}

template <typename Starter>
void ForEachAttached(const TItemRef& item, Starter starter) {
  // A window that is not a game item has no attach list, so nothing follows it.
  const TGameItem* owner = TGameItem::Cast(item.window);
  if (owner == nullptr) return;
  // Each name is looked up on screen; a name that finds no window gives the starter a null window,
  // which it refuses or ignores.
  for (int i = 0; i < owner->GetAttachCount(); ++i) starter(LookUpItem(kScreenLookup, owner->GetAttachName(i)));
}

bool StartMove(const TItemRef& item, float dx, float dy, float time, bool acc) {
  TAniList* list = FreeSlotList(item.window);
  // Only dx and dy are checked here, not the time.
  if (list == nullptr || !AreScriptNumbers(acc ? "StartAniAccMove" : "StartAniMove", {dx, dy})) return false;
  auto* move = new TAniMove;
  // The last argument is false here and true in StartMoveTo, the form that heads for x, y rather
  // than moving by a delta.
  move->Start(item.window, dx, dy, time, acc, false);
  PlaceInSlot(*list, item.window, move);
  return true;
}

// The attached items follow with the delta: "StartAniAccMove" with acc for
// the accelerated form, else "StartAniMove".
void StartMoveTo(const TItemRef& item, float x, float y, float time, bool accForm, float acc) {
  // Unlike StartMove this skips FreeSlotList: the replace rule applies, so a running command in
  // the slot is replaced.
  TAniList* list = item.window != nullptr ? GetSceneAniList(item.window) : nullptr;
  if (list == nullptr || !AreScriptNumbers(accForm ? "StartAniAccMoveTo" : "StartAniMoveTo", {x, y})) return;
  auto* move = new TAniMove;
  // Accelerated only when the form is the accelerated one and acc is above 0. An acc of 0 gives a
  // plain move, and attached items handed that 0 by StartAniAccMove move plainly too.
  move->Start(item.window, x, y, time, accForm && acc > 0, true);
  // The delta comes from the origin the new move recorded at Start, read before PlaceInSlot. An
  // item at 100, 50 sent to 300, 80 passes 200, 30 to each attached item.
  const float dx = x - static_cast<float>(move->GetOriginX());
  const float dy = y - static_cast<float>(move->GetOriginY());
  PlaceInSlot(*list, item.window, move);
  // Attached items get the relative starters, so they follow under the refuse rule and pass the
  // delta on to their own attach lists.
  ForEachAttached(item, [&](const TItemRef& attached) {
    if (accForm) {
      AniApi::StartAniAccMove(attached, dx, dy, time, acc);
    } else {
      AniApi::StartAniMove(attached, dx, dy, time);
    }
  });
}

bool StartRotate(const TItemRef& item, float degrees, float time, bool acc) {
  TAniList* list = FreeSlotList(item.window);
  // This form checks the degrees and the time.
  if (list == nullptr || !AreScriptNumbers(acc ? "StartAniAccRotate" : "StartAniRotate", {degrees, time})) return false;
  auto* rotate = new TAniRotate;
  rotate->Start(item.window, degrees, time);
  // A window that is not a game item does not turn: the command only waits
  // out its time.
  rotate->SetDuration(time);
  // Here acc is only a flag; no rate is given.
  rotate->SetAcc(acc);
  PlaceInSlot(*list, item.window, rotate);
  return true;
}

bool StartZoom(const TItemRef& item, const float* from, float to, float time, float acc) {
  TAniList* list = FreeSlotList(item.window);
  // Without a source, 1.0 is only the value checked. SetSource is not called, so the zoom starts
  // wherever Start puts it.
  const float source = from != nullptr ? *from : 1.0f;
  if (list == nullptr || !AreScriptNumbers("StartAniZoom", {source, to, time, acc})) return false;
  auto* zoom = new TAniZoom;
  zoom->Start(item.window, to, time);
  if (from != nullptr) zoom->SetSource(*from);
  zoom->SetAcc(acc);
  PlaceInSlot(*list, item.window, zoom);
  return true;
}

// Takes the commands of the delayed text out of the list; they are deleted.
bool RemoveCommands(TAniList* list, const TString& command) { return TAniList::RemoveCommands(command, list); }

// A delayed command whose Lua text calls the function with the quoted name
// and the numbers ("%f", six decimals).
void QueueCall(float delay, const char* function, const TString& name, std::initializer_list<double> numbers) {
  // Name "door" with numbers {10, 20, 0.05} gives StartAniMoveTo("door", 10.000000, 20.000000,
  // 0.050000). EscapeLuaString keeps a quote inside the name from ending the string. A value below
  // 0.0000005 prints as 0.000000.
  TString text = TString(function) + TString("(\"") + EscapeLuaString(name) + TString("\"");
  for (double number : numbers) text.Append(TString::Printf(", %f", number));
  text.Append(TString(")"));
  TAniList::AddCommand(MainSceneList(), delay, text);
}

// A quake's step queues the next one until its time is out: refused at the
// call (logged once) unless the shake is a finite number, the rate above 0
// and every step moves the time on (a step lost in the time's rounding would
// queue itself every frame for ever).
bool IsQuakeStep(const char* function, float amplitude, float rate, float t, float total) {
  // A rate of 0 gives an infinite step and is refused by the rate test as well. In float, 1e8 +
  // 0.5 equals 1e8, so a t of 1e8 at a rate of 2 fails the last test.
  const float step = 1 / rate;
  if (std::isfinite(amplitude) && rate > 0 && std::isfinite(step) && std::isfinite(t) && std::isfinite(total) &&
      t + step > t) {
    return true;
  }
  VK50::Log(VK50::FormatString("ERROR: %s: refused a shake, rate or time that is not a usable number", function));
  return false;
}

}  // namespace

// Null when there is no game or the game has no thread.
TAniList* GetGlobalAniList() {
  TGameBase* game = TGameBase::Get();
  TGameThread* thread = game != nullptr ? game->GetGameThread() : nullptr;
  return thread != nullptr ? &thread->GetAniList() : nullptr;
}

TAniList* GetOwnerAniList(VK50::TLuaTable* table) {
  if (table == nullptr) return nullptr;
  // Truncation makes 1.7 select 1. A missing "owner" selects the target's scene list; any other
  // value, NaN included, matches no branch and gives null.
  const double owner = std::trunc(table->GetNumber("owner", TGameBase::kParentGameScene));
  if (owner == TGameBase::kParentGameScene) {
    // A missing or unknown "target" gives a null window and so no list.
    TWindow* target = LookUpItem(kGameLookup, table->GetString("target", TString())).window;
    return target != nullptr ? GetSceneAniList(target) : nullptr;
  }
  if (owner == TGameBase::kActiveGameScene) return ActiveSceneList();
  if (owner == TGameBase::kMainGameScene) return MainSceneList();
  if (owner == TGameBase::kGlobal) return GetGlobalAniList();
  return nullptr;
}

TAniList* GetActionAniList() {
  // The main scene list is used only when the active one is null.
  TAniList* active = ActiveSceneList();
  return active != nullptr ? active : MainSceneList();
}

bool StopAniIn(TAniList* list, VK50::TLuaTable* table) {
  // The predicate is built even when the list is null, and its unique_ptr deletes it on every
  // return.
  std::unique_ptr<TAniPredicate> predicate = MakePredicate(table);
  return list != nullptr && predicate != nullptr && TAniList::StopMatching(*list, *predicate);
}

bool RemoveAniIn(TAniList* list, VK50::TLuaTable* table) {
  std::unique_ptr<TAniPredicate> predicate = MakePredicate(table);
  return list != nullptr && predicate != nullptr && TAniList::RemoveMatching(*list, *predicate);
}

bool IsAniActiveIn(TAniList* list, VK50::TLuaTable* table) {
  std::unique_ptr<TAniPredicate> predicate = MakePredicate(table);
  if (list == nullptr || predicate == nullptr) return false;
  // Only the first match is looked at: a finished first match answers false even when a later
  // match still runs.
  const TAni* ani = TAniList::FindFirstMatching(*predicate, *list);
  return ani != nullptr && !ani->IsFinished();
}

bool StartAniFunc(TWindow* window, VK50::TLuaFunction* function) {
  auto ani = std::make_unique<TAniFunc>();
  // The function is handed over before the list check, so on failure the unique_ptr deletes the
  // command along with it.
  ani->SetFunction(function);
  TAniList* list = window != nullptr ? GetSceneAniList(window) : nullptr;
  if (list == nullptr) return false;
  ani->SetTarget(window);
  ani->Resume();
  // Appended with Add, so no slot is searched and no command is replaced.
  list->Add(ani.release());
  return true;
}

namespace AniApi {

bool StartAni(VK50::TLuaTable* table) {
  TAniList* list = GetOwnerAniList(table);
  if (list == nullptr) return false;
  // An unknown "type" yields null and the answer false. A command whose Load fails is deleted by
  // the unique_ptr.
  std::unique_ptr<TAni> ani(TAniFactory::Get().Create(table->GetString("type", TString())));
  if (ani == nullptr || !ani->Load(*table)) return false;
  ani->Resume();
  list->Add(ani.release());
  return true;
}

bool StopAni(VK50::TLuaTable* table) { return StopAniIn(GetOwnerAniList(table), table); }

bool RemoveAni(VK50::TLuaTable* table) { return RemoveAniIn(GetOwnerAniList(table), table); }

bool IsAniActive(VK50::TLuaTable* table) { return IsAniActiveIn(GetOwnerAniList(table), table); }

bool StartAniMove(const TItemRef& item, float dx, float dy, float time) {
  // Attached items follow only when the item's own start succeeded.
  if (!StartMove(item, dx, dy, time, false)) return false;
  ForEachAttached(item, [&](const TItemRef& attached) { StartAniMove(attached, dx, dy, time); });
  return true;
}

bool StartAniAccMove(const TItemRef& item, float dx, float dy, float time, float acc) {
  // Whether acc is above 0 picks the accelerated form; the attached items get the raw acc and
  // decide the same way.
  if (!StartMove(item, dx, dy, time, acc > 0)) return false;
  ForEachAttached(item, [&](const TItemRef& attached) { StartAniAccMove(attached, dx, dy, time, acc); });
  return true;
}

// The void form cannot report a refusal to the script.
void StartAniMoveTo(const TItemRef& item, float x, float y, float time) { StartMoveTo(item, x, y, time, false, 0); }

void StartAniAccMoveTo(const TItemRef& item, float x, float y, float time, float acc) {
  StartMoveTo(item, x, y, time, true, acc);
}

bool StartAniRotate(const TItemRef& item, float degrees, float time) { return StartRotate(item, degrees, time, false); }

bool StartAniAccRotate(const TItemRef& item, float degrees, float time) {
  return StartRotate(item, degrees, time, true);
}

bool StartAniZoom(const TItemRef& item, float zoom, float time) { return StartZoom(item, nullptr, zoom, time, 0); }

bool StartAniZoomAcc(const TItemRef& item, float zoom, float time, float acc) {
  return StartZoom(item, nullptr, zoom, time, acc);
}

bool StartAniZoomFrom(const TItemRef& item, float from, float to, float time) {
  return StartZoom(item, &from, to, time, 0);
}

// Reorders the arguments to StartZoom's time-then-acc order.
bool StartAniZoomFromAcc(const TItemRef& item, float from, float to, float acc, float time) {
  return StartZoom(item, &from, to, time, acc);
}

bool StartAniShake(const TItemRef& item, float rx, float ry, float speed) {
  TAniList* list = FreeSlotList(item.window);
  // The shake checks its radii and speed; it has no time argument.
  if (list == nullptr || !AreScriptNumbers("StartAniShake", {rx, ry, speed})) return false;
  auto* shake = new TAniShake;
  shake->SetTarget(item.window);
  shake->Setup(rx, ry, speed);
  PlaceInSlot(*list, item.window, shake);
  return true;
}

bool StartAniPathMove(const TItemRef& item, VK50::TLuaTable* path) {
  TAniList* list = FreeSlotList(item.window);
  // A null path is refused, but LoadPath's outcome is not checked.
  if (list == nullptr || path == nullptr) return false;
  auto* move = new TAniPathMove;
  move->LoadPath(item.window, *path);
  PlaceInSlot(*list, item.window, move);
  return true;
}

bool StartAniFunction(const TItemRef& item, TString function) {
  VK50::TScript* script = VK50::GetGuiScript();
  if (item.window == nullptr || script == nullptr) return false;
  // Null when the GUI script defines no global function of that name.
  VK50::TLuaFunction* handle = script->GetGlobalFunction(function.Data());
  if (handle == nullptr) return false;
  // StartAniFunc's answer is not passed on: the result is true once the function is found.
  StartAniFunc(item.window, handle);
  return true;
}

bool StopAniFunction(const TItemRef& item) {
  if (item.window == nullptr) return false;
  if (TAniList* list = GetSceneAniList(item.window)) {
    // Matching is by the window, with the predicate typed on TAni.
    TWindowAniPredicate<TAni> predicate;
    predicate.SetWindow(item.window);
    TAniList::RemoveMatching(*list, predicate);
  }
  // True even when the window has no scene list.
  return true;
}

void StopAniTransform(const TItemRef& item) {
  TAniList* list = item.window != nullptr ? GetSceneAniList(item.window) : nullptr;
  TAni** slot = list != nullptr ? TAniList::FindSlot(item.window, *list, false) : nullptr;
  // The slot's command is stopped whether it still runs or not. It is not taken out of the list
  // here.
  if (slot != nullptr && *slot != nullptr) (*slot)->Stop();
}

bool IsItemAniTransform(const TItemRef& item) {
  TAniList* list = item.window != nullptr ? GetSceneAniList(item.window) : nullptr;
  return list != nullptr && IsSlotRunning(*list, item.window);
}

void StartAniAlpha(const TItemRef& item, float alpha, float time) {
  // Windows that are not RGBA windows are ignored without a message.
  if (TWindowRGBA* window = TWindowRGBA::Cast(item.window)) window->FadeTo(alpha, time);
}

bool StartAniSize(const TItemRef& item, float scale, float time) {
  TGameItem* found = TGameItem::Cast(item.window);
  if (found == nullptr) return false;
  found->StartSizeAnimation(scale, time);
  return true;
}

bool StartAniItemFound(const TItemRef& item, float time) {
  TGameItem* found = TGameItem::Cast(item.window);
  if (found == nullptr) return false;
  found->UpdateCenter();
  found->StartBounce(time);
  return true;
}

void StartAniColor(const TItemRef& item, float time, VK50::TLuaTable* colours) {
  TGameItem* found = TGameItem::Cast(item.window);
  // When both casts succeed the game item's morph is used.
  TGameItemEx* spline = TGameItemEx::Cast(item.window);
  if ((found == nullptr && spline == nullptr) || colours == nullptr) return;
  // Lua indices 1 and 2. A missing first colour is transparent black (0, 0, 0, 0); a missing
  // second repeats the first.
  const VK50::TVec4 first = colours->GetVec4At(1, VK50::TVec4{0, 0, 0, 0});
  const VK50::TVec4 second = colours->GetVec4At(2, first);
  const VK50::TColor from{first.x, first.y, first.z, first.w}, to{second.x, second.y, second.z, second.w};
  if (found != nullptr) {
    found->StartColorMorph(time, from, to);
  } else {
    spline->StartColorMorph(time, from, to);
  }
}

// All delays count from the call: the zoom after the item appeared, the
// first shake step after the zoom, the move back one step before the shake
// ends, the hiding one step after it.
bool StartAniQuake(TString name, float amplitude, float rate, float time) {
  // The whole quake is checked once at t 0, with the total time.
  if (!IsQuakeStep("StartAniQuake", amplitude, rate, 0, time)) return false;
  float appearDelay = 0;
  if (!ItemApi::IsItemShownByName(name)) {
    // A hidden item first appears over a fifteenth of the time, and the zoom, the shake and the
    // hiding are all pushed back by that delay.
    appearDelay = time / 15;
    ItemApi::AppearItemByName(name, time / 15);
  }
  const float zoomTime = time / 15;
  QueueCall(appearDelay, "StartAniZoom", name, {1.005, zoomTime});
  // With a time of 1.5 and a rate of 20: appearing and zooming take 0.1 each, the shake 1.1 and
  // one step 0.05.
  const float shakeTime = time * 11 / 15;
  const float step = 1 / rate;
  // The position is read now, before any queued step runs; index 0 is x and 1 is y. This is the
  // centre the shake circles and the point the item is moved back to.
  const float x = ItemApi::GetItemPosByName(name, 0);
  const float y = ItemApi::GetItemPosByName(name, 1);
  // The first shake step starts at t 0, with the shake time as its total.
  QueueCall(zoomTime + appearDelay, "StartAniQuakeMove", name, {x, y, amplitude, rate, 0.0, shakeTime});
  QueueCall(shakeTime - step, "StartAniMoveTo", name, {x, y, step});
  // DisappearItem gets 0 when the item was already shown, and otherwise the fifteenth it took to
  // appear.
  QueueCall(shakeTime + zoomTime + appearDelay + step, "DisappearItem", name, {appearDelay});
  return true;
}

void StartAniQuakeMove(TString name, float cx, float cy, float amplitude, float rate, float t, float total) {
  if (!AreScriptNumbers("StartAniQuakeMove", {cx, cy})) return;
  if (!IsQuakeStep("StartAniQuakeMove", amplitude, rate, t, total)) return;
  const float step = 1 / rate;
  // A step runs only while more than one step of time remains after it, which ends the chain.
  if (!(total - step > t)) return;
  // The direction is random, in whole degrees.
  const double angle = static_cast<double>(std::rand() % 360) * kPi / 180;
  // The envelope is 0 at the start, full at half the total and back to 0 at the end; with a total
  // of 1.1, t 0.55 gives the full amplitude.
  const double amp = std::sin(kPi * t / total) * amplitude;
  // An angle of 0 offsets only y, by minus amp; an angle of 90 degrees offsets only x, by plus
  // amp.
  ItemApi::SetItemPosByName(name, static_cast<float>(cx + std::sin(angle) * amp),
                            static_cast<float>(cy - std::cos(angle) * amp));
  // The next step comes one step later, with t advanced by that step.
  QueueCall(step, "StartAniQuakeMove", name, {cx, cy, amplitude, rate, t + step, total});
}

void DelayedCommand(float time, TString command) { TAniList::AddCommand(MainSceneList(), time, command); }

void DelayedHookCall(float time, const char* hook) { TAniList::AddHookCall(MainSceneList(), time, hook); }

bool RemoveDelayedCommand(TString command) { return RemoveCommands(MainSceneList(), command); }

// Scene forms use the active scene's list, while the plain forms use the main scene's.
void SceneDelayedCommand(float time, TString command) { TAniList::AddCommand(ActiveSceneList(), time, command); }

bool RemoveSceneDelayedCommand(TString command) { return RemoveCommands(ActiveSceneList(), command); }

namespace {

// Only whether the table exists matters; the unique_ptr frees the handle at once.
bool HasGlobalTable(const TString& name) {
  VK50::TScript* script = VK50::GetGuiScript();
  std::unique_ptr<VK50::TLuaTable> table(script != nullptr ? script->GetGlobalTable(name.Data()) : nullptr);
  return table != nullptr;
}

}  // namespace

bool StartAction(TString name) {
  // An action needs a global Lua table of its name before any list is asked.
  if (!HasGlobalTable(name)) return false;
  TAniList* list = GetActionAniList();
  return list != nullptr && TAniList::StartAction(name, *list);
}

bool StartGlobalAction(TString name) {
  if (!HasGlobalTable(name)) return false;
  TAniList* list = GetGlobalAniList();
  return list != nullptr && TAniList::StartAction(name, *list);
}

bool StopAction(TString name) {
  TAniList* list = GetActionAniList();
  if (list == nullptr) return false;
  // Create is false. The answer is true whenever a list exists, whether or not an action was found
  // to stop.
  TAni** slot = TAniList::FindActionSlot(*list, name, false);
  if (slot != nullptr && *slot != nullptr) (*slot)->Stop();
  return true;
}

}  // namespace AniApi
