/*
 * Saves and restores a window tree's state through visitors. ItemsSerializePrepare settles item
 * transitions (landed finds, fades, moves, image swaps and drags) so the tree holds final values
 * before a save. SerializeSpider visits children before each window: on save it pushes one
 * TWinState per window, which WriteRecords writes out; on load ReadRecords must fill the records
 * first, then each visit matches the window to a record by name and key and applies visibility,
 * position and nested data. SerializeScenesCommonSpider does the same for image windows and
 * hidden-object scenes, matching by key only, and runs its own visit inside Save and Load. Damaged
 * data sets a failure flag; the walk goes on.
 */
#include "game/items/SaveSpiders.h"

#include <cstring>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/gui/TText.h"
#include "core/gui/TWindow.h"
#include "game/base/GameWindowLookup.h"
#include "game/base/SavedRanges.h"
#include "game/base/TAni.h"
#include "game/base/TImageWindow.h"
#include "game/fx/TFxEmitter.h"
#include "game/items/TGameInventory.h"
#include "game/items/TGameItem.h"
#include "game/items/TISpyWindow.h"

using VK50::FormatString;
using VK50::TBuffer;
using VK50::TString;
using VK50::TWindow;

namespace {

constexpr std::int32_t kNestedChunk = 128;

// Unread bytes; readers divide this by a record's smallest size to refuse counts the buffer could
// not hold.
std::int32_t BytesLeft(const TBuffer& buffer) { return buffer.GetSize() - buffer.GetPosition(); }

// Compares the whole fixed-size digest byte for byte; callers check the valid flags themselves.
bool SameDigest(const TWindowKey& a, const TWindowKey& b) {
  return std::memcmp(a.digest, b.digest, sizeof a.digest) == 0;
}

// Forgets the window's animation task and restarts its timer.
void DetachAnimation(TWindow* window) {
  // A window without an animation keeps its timer running.
  if (!window->HasAnim()) return;
  window->DetachAnim();
  window->ResetTimer();
}

// An empty name for a window with no parent, so the log line still formats.
TString ParentName(const TWindow* window) {
  return window->GetParent() != nullptr ? window->GetParent()->GetName() : TString();
}

}  // namespace

// Made lazily, so a record whose window wrote nothing keeps HasNested false and Serialize writes
// only the 0 flag byte.
TBuffer& TWinState::GetNested() {
  if (mNested == nullptr) mNested = std::make_unique<TBuffer>(new TBuffer::TChunkGrowthStrategy(kNestedChunk));
  return *mNested;
}

// Field order must match Deserialize exactly; className and applied are not written. With an empty
// name and no nested buffer the record takes 4+16+1+1+1+4+4+1 = 32 bytes, which is kMinBytes.
void TWinState::Serialize(TBuffer& buffer) {
  buffer.AppendString(name);
  WriteWindowKey(buffer, key);
  buffer.AppendByte(visible);
  buffer.AppendByte(inInventory);
  buffer.AppendInt(x, saved_range::kIntPixels);
  buffer.AppendInt(y, saved_range::kIntPixels);
  buffer.AppendByte(mNested != nullptr ? 1 : 0);
  if (mNested != nullptr) buffer.AppendBlob(mNested->GetData(), mNested->GetSize());
}

// All fields are read even after a failed read; the buffer's failure flag decides the result at
// the end.
bool TWinState::Deserialize(TBuffer& buffer) {
  name = buffer.ReadString();
  ReadWindowKey(buffer, key);
  visible = buffer.ReadByte();
  inInventory = buffer.ReadByte();
  x = buffer.ReadInt(saved_range::kIntPixels);
  y = buffer.ReadInt(saved_range::kIntPixels);
  const bool hasNested = buffer.ReadByte() != 0;
  // Dropping any earlier nested buffer makes a record saved without one read back as HasNested
  // false.
  mNested.reset();
  // ReadBlob fills a freshly made nested buffer; a refused blob makes the whole record damaged.
  if (hasNested && !buffer.Failed() && !buffer.ReadBlob(GetNested())) return false;
  return !buffer.Failed();
}

// Children are settled first, so a parent is handled only after its whole subtree.
bool ItemsSerializePrepare::Visit(TWindow* window) {
  window->VisitChildren(*this, false);
  TGameItem* item = TGameItem::Cast(window);
  if (item == nullptr) return true;

  // A find counts from its click: one still on its way to the list lands
  // now, so that the save keeps it found.
  if (item->HasState(itIspyEliminate) && item->IsShown()) item->LandFindNow();
  // A fade heading to alpha 0 is treated like elimination: the animation is dropped and, unless
  // the item is a find being eliminated, the fade is cancelled and the item hidden at once.
  const bool fadingOut = item->GetFade() != nullptr && item->GetFade()->GetTargetAlpha() == 0;
  if (fadingOut || item->IsEliminating()) {
    DetachAnimation(item);
    if (!item->HasState(itIspyEliminate)) {
      item->CancelFade();
      item->SetFlag(VK50::kWindowVisible, false);
    }
  }
  // An image swap is ended with the hud image at full factor.
  if (item->IsSwappingImages()) {
    DetachAnimation(item);
    item->SetSwappingImages(false);
    item->SetHudImageFactor(1.0f);
  }
  // A move into the inventory is finished by hand: the inventory's entry for the item gains one
  // and the moving item is hidden. Example: an entry counting 2 is saved as 3.
  if (item->IsMoving()) {
    DetachAnimation(item);
    if (item->HasState(itInInventory)) {
      item->SetMoving(false);
      TGameInventory* inventory = TGameInventory::Get();
      if (TGameItem* entry = inventory != nullptr ? inventory->FindItem(item) : nullptr) {
        entry->SetCount(entry->GetCount() + 1);
      }
      item->SetFlag(VK50::kWindowVisible, false);
    }
    // A moving item outside the inventory and not a find, with a texture and no animation name,
    // takes its hud image at factor 0.
    if (item->HasTexture() && !item->HasState(itInInventory) && !item->HasState(itIspyEliminate) &&
        !item->GetAnimationName().HasText()) {
      item->SetImageName(item->GetHudImageName());
      item->SetHudImageFactor(0.0f);
    }
  }
  // The item named as dragged onto this one, if it waits in itGoEliminate, has that state cleared
  // to 0 and is hidden before the save.
  if (item->GetDragItemName().HasText()) {
    TGameItem* dragged = TGameItem::Cast(TWindow::FindChild(GetRootWindow(), item->GetDragItemName(), -1));
    if (dragged != nullptr && dragged->HasState(itGoEliminate)) {
      dragged->ApplyState(itGoEliminate, 0);
      dragged->SetFlag(VK50::kWindowVisible, false);
    }
  }
  return true;
}

// The records are raw pointers owned by the spider and freed here.
SerializeSpider::~SerializeSpider() { ClearRecords(); }

void SerializeSpider::ClearRecords() {
  for (TWinState* record : mRecords) delete record;
  mRecords.clear();
}

// A non-serializable entity is skipped with its whole subtree and does not advance the counter.
bool SerializeSpider::Visit(TWindow* window) {
  TSerializeEntity* entity = CastToSerializeEntity(window);
  if (entity != nullptr && !entity->IsSerializable()) return true;
  // Children first: records are pushed in post-order, the same order a load visits the tree in.
  window->VisitChildren(*this, false);
  // Texts and effect emitters of a hidden-object scene are rebuilt with it.
  const bool sceneChild = window->GetParent() != nullptr && TISpyWindow::Cast(window->GetParent()) != nullptr &&
                          (VK50::CastToText(window) != nullptr || window->IsA(VK50::TypeIdentityOf(&FxEmitter)));
  // Skipped scene children still advance mCounter without a record, so the counter serves only as
  // a first guess into the records.
  if (!sceneChild) {
    if (mAction == kSave) {
      Save(window);
    } else {
      Load(window);
    }
  }
  ++mCounter;
  return true;
}

// Copies name, key, top-left corner, class and visibility; the in-inventory byte is 1 only for a
// usable item the inventory holds.
void SerializeSpider::Save(TWindow* window) {
  auto* record = new TWinState;
  record->name = window->GetName();
  record->key = GetWindowKey(window);
  record->x = window->GetRect().left;
  record->y = window->GetRect().top;
  record->className = window->GetClassName();
  record->visible = (window->GetFlags() & VK50::kWindowVisible) != 0 ? 1 : 0;
  if (TGameItem* item = TGameItem::Cast(window)) {
    TGameInventory* inventory = TGameInventory::Get();
    record->inInventory = item->HasState(itUsable) && inventory != nullptr && inventory->HoldsItem(item) ? 1 : 0;
  }
  // A text window's string and a serialize entity's own data both go into the record's nested
  // buffer.
  if (VK50::TText* text = VK50::CastToText(window)) record->GetNested().AppendString(text->GetText());
  if (TSerializeEntity* entity = CastToSerializeEntity(window)) entity->Serialize(record->GetNested());
  mRecords.push_back(record);
}

// A record matches on equal name and either two valid keys with equal digests or a record flagged
// in-inventory, whose key is then ignored.
TWinState* SerializeSpider::GetSavedWindowState(const TString& name, const TWindowKey& key) {
  const auto matches = [&](const TWinState* record) {
    if (!(record->name == name)) return false;
    return (record->key.valid && key.valid && SameDigest(record->key, key)) || record->inInventory != 0;
  };
  const auto logApplied = [&] {
    VK50::Log(FormatString("[GetSavedWindowState] WindowState for item '%s' is deserialized!", name));
  };
  // Fast path: the record at the visit counter. Example: the fifth window visited (mCounter 4)
  // first tries mRecords[4].
  if (mCounter >= 0 && mCounter < static_cast<std::int32_t>(mRecords.size())) {
    TWinState* hinted = mRecords[static_cast<std::size_t>(mCounter)];
    if (matches(hinted)) {
      // A used match is only logged and the search goes on, so duplicate names with equal keys
      // fall through to later unused records.
      if (!hinted->applied) return hinted;
      logApplied();
    }
  }
  // Counted for GetScanCount; the scan returns the first unused match in record order.
  ++mScans;
  for (TWinState* record : mRecords) {
    if (!matches(record)) continue;
    if (!record->applied) return record;
    logApplied();
  }
  return nullptr;
}

void SerializeSpider::Load(TWindow* window) {
  TWinState* record = GetSavedWindowState(window->GetName(), GetWindowKey(window));
  if (record == nullptr) {
    if (TGameItem::Cast(window) != nullptr) {
      // Not in the save (taken already, say): it stays hidden and unhinted.
      window->SetName(window->GetName() + TString("_removed"));
      window->SetFlag(VK50::kWindowVisible, false);
    } else {
      // Other windows with no record keep their current state; a log line names them and their
      // parent.
      VK50::Log(FormatString("[Deserialize] GetSavedWindowState return NULL: name: %s, parentName: %s",
                             window->GetName(), ParentName(window)));
    }
    return;
  }
  // Marked used before applying, so a record whose nested data proves damaged is not handed out
  // again.
  record->applied = true;
  window->SetFlag(VK50::kWindowVisible, record->visible != 0);
  window->SetPosition(record->x, record->y);
  if (!record->HasNested()) return;
  TBuffer& nested = record->GetNested();
  // Reading starts at the front of the nested buffer whatever its position was.
  nested.SetPosition(0);
  bool ok = true;
  if (TSerializeEntity* entity = CastToSerializeEntity(window)) {
    ok = entity->Deserialize(nested);
  } else if (VK50::TText* text = VK50::CastToText(window)) {
    const TString saved = nested.ReadString();
    ok = !nested.Failed();
    if (ok) text->SetText(saved);
  }
  // The failure is kept in mFailed for Succeeded; the walk continues with the other windows.
  if (!ok) {
    VK50::Log(FormatString("ERROR: [Deserialize] damaged saved state of %s", window->GetName()));
    mFailed = true;
  }
}

// Count first, then each record in visit order: the layout ReadRecords expects.
void SerializeSpider::WriteRecords(TBuffer& buffer) const {
  buffer.AppendInt(static_cast<std::int32_t>(mRecords.size()));
  for (TWinState* record : mRecords) record->Serialize(buffer);
}

bool SerializeSpider::ReadRecords(TBuffer& buffer) {
  ClearRecords();
  const std::int32_t count = buffer.ReadInt();
  // The count must fit kMaxRecords and the bytes left at kMinBytes (32) per record. Example: 320
  // bytes left allow at most 10 records.
  bool ok = !buffer.Failed() && count >= 0 && count <= kMaxRecords && count <= BytesLeft(buffer) / TWinState::kMinBytes;
  for (std::int32_t i = 0; ok && i < count; ++i) {
    auto* record = new TWinState;
    // Each record is pushed before it is read, so ClearRecords also frees a half-read one.
    mRecords.push_back(record);
    ok = record->Deserialize(buffer);
  }
  if (!ok) {
    VK50::Log(FormatString("ERROR: SerializeSpider: damaged window states (%d records)", count));
    // All or nothing: a damaged buffer leaves no records at all.
    ClearRecords();
  }
  return ok;
}

// Post-order like SerializeSpider, but with no skipping and no counter.
bool SerializeScenesCommonSpider::Visit(TWindow* window) {
  window->VisitChildren(*this, false);
  if (mAction == kSave) {
    SaveWindow(window);
  } else {
    LoadWindow(window);
  }
  return true;
}

void SerializeScenesCommonSpider::SaveWindow(TWindow* window) {
  TImageWindow* image = TImageWindow::Cast(window);
  TISpyWindow* scene = TISpyWindow::Cast(window);
  // Only serializable image windows and hidden-object scenes get a record; a window that is both
  // is saved as an image.
  if ((image == nullptr || !image->IsSerializable()) && (scene == nullptr || !scene->IsSerializable())) return;
  auto record = std::make_unique<TRecord>();
  record->key = GetWindowKey(window);
  if (image != nullptr) {
    image->SaveCommon(record->buffer);
    const auto& flags = image->GetFlagMap();
    record->buffer.AppendInt(static_cast<std::int32_t>(flags.size()));
    // After SaveCommon's data come the flag count, then a name and a 0/1 byte per flag, the order
    // LoadWindow reads back.
    for (const auto& [name, flag] : flags) {
      record->buffer.AppendString(name);
      record->buffer.AppendByte(flag ? 1 : 0);
    }
  } else {
    scene->SaveNames(record->buffer);
  }
  mRecords.push_back(std::move(record));
}

// The first record with a valid, equal key decides: if it is already used the answer is null
// rather than a later match.
SerializeScenesCommonSpider::TRecord* SerializeScenesCommonSpider::FindRecord(const TWindowKey& key) {
  for (auto& record : mRecords) {
    if (record->key.valid && SameDigest(record->key, key)) return record->applied ? nullptr : record.get();
  }
  return nullptr;
}

void SerializeScenesCommonSpider::LoadWindow(TWindow* window) {
  TImageWindow* image = TImageWindow::Cast(window);
  TISpyWindow* scene = TISpyWindow::Cast(window);
  if ((image == nullptr || !image->IsSerializable()) && (scene == nullptr || !scene->IsSerializable())) return;
  TRecord* record = FindRecord(GetWindowKey(window));
  if (record == nullptr) return;
  // Marked used before reading, so a damaged record is not tried again for another window.
  record->applied = true;
  TBuffer& buffer = record->buffer;
  bool ok = true;
  if (image != nullptr) {
    ok = image->LoadCommon(buffer);
    auto& flags = image->GetFlagMap();
    // Flags are cleared first, so a damaged list leaves only the entries read before the damage.
    flags.clear();
    const std::int32_t count = buffer.ReadInt();
    // Each entry takes at least a length word and its flag byte.
    ok = ok && !buffer.Failed() && count >= 0 && count <= BytesLeft(buffer) / 5;
    for (std::int32_t i = 0; ok && i < count; ++i) {
      const TString name = buffer.ReadString();
      const bool flag = buffer.ReadByte() != 0;
      ok = !buffer.Failed();
      if (ok) flags[name] = flag;
    }
  } else {
    ok = scene->LoadNames(buffer);
  }
  if (!ok) {
    VK50::Log(FormatString("ERROR: SerializeScenesCommonSpider: damaged scene state of %s", window->GetName()));
    mFailed = true;
  }
}

// Each record's key is followed by its buffer as a blob; the records are emptied again afterwards.
void SerializeScenesCommonSpider::Save(TBuffer& buffer, TWindow* start) {
  mAction = kSave;
  mRecords.clear();
  Visit(start);
  buffer.AppendInt(static_cast<std::int32_t>(mRecords.size()));
  for (const auto& record : mRecords) {
    WriteWindowKey(buffer, record->key);
    buffer.AppendBlob(record->buffer.GetData(), record->buffer.GetSize());
  }
  mRecords.clear();
}

bool SerializeScenesCommonSpider::Load(TBuffer& buffer, TWindow* start) {
  mAction = kLoad;
  mRecords.clear();
  mFailed = false;
  // All records are read before any window is touched, so a damaged buffer changes no window.
  const std::int32_t count = buffer.ReadInt();
  // Each record takes at least its key and a blob length.
  bool ok = !buffer.Failed() && count >= 0 && count <= BytesLeft(buffer) / (16 + 1 + 4);
  for (std::int32_t i = 0; ok && i < count; ++i) {
    auto record = std::make_unique<TRecord>();
    ReadWindowKey(buffer, record->key);
    ok = !buffer.Failed() && buffer.ReadBlob(record->buffer) && !buffer.Failed();
    mRecords.push_back(std::move(record));
  }
  if (!ok) {
    VK50::Log(FormatString("ERROR: SerializeScenesCommonSpider: damaged scene states (%d records)", count));
    mRecords.clear();
    return false;
  }
  // The visit applies the records; a window whose own data is damaged only sets mFailed, which
  // becomes the answer.
  Visit(start);
  mRecords.clear();
  return !mFailed;
}
