/*
 * Computes the MD5 digest incrementally. Update appends bytes to a 64-byte buffer and runs
 * Transform on each full block, while a 64-bit bit count tracks the total length. Finalize pads
 * with 0x80 and zeros to 56 bytes modulo 64, appends the length and writes the four state words
 * out little-endian as the digest. Every constructor calls Init before any Update.
 */
#include "core/foundation/TMD5.h"

#include <cstring>

namespace VK50 {

namespace {

constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n always comes from kShift, between 4 and 23, so neither shift reaches 32.
std::uint32_t RotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void EncodeLE(std::uint8_t* out, const std::uint32_t* in, int words) {
  for (int i = 0; i < words; ++i)
    for (int b = 0; b < 4; ++b) out[i * 4 + b] = static_cast<std::uint8_t>(in[i] >> (8 * b));
}

}  // namespace

TMD5::TMD5(const void* bytes, std::size_t count) {
  Init();
  Update(bytes, count);
  Finalize();
}

TMD5::TMD5(const TString& text) : TMD5(text.Data(), static_cast<std::size_t>(text.ByteLength())) {}

void TMD5::Init() {
  mFinalized = false;
  mBitCount[0] = mBitCount[1] = 0;
  mState[0] = 0x67452301;
  mState[1] = 0xEFCDAB89;
  mState[2] = 0x98BADCFE;
  mState[3] = 0x10325476;
}

void TMD5::Update(const void* bytes, std::size_t count) {
  const auto* in = static_cast<const std::uint8_t*>(bytes);
  // index is the number of bytes already waiting in the buffer, taken from the count before it
  // grows.
  std::size_t index = (mBitCount[0] >> 3) & 63;
  // The bit count is kept modulo 2^64 over two words.
  const std::uint64_t bits = (static_cast<std::uint64_t>(mBitCount[1]) << 32 | mBitCount[0]) +
                             (static_cast<std::uint64_t>(count) << 3);
  mBitCount[0] = static_cast<std::uint32_t>(bits);
  mBitCount[1] = static_cast<std::uint32_t>(bits >> 32);

  std::size_t i = 0;
  const std::size_t room = 64 - index;
  if (count >= room) {
    std::memcpy(mBuffer + index, in, room);
    Transform(mBuffer);
    // Whole blocks are hashed straight from the input. Example: with 10 bytes buffered and count
    // 100, room is 54; those bytes fill the buffer and flush it, no full block remains, and the
    // last 46 bytes go to the buffer's start.
    for (i = room; i + 63 < count; i += 64) Transform(in + i);
    index = 0;
  }
  if (count > i) std::memcpy(mBuffer + index, in + i, count - i);
}

void TMD5::Finalize() {
  if (mFinalized) return;
  std::uint8_t length[8];
  // The length is encoded before padding because the padding Updates below advance the bit count.
  EncodeLE(length, mBitCount, 2);
  static const std::uint8_t kPadding[64] = {0x80};
  const std::size_t index = (mBitCount[0] >> 3) & 63;
  // The padding leaves exactly 56 bytes buffered, so the 8 length bytes complete a block. A 3-byte
  // message gets 53 padding bytes; with 60 bytes buffered, 60 are added and two blocks are hashed.
  Update(kPadding, index < 56 ? 56 - index : 120 - index);
  Update(length, 8);
  EncodeLE(mDigest, mState, 4);
  std::memset(mBuffer, 0, sizeof mBuffer);
  mBitCount[0] = mBitCount[1] = 0;
  mFinalized = true;
}

TMD5Key TMD5::GetDigest() const {
  TMD5Key key;
  key.valid = mFinalized;
  if (mFinalized) std::memcpy(key.digest, mDigest, sizeof mDigest);
  return key;
}

TString TMD5::HexDigest() const {
  if (!mFinalized) return TString();
  static const char kHex[] = "0123456789abcdef";
  char text[33];
  for (int i = 0; i < 16; ++i) {
    text[i * 2] = kHex[mDigest[i] >> 4];
    text[i * 2 + 1] = kHex[mDigest[i] & 15];
  }
  text[32] = '\0';
  return TString(text);
}

void TMD5::Transform(const std::uint8_t block[64]) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i)
    x[i] = static_cast<std::uint32_t>(block[i * 4]) | static_cast<std::uint32_t>(block[i * 4 + 1]) << 8 |
           static_cast<std::uint32_t>(block[i * 4 + 2]) << 16 |
           static_cast<std::uint32_t>(block[i * 4 + 3]) << 24;
  std::uint32_t a = mState[0], b = mState[1], c = mState[2], d = mState[3];
  // Each round of 16 steps has its own mixing function and word order g. Because 5, 3 and 7 are
  // odd, every round reads all 16 words once. The working words then rotate, with the new value
  // entering b.
  for (int i = 0; i < 64; ++i) {
    const int round = i / 16;
    std::uint32_t f;
    int g;
    switch (round) {
      case 0: f = (b & c) | (~b & d); g = i; break;
      case 1: f = (b & d) | (c & ~d); g = (5 * i + 1) & 15; break;
      case 2: f = b ^ c ^ d; g = (3 * i + 5) & 15; break;
      default: f = c ^ (b | ~d); g = (7 * i) & 15; break;
    }
    const std::uint32_t next = b + RotateLeft(a + f + kSine[i] + x[g], kShift[round][i & 3]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  // Adding the block's result onto the previous state chains the blocks.
  mState[0] += a;
  mState[1] += b;
  mState[2] += c;
  mState[3] += d;
}

TMD5Key MD5Digest(const TString& text) { return TMD5(text).GetDigest(); }

}  // namespace VK50
