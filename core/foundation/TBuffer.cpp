/*
 * A growable byte block that is written and read back as a little-endian stream of ints, floats,
 * vectors and length-prefixed blobs. Appends write at the position and push the size out when they
 * pass it. Reads take bytes from the position up to the size. Any refused step sets the failed
 * flag; after that, appends and reads refuse and reads answer zero or empty. The growth strategy
 * picks each new capacity. A per-thread watch hears of ranged float reads and blob reads.
 */
#include "core/foundation/TBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace VK50 {

namespace {

// Sizes, positions and capacities are 32-bit signed, so no block may pass this.
constexpr std::int64_t kMaxSize = std::numeric_limits<std::int32_t>::max();

// Byte order is fixed to little-endian whatever the host's order.
void PutU32(std::uint8_t* out, std::uint32_t v) {
  out[0] = static_cast<std::uint8_t>(v);
  out[1] = static_cast<std::uint8_t>(v >> 8);
  out[2] = static_cast<std::uint8_t>(v >> 16);
  out[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t GetU32(const std::uint8_t* in) {
  return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
         static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

std::uint32_t FloatBits(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

float BitsFloat(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Each thread has its own watch, so a watch installed on one thread never hears another thread's
// reads.
thread_local TBuffer::TReadWatch* tReadWatch = nullptr;

}  // namespace

// The previous watch is handed back so a caller can nest watches and restore the outer one.
TBuffer::TReadWatch* TBuffer::SetReadWatch(TReadWatch* watch) {
  TReadWatch* previous = tReadWatch;
  tReadWatch = watch;
  return previous;
}

// Rounds the shortfall up to whole chunks. For example, with a chunk of 4096, current 4096 and
// needed 5000, 904 are missing, which rounds up to 4096 for a total of 8192. Without a positive
// chunk it grows to exactly what is needed.
std::int32_t TBuffer::TChunkGrowthStrategy::Grow(std::int32_t current, std::int32_t needed) {
  if (current >= needed) return current;
  if (mChunk <= 0) return needed;
  const std::int64_t missing = static_cast<std::int64_t>(needed) - current;
  const std::int64_t grown = current + (missing + mChunk - 1) / mChunk * mChunk;
  // Past the largest size: answer the old capacity, which refuses.
  return grown > kMaxSize ? current : static_cast<std::int32_t>(grown);
}

TBuffer::TBuffer(TGrowthStrategy* strategy)
    : mStrategy(strategy ? strategy : new TChunkGrowthStrategy(kDefaultChunk)) {}

TBuffer::~TBuffer() {
  std::free(mData);
  delete mStrategy;
}

void TBuffer::Fail() { mFailed = true; }

// Grows only the capacity, leaving size and position alone; it does not look at the failed flag.
bool TBuffer::Reserve(std::int64_t needed) {
  if (needed <= mCapacity) return true;
  if (needed > kMaxSize) {
    Fail();
    return false;
  }
  const std::int32_t grown = mStrategy->Grow(mCapacity, static_cast<std::int32_t>(needed));
  if (grown < needed) {
    Fail();
    return false;
  }
  auto* block = static_cast<std::uint8_t*>(std::realloc(mData, static_cast<std::size_t>(grown)));
  if (!block) {
    Fail();  // the old block stays as it was
    return false;
  }
  // Bytes between the old and new capacity start as zero.
  std::memset(block + mCapacity, 0, static_cast<std::size_t>(grown - mCapacity));
  mData = block;
  mCapacity = grown;
  return true;
}

bool TBuffer::AppendBytes(const void* bytes, std::int32_t n) {
  if (mFailed || n < 0) {
    Fail();
    return false;
  }
  // Bytes taken from this buffer's own block (copying a record it holds) are
  // found again by their offset: growing may move the block.
  const auto* from = static_cast<const std::uint8_t*>(bytes);
  const auto at = reinterpret_cast<std::uintptr_t>(from);
  const auto base = reinterpret_cast<std::uintptr_t>(mData);
  // For example, with base 1000 and capacity 64, a source at 1010 is own bytes at offset 10 and is
  // re-pointed after the realloc.
  const bool own = mData != nullptr && at >= base && at - base < static_cast<std::uintptr_t>(mCapacity);
  const std::uintptr_t ownOffset = own ? at - base : 0;
  // The sum is formed in 64 bits so that a position near the limit plus n cannot wrap.
  if (!Reserve(static_cast<std::int64_t>(mPosition) + n)) return false;
  if (own) from = mData + ownOffset;
  if (n > 0) std::memmove(mData + mPosition, from, static_cast<std::size_t>(n));
  mPosition += n;
  // After SetPosition moves back, appends overwrite in place and never shrink the size.
  if (mPosition > mSize) mSize = mPosition;
  return true;
}

bool TBuffer::AppendInt(std::int32_t value) {
  std::uint8_t b[4];
  PutU32(b, static_cast<std::uint32_t>(value));
  return AppendBytes(b, 4);
}

bool TBuffer::AppendFloat(float value) {
  std::uint8_t b[4];
  PutU32(b, FloatBits(value));
  return AppendBytes(b, 4);
}

bool TBuffer::AppendByte(std::uint8_t value) { return AppendBytes(&value, 1); }

bool TBuffer::AppendVec2(const TVec2& v) {
  std::uint8_t b[8];
  PutU32(b, FloatBits(v.x));
  PutU32(b + 4, FloatBits(v.y));
  return AppendBytes(b, 8);
}

bool TBuffer::AppendVec3(const TVec3& v) {
  std::uint8_t b[12];
  PutU32(b, FloatBits(v.x));
  PutU32(b + 4, FloatBits(v.y));
  PutU32(b + 8, FloatBits(v.z));
  return AppendBytes(b, 12);
}

bool TBuffer::AppendInt4(const void* fourWords) {
  std::uint32_t words[4];
  std::memcpy(words, fourWords, 16);
  std::uint8_t b[16];
  for (int i = 0; i < 4; ++i) PutU32(b + i * 4, words[i]);
  return AppendBytes(b, 16);
}

bool TBuffer::AppendString(const TString& text) {
  return AppendBlob(text.Data(), text.ByteLength());
}

bool TBuffer::AppendBlob(const void* bytes, std::int32_t n) {
  if (n < 0) {
    Fail();
    return false;
  }
  // Room for both parts first, so a failure leaves no length without bytes.
  if (mFailed || !Reserve(static_cast<std::int64_t>(mPosition) + 4 + n)) {
    Fail();
    return false;
  }
  return AppendInt(n) && AppendBytes(bytes, n);
}

bool TBuffer::AppendBlob(const TBuffer& source) {
  if (&source == this) {
    // Growing may move the block the bytes come from: grow first.
    const std::int32_t n = mPosition;
    if (mFailed || !Reserve(static_cast<std::int64_t>(mPosition) + 4 + n)) {
      Fail();
      return false;
    }
    // After the reserve the block cannot move. The source bytes [0, n) end before the destination
    // at n + 4, so the blob holds everything written before this call.
    return AppendBlob(mData, n);
  }
  return AppendBlob(source.mData, source.mPosition);
}

// The returned pointer is valid only until the block next grows. Comparing n with mSize -
// mPosition avoids overflowing mPosition + n.
const std::uint8_t* TBuffer::Take(std::int32_t n) {
  if (mFailed || n < 0 || n > mSize - mPosition) {
    Fail();
    return nullptr;
  }
  const std::uint8_t* p = mData + mPosition;
  mPosition += n;
  return p;
}

bool TBuffer::ReadBytes(void* out, std::int32_t n) {
  const std::uint8_t* p = Take(n);
  if (!p) return false;
  if (n > 0) std::memcpy(out, p, static_cast<std::size_t>(n));
  return true;
}

std::int32_t TBuffer::ReadInt() {
  const std::uint8_t* p = Take(4);
  return p ? static_cast<std::int32_t>(GetU32(p)) : 0;
}

// A value outside the range fails the buffer and answers 0, as a short read does.
std::int32_t TBuffer::ReadInt(TIntRange range) {
  const std::int32_t value = ReadInt();
  if (range.Holds(value)) return value;
  Fail();
  return 0;
}

float TBuffer::ReadFloat(TFloatRange range) {
  // The watch is told where the float began, so the offset is taken before Take moves past it.
  const std::int32_t position = mPosition;
  const std::uint8_t* p = Take(4);
  if (!p) return 0.0f;
  if (tReadWatch != nullptr) tReadWatch->OnRangedRead(*this, position, range);
  const float value = BitsFloat(GetU32(p));
  // Not a number holds in no range.
  if (range.Holds(value)) return value;
  Fail();
  return 0.0f;
}

std::uint8_t TBuffer::ReadByte() {
  const std::uint8_t* p = Take(1);
  return p ? *p : 0;
}

TVec2 TBuffer::ReadVec2(TFloatRange range) {
  const float x = ReadFloat(range);
  const float y = ReadFloat(range);
  // Any failure so far, including one from before this call, gives the zero vector rather than a
  // partial one.
  return mFailed ? TVec2() : TVec2(x, y);
}

TVec3 TBuffer::ReadVec3(TFloatRange range) {
  const float x = ReadFloat(range);
  const float y = ReadFloat(range);
  const float z = ReadFloat(range);
  return mFailed ? TVec3() : TVec3(x, y, z);
}

TString TBuffer::ReadString() {
  const std::int32_t n = ReadInt();
  // A negative length makes Take fail, so the answer is empty with the buffer failed.
  if (n == 0) return TString();
  const std::uint8_t* p = Take(n);
  return p ? TString(reinterpret_cast<const char*>(p), n) : TString();
}

bool TBuffer::ReadBlob(TBuffer& target) {
  const std::int32_t n = ReadInt();
  if (mFailed) return false;
  if (n == 0) return true;
  // The length is checked against what is here before target grows, so a
  // damaged length never causes a large allocation.
  const std::int32_t position = mPosition;
  const std::uint8_t* p = Take(n);
  if (!p) return false;
  if (tReadWatch != nullptr) tReadWatch->OnBlobRead(*this, position, target);
  // Target's earlier failure and position are cleared. When target is this buffer, n already fits
  // its capacity, so Reserve does not move p.
  target.mFailed = false;
  target.mPosition = 0;
  if (!target.Reserve(n)) return false;
  std::memmove(target.mData, p, static_cast<std::size_t>(n));  // target may be this buffer
  target.mSize = n;
  return true;
}

// The end itself (mSize) is allowed. The failed flag is left as it is.
bool TBuffer::SetPosition(std::int32_t newPosition) {
  if (newPosition < 0 || newPosition > mSize) return false;
  mPosition = newPosition;
  return true;
}

}  // namespace VK50
