#include "game/items/ISpySeams.h"

#include "game/core/TGame.h"
#include "game/items/ItemScript.h"
#include "game/items/ItemSeams.h"
#include "game/items/ItemVisitors.h"
#include "game/items/TGameItem.h"

using VK50::TString;
using VK50::TWindow;

void AddISpyDebugLine(const TString& text) { RecordSeamCall("TDebugWindow::AddLine", text); }

TString GetISpyItemString(const TString& name, const TString&) { return GetStringLabel(name); }

void DisappearISpyItem(TWindow* scene, const TString& name, float seconds) {
  TWindow* root = TGame::Get() != nullptr ? static_cast<TWindow*>(TGame::Get()) : scene;
  AppearItemSpider spider(name, seconds, 0.0f, AppearItemSpider::kDisappear);
  root->VisitChildren(spider, false);
}

TString GetISpyItemHudImage(const TString& name) {
  TGameItem* item = TGameItem::Cast(FindBelowGameWindow(name));
  if (item == nullptr) return TString();
  return item->GetHudImageName().HasText() ? item->GetHudImageName() : item->GetImageName();
}
