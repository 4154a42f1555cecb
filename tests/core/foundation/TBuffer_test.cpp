#include "core/foundation/TBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <cstring>
#include <vector>

using namespace VK50;

namespace {

std::vector<std::uint8_t> Bytes(const TBuffer& b) {
  return std::vector<std::uint8_t>(b.GetData(), b.GetData() + b.GetPosition());
}

// A buffer holding exactly the given bytes, positioned at its start.
void Load(TBuffer& b, const std::vector<std::uint8_t>& bytes) {
  b.AppendBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  b.SetPosition(0);
}

// Every finite float.
constexpr TFloatRange kAny{-std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};

// A strategy that never grows, as an allocator that is out of memory.
struct Refuse : TBuffer::TGrowthStrategy {
  std::int32_t Grow(std::int32_t capacity, std::int32_t) override { return capacity; }
};

// Grows to at most a fixed size.
struct Cap : TBuffer::TGrowthStrategy {
  explicit Cap(std::int32_t most) : mMost(most) {}
  std::int32_t Grow(std::int32_t, std::int32_t needed) override { return needed <= mMost ? needed : mMost; }
  std::int32_t mMost;
};

}  // namespace

TEST(TBuffer, ChunkGrowth) {
  TBuffer small(new TBuffer::TChunkGrowthStrategy(64));
  small.AppendInt(1);
  small.AppendByte(2);
  EXPECT_EQ(small.GetPosition(), 5);
  EXPECT_EQ(small.GetCapacity(), 64);
  const std::vector<std::uint8_t> fill(59, 0xAA);
  small.AppendBytes(fill.data(), 59);  // exactly fills the capacity
  EXPECT_EQ(small.GetCapacity(), 64);
  small.AppendByte(3);
  EXPECT_EQ(small.GetCapacity(), 128);

  TBuffer big;
  big.AppendInt(0);
  EXPECT_EQ(big.GetCapacity(), 65535);
  const std::vector<std::uint8_t> more(70000 - 4, 0);
  big.AppendBytes(more.data(), static_cast<std::int32_t>(more.size()));
  EXPECT_EQ(big.GetCapacity(), 131070);

  TBuffer::TChunkGrowthStrategy chunk(10);
  EXPECT_EQ(chunk.Grow(30, 25), 30);  // already enough: never shrinks
  EXPECT_EQ(chunk.Grow(30, 31), 40);
  EXPECT_EQ(chunk.Grow(0, 0x7FFFFFFF), 0);  // the next chunk step would pass 2 GiB
}

TEST(TBuffer, LittleEndianLayout) {
  TBuffer b(new TBuffer::TChunkGrowthStrategy(64));
  b.AppendInt(0x01020304);
  b.AppendInt(-2);
  b.AppendFloat(1.0f);
  b.AppendByte(0xFE);
  b.AppendVec2(TVec2(2.0f, -0.0f));
  const std::int32_t four[4] = {1, -1, 0x7FFFFFFF, 0};
  b.AppendInt4(four);
  const std::vector<std::uint8_t> want = {
      0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F, 0xFE,
      0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x80,
      0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(Bytes(b), want);
}

TEST(TBuffer, StringsAndRoundTrip) {
  TBuffer b(new TBuffer::TChunkGrowthStrategy(16));
  b.AppendString(TString());
  b.AppendString(TString("abc"));
  EXPECT_EQ(Bytes(b), (std::vector<std::uint8_t>{0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'}));
  b.AppendVec3(TVec3(1.5f, -2, 3));
  b.AppendFloat(-0.25f);
  const float color[4] = {0.5f, 1, 0, 0.25f};
  b.AppendInt4(color);

  ASSERT_TRUE(b.SetPosition(0));
  EXPECT_FALSE(b.ReadString().HasText());
  EXPECT_EQ(b.GetPosition(), 4);
  const TString abc = b.ReadString();
  EXPECT_STREQ(abc.Data(), "abc");
  EXPECT_EQ(b.GetPosition(), 11);
  EXPECT_EQ(b.ReadVec3(kAny), TVec3(1.5f, -2, 3));
  EXPECT_EQ(b.ReadFloat(kAny), -0.25f);
  float back[4];
  for (float& word : back) word = b.ReadFloat({0, 1});
  EXPECT_EQ(std::memcmp(back, color, 16), 0);
  EXPECT_FALSE(b.Failed());
}

TEST(TBuffer, BlobsCarryAnotherBuffersWrittenPart) {
  TBuffer inner(new TBuffer::TChunkGrowthStrategy(128));
  inner.AppendInt(42);
  inner.AppendString(TString("xy"));
  TBuffer outer;
  outer.AppendBlob(inner);
  outer.AppendByte(7);
  outer.AppendBlob(nullptr, 0);
  EXPECT_EQ(outer.GetPosition(), 4 + 10 + 1 + 4);

  outer.SetPosition(0);
  TBuffer back(new TBuffer::TChunkGrowthStrategy(4));
  back.AppendInt(-1);  // replaced: the blob is read from the start
  ASSERT_TRUE(outer.ReadBlob(back));
  EXPECT_EQ(back.GetPosition(), 0);
  EXPECT_EQ(back.GetSize(), 10);
  EXPECT_EQ(back.ReadInt(), 42);
  EXPECT_STREQ(back.ReadString().Data(), "xy");
  EXPECT_EQ(back.ReadByte(), 0);  // past the blob's 10 bytes
  EXPECT_TRUE(back.Failed());

  EXPECT_EQ(outer.ReadByte(), 7);
  TBuffer untouched;
  untouched.AppendInt(5);
  EXPECT_TRUE(outer.ReadBlob(untouched));  // length 0 leaves the target as it was
  EXPECT_EQ(untouched.GetPosition(), 4);
  EXPECT_FALSE(outer.Failed());

  // A buffer can carry its own contents.
  TBuffer self(new TBuffer::TChunkGrowthStrategy(4));
  self.AppendInt(9);
  ASSERT_TRUE(self.AppendBlob(self));
  self.SetPosition(4);
  TBuffer copy;
  ASSERT_TRUE(self.ReadBlob(copy));
  EXPECT_EQ(copy.ReadInt(), 9);

  // Bytes appended from the buffer's own block survive the growth that
  // moves it.
  TBuffer twice(new TBuffer::TChunkGrowthStrategy(4));
  twice.AppendInt(0x01020304);
  ASSERT_TRUE(twice.AppendBytes(twice.GetData(), 4));
  EXPECT_EQ(Bytes(twice), (std::vector<std::uint8_t>{4, 3, 2, 1, 4, 3, 2, 1}));
}

// Saved data comes back from the user's folder: every damaged form reads as
// zero values with the failure flag set, and never reads outside the block
// (ASan watches that).
TEST(TBuffer, DamagedDataFailsCleanly) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int read;  // 0 int, 1 string, 2 blob, 3 vec3, 4 float after one byte
  };
  const Case cases[] = {
      {"empty int", {}, 0},
      {"short int", {1, 2, 3}, 0},
      {"string longer than data", {5, 0, 0, 0, 'a', 'b'}, 1},
      {"negative string length", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, 1},
      {"huge string length", {0xFF, 0xFF, 0xFF, 0x7F}, 1},
      {"blob longer than data", {9, 0, 0, 0, 1, 2, 3}, 2},
      {"huge blob length", {0xFF, 0xFF, 0xFF, 0x7F, 1}, 2},
      {"short vec3", {0, 0, 0x80, 0x3F, 0, 0, 0, 0}, 3},
      {"float after the end", {1}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBuffer b(new TBuffer::TChunkGrowthStrategy(64));  // capacity beyond the data
    Load(b, c.bytes);
    TBuffer target;
    switch (c.read) {
      case 0: EXPECT_EQ(b.ReadInt(), 0); break;
      case 1: EXPECT_FALSE(b.ReadString().HasText()); break;
      case 2:
        EXPECT_FALSE(b.ReadBlob(target));
        EXPECT_EQ(target.GetCapacity(), 0);  // nothing allocated for a bad length
        break;
      case 3: EXPECT_EQ(b.ReadVec3(kAny), TVec3()); break;
      case 4:
        EXPECT_EQ(b.ReadByte(), 1);
        EXPECT_FALSE(b.Failed());
        EXPECT_EQ(b.ReadFloat(kAny), 0.0f);
        break;
    }
    EXPECT_TRUE(b.Failed());
    // Sticky: later reads give zero values even where bytes remain.
    EXPECT_EQ(b.ReadByte(), 0);
    EXPECT_TRUE(b.Failed());
  }
}

// A saved number outside the range its reader gives, or not a number, is
// damage as a short record is: zero and the sticky flag. The ranged appends
// hold the value in the range, so what they write reads back.
TEST(TBuffer, NumbersOutsideTheirRangeAreDamage) {
  constexpr TFloatRange kRange{-2, 8};
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  for (const float value : {kNaN, kInf, -kInf, 1e30f, -1e30f, std::nextafter(8.0f, 9.0f), std::nextafter(-2.0f, -3.0f)}) {
    SCOPED_TRACE(value);
    TBuffer b;
    b.AppendFloat(value);
    b.AppendByte(7);
    b.SetPosition(0);
    EXPECT_EQ(b.ReadFloat(kRange), 0.0f);
    EXPECT_TRUE(b.Failed());
    EXPECT_EQ(b.ReadByte(), 0);

    TBuffer held;
    held.AppendFloat(value, kRange);
    held.SetPosition(0);
    const float back = held.ReadFloat(kRange);
    EXPECT_FALSE(held.Failed());
    EXPECT_EQ(back, std::isnan(value) ? 0.0f : std::clamp(value, -2.0f, 8.0f));
  }
  for (const float value : {-2.0f, 8.0f, 0.0f}) {
    TBuffer b;
    b.AppendFloat(value);
    b.AppendFloat(value);
    b.SetPosition(0);
    EXPECT_EQ(b.ReadVec2(kRange), TVec2(value, value));
    EXPECT_FALSE(b.Failed());
  }
  TBuffer vec;
  vec.AppendVec3(TVec3(1, kNaN, 1));
  vec.SetPosition(0);
  EXPECT_EQ(vec.ReadVec3(kRange), TVec3());
  EXPECT_TRUE(vec.Failed());

  constexpr TIntRange kInts{-1, 100};
  for (const std::int32_t value : {-2, 101, std::numeric_limits<std::int32_t>::min()}) {
    TBuffer b;
    b.AppendInt(value);
    b.SetPosition(0);
    EXPECT_EQ(b.ReadInt(kInts), 0);
    EXPECT_TRUE(b.Failed());
    TBuffer held;
    held.AppendInt(value, kInts);
    held.SetPosition(0);
    EXPECT_EQ(held.ReadInt(kInts), std::clamp(value, -1, 100));
    EXPECT_FALSE(held.Failed());
  }
}

TEST(TBuffer, FailedGrowthIsReported) {
  TBuffer b(new Refuse);
  EXPECT_FALSE(b.AppendInt(1));
  EXPECT_TRUE(b.Failed());
  EXPECT_EQ(b.GetPosition(), 0);
  EXPECT_EQ(b.GetData(), nullptr);

  // A blob is refused whole: no length is written without its bytes.
  TBuffer capped(new Cap(6));
  EXPECT_FALSE(capped.AppendBlob("abcd", 4));
  EXPECT_EQ(capped.GetPosition(), 0);
  EXPECT_TRUE(capped.Failed());

  TBuffer readInto(new Refuse);
  TBuffer source;
  source.AppendBlob("abcd", 4);
  source.SetPosition(0);
  EXPECT_FALSE(source.ReadBlob(readInto));
  EXPECT_TRUE(readInto.Failed());
  EXPECT_FALSE(source.Failed());

  EXPECT_FALSE(b.SetPosition(1));  // only within the data
  EXPECT_FALSE(b.AppendBytes("x", -1));
}
