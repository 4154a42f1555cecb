/*
 * Checks that game packages found by the folder scan get mounted. PackageBuilder lays out a
 * package in memory, TempGameFolder writes it under the game folder, and InitFileSystem scans the
 * folders, refuses damaged packages whole and enters each accepted entry into the asset table as
 * "@<package number>:<offset>,<size>". ReadEngineFile and TFile then serve an entry as a read-only
 * slice of its package. Every test writes its files first and then calls InitFileSystem so the
 * scan finds them.
 */
#include "core/foundation/Packages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/common/TempGameFolder.h"
#include "core/foundation/FileSystem.h"
#include "core/foundation/TFile.h"
#include "platform/posix/test_api.h"

using namespace VK50;

namespace {

// Builds package bytes: the header, the index, then the contents in order.
// An entry's offset and size may be forced to test damaged indexes.
class PackageBuilder {
 public:
  // Bytes later computes this entry's offset and size from where its content lands.
  PackageBuilder& Add(const std::string& name, const std::string& content) {
    mEntries.push_back({name, content, -1, -1});
    return *this;
  }
  // Forces the index values and adds no content, so an entry can point outside the file, at
  // negative values or at a sum past the int32 range. Bytes keeps both raw values when either one
  // is non-negative.
  PackageBuilder& AddRaw(const std::string& name, std::int32_t offset, std::int32_t size) {
    mEntries.push_back({name, "", offset, size});
    return *this;
  }
  std::string Bytes(const char* magic = "QVPK") const {
    std::string index;
    // The index starts after the 8-byte header (4 magic bytes, 4-byte count). Each entry takes 1
    // length byte, its name and two 4-byte ints, so for "ok.txt" and "next.txt" the first content
    // lies at 8 + 15 + 17 = 40.
    std::size_t indexSize = 8;
    for (const Entry& e : mEntries) indexSize += 9 + e.name.size();
    std::string contents;
    for (const Entry& e : mEntries) {
      // Offsets count from the file's start: each content follows the whole index and all contents
      // added before it.
      const std::int32_t offset = e.offset >= 0 || e.size >= 0 ? e.offset
                                                               : static_cast<std::int32_t>(indexSize + contents.size());
      const std::int32_t size = e.offset >= 0 || e.size >= 0 ? e.size : static_cast<std::int32_t>(e.content.size());
      // The name length is stored in a single byte.
      index += static_cast<char>(e.name.size());
      index += e.name;
      AppendInt(index, offset);
      AppendInt(index, size);
      contents += e.content;
    }
    // Copies exactly four bytes, so the magic carries no terminator.
    std::string bytes(magic, 4);
    AppendInt(bytes, static_cast<std::int32_t>(mEntries.size()));
    return bytes + index + contents;
  }
  // Writes little-endian, lowest byte first. Going through uint32 keeps the shifts defined for
  // negative values such as -4.
  static void AppendInt(std::string& bytes, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(v >> shift & 0xff);
  }

 private:
  struct Entry {
    std::string name;
    std::string content;
    std::int32_t offset;
    std::int32_t size;
  };
  std::vector<Entry> mEntries;
};

// Reads the asset table under its lock and answers "<absent>" for a name with no entry, so an
// entry with an empty value can still be told apart.
std::string TableValue(const char* key) {
  TMutexLock lock(GetAssetTableLock());
  const auto found = GetAssetTable().find(key);
  return found == GetAssetTable().end() ? "<absent>" : found->second.Data();
}

class PackageFiles : public ::testing::Test {
 protected:
  TempGameFolder mGame;
};

TEST_F(PackageFiles, EntriesReadBackByteExactThroughLowerCasedNames) {
  std::string binary;
  // All 256 byte values, zero included, so a read that stopped at a NUL or changed any byte would
  // show.
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
  mGame.Write("assets/data.qvp",
              PackageBuilder().Add("Images/Logo.PNG", binary).Add("scripts/main.lua", "print(1)").Add("", "e").Bytes());
  InitFileSystem("");
  // The entry was added as "Images/Logo.PNG" and is found by lower-case and mixed-case names
  // alike.
  EXPECT_EQ(ReadEngineFile("images/logo.png"), binary);
  EXPECT_EQ(ReadEngineFile("IMAGES/LOGO.png"), binary);
  EXPECT_EQ(ReadEngineFile("scripts/main.lua"), "print(1)");
  // Offset = 8 header + 3 entries of 9 bytes + names of 15 and 16 bytes + 256 binary bytes = 322,
  // and the size is 8.
  EXPECT_EQ(TableValue("scripts/main.lua"), "@0:" + std::to_string(8 + 9 * 3 + 15 + 16 + 256) + ",8");
  EXPECT_EQ(TableValue(""), "@0:" + std::to_string(8 + 9 * 3 + 15 + 16 + 256 + 8) + ",1");  // the empty name
  // The package file is an ordinary file of the scan as well.
  EXPECT_EQ(TableValue("data.qvp"), "assets/data.qvp");
  TString path;
  // Package numbers count accepted packages from 0, so the only package is 0 and asking for 1
  // fails.
  ASSERT_TRUE(GetPackagePath(0, &path));
  EXPECT_EQ(std::string(path.Data()), "assets/data.qvp");
  EXPECT_FALSE(GetPackagePath(1, &path));
}

TEST_F(PackageFiles, LaterPackagesAndLooseFilesOverrideEarlierOnes) {
  mGame.Write("assets/b.qvp", PackageBuilder().Add("x.txt", "from b").Add("y.txt", "from b").Bytes());
  mGame.Write("assets/a.qvp", PackageBuilder().Add("x.txt", "from a").Add("z.txt", "from a").Bytes());
  mGame.Write("assets/y.txt", "loose");
  InitFileSystem("");
  // b.qvp sorts after a.qvp and wins for x.txt although it was written first. The loose y.txt
  // overrides b's entry.
  EXPECT_EQ(ReadEngineFile("x.txt"), "from b");
  EXPECT_EQ(ReadEngineFile("y.txt"), "loose");
  EXPECT_EQ(ReadEngineFile("z.txt"), "from a");
}

TEST_F(PackageFiles, ASliceReadsToItsEndAndNoFurther) {
  // The index points at bytes 5000..5099. The file is padded to 5200 with '-', so data lies past
  // the slice and a read that ignored the size would return it.
  std::string bytes = PackageBuilder().AddRaw("slice.bin", 5000, 100).Bytes();
  bytes.resize(5200, '-');
  // The letters repeat a..z, so bytes 5098 and 5099 hold 'u' and 'v'.
  for (int i = 0; i < 100; ++i) bytes[5000 + i] = static_cast<char>('a' + i % 26);
  mGame.Write("assets/big.qvp", bytes);
  InitFileSystem("");

  TFile file;
  ASSERT_TRUE(file.Open("slice.bin", 0));
  EXPECT_EQ(file.GetLength(), 100);
  std::string out(150, '\0');
  // A 150-byte request stops at the slice's 100 bytes and sets end of file.
  EXPECT_EQ(file.Read(out.data(), 150), 100u);
  EXPECT_TRUE(file.IsEOF());
  EXPECT_EQ(out.substr(0, 100), bytes.substr(5000, 100));
  // Mode 1 with offset 0 returns to the slice's start, as the following "abc" shows, and clears
  // end of file.
  file.Seek(0, 1);
  EXPECT_FALSE(file.IsEOF());
  EXPECT_EQ(file.Read(out.data(), 3), 3u);
  EXPECT_EQ(out.substr(0, 3), "abc");
  // Steps back over 'c' so the next one-byte read returns it again.
  file.UngetByte();
  EXPECT_EQ(file.Read(out.data(), 1), 1u);
  EXPECT_EQ(out[0], 'c');
  // Mode 2 counts from the slice's end, so a 10-byte read from 2 before it returns only 2 bytes.
  file.Seek(-2, 2);
  EXPECT_EQ(file.Read(out.data(), 10), 2u);
  EXPECT_EQ(out.substr(0, 2), bytes.substr(5098, 2));
  // A package slice refuses writes and reports 0 bytes written.
  EXPECT_EQ(file.Write("x", 1), 0u);
}

TEST_F(PackageFiles, DamagedPackagesAreRefusedWholeAndTakeNoNumber) {
  const std::string good = PackageBuilder().Add("ok.txt", "ok").Add("next.txt", "n").Bytes();
  std::string negativeCount = good;
  // Byte 7 is the high byte of the little-endian count, so 0x80 makes the count negative.
  negativeCount[7] = static_cast<char>(0x80);
  // Keeps the header, the whole first entry (9 + 6 bytes) and 3 bytes of the second, which cuts it
  // inside its name.
  std::string truncatedTable = good.substr(0, 8 + 9 + 6 + 3);
  std::string countTooBig = good;
  // The count says 3 but only 2 entries exist, so a third would be read from the bytes past the
  // index.
  countTooBig[4] = 3;
  const struct {
    const char* what;
    std::string bytes;
    bool logged;  // a file without the magic is no package and is skipped silently
  } cases[] = {
      {"bad magic", PackageBuilder().Add("ok.txt", "ok").Bytes("QVPX"), false},
      {"empty file", "", false},
      {"magic only", "QVPK", true},
      {"negative count", negativeCount, true},
      {"truncated table", truncatedTable, true},
      {"count past the table", countTooBig, true},
      {"slice past the end", PackageBuilder().Add("ok.txt", "ok").AddRaw("far.txt", 30, 1000).Bytes(), true},
      {"negative offset", PackageBuilder().Add("ok.txt", "ok").AddRaw("neg.txt", -4, 2).Bytes(), true},
      {"negative size", PackageBuilder().Add("ok.txt", "ok").AddRaw("neg.txt", 8, -2).Bytes(), true},
      {"offset and size overflow",
       PackageBuilder().Add("ok.txt", "ok").AddRaw("wrap.txt", 0x7fffffff, 0x7fffffff).Bytes(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempGameFolder game;
    game.Write("assets/a.qvp", c.bytes);
    game.Write("assets/b.qvp", PackageBuilder().Add("good.txt", "good").Bytes());
    // Output is captured only around the scan, so a refusal message, if any, is among the lines
    // taken next.
    platform_test::CaptureDebugOutput(true);
    InitFileSystem("");
    platform_test::CaptureDebugOutput(false);
    const std::vector<std::string> lines = platform_test::TakeDebugOutput();
    const bool logged = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("package \"::assets/a.qvp\" refused") != std::string::npos;
    });
    EXPECT_EQ(logged, c.logged);
    // ok.txt is a valid first entry, yet it must be absent: a refused package enters none of its
    // entries.
    EXPECT_EQ(TableValue("ok.txt"), "<absent>");
    EXPECT_EQ(ReadEngineFile("ok.txt"), "<none>");
    // The good package after it is package 0: the refused one took no number.
    EXPECT_EQ(TableValue("good.txt").substr(0, 3), "@0:");
    EXPECT_EQ(ReadEngineFile("good.txt"), "good");
  }
}

TEST_F(PackageFiles, AnEmptyPackageTakesANumberAndEntersNothing) {
  mGame.Write("assets/a.qvp", PackageBuilder().Bytes());
  mGame.Write("assets/b.qvp", PackageBuilder().Add("b.txt", "b").Bytes());
  InitFileSystem("");
  // A package with count zero is accepted and takes number 0, so b.qvp becomes number 1.
  EXPECT_EQ(TableValue("b.txt").substr(0, 3), "@1:");
}

TEST_F(PackageFiles, AnEntryNamedLikeItsOwnPackageDoesNotLeadBackIntoIt) {
  // The entry's name has the same "::assets/..." form the refusal message uses for a package's
  // path. Reading it must give the entry's bytes, not the package file.
  mGame.Write("assets/self.qvp", PackageBuilder().Add("::assets/self.qvp", "inner").Add("other.txt", "o").Bytes());
  InitFileSystem("");
  EXPECT_EQ(ReadEngineFile("::assets/self.qvp"), "inner");
  EXPECT_EQ(ReadEngineFile("other.txt"), "o");
}

TEST_F(PackageFiles, SlicesOfOnePackageAreReadFromSeveralThreadsAtOnce) {
  PackageBuilder builder;
  std::vector<std::string> contents;
  for (int i = 0; i < 8; ++i) {
    // Part i is 1000 + i copies of one letter, so a read served from the wrong slice or offset
    // differs in length or content.
    contents.push_back(std::string(1000 + i, static_cast<char>('a' + i)));
    builder.Add("part" + std::to_string(i) + ".bin", contents.back());
  }
  mGame.Write("assets/parts.qvp", builder.Bytes());
  InitFileSystem("");
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        // Threads start at different parts and cycle through all eight, so several read the same
        // package at once.
        const int i = (t + round) % 8;
        // Mismatches go to an atomic counter and are checked after the join, not asserted inside
        // the threads.
        if (ReadEngineFile(("part" + std::to_string(i) + ".bin").c_str()) != contents[i]) ++wrong;
      }
    });
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong.load(), 0);
}

// Mounts a package below assets/sub and another in user/, outside assets, where they lie.
TEST_F(PackageFiles, PackagesInOtherFoldersMountFromWhereTheyLie) {
  mGame.Write("assets/sub/extra.qvp", PackageBuilder().Add("extra.txt", "extra").Bytes());
  mGame.Write("user/dlc.qvp", PackageBuilder().Add("dlc.txt", "dlc").Bytes());
  InitFileSystem("");
  EXPECT_EQ(ReadEngineFile("extra.txt"), "extra");
  EXPECT_EQ(ReadEngineFile("dlc.txt"), "dlc");
}

}  // namespace
