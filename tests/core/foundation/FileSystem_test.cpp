/*
 * Exercises the engine's file layer on a temporary game folder: name resolution through a
 * lower-cased asset table, language and device variants, hidden-name lists, root prefixes such as
 * "user:", memory and buffer files, directory listing and scanning, and the checks on outside
 * names. Each test writes files through TempGameFolder, then calls ResolvePath, FileExists,
 * ReadEngineFile, WriteEngineFile or TFile and compares the results with paths relative to that
 * folder. Tests that read GetAssetTable directly hold GetAssetTableLock while they do.
 * InitFileSystem rescans the folder, and SetPlatformInfo together with ResetFileSystem changes
 * which variant folders are searched.
 */
#include "core/foundation/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/TempGameFolder.h"
#include "core/foundation/PlatformInfo.h"
#include "core/foundation/TDirectoryIterator.h"
#include "core/foundation/TFile.h"

using namespace VK50;

namespace {

// Converts the TString result for EXPECT_EQ; with check true a name resolves only to an existing
// readable file, and with false it gives the path the name would use even when nothing is there.
std::string Resolve(const char* name, bool check = true) { return ResolvePath(name, check).Data(); }

// The folder holds the game's files for one test; the relative paths in the expectations lie under
// it.
class FileLayer : public ::testing::Test {
 protected:
  TempGameFolder mGame;
};

// The files keep mixed case on disk, yet every spelling resolves to an all-lower-case path under
// assets: backslashes count as slashes, the "assets/" prefix may be left out, and a missing name
// resolves to the empty string.
TEST_F(FileLayer, MixedCaseFilesOnDiskAreFoundThroughLowerCasedNames) {
  mGame.Write("assets/Images/Logo.PNG", "logo");
  mGame.Write("assets/readme.txt", "read me");
  const struct {
    const char* name;
    const char* path;
  } cases[] = {
      {"images/logo.png", "assets/images/logo.png"},
      {"IMAGES/Logo.png", "assets/images/logo.png"},
      {"assets/images/logo.png", "assets/images/logo.png"},
      {"assets\\images/logo.png", "assets/images/logo.png"},
      {"::ASSETS/Images/logo.png", "assets/images/logo.png"},  // "::" names are lower-cased too
      {"Readme.TXT", "assets/readme.txt"},
      {"images/missing.png", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Resolve(c.name), c.path);
    // Turns the expected path into the expected existence: an empty path means the file is
    // missing.
    EXPECT_EQ(FileExists(c.name), *c.path != '\0');
  }
  EXPECT_EQ(ReadEngineFile("Images/LOGO.png"), "logo");
  // Both spellings of the assets folder share one table entry, the plain name.
  TMutexLock lock(GetAssetTableLock());
  EXPECT_EQ(GetAssetTable().count("images/logo.png"), 1u);
  EXPECT_EQ(GetAssetTable().count("assets/images/logo.png"), 0u);
}

// A language folder assets_<language> wins over assets only once a platform with that language is
// set, and only for files it holds; English never uses assets_en although one exists here.
TEST_F(FileLayer, LanguageFoldersArePreferredExceptForEnglish) {
  mGame.Write("assets/intro.txt", "plain");
  mGame.Write("assets_de/intro.txt", "deutsch");
  mGame.Write("assets_en/intro.txt", "english folder");
  mGame.Write("assets/only_plain.txt", "plain only");

  EXPECT_EQ(Resolve("intro.txt"), "assets/intro.txt");  // no platform yet: the plain file only

  // The arguments are device, high-resolution flag, language and width, in the order the next
  // test's case fields use.
  const TFixedPlatformInfo german(0, false, "de", 1024);
  SetPlatformInfo(&german);
  EXPECT_EQ(Resolve("intro.txt"), "assets_de/intro.txt");
  EXPECT_EQ(ReadEngineFile("intro.txt"), "deutsch");
  EXPECT_EQ(Resolve("only_plain.txt"), "assets/only_plain.txt");

  const TFixedPlatformInfo english(0, false, "en", 1024);
  SetPlatformInfo(&english);
  EXPECT_EQ(Resolve("intro.txt"), "assets/intro.txt");
}

// Device 0 takes no suffix; device 2 with the flag takes ~x2; device 3 takes ~x05 at width 480 and
// ~iphone5 at 1136, but nothing at 960. The folders assets_iphone and assets_android serve devices
// 3 and 4, joined with a language as assets_<device>_<language>, while device 2 with "de" falls
// back to assets/c.png.
TEST_F(FileLayer, DeviceAndResolutionVariants) {
  // Both placements of the suffix are written (d.jpeg~x2 and d~x2.jpeg, long.abcdef and
  // long.abcdef~x2), so a wrong placement would find a file and fail the expectation.
  for (const char* file : {"assets/a.png", "assets/a~x2.png", "assets/a~x05.png", "assets/a~iphone5.png",
                           "assets_iphone/b.png", "assets_android/b.png", "assets_android_de/c.png",
                           "assets_iphone_de/c.png", "assets/c.png", "assets/long.abcdef~x2", "assets/long.abcdef",
                           "assets/d.jpeg~x2", "assets/d~x2.jpeg"})
    mGame.Write(file, file);
  const struct {
    int device;
    bool high;
    const char* language;
    int width;
    const char* name;
    const char* path;
  } cases[] = {
      {0, false, "en", 1024, "a.png", "assets/a.png"},
      {0, true, "en", 1024, "a.png", "assets/a.png"},  // device 0 has no resolution variants
      {2, true, "en", 2048, "a.png", "assets/a~x2.png"},
      {2, false, "en", 1024, "a.png", "assets/a.png"},
      {3, false, "en", 480, "a.png", "assets/a~x05.png"},
      {3, true, "en", 1136, "a.png", "assets/a~iphone5.png"},
      {3, true, "en", 960, "a.png", "assets/a.png"},
      {3, false, "en", 480, "b.png", "assets_iphone/b.png"},
      {4, false, "en", 800, "b.png", "assets_android/b.png"},
      {4, false, "de", 800, "c.png", "assets_android_de/c.png"},
      {3, false, "de", 480, "c.png", "assets_iphone_de/c.png"},
      {2, false, "de", 1024, "c.png", "assets/c.png"},
      // The suffix goes before an extension of up to four letters, else at the end.
      {2, true, "en", 2048, "long.abcdef", "assets/long.abcdef~x2"},
      {2, true, "en", 2048, "d.jpeg", "assets/d~x2.jpeg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.device << " " << c.high << " " << c.language << " " << c.name);
    const TFixedPlatformInfo info(c.device, c.high, c.language, c.width);
    SetPlatformInfo(&info);
    EXPECT_EQ(Resolve(c.name), c.path);
    // The info object dies at the end of each iteration, so the pointer is cleared before it does.
    SetPlatformInfo(nullptr);
    ResetFileSystem();  // forget the cached base paths, not the files
  }
}

TEST_F(FileLayer, HiddenNamesAreRefusedForReadingButNotForWriting) {
  mGame.Write("assets/secret.txt", "s");
  mGame.Write("assets/open.txt", "o");
  mGame.Write("assets/first.txt", "f");
  // Names in the list are split by CR LF, LF and tab; first.txt comes before "-*" and stays
  // visible, while secret.txt comes after it and is hidden.
  mGame.Write("final.txt", "first.txt\r\n-*\tsecret.txt\n");
  InitFileSystem("");

  EXPECT_TRUE(FileExists("first.txt"));  // "-*" emptied the set after it
  EXPECT_TRUE(FileExists("open.txt"));
  EXPECT_FALSE(FileExists("secret.txt"));
  // The upper-case spelling of a hidden name does not get past the list.
  EXPECT_FALSE(FileExists("SECRET.TXT"));
  EXPECT_EQ(ReadEngineFile("secret.txt"), "<none>");
  {
    // Scanning skipped it.
    TMutexLock lock(GetAssetTableLock());
    EXPECT_EQ(GetAssetTable().count("secret.txt"), 0u);
    EXPECT_EQ(GetAssetTable().count("open.txt"), 1u);
  }
  // Hiding affects only checked resolution and reading: the unchecked path still resolves,
  // WriteEngineFile replaces the file, and the name stays hidden afterwards.
  EXPECT_EQ(Resolve("secret.txt", false), "assets/secret.txt");
  EXPECT_TRUE(WriteEngineFile("secret.txt", "new"));
  EXPECT_EQ(mGame.Read("assets/secret.txt"), "new");
  EXPECT_FALSE(FileExists("secret.txt"));
}

// final.txt is read in the normal mode and firstpeek.txt in first-peek mode; a list of 99999 bytes
// is read, while one of 100000 is ignored whole.
TEST_F(FileLayer, HiddenNameFilesFollowTheModeAndTheSizeLimit) {
  const struct {
    bool firstPeek;
    const char* file;
    std::size_t size;
    bool hidden;
  } cases[] = {
      {false, "final.txt", 99999, true},
      {false, "final.txt", 100000, false},  // too long: ignored whole
      {false, "firstpeek.txt", 100, false},  // not the file of this mode
      {true, "firstpeek.txt", 100, true},
      {true, "final.txt", 100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " " << c.size << " " << c.firstPeek);
    // Each case builds its own folder and list file, and InitFileSystem rescans it.
    TempGameFolder game;
    game.Write("assets/x.txt", "x");
    std::string text = "x.txt";
    // Spaces pad the list to the exact size and separate names, so x.txt stays the only entry.
    text.resize(c.size, ' ');
    game.Write(c.file, text);
    SetFirstPeekMode(c.firstPeek);
    InitFileSystem("");
    EXPECT_EQ(FileExists("x.txt"), !c.hidden);
  }
}

// LoadHiddenNameList returns false for a plain list and true when it held "-*", which drops a, b
// and c before d is added; matching is exact, so hiding "b" leaves "B" allowed.
TEST_F(FileLayer, LoadHiddenNameListAnswersWhetherItEmptiedTheSet) {
  EXPECT_FALSE(LoadHiddenNameList("a b\tc"));
  EXPECT_FALSE(IsNameAllowed("b"));
  EXPECT_TRUE(IsNameAllowed("B"));  // exact names
  EXPECT_TRUE(LoadHiddenNameList("-* d"));
  EXPECT_TRUE(IsNameAllowed("a"));
  EXPECT_FALSE(IsNameAllowed("d"));
}

// Each prefix maps to its own folder and lower-cases the rest of the name: "user:Saves/One.dat"
// becomes <user folder>/saves/one.dat.
TEST_F(FileLayer, RootPrefixesResolveUnderTheirFolders) {
  const struct {
    const char* name;
    const char* folder;
  } roots[] = {{"user:", "user"}, {"common:", "common"}, {"desktop:", "desktop"}, {"temp:", "temp"}};
  for (const auto& r : roots) {
    SCOPED_TRACE(r.name);
    const std::string name = std::string(r.name) + "Saves/One.dat";
    const std::string path = mGame.Path(r.folder) + "/saves/one.dat";
    EXPECT_EQ(Resolve(name.c_str()), "");  // missing: refused with check
    EXPECT_EQ(Resolve(name.c_str(), false), path);
    mGame.Write(std::string(r.folder) + "/saves/one.dat", r.folder);
    // A cached path is answered only while the file can be read.
    EXPECT_EQ(Resolve(name.c_str()), path);
    EXPECT_EQ(ReadEngineFile(name.c_str()), r.folder);
  }
  // A root left empty resolves nothing (not a path from the top of the file system).
  SetFolderRoots(mGame.Path("user").c_str(), mGame.Path("common").c_str(), mGame.Path("desktop").c_str(), "", "");
  EXPECT_EQ(Resolve("temp:x.txt", false), "");
  EXPECT_EQ(Resolve("documents:x.txt", false), "");
  EXPECT_FALSE(WriteEngineFile("temp:x.txt", "x"));
}

TEST_F(FileLayer, WritingCreatesTheFoldersUnderARoot) {
  EXPECT_EQ(ReadEngineFile("user:saves/slot1/game.dat"), "<none>");
  EXPECT_FALSE(mGame.Exists("user/saves"));  // reading creates nothing

  EXPECT_TRUE(WriteEngineFile("user:saves/slot1/game.dat", "one"));
  EXPECT_EQ(mGame.Read("user/saves/slot1/game.dat"), "one");
  // Mode 2 appends to the existing file instead of replacing it.
  EXPECT_TRUE(WriteEngineFile("user:saves/slot1/game.dat", "+two", 2));
  EXPECT_EQ(ReadEngineFile("user:saves/slot1/game.dat"), "one+two");
  {
    // Mode 3 opens the existing file for in-place update; after Seek(1, 1) the one-byte write
    // replaces byte 1, turning "one+two" into "oNe+two", and the scope closes the file before the
    // read.
    TFile update;
    ASSERT_TRUE(update.Open("user:saves/slot1/game.dat", 3));
    update.Seek(1, 1);
    update.Write("N", 1);
  }
  EXPECT_EQ(mGame.Read("user/saves/slot1/game.dat"), "oNe+two");

  // The documents root itself is made when missing.
  EXPECT_TRUE(WriteEngineFile("documents:Shots\\shot1.jpg", "jpg"));
  EXPECT_EQ(mGame.Read("documents/shots/shot1.jpg"), "jpg");

  // A raw path lies under no root: no folders are made for it.
  EXPECT_FALSE(WriteEngineFile("::nowhere/file.txt", "x"));
  EXPECT_FALSE(mGame.Exists("nowhere"));
}

// A memory file sits in the asset table as "&<decimal address>,<length>" under the lower-cased
// name; it reads under any spelling and refuses writes.
TEST_F(FileLayer, MemoryFilesAreReadOnlyWindowsOnTheirBlock) {
  static const char kBlock[] = "memory block";
  RegisterMemoryFile("Fonts/Built.IN", kBlock, 12);
  {
    TMutexLock lock(GetAssetTableLock());
    const std::string expected = "&" + std::to_string(reinterpret_cast<std::uintptr_t>(kBlock)) + ",12";
    EXPECT_EQ(std::string(GetAssetTable()["fonts/built.in"].Data()), expected);  // the full address
  }
  EXPECT_EQ(ReadEngineFile("fonts/built.in"), "memory block");
  EXPECT_EQ(ReadEngineFile("FONTS/BUILT.IN"), "memory block");
  EXPECT_FALSE(WriteEngineFile("fonts/built.in", "x"));

  // Removal finds the entry under the same lower-cased name.
  RegisterMemoryFile("Fonts/Built.IN", kBlock, 0);
  // Registering with a length of 0 removed the entry.
  EXPECT_FALSE(FileExists("fonts/built.in"));

  // A raw path is a file on disk even when it looks like a memory name.
  const std::string raw = "::&" + std::to_string(reinterpret_cast<std::uintptr_t>(kBlock)) + ",12";
  EXPECT_EQ(ReadEngineFile(raw.c_str()), "<none>");
}

// Each of modes 0 to 3 opens "buffer:", and the three written bytes can be read back through
// GetBuffer.
TEST_F(FileLayer, BufferFilesOpenInEveryMode) {
  for (int mode = 0; mode <= 3; ++mode) {
    TFile file;
    ASSERT_TRUE(file.Open("buffer:", mode)) << mode;
    EXPECT_EQ(file.Write("abc", 3), 3u);
    ASSERT_NE(file.GetBuffer(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetBuffer()), 3), "abc");
  }
  // Only the exact name: anything longer is an ordinary name.
  EXPECT_FALSE(TFile().Open("buffer:x", 0));
  mGame.Write("assets/buffer:x", "disk");
  EXPECT_EQ(ReadEngineFile("buffer:x"), "disk");
}

TEST_F(FileLayer, DirectoryListingReportsEntriesWithoutDots) {
  mGame.MakeFolder("assets/empty");
  TDirectoryIterator* empty = OpenDirectorySearch("assets/empty");
  TString name;
  bool isFolder = false;
  EXPECT_FALSE(empty->Next(name, isFolder));
  // Closing also sets the caller's pointer to null.
  CloseDirectorySearch(empty);
  EXPECT_EQ(empty, nullptr);

  mGame.Write("assets/list/File.txt", "");
  mGame.MakeFolder("assets/list/Sub");
  TDirectoryIterator* listing = OpenDirectorySearch("ASSETS\\LIST");
  std::vector<std::string> seen;
  while (listing->Next(name, isFolder)) seen.push_back(std::string(name.Data()) + (isFolder ? "/" : ""));
  CloseDirectorySearch(listing);
  // Entry names keep their case from disk although the search used an upper-case name with a
  // backslash; the order is not fixed, hence the sort.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"File.txt", "Sub/"}));

  // A folder that does not exist gives an iterator whose first Next returns false.
  TDirectoryIterator missing("assets/none");
  EXPECT_FALSE(missing.Next(name, isFolder));
}

// Scanning fills the table from assets (without the prefix), user and common; FindNextAsset lists
// only a folder's direct files when its flag is false and also subfolders when it is true,
// resuming after the name passed in, which is why name is reset before each walk.
TEST_F(FileLayer, ScanningEntersFoldersAndFindNextAssetWalksThem) {
  for (const char* file : {"assets/fonts/a.ttf", "assets/fonts/b.fnt", "assets/fonts/sub/c.ttf", "assets/.svn/x", "assets/z.txt", "user/strings1.xml",
                           "user/saves/s.dat", "common/shared.txt"})
    mGame.Write(file, file);
  InitFileSystem("");

  std::vector<std::string> direct;
  TString name;
  while (FindNextAsset("fonts", name, false)) direct.push_back(name.Data());
  EXPECT_EQ(direct, (std::vector<std::string>{"fonts/a.ttf", "fonts/b.fnt"}));

  std::vector<std::string> all;
  name = TString();
  while (FindNextAsset("fonts", name, true)) all.push_back(name.Data());
  EXPECT_EQ(all, (std::vector<std::string>{"fonts/a.ttf", "fonts/b.fnt", "fonts/sub/c.ttf"}));

  std::vector<std::string> user;
  name = TString();
  while (FindNextAsset("user:", name, true)) user.push_back(name.Data());
  // Names under a root keep their prefix, and they are not returned in the order they were
  // written.
  EXPECT_EQ(user, (std::vector<std::string>{"user:saves/s.dat", "user:strings1.xml"}));
  EXPECT_EQ(ReadEngineFile("common:shared.txt"), "common/shared.txt");

  TMutexLock lock(GetAssetTableLock());
  // The .svn folder is not entered, and the built-in cursor image has an entry without any data
  // file.
  EXPECT_EQ(GetAssetTable().count(".svn/x"), 0u);
  EXPECT_EQ(std::string(GetAssetTable()["fonts/sub/c.ttf"].Data()), "assets/fonts/sub/c.ttf");
  EXPECT_EQ(GetAssetTable().count("__systemcursor__.png"), 1u);
}

// With "1" passed to InitFileSystem the user folder is not scanned, so walking "user:" finds
// nothing.
TEST_F(FileLayer, ActiveXSkipsTheUserAndCommonFolders) {
  mGame.Write("user/u.txt", "u");
  InitFileSystem("1");
  TString name;
  EXPECT_FALSE(FindNextAsset("user:", name, true));
}

// With no data file the built-in image is served, a PNG by its signature bytes 1 to 3; a data file
// of that name in a fresh folder replaces it after rescanning.
TEST_F(FileLayer, TheCursorImageIsBuiltInUnlessTheDataBringsOne) {
  InitFileSystem("");
  const std::string image = ReadEngineFile("__systemcursor__.png");
  ASSERT_GT(image.size(), 8u);
  EXPECT_EQ(image.substr(1, 3), "PNG");

  TempGameFolder game;
  game.Write("assets/__systemcursor__.png", "own");
  InitFileSystem("");
  EXPECT_EQ(ReadEngineFile("__systemcursor__.png"), "own");
}

// A cached resolution is checked again on every query: deleting the file or hiding its name later
// makes it missing, while memory entries ignore the hidden list.
TEST_F(FileLayer, ACachedResolutionNeverOutlivesTheFileOrRevealsAHiddenName) {
  mGame.Write("assets/level.lua", "x");
  ASSERT_TRUE(FileExists("level.lua"));  // now cached
  std::filesystem::remove(mGame.Path("assets/level.lua"));
  EXPECT_FALSE(FileExists("level.lua"));
  EXPECT_EQ(ReadEngineFile("level.lua"), "<none>");

  mGame.Write("assets/level.lua", "x");
  ASSERT_TRUE(FileExists("level.lua"));
  LoadHiddenNameList("level.lua");
  EXPECT_FALSE(FileExists("level.lua"));
  EXPECT_EQ(Resolve("level.lua", false), "assets/level.lua");  // unchecked stays as it was

  // Memory entries are answered from the table as before.
  static const char kBlock[] = "m";
  RegisterMemoryFile("mem.bin", kBlock, 1);
  LoadHiddenNameList("mem.bin");
  EXPECT_TRUE(FileExists("mem.bin"));
}

// IsOutsideNameAllowed refuses "::" raw paths and any ".." path component, under a root or not,
// but allows ".." inside a component such as slot..1.dat or ..hidden; ResolveOutsidePath gives the
// unchecked path for allowed names and empty text otherwise.
TEST_F(FileLayer, OutsideNamesCannotReachRawPathsOrClimbOutOfTheirRoot) {
  mGame.Write("user/saves/slot..1.dat", "ok");
  mGame.Write("secret.txt", "secret");
  const struct {
    const char* name;
    bool allowed;
  } cases[] = {
      {"user:saves/slot..1.dat", true}, {"user:..hidden", true},      {"images/a.png", true},
      {"::secret.txt", false},          {"user:../secret.txt", false}, {"user:..", false},
      {"user:saves/../../x", false},    {"saves\\..\\..\\x", false},   {"../secret.txt", false},
      {"assets/..", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsOutsideNameAllowed(c.name), c.allowed);
    const std::string expected = c.allowed ? Resolve(c.name, false) : "";
    EXPECT_EQ(std::string(ResolveOutsidePath(c.name, false).Data()), expected);
  }
  TFile file;
  // OpenOutside follows the same rule in both mode 0 and mode 1, and secret.txt stays unchanged
  // after the refused write.
  EXPECT_TRUE(file.OpenOutside("user:saves/slot..1.dat", 0));
  EXPECT_FALSE(file.OpenOutside("::secret.txt", 0));
  EXPECT_FALSE(file.OpenOutside("user:../secret.txt", 0));
  EXPECT_FALSE(file.OpenOutside("user:../secret.txt", 1));
  EXPECT_EQ(mGame.Read("secret.txt"), "secret");
  // The engine's own callers keep the full grammar.
  EXPECT_EQ(ReadEngineFile("::secret.txt"), "secret");
}

// A default TFile answers 0 bytes read and written, -1 from Tell, a length of 0, end of file and
// no buffer; chunk reads return one byte at a time with -1 at the end, and a null handle counts as
// closed.
TEST_F(FileLayer, ClosedFilesAnswerFixedValuesAndChunkReadsGoThroughTheLayer) {
  TFile closed;
  char byte = 0;
  EXPECT_EQ(closed.Read(&byte, 1), 0u);
  EXPECT_EQ(closed.Write("x", 1), 0u);
  EXPECT_EQ(closed.Tell(), -1);
  EXPECT_EQ(closed.GetLength(), 0);
  EXPECT_TRUE(closed.IsEOF());
  EXPECT_EQ(closed.GetBuffer(), nullptr);
  EXPECT_EQ(OpenFile("missing.lua", 0), nullptr);

  mGame.Write("assets/scripts/Main.lua", "ab");
  TFile* chunk = OpenChunkFile("scripts/main.lua");
  ASSERT_NE(chunk, nullptr);
  EXPECT_FALSE(IsChunkFileClosed(chunk));
  EXPECT_EQ(ReadChunkByte(chunk), 'a');
  EXPECT_EQ(ReadChunkByte(chunk), 'b');
  EXPECT_EQ(ReadChunkByte(chunk), -1);
  EXPECT_TRUE(IsChunkFileAtEnd(chunk));
  CloseChunkFile(chunk);
  EXPECT_TRUE(IsChunkFileClosed(nullptr));
  EXPECT_EQ(ReadChunkByte(nullptr), -1);
}

TEST_F(FileLayer, TheWorkingFolderIsReportedInUtf8) {
  // The result must equal std::filesystem::current_path as a narrow string.
  EXPECT_EQ(std::string(GetCurrentDirectory().Data()), std::filesystem::current_path().string());
}

}  // namespace
