#include "game/items/WindowTreeState.h"

#include <cstring>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TBuffer.h"
#include "core/foundation/TDrawTransform.h"
#include "core/gui/TWindow.h"
#include "game/base/GameWindowLookup.h"
#include "game/items/SaveSpiders.h"
#include "game/base/TGameBase.h"
#include "game/items/TGameItem.h"

using VK50::TBuffer;
using VK50::TString;
using VK50::TWindow;

namespace {

TBuffer* sCurrentSaveBuffer = nullptr;

// The parts of a state before its records; false for another tag (the
// buffer then stands 4 bytes further) or a short buffer.
bool ReadHeader(TBuffer& buffer, bool withRootVisibility, std::int32_t& tag, bool& rootVisible) {
  tag = buffer.ReadInt();
  if (buffer.Failed() || (tag != kWindowTreeTag && tag != kWindowTreeTagAlt)) return false;
  rootVisible = withRootVisibility && buffer.ReadByte() != 0;
  return !buffer.Failed();
}

// The window a script names, anywhere below the screen window.
TWindow* FindScriptWindow(const TString& name) {
  TWindow* root = GetRootWindow();
  return root != nullptr ? TWindow::FindChild(root, name, -1) : nullptr;
}

void FailLoad(const char* what) {
  VK50::Log(VK50::FormatString("ERROR: [DeserializeWindowTree] damaged window state: %s", what));
  sCurrentSaveBuffer = nullptr;
}

}  // namespace

TBuffer* GetCurrentSaveBuffer() { return sCurrentSaveBuffer; }
void SetCurrentSaveBuffer(TBuffer* buffer) { sCurrentSaveBuffer = buffer; }

void SerializeWindowTree(TBuffer& buffer, TWindow* root, bool withRootVisibility) {
  buffer.AppendInt(kWindowTreeTag);
  if (withRootVisibility) buffer.AppendByte((root->GetFlags() & VK50::kWindowVisible) != 0 ? 1 : 0);
  sCurrentSaveBuffer = &buffer;
  ItemsSerializePrepare prepare;
  root->VisitChildren(prepare, false);
  SerializeSpider saver(SerializeSpider::kSave);
  saver.Visit(root);
  saver.WriteRecords(buffer);
}

std::int32_t DeserializeWindowTree(TBuffer& buffer, TGameBase* game, TWindow* root, bool withRootVisibility) {
  std::int32_t tag = 0;
  bool rootVisible = false;
  if (!ReadHeader(buffer, withRootVisibility, tag, rootVisible)) {
    if (buffer.Failed()) {
      FailLoad("cut short");
      return 0;
    }
    if (game == nullptr) game = TGameBase::Get();
    if (game != nullptr) game->SetSaveState(0);
    return 0;
  }
  // Every record is read before anything is applied, so that a damaged
  // state changes no window.
  SerializeSpider loader(SerializeSpider::kLoad);
  if (!loader.ReadRecords(buffer)) {
    FailLoad("bad records");
    return 0;
  }
  if (withRootVisibility) {
    if (TGameItem* item = TGameItem::Cast(root)) item->CancelFade();
    root->SetFlag(VK50::kWindowVisible, rootVisible);
  }
  sCurrentSaveBuffer = &buffer;
  loader.Visit(root);
  // A record its window refused is damage of the whole state, as a record
  // that does not read: the caller must not go on as if it were applied.
  if (!loader.Succeeded()) {
    FailLoad("a window refused its saved data");
    return 0;
  }
  return tag;
}

bool SkipWindowTree(TBuffer& buffer, bool withRootVisibility) {
  std::int32_t tag = 0;
  bool rootVisible = false;
  if (!ReadHeader(buffer, withRootVisibility, tag, rootVisible)) return false;
  SerializeSpider skipped(SerializeSpider::kLoad);
  return skipped.ReadRecords(buffer);
}

void SerializeWindow(TString name) {
  TBuffer* buffer = sCurrentSaveBuffer;
  if (buffer == nullptr) return;
  if (TWindow* window = FindScriptWindow(name)) {
    SerializeWindowTree(*buffer, window, true);
    return;
  }
  buffer->AppendInt(kWindowTreeTag);
  buffer->AppendByte(0);
  buffer->AppendInt(0);
}

void DeserializeWindow(TString name) {
  TBuffer* buffer = sCurrentSaveBuffer;
  if (buffer == nullptr) return;
  if (TWindow* window = FindScriptWindow(name)) {
    DeserializeWindowTree(*buffer, TGameBase::Get(), window, true);
  } else if (!SkipWindowTree(*buffer, true)) {
    FailLoad("no state to read past");
  }
}
