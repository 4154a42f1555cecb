// The MD5 message digest of RFC 1321, unchanged. It names saved windows (each
// serialisable window is keyed by the digest of its name path), so its output
// is part of the saved-data format. Not for security.
//
// Feed bytes with Update, then Finalize once (later calls do nothing);
// GetDigest and HexDigest read the result. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/foundation/TString.h"

namespace VK50 {

// The form in which digests are kept: 16 bytes and whether they are valid.
struct TMD5Key {
  std::uint8_t digest[16] = {};
  bool valid = false;
};

class TMD5 {
 public:
  TMD5() { Init(); }
  // The digest of count bytes, finalized.
  TMD5(const void* bytes, std::size_t count);
  // The digest of the text's UTF-8 bytes, finalized.
  explicit TMD5(const TString& text);

  void Init();
  void Update(const void* bytes, std::size_t count);
  void Finalize();

  // The digest, valid once finalized (all zero before).
  TMD5Key GetDigest() const;
  // 32 lower-case hexadecimal digits; the null text before Finalize.
  TString HexDigest() const;

 private:
  void Transform(const std::uint8_t block[64]);

  bool mFinalized = false;
  std::uint8_t mBuffer[64] = {};
  std::uint32_t mBitCount[2] = {0, 0};  // low word first
  std::uint32_t mState[4] = {};
  std::uint8_t mDigest[16] = {};
};

// The digest of a text's UTF-8 bytes.
TMD5Key MD5Digest(const TString& text);

}  // namespace VK50
