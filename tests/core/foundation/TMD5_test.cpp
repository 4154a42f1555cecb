/*
 * Checks TMD5 against known digests for inputs of many lengths. Each input is fed three ways: one
 * pointer-and-length construction, a TString, and Update calls of 7 bytes each. The 55, 56 and
 * 64-byte inputs pin down when padding needs a second 64-byte block. The second test covers the
 * state before Finalize, the raw 16-byte TMD5Key, a repeated Finalize, the MD5Digest helper and
 * reuse through Init.
 */
#include "core/foundation/TMD5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace VK50;

namespace {

// Turns the hex digest into std::string for plain equality checks.
std::string Hex(const TMD5& md5) { return md5.HexDigest().Data(); }

}  // namespace

TEST(TMD5, RfcTestSuiteAndPaddingBoundaries) {
  struct Case {
    std::string input;
    const char* digest;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // 55 bytes pad within one block; 56 and 64 need a second block.
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
      {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
      {std::string(1000, 'a'), "cabe45dcc9ae5b66ba86600cca6b8ba8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.size());
    EXPECT_EQ(Hex(TMD5(c.input.data(), c.input.size())), c.digest);
    // The TString constructor takes an int length, hence the cast.
    EXPECT_EQ(Hex(TMD5(TString(c.input.data(), static_cast<int>(c.input.size())))), c.digest);
    // Fed in uneven pieces that straddle the block boundaries.
    TMD5 pieces;
    // 7-byte pieces rarely end on a 64-byte boundary, so the buffering of partial blocks is
    // exercised. std::min shortens the last piece.
    for (std::size_t i = 0; i < c.input.size(); i += 7)
      pieces.Update(c.input.data() + i, std::min<std::size_t>(7, c.input.size() - i));
    pieces.Finalize();
    EXPECT_EQ(Hex(pieces), c.digest);
  }
}

TEST(TMD5, DigestKeyAndFinalizeState) {
  TMD5 md5;
  // Before Finalize the hex text is empty and the key is marked invalid.
  EXPECT_FALSE(md5.HexDigest().HasText());
  EXPECT_FALSE(md5.GetDigest().valid);
  md5.Update("ab", 2);
  md5.Update("c", 1);
  md5.Finalize();
  const TMD5Key key = md5.GetDigest();
  EXPECT_TRUE(key.valid);
  // The first and last key bytes equal the first and last hex pairs of the "abc" digest.
  EXPECT_EQ(key.digest[0], 0x90);
  EXPECT_EQ(key.digest[15], 0x72);
  md5.Finalize();  // a second call changes nothing
  EXPECT_EQ(std::memcmp(md5.GetDigest().digest, key.digest, 16), 0);

  const TMD5Key text = MD5Digest(TString("abc"));
  EXPECT_TRUE(text.valid);
  EXPECT_EQ(std::memcmp(text.digest, key.digest, 16), 0);

  md5.Init();  // reusable after Init
  md5.Finalize();
  EXPECT_EQ(Hex(md5), "d41d8cd98f00b204e9800998ecf8427e");
}
