#include "core/sprite/TParticleCollection.h"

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
  if (count < 0) count = 0;
  if (floatsPerParticle < 0) floatsPerParticle = 0;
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
    mExternal = false;
  } else {
    mExternal = true;
  }
  mBuffer = buffer;
  mStride = floatsPerParticle * static_cast<std::int32_t>(sizeof(float));
  mCapacity = count;
  for (std::int32_t i = 0; i < count; ++i) mFree.push_back(mBuffer + static_cast<std::int64_t>(i) * floatsPerParticle);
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
  mFree.clear();
}

float* TParticleCollection::Create() {
  if (mFree.empty()) return nullptr;
  mActive.splice(mActive.end(), mFree, mFree.begin());
  ++mActiveCount;
  return mActive.back();
}

TParticleList::iterator TParticleCollection::Kill(TParticleList::iterator position) {
  const TParticleList::iterator next = std::next(position);
  mFree.splice(mFree.end(), mActive, position);
  --mActiveCount;
  return next;
}

}  // namespace VK50
