// A growable byte buffer through which saved games and window states are
// written and read back. Values are laid one after the other, little-endian,
// with no tags: a reader reads exactly what the writer wrote, in order.
//
// The position (GetPosition) is the number of bytes written while writing and the offset of
// the next byte while reading; a buffer that was written is read back after
// SetPosition(0). The buffer also remembers how many bytes hold data (the
// furthest point written), and every read is checked against it, since saved
// games come back from the user's folder and may be damaged:
// - a read past the data gives the zero value (0, 0.0f, the null text) and
//   sets the failure flag;
// - a growth that fails (the strategy's answer is too small, the size would
//   pass 2 GiB, or the allocation fails) writes nothing and sets the flag.
// - a number read outside the range the caller gives (a float not finite
//   among them) is damage alike: zero and the flag. Floats are read only
//   within a range, so that no saved number reaches play (a draw's integer
//   conversion, a sum over the game clock) beyond what play can make.
// The flag is sticky: after a failure every read gives the zero value and
// every append writes nothing, so a reader may test Failed() once at the end
// of a record. Nothing is ever read or written outside the block.
//
// The buffer owns its growth strategy. It is not copied (pass it by
// reference) and is used by one thread at a time.
#pragma once

#include <cstdint>

#include "core/foundation/TString.h"
#include "core/foundation/TVec.h"

namespace VK50 {

// The least and the most value a saved number may hold (both included).
struct TFloatRange {
  float least;
  float most;
  bool Holds(float value) const { return value >= least && value <= most; }
  // The value held in the range; not a number is taken as 0.
  float Hold(float value) const {
    if (value != value) value = 0;
    return value >= least ? (value <= most ? value : most) : least;
  }
};

struct TIntRange {
  std::int32_t least;
  std::int32_t most;
  bool Holds(std::int32_t value) const { return value >= least && value <= most; }
  std::int32_t Hold(std::int32_t value) const { return value < least ? least : (value > most ? most : value); }
};

class TBuffer {
 public:
  // Decides the new capacity when an append needs more room.
  class TGrowthStrategy {
   public:
    virtual ~TGrowthStrategy() = default;
    // The new capacity for `needed` bytes; an answer below `needed` refuses.
    virtual std::int32_t Grow(std::int32_t capacity, std::int32_t needed) = 0;
  };

  // Grows by whole chunks: capacity + k·chunk for the smallest k that covers
  // the need. A chunk of 0 or less grows to exactly the need.
  class TChunkGrowthStrategy : public TGrowthStrategy {
   public:
    explicit TChunkGrowthStrategy(std::int32_t chunk) : mChunk(chunk) {}
    std::int32_t Grow(std::int32_t capacity, std::int32_t needed) override;

   private:
    std::int32_t mChunk;
  };

  static constexpr std::int32_t kDefaultChunk = 65535;

  // Takes ownership of the strategy; none means chunks of 65,535 bytes.
  explicit TBuffer(TGrowthStrategy* strategy = nullptr);
  ~TBuffer();
  TBuffer(const TBuffer&) = delete;
  TBuffer& operator=(const TBuffer&) = delete;

  // Appends: each answers false (and sets the failure flag) when the buffer
  // could not grow. The bytes may come from this buffer's own block.
  bool AppendBytes(const void* bytes, std::int32_t n);
  bool AppendInt(std::int32_t value);
  bool AppendInt32(std::int32_t value) { return AppendInt(value); }
  bool AppendFloat(float value);
  // The value held in the range first, so that what a record writes its
  // reader takes back (ReadFloat with the same range).
  bool AppendFloat(float value, TFloatRange range) { return AppendFloat(range.Hold(value)); }
  bool AppendInt(std::int32_t value, TIntRange range) { return AppendInt(range.Hold(value)); }
  bool AppendByte(std::uint8_t value);
  bool AppendVec2(const TVec2& v);
  bool AppendVec3(const TVec3& v);
  // A record of four 32-bit values (a colour's floats, a rectangle's ints).
  bool AppendInt4(const void* fourWords);
  // The byte length as a 32-bit integer, then the bytes; no terminator.
  bool AppendString(const TString& text);
  // A 32-bit length, then the bytes.
  bool AppendBlob(const void* bytes, std::int32_t n);
  // The blob of another buffer's first GetPosition() bytes (what it wrote).
  bool AppendBlob(const TBuffer& source);

  // Reads mirror the appends and advance the position.
  bool ReadBytes(void* out, std::int32_t n);
  // A tag, a count or a bit mask, which its reader checks itself.
  std::int32_t ReadInt();
  std::int32_t ReadInt32() { return ReadInt(); }
  // Saved numbers, each within its range: one outside it is damage (the
  // zero value and the failure flag, as a read past the data).
  std::int32_t ReadInt(TIntRange range);
  float ReadFloat(TFloatRange range);
  TVec2 ReadVec2(TFloatRange range);
  TVec3 ReadVec3(TFloatRange range);
  std::uint8_t ReadByte();
  // Length 0 gives the null text.
  TString ReadString();
  // Reads a blob into target, which is then ready to be read from its start
  // (its position 0, its data the blob's bytes, its failure flag clear). A
  // blob of length 0 leaves target unchanged. Target grows through its own
  // strategy. False when the blob is damaged or target cannot grow.
  bool ReadBlob(TBuffer& target);

  bool Failed() const { return mFailed; }

  // Sees every ranged read and every blob read on this thread, so that a
  // test can find each saved number of a record and damage it in place.
  class TReadWatch {
   public:
    virtual ~TReadWatch() = default;
    // The 4 bytes at `position` of `buffer` were read within the range.
    virtual void OnRangedRead(const TBuffer& buffer, std::int32_t position, TFloatRange range) = 0;
    // `target` now holds the blob whose bytes stand at `position` of `source`.
    virtual void OnBlobRead(const TBuffer& source, std::int32_t position, const TBuffer& target) = 0;
  };
  // Null for none; answers the watch it replaces.
  static TReadWatch* SetReadWatch(TReadWatch* watch);
  std::int32_t GetPosition() const { return mPosition; }
  // Moves the position within the data (0 to GetSize()); false otherwise.
  bool SetPosition(std::int32_t newPosition);
  // Bytes holding data: the furthest point written.
  std::int32_t GetSize() const { return mSize; }
  std::int32_t GetCapacity() const { return mCapacity; }
  const std::uint8_t* GetData() const { return mData; }

 private:
  // Makes room for `needed` bytes in all; false (flag set) when it cannot.
  bool Reserve(std::int64_t needed);
  // The n bytes at the position, advancing it; null (flag set) past the data.
  const std::uint8_t* Take(std::int32_t n);
  void Fail();

  std::uint8_t* mData = nullptr;
  std::int32_t mPosition = 0;
  std::int32_t mCapacity = 0;
  TGrowthStrategy* mStrategy;
  std::int32_t mSize = 0;
  bool mFailed = false;
};

}  // namespace VK50
