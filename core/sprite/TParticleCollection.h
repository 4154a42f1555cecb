// The particle pool of a particle system: a fixed number of equal float
// records in one buffer, each either active (in creation order) or free
// (taken from the front, returned at the back). A particle is the address
// of its record. Both lists are arrays of record addresses, sized once by
// Init: walking the active particles reads one contiguous array.
//
// Rules for callers: main thread; records move only through Create, Kill
// and Retain, which keep both lists and the active count in step and
// allocate nothing; Init and Reset invalidate every record address handed
// out, and Create, Kill and Retain every position in the active list.
#pragma once

#include <cstdint>
#include <vector>

namespace VK50 {

using TParticleList = std::vector<float*>;

class TParticleCollection {
 public:
  TParticleCollection() = default;
  virtual ~TParticleCollection();
  TParticleCollection(const TParticleCollection&) = delete;
  TParticleCollection& operator=(const TParticleCollection&) = delete;

  // count records of floatsPerParticle floats, all free. With a buffer the
  // caller keeps it (it must hold count * floatsPerParticle floats); without
  // one the collection allocates its own. A request of 2^30 floats or more,
  // or one that cannot be allocated, logs a line and leaves it empty (false).
  bool Init(std::int32_t count, std::int32_t floatsPerParticle, float* buffer);
  void Reset();

  // The front free record moved to the end of the active list; null when
  // none is free.
  float* Create();
  // Moves the active record at the position to the back of the free list;
  // answers the position after it.
  TParticleList::iterator Kill(TParticleList::iterator position);
  // Keeps the active records whose flag (one per active record, in order)
  // is not 0 and moves the others, in order, to the back of the free list:
  // a pass's expiries at once.
  void Retain(const std::uint8_t* keep);

  std::int32_t GetActiveCount() const { return mActiveCount; }
  std::int32_t GetCapacity() const { return mCapacity; }
  std::int32_t GetStride() const { return mStride; }
  float* GetBuffer() const { return mBuffer; }
  TParticleList& GetActive() { return mActive; }
  const TParticleList& GetActive() const { return mActive; }
  // The free records from the front (a copy).
  TParticleList GetFree() const;

 private:
  void PushFree(float* record);

  float* mBuffer = nullptr;
  std::int32_t mCapacity = 0;
  std::int32_t mStride = 0;
  bool mExternal = false;
  TParticleList mActive;
  // A ring of capacity entries: mFreeCount of them from mFreeHead on.
  TParticleList mFree;
  std::int32_t mFreeHead = 0;
  std::int32_t mFreeCount = 0;
  std::int32_t mActiveCount = 0;
};

}  // namespace VK50
