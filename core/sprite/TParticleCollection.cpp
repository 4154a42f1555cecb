/*
 * Manages a fixed pool of float records carved from one buffer. Init puts every record's address
 * on a free ring. Create takes from the ring's head and appends to the active vector. Kill and
 * Retain remove records from the active vector and append them to the ring's tail through
 * PushFree. Reset frees an owned buffer and empties both lists; Init and the destructor both run
 * it first.
 */
#include "core/sprite/TParticleCollection.h"

#include <cstring>
#include <new>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"

namespace VK50 {

namespace {
constexpr std::int64_t kMaxParticleFloats = std::int64_t{1} << 30;
}

TParticleCollection::~TParticleCollection() { Reset(); }

bool TParticleCollection::Init(std::int32_t count, std::int32_t floatsPerParticle, float* buffer) {
  Reset();
  // Negative inputs become 0, giving an empty but valid pool.
  if (count < 0) count = 0;
  if (floatsPerParticle < 0) floatsPerParticle = 0;
  // The product is taken in 64 bits so two large int32 values cannot overflow before the limit
  // check.
  const std::int64_t floats = static_cast<std::int64_t>(count) * floatsPerParticle;
  if (buffer == nullptr) {
    if (floats >= kMaxParticleFloats) {
      Log(FormatString("TParticleCollection::Init: %d particles of %d floats cannot be allocated", count,
                       floatsPerParticle));
      return false;
    }
    buffer = new (std::nothrow) float[static_cast<std::size_t>(floats)];
    if (buffer == nullptr) {
      Log(FormatString("TParticleCollection::Init: %d particles of %d floats cannot be allocated", count,
                       floatsPerParticle));
      return false;
    }
    // This flag decides whether Reset deletes the buffer.
    mExternal = false;
  } else {
    mExternal = true;
  }
  mBuffer = buffer;
  // The stride is in bytes. Example: 12 floats give 48.
  mStride = floatsPerParticle * static_cast<std::int32_t>(sizeof(float));
  mCapacity = count;
  mActive.reserve(static_cast<std::size_t>(count));
  mFree.resize(static_cast<std::size_t>(count));
  // Example: with 3 floats per particle, records start at float offsets 0, 3, 6 and so on.
  for (std::int32_t i = 0; i < count; ++i) mFree[i] = mBuffer + static_cast<std::int64_t>(i) * floatsPerParticle;
  mFreeHead = 0;
  mFreeCount = count;
  return true;
}

void TParticleCollection::Reset() {
  if (!mExternal) delete[] mBuffer;
  mBuffer = nullptr;
  mExternal = false;
  mActiveCount = 0;
  mStride = 0;
  mCapacity = 0;
  mActive.clear();
  mActive.shrink_to_fit();
  mFree.clear();
  mFree.shrink_to_fit();
  mFreeHead = 0;
  mFreeCount = 0;
}

float* TParticleCollection::Create() {
  if (mFreeCount == 0) return nullptr;
  float* record = mFree[static_cast<std::size_t>(mFreeHead)];
  // The head wraps to 0 on reaching capacity.
  mFreeHead = mFreeHead + 1 == mCapacity ? 0 : mFreeHead + 1;
  --mFreeCount;
  mActive.push_back(record);
  ++mActiveCount;
  return record;
}

void TParticleCollection::PushFree(float* record) {
  // Since mFreeCount never exceeds mCapacity, one subtraction wraps the tail. Example: capacity 8,
  // head 6, count 4 gives 10, which becomes 2.
  std::int32_t tail = mFreeHead + mFreeCount;
  if (tail >= mCapacity) tail -= mCapacity;
  mFree[static_cast<std::size_t>(tail)] = record;
  ++mFreeCount;
}

TParticleList::iterator TParticleCollection::Kill(TParticleList::iterator position) {
  PushFree(*position);
  --mActiveCount;
  // Erasing shifts the later addresses down; the returned iterator points at the next record.
  return mActive.erase(position);
}

void TParticleCollection::Retain(const std::uint8_t* keep) {
  if (mActive.empty()) return;
  // Most passes expire nothing.
  const void* expired = std::memchr(keep, 0, mActive.size());
  if (expired == nullptr) return;
  // Records before the first 0 flag stay where they are, so compaction starts there.
  std::size_t kept = static_cast<std::size_t>(static_cast<const std::uint8_t*>(expired) - keep);
  for (std::size_t i = kept; i < mActive.size(); ++i) {
    if (keep[i] != 0) {
      // The kept records are compacted in place, keeping their order.
      mActive[kept++] = mActive[i];
    } else {
      PushFree(mActive[i]);
    }
  }
  mActive.resize(kept);
  mActiveCount = static_cast<std::int32_t>(kept);
}

TParticleList TParticleCollection::GetFree() const {
  TParticleList free;
  // The ring is walked from the head, wrapping once at capacity.
  for (std::int32_t i = 0; i < mFreeCount; ++i) {
    std::int32_t at = mFreeHead + i;
    if (at >= mCapacity) at -= mCapacity;
    free.push_back(mFree[static_cast<std::size_t>(at)]);
  }
  return free;
}

}  // namespace VK50
