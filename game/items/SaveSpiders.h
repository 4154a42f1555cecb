// The window-by-window parts of a scene's save: the record of one window's
// state (TWinState), the visitor that settles game items before a save
// (ItemsSerializePrepare), the visitor that saves or restores each window
// (SerializeSpider) and the one that saves or restores the common state of
// image windows and hidden-object scenes (SerializeScenesCommonSpider).
//
// Record layout (little-endian): name (length + bytes), key digest (16),
// key valid (1), visible (1), in-inventory (1), x (4), y (4), has nested
// state (1), nested state (length + bytes, only when present).
//
// Saved buffers come back from the user folder: every reader checks the
// buffer's failure flag and each count against the bytes left, and a damaged
// buffer ends the load with a log line and a false answer.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/TBuffer.h"
#include "core/gui/TWindowSpider.h"
#include "game/base/TWindowRGBA.h"

class TWinState : public TSerializeEntity {
 public:
  // The smallest record: an empty name and no nested state.
  static constexpr std::int32_t kMinBytes = 4 + 16 + 1 + 1 + 1 + 4 + 4 + 1;

  void Serialize(VK50::TBuffer& buffer) override;
  // False when the buffer is damaged.
  bool Deserialize(VK50::TBuffer& buffer) override;

  // The nested state, made on demand (chunks of 128 bytes).
  VK50::TBuffer& GetNested();
  bool HasNested() const { return mNested != nullptr; }

  VK50::TString name;
  TWindowKey key;
  VK50::TString className;  // in memory only
  std::uint8_t visible = 1;
  std::uint8_t inInventory = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool applied = false;  // not saved

 private:
  std::unique_ptr<VK50::TBuffer> mNested;
};

// Before a save: settles the transitions of the game items of the subtree so
// that the saved state is final.
class ItemsSerializePrepare : public VK50::TWindowSpider {
 public:
  bool Visit(VK50::TWindow* window) override;
};

class SerializeSpider : public VK50::TWindowSpider {
 public:
  enum TAction { kSave, kLoad };
  // The most records a saved tree may hold; a larger count is damage.
  static constexpr std::int32_t kMaxRecords = 1 << 20;

  explicit SerializeSpider(TAction action) : mAction(action) {}
  ~SerializeSpider() override;
  bool Visit(VK50::TWindow* window) override;

  // The record count, then the records in order.
  void WriteRecords(VK50::TBuffer& buffer) const;
  // Replaces the records by the saved ones; false with a log line (and no
  // records) when the buffer is damaged.
  bool ReadRecords(VK50::TBuffer& buffer);
  // False once a window's own saved data was refused during a load.
  bool Succeeded() const { return !mFailed; }

  std::vector<TWinState*>& GetRecords() { return mRecords; }
  std::int32_t GetCounter() const { return mCounter; }

  // The record for the window of that name and key: the record at the visit
  // counter when it matches and is unused, else the first unused match. A
  // used match logs "[GetSavedWindowState] WindowState for item '%s' is
  // deserialized!". Null when none.
  TWinState* GetSavedWindowState(const VK50::TString& name, const TWindowKey& key);
  // How many searches missed their first guess and scanned the records.
  std::int32_t GetScanCount() const { return mScans; }

 private:
  void Save(VK50::TWindow* window);
  void Load(VK50::TWindow* window);
  void ClearRecords();

  TAction mAction;
  std::int32_t mCounter = 0;
  std::int32_t mScans = 0;
  std::vector<TWinState*> mRecords;
  bool mFailed = false;
};

class SerializeScenesCommonSpider : public VK50::TWindowSpider {
 public:
  enum TAction { kSave, kLoad };

  bool Visit(VK50::TWindow* window) override;
  // Visits the start window and its subtree, then writes the records.
  void Save(VK50::TBuffer& buffer, VK50::TWindow* start);
  // Reads the records, then visits; false with a log line when the buffer
  // (or a record's data) is damaged.
  bool Load(VK50::TBuffer& buffer, VK50::TWindow* start);

 private:
  struct TRecord {
    TWindowKey key;
    VK50::TBuffer buffer{new VK50::TBuffer::TChunkGrowthStrategy(128)};
    bool applied = false;
  };

  void SaveWindow(VK50::TWindow* window);
  void LoadWindow(VK50::TWindow* window);
  TRecord* FindRecord(const TWindowKey& key);

  TAction mAction = kSave;
  std::vector<std::unique_ptr<TRecord>> mRecords;
  bool mFailed = false;
};
