// The disk-file stream on real paths of a throw-away folder: the block
// format both ways and the refusal of counts the buffer cannot take, line
// and formatted writes (a long formatted text is never cut short), reads in
// write mode, the open modes, and the free path questions.
#include "game/base/FileStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/common/TempGameFolder.h"

using VK50::TString;

namespace {

// Builds the four bytes of a 32-bit value, least significant first, going through the unsigned
// value so shifting a negative number is well defined: 6 gives 06 00 00 00, and -1 gives four 0xff
// bytes.
std::string Int32(std::int32_t value) {
  std::string bytes;
  const auto v = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(v >> shift & 0xff);
  return bytes;
}

class FileStreamTest : public ::testing::Test {
 protected:
  // Turns a bare name into its full path inside the throw-away folder, as the TString that the
  // stream and path functions take.
  TString P(const char* name) const { return TString(mFolder.Path(name).c_str()); }
  TempGameFolder mFolder;
};

TEST_F(FileStreamTest, BlocksCountTheirZeroByteAndReadBack) {
  File out;
  ASSERT_TRUE(out.OpenWrite(P("blocks.bin")));
  EXPECT_EQ(out.GetMode(), File::kWriteMode);
  // The result is the whole block: a 4-byte count, the text, and its terminating zero, which the
  // count includes; "" gives 4 + 1 = 5 and "hello" gives 4 + 6 = 10.
  EXPECT_EQ(out.WriteBlock(""), 5);
  EXPECT_EQ(out.WriteBlock("hello"), 10);
  out.Close();
  EXPECT_EQ(mFolder.Read("blocks.bin"), Int32(1) + std::string(1, '\0') + Int32(6) + std::string("hello\0", 6));

  File in;
  ASSERT_TRUE(in.OpenRead(P("blocks.bin")));
  char buffer[16];
  EXPECT_EQ(in.ReadBlock(buffer, sizeof buffer), 5);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(in.ReadBlock(buffer, sizeof buffer), 10);
  EXPECT_STREQ(buffer, "hello");
  // A read past the last block returns 0, the same answer a refused count gives below.
  EXPECT_EQ(in.ReadBlock(buffer, sizeof buffer), 0) << "at the end";
}

TEST_F(FileStreamTest, ReadBlockRefusesNegativeAndOversizedCountsAndReadsNothing) {
  const struct {
    const char* what;
    std::int32_t count;
  } cases[] = {{"negative", -1}, {"most negative", INT32_MIN}, {"above the buffer", 9}, {"huge", INT32_MAX}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each file starts with a count that is negative or larger than the 8-byte buffer, then 12
    // readable bytes, so a read that ignored the count would change the buffer.
    mFolder.Write("bad.bin", Int32(c.count) + "ABCDEFGHIJKL");
    File in;
    ASSERT_TRUE(in.OpenRead(P("bad.bin")));
    char buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(in.ReadBlock(buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer, 8), "xxxxxxxx");
    EXPECT_EQ(in.Skip(0), 0) << "the position stays before the count";
  }
  // A count that fits exactly is read.
  mFolder.Write("fits.bin", Int32(8) + "ABCDEFGH");
  File in;
  ASSERT_TRUE(in.OpenRead(P("fits.bin")));
  char buffer[8];
  // A count of 8 equals the buffer size and is taken whole, with 4 + 8 = 12 returned and no
  // terminating zero.
  EXPECT_EQ(in.ReadBlock(buffer, sizeof buffer), 12);
  EXPECT_EQ(std::string(buffer, 8), "ABCDEFGH");
}

TEST_F(FileStreamTest, StringsLinesAndFormattedText) {
  File out;
  ASSERT_TRUE(out.OpenWrite(P("text.lua")));
  // The returned count leaves out the "\r\n" the true flag appends, and an empty line writes
  // nothing at all, not even the line end.
  EXPECT_EQ(out.WriteString("", true), 0);
  EXPECT_EQ(out.WriteString("a = 1", true), 5);
  EXPECT_EQ(out.WriteString("b", false), 1);
  EXPECT_EQ(out.Printf(nullptr), 0);
  EXPECT_EQ(out.Printf("%s", ""), 0);
  EXPECT_EQ(out.Printf(" = %d;%s", 42, "\n"), 7);
  // Far beyond 4,095 bytes: all of it, nothing cut.
  const std::string longText(10000, 'z');
  // "-- " is 3 bytes, plus 10000 and the "\n", giving 10004.
  EXPECT_EQ(out.Printf("-- %s\n", longText.c_str()), 10004);
  out.Close();
  EXPECT_EQ(mFolder.Read("text.lua"), "a = 1\r\nb = 42;\n-- " + longText + "\n");
}

TEST_F(FileStreamTest, ReadingAFileOpenedForWritingMovesThePosition) {
  mFolder.Write("data.bin", "0123456789");
  File file;
  // OpenExisting opens for writing without truncating; a Read in this mode leaves the buffer alone
  // and returns the new position: 0 + 4 = 4, then 4 + 3 = 7.
  ASSERT_TRUE(file.OpenExisting(P("data.bin")));
  char buffer[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(file.Read(buffer, 4), 4) << "the new position";
  EXPECT_EQ(file.Read(buffer, 3), 7);
  EXPECT_EQ(std::string(buffer, 4), "xxxx");
  // Written at position 7, "AB" overwrites "78", and SeekEnd still reports the full length of 10.
  EXPECT_EQ(file.Write("AB", 2), 2);
  EXPECT_EQ(file.SeekEnd(), 10);
  file.Close();
  EXPECT_EQ(mFolder.Read("data.bin"), "0123456AB9") << "not truncated";

  // Without a buffer a reader skips as well.
  File in;
  ASSERT_TRUE(in.OpenRead(P("data.bin")));
  // In read mode a null buffer skips the bytes, so the next read starts at "3".
  EXPECT_EQ(in.Read(nullptr, 3), 3);
  EXPECT_EQ(in.Read(buffer, 2), 2);
  EXPECT_EQ(std::string(buffer, 2), "34");
}

TEST_F(FileStreamTest, FailedOpensAndThePathQuestions) {
  File file;
  EXPECT_FALSE(file.OpenRead(P("missing.txt")));
  EXPECT_FALSE(file.OpenExisting(P("missing.txt")));
  EXPECT_FALSE(file.IsOpen());
  char buffer[4];
  // After both opens fail the stream stays closed, and Read and Write on it return 0; OpenExisting
  // did not create the file either.
  EXPECT_EQ(file.Read(buffer, 4), 0);
  EXPECT_EQ(file.Write("x", 1), 0);
  EXPECT_FALSE(mFolder.Exists("missing.txt"));

  mFolder.Write("empty.txt", "");
  mFolder.Write("five.txt", "12345");
  // A missing file and an empty one both report size 0, so only DiskFileExists tells them apart.
  EXPECT_EQ(GetFileSizeByName(P("missing.txt")), 0);
  EXPECT_EQ(GetFileSizeByName(P("empty.txt")), 0);
  EXPECT_EQ(GetFileSizeByName(P("five.txt")), 5);
  EXPECT_TRUE(DiskFileExists(P("empty.txt")));
  EXPECT_FALSE(DiskFileExists(P("missing.txt")));
  EXPECT_TRUE(IsDirectory(P("assets")));
  EXPECT_FALSE(IsDirectory(P("five.txt")));
  EXPECT_FALSE(IsDirectory(P("missing")));
}

}  // namespace
