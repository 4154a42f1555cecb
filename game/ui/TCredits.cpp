/*
 * Implements the scrolling credits window. Init reads the description, builds one item per
 * recognised entry through the items factory and sums the stack height. Update moves the offset
 * each tick, while Draw and GetVisibleItems share ForEachVisible, which lays the stack out from
 * that offset. Entries are marked with their type by the constructor functions that
 * RegisterCreditsBindings defines in Lua.
 */
#include "game/ui/TCredits.h"

#include "core/app/StepRecorder.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TRenderer.h"
#include "core/script/LuaBinding.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/TLuaObjectWrapper.h"

using VK50::TLuaTable;
using VK50::TString;

namespace {

constexpr std::int32_t kAnimPeriodMs = 1;

// Entries are written as calls of these: each marks its table with its own
// name.
const char kTableConstructors[] =
    "function CreditsPadding(t) t.type = 'CreditsPadding' return t end\n"
    "function CreditsImage(t) t.type = 'CreditsImage' return t end\n"
    "function CreditsText(t) t.type = 'CreditsText' return t end\n";

void SetCreditsPaused(TString name, bool paused) {
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  if (manager == nullptr || manager->GetScreen() == nullptr) return;
  // Cast returns null for a missing window or one of another class, so such a name does nothing.
  if (TCredits* credits = TCredits::Cast(VK50::TWindow::FindChild(manager->GetScreen(), name, -1))) {
    credits->SetPaused(paused);
  }
}

}  // namespace

VK50_NO_ICF VK50::TWindow* CreditsWindow() { return new TCredits; }

TCredits::TCredits() { SetOwnTimer(true); }

TCredits::~TCredits() {
  mItems.clear();
  mOnEnd.reset();
}

bool TCredits::IsA(VK50::TTypeIdentity identity) const {
  return identity == TypeIdentity() || TWindowRGBA::IsA(identity);
}

TCredits* TCredits::Cast(VK50::TWindow* window) { return VK50::CastByIdentity<TCredits>(window, TypeIdentity()); }

void TCredits::Init(VK50::TWindowStyle& style) {
  TWindowRGBA::Init(style);
  mPaused = style.GetBool("paused", false);
  mPadding = static_cast<float>(style.GetNumber("padding", 0));
  mSpeed = static_cast<float>(style.GetNumber("speed", 1.0));
  mOffset = static_cast<float>(style.GetNumber("startOffset", 0));
  mWaitTime = static_cast<float>(style.GetNumber("waitTime", 0));
  mOnEnd.reset(style.GetFunction("onEnd"));
  mDefaults = TCreditsTextStyle();
  mDefaults.w = GetWidth();
  // The defaults start fresh with the window's width, so "defaults" overrides only the keys it
  // gives.
  if (std::unique_ptr<TLuaTable> defaults{style.GetTable("defaults")}) mDefaults.ReadFrom(*defaults);
  if (std::unique_ptr<TLuaTable> items{style.GetTable("items")}) BuildItems(*items);
  // BuildItems adds padding after every item, and the last one is removed here. With heights 100
  // and 50 and padding 10, the sum is 110 + 60 = 170, which becomes 160.
  if (mTotalHeight > 0) mTotalHeight -= mPadding;
  if (VK50::TWindowAnim* anim = GetAnim()) anim->Schedule(kAnimPeriodMs);
}

void TCredits::BuildItems(const TLuaTable& items) {
  const std::int32_t count = items.GetLength();
  for (std::int32_t i = 1; i <= count; ++i) {
    // An entry that is not a table is skipped like one of unknown type.
    std::unique_ptr<TLuaTable> entry(items.GetTableAt(i));
    if (entry == nullptr) continue;
    // An unknown or missing "type" gives no item, so the entry is skipped.
    std::unique_ptr<TCreditsItem> item(TCreditsItemsFactory::Get().Create(entry->GetString("type", TString())));
    if (item == nullptr) continue;
    item->Load(*entry, mDefaults);
    const VK50::TRect bounds = item->GetBounds();
    mTotalHeight += static_cast<float>(bounds.bottom - bounds.top) + mPadding;
    mItems.push_back(std::move(item));
  }
}

bool TCredits::Update() {
  TWindowRGBA::Update();
  if (mPaused) return true;
  // The elapsed time comes from the window's own timer when it has one, otherwise from the game
  // frame.
  const float dt = HasOwnTimer() ? GetLastElapsed() : GetGameFrameDelta();
  if (mWaitTime > 0) {
    // The wait counts down first; the tick that ends it does not scroll.
    mWaitTime -= dt;
    if (mWaitTime > 0) return true;
  }
  mOffset -= dt * mSpeed;
  // The stack wraps once its bottom has passed the top: with a total of 160, this happens when the
  // offset drops below -160, and the offset is reset to the window's height.
  if (mOffset < -mTotalHeight) {
    mOffset = static_cast<float>(GetHeight());
    // The callback may close the window: its deletion is queued, so the
    // window is still whole when the call returns.
    if (mOnEnd != nullptr) mOnEnd->Call(0, 0);
  }
  return true;
}

template <typename F>
void TCredits::ForEachVisible(F visit) {
  const float height = static_cast<float>(GetHeight());
  float y = mOffset;
  for (std::size_t i = 0; i < mItems.size(); ++i) {
    const VK50::TRect bounds = mItems[i]->GetBounds();
    const float h = static_cast<float>(bounds.bottom - bounds.top);
    // Partly visible items count. With a height of 600, an offset of -120 and items 100 and 50
    // high with padding 10, the first item ends at -20 and is skipped; the second starts at -10
    // and is visited with centre 15.
    if (y + h >= 0 && y <= height) visit(static_cast<int>(i), y + h / 2);
    y += h + mPadding;
  }
}

std::vector<int> TCredits::GetVisibleItems() {
  std::vector<int> visible;
  ForEachVisible([&visible](int index, float) { visible.push_back(index); });
  return visible;
}

void TCredits::Draw() {
  VK50::TDrawTransform transform(VK50::TVec2(static_cast<float>(GetWidth()) / 2, mOffset), GetEffectiveAlpha(), 1);
  VK50::TRenderer* renderer = VK50::TRenderer::GetInstance();
  // 2D mode is begun only when not already active, and ended only when this call began it.
  const bool began = renderer != nullptr && !renderer->IsIn2d() && renderer->Begin2d();
  // An item partly inside is drawn whole.
  ForEachVisible([this, &transform](int index, float centre) {
    // Index 7 of the transform is set to each item's centre before the item draws.
    transform.transform[7] = centre;
    mItems[static_cast<std::size_t>(index)]->Draw(transform);
  });
  if (began) renderer->End2d();
}

void RegisterCreditsBindings(lua_State* state) {
  VK50::RecordStep("RegisterCreditsBindings");
  if (state == nullptr) return;
  VK50::LuaPushClosure(state, &SetCreditsPaused);
  VK50::LuaRawSetGlobal(state, "Credits_SetPaused");
  // A load or run error leaves its message on the stack, and it is popped there; Credits_SetPaused
  // stays registered.
  if (luaL_loadstring(state, kTableConstructors) != 0 || lua_pcall(state, 0, 0, 0) != 0) lua_pop(state, 1);
}
