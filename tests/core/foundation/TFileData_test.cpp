/*
 * Exercises three file-data backends through one Open, Read, Write, Seek and Tell interface.
 * TStringFileData is a growable memory buffer, and TMemoryFile is a read-only view of a block
 * named "&address,size". TDiskFileData works on a temporary game folder. Open's second argument is
 * 1 for writing and 0 for reading. Seek's origin is 0 for the current position, 1 for the start
 * and 2 for the end. Each backend clamps the position to the content instead of failing.
 */
#include "core/foundation/TFileData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/common/TempGameFolder.h"
#include "core/foundation/TFile.h"

using namespace VK50;

namespace {

// Builds the "&decimal address,size" name that TMemoryFile parses.
std::string MemoryName(const void* block, std::size_t size) {
  return "&" + std::to_string(reinterpret_cast<std::uintptr_t>(block)) + "," + std::to_string(size);
}

TEST(TStringFileData, GrowsByDoublingAndBoundsSeeksAtTheContent) {
  TStringFileData buffer;
  ASSERT_TRUE(buffer.Open("ignored", 1));
  const unsigned char bytes[15] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e'};
  EXPECT_EQ(buffer.Write(bytes, 10), 10u);
  // 10 bytes give capacity 20. The next 15 no longer fit in 20 bytes, so the capacity doubles to
  // 40.
  EXPECT_EQ(buffer.GetCapacity(), 20);
  EXPECT_EQ(buffer.Write(bytes, 15), 15u);
  EXPECT_EQ(buffer.GetCapacity(), 40);
  EXPECT_EQ(buffer.GetLength(), 25);

  // From the end: 25 + 5 = 30, clamped to the length 25.
  buffer.Seek(5, 2);  // 30 is bounded to 25
  EXPECT_EQ(buffer.Tell(), 25);
  unsigned char out[8];
  EXPECT_EQ(buffer.Read(out, 8), 0u);
  EXPECT_TRUE(buffer.IsEOF());

  // From the current position 25, back 3 to 22, where "cde" starts.
  buffer.Seek(-3, 0);
  EXPECT_FALSE(buffer.IsEOF());
  EXPECT_EQ(buffer.Read(out, 8), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "cde");
  buffer.Seek(-100, 1);
  EXPECT_EQ(buffer.Tell(), 0);

  // Writing inside the content overwrites; the length follows the end.
  buffer.Seek(23, 1);
  EXPECT_EQ(buffer.Write(bytes, 4), 4u);
  EXPECT_EQ(buffer.GetLength(), 27);
  EXPECT_EQ(buffer.GetBuffer()[23], '0');

  // Opening again starts empty.
  ASSERT_TRUE(buffer.Open("", 0));
  EXPECT_EQ(buffer.GetLength(), 0);
  EXPECT_EQ(buffer.GetBuffer(), nullptr);
}

TEST(TStringFileData, UngetByteNeverMovesBeforeTheStart) {
  TStringFileData buffer;
  buffer.Open("", 1);
  const unsigned char bytes[2] = {'x', 'y'};
  buffer.Write(bytes, 2);
  buffer.Seek(0, 1);
  // At position 0, UngetByte leaves the position where it is.
  buffer.UngetByte();
  EXPECT_EQ(buffer.Tell(), 0);
  unsigned char out = 0;
  EXPECT_EQ(buffer.Read(&out, 1), 1u);
  EXPECT_EQ(out, 'x');
}

TEST(TMemoryFile, ReadsItsBlockAndRefusesWritingAndBadNames) {
  static const char kBlock[] = "0123456789";
  TMemoryFile file;
  ASSERT_TRUE(file.Open(MemoryName(kBlock, 10).c_str(), 0));
  EXPECT_EQ(file.GetLength(), 10);
  unsigned char out[16];
  EXPECT_EQ(file.Read(out, 3), 3u);
  file.UngetByte();
  EXPECT_EQ(file.Read(out, 2), 2u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 2), "23");
  // Two before the end is offset 8, so only two bytes remain to read.
  file.Seek(-2, 2);
  EXPECT_EQ(file.Read(out, 16), 2u);
  EXPECT_TRUE(file.IsEOF());
  file.Seek(-50, 0);
  EXPECT_EQ(file.Tell(), 0);
  file.UngetByte();
  EXPECT_EQ(file.Tell(), 0);
  EXPECT_EQ(file.Write(out, 1), 0u);

  // The names lack the address, the size or the '&', use a zero address or a non-digit, or give a
  // negative size or one past the 32-bit range.
  for (const std::string& name :
       {std::string("&0,10"), std::string("&123"), std::string("&,5"), std::string("&12x,5"), std::string("&12,"),
        std::string("&12,-1"), std::string("&12,4294967296"), std::string("12,5")}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(file.Open(name.c_str(), 0));
  }
  // A memory block opens only for reading.
  EXPECT_FALSE(file.Open(MemoryName(kBlock, 10).c_str(), 1));
}

TEST(TDiskFileData, ReadsWritesAndPutsTheLastByteBack) {
  TempGameFolder game;
  TDiskFileData file;
  EXPECT_FALSE(file.Open("", 0));
  ASSERT_TRUE(file.Open("data.bin", 1));
  const unsigned char bytes[5] = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_EQ(file.Write(bytes, 5), 5u);
  file.Close();
  // After Close the file reads as ended and empty.
  EXPECT_TRUE(file.IsEOF());
  EXPECT_EQ(file.GetLength(), 0);

  // The upper-case name finds the file written in lower case, so lookup in the game folder ignores
  // case.
  ASSERT_TRUE(file.Open("DATA.BIN", 0));
  EXPECT_EQ(file.GetLength(), 5);
  unsigned char out[8];
  EXPECT_EQ(file.Read(out, 3), 3u);
  file.UngetByte();
  EXPECT_EQ(file.Tell(), 2);
  EXPECT_EQ(file.Read(out, 8), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "llo");
  EXPECT_TRUE(file.IsEOF());
  // From the start, so Tell answers 1 whatever the position was before.
  file.Seek(1, 1);
  EXPECT_EQ(file.Tell(), 1);
  EXPECT_EQ(file.Write(bytes, 1), 0u);  // opened for reading
}

}  // namespace
