/*
 * Checks the POSIX layer behind the Windows-style wide file calls: names resolved ignoring case
 * with either separator, writes, listings, Win32 handles, copies, refusals of FIFOs, folders and
 * links, the whole-file replacement and capped reader from SafeFiles, and _splitpath. The fixture
 * builds a small tree under a temporary home before each test, and W turns a root-relative name
 * into the UTF-16 form those calls take. Calls that could block on a FIFO run in a child through
 * child_test::RunBodyInChild, where 0 means the expected answer, a positive code names what
 * differed and -1 means the call blocked.
 */
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/common/ChildTest.h"
#include "TempHome.h"
#include "platform/posix/SafeFiles.h"
#include "platform/posix/Text.h"
#include "platform/posix/test_api.h"
#include "platform/win32.h"

using platform_posix::ToUtf16;
using platform_posix::ToUtf8;

namespace {

// root/Assets/Images/Logo.PNG, root/Assets/readme.txt, root/Data/Save.DAT,
// root/.cache/x, root/Mixed and root/mixed (two names differing by case).
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    mRoot = mHome.Path() + "/root";
    // The empty suffix makes the root itself first; mkdir makes one level at a time, so parents
    // come before children.
    for (const char* folder : {"", "/Assets", "/Assets/Images", "/Data", "/.cache"})
      ASSERT_EQ(mkdir((mRoot + folder).c_str(), 0755), 0);
    WriteFile(mRoot + "/Assets/Images/Logo.PNG", "png");
    WriteFile(mRoot + "/Assets/readme.txt", "read me");
    WriteFile(mRoot + "/Data/Save.DAT", "old save");
    WriteFile(mRoot + "/.cache/x", "");
    // Mixed and mixed differ only by case, for the tests of which variant a lookup picks.
    WriteFile(mRoot + "/Mixed", "upper");
    WriteFile(mRoot + "/mixed", "lower");
  }
  // Appends the name as given, backslashes included, leaving separator handling to the code under
  // test.
  std::u16string W(const std::string& relative) const { return ToUtf16(mRoot + relative); }

  TempHome mHome;
  std::string mRoot;
};

std::string ReadThrough(const std::u16string& name) {
  FILE* file = _wfopen(name.c_str(), u"rb");
  if (file == nullptr) return "<none>";
  char buffer[64] = {};
  const std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, file);
  std::fclose(file);
  return std::string(buffer, got);
}

TEST_F(Files, NamesResolveIgnoringCaseComponentByComponent) {
  const struct {
    const char* name;
    const char* content;
  } cases[] = {
      {"/Assets/Images/Logo.PNG", "png"},
      {"\\assets\\images\\logo.png", "png"},
      {"/ASSETS/Images/LOGO.png", "png"},
      {"/assets/./images/../README.TXT", "read me"},
      {"/Mixed", "upper"},  // an exact name wins over its case variants
      {"/mixed", "lower"},
      {"/MIXED", "upper"},  // no exact name: the smallest variant, on every machine
      {"/assets/images/missing.png", "<none>"},
      {"/nowhere/images/logo.png", "<none>"},
  };
  // For each name the stream open, _waccess with mode 4 (read) and GetFileAttributesW must agree
  // on whether it exists.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadThrough(W(c.name)), c.content);
    const bool exists = std::string(c.content) != "<none>";
    EXPECT_EQ(_waccess(W(c.name).c_str(), 4), exists ? 0 : -1);
    EXPECT_EQ(GetFileAttributesW(W(c.name).c_str()) != INVALID_FILE_ATTRIBUTES, exists);
  }
  // Folders report the directory attribute, the dot-named folder is also reported hidden, and a
  // plain file reports FILE_ATTRIBUTE_NORMAL.
  EXPECT_EQ(GetFileAttributesW(W("/assets/IMAGES").c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(W("/.CACHE").c_str()), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(GetFileAttributesW(W("/data/save.dat").c_str()), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Files, WritingFindsExistingNamesAndCreatesNewOnes) {
  // The lower-case backslash name resolves to Data/Save.DAT, so the write lands in that file.
  FILE* file = _wfopen(W("\\data\\save.dat").c_str(), u"wb");
  ASSERT_NE(file, nullptr);
  std::fputs("new save", file);
  std::fclose(file);
  EXPECT_EQ(ReadWholeFile(mRoot + "/Data/Save.DAT"), "new save");  // the existing file, not a twin

  file = _wfopen(W("/DATA/fresh.txt").c_str(), u"ab");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_TRUE(std::filesystem::exists(mRoot + "/Data/fresh.txt"));

  EXPECT_EQ(_wmkdir(W("\\data\\Sub").c_str()), 0);
  EXPECT_TRUE(IsFolder(mRoot + "/Data/Sub"));
  // The same folder already exists under another case, so _wmkdir fails with EEXIST and
  // CreateDirectoryW with ERROR_ALREADY_EXISTS.
  EXPECT_EQ(_wmkdir(W("/DATA/SUB").c_str()), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_FALSE(CreateDirectoryW(W("/data/sub").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // A missing parent is not created: the call fails with ERROR_PATH_NOT_FOUND.
  EXPECT_FALSE(CreateDirectoryW(W("/missing/sub").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_TRUE(CreateDirectoryW(W("/data/other").c_str(), nullptr));

  EXPECT_EQ(_wfopen(W("/data/save.dat").c_str(), u"x"), nullptr);  // not a mode
  for (const char16_t* mode : {u"rb", u"rb+", u"ab"}) {
    SCOPED_TRACE(ToUtf8(mode));
    EXPECT_EQ(_wfopen(W("/data").c_str(), mode), nullptr);  // a folder is not a file
  }
  // Mode 6 asks for reading and writing together, which the file allows.
  EXPECT_EQ(_waccess(W("/data/save.dat").c_str(), 6), 0);
  EXPECT_EQ(_waccess(W("/data/save.dat").c_str(), 1), -1);
}

// Walks _wfindfirst and _wfindnext in the order they answer, collecting names and, when asked,
// each attribute alongside; a search that matches nothing answers an empty list without a close.
std::vector<std::string> List(const std::u16string& search, std::vector<unsigned>* attributes = nullptr) {
  std::vector<std::string> names;
  _wfinddata_t data;
  const std::intptr_t handle = _wfindfirst(search.c_str(), &data);
  if (handle == -1) return names;
  do {
    names.push_back(ToUtf8(data.name));
    if (attributes != nullptr) attributes->push_back(data.attrib);
  } while (_wfindnext(handle, &data) == 0);
  EXPECT_EQ(_findclose(handle), 0);
  return names;
}

TEST_F(Files, FindListsInOneOrderWithWindowsWildcards) {
  std::vector<unsigned> attributes;
  EXPECT_EQ(List(W("\\assets\\*.*"), &attributes), (std::vector<std::string>{".", "..", "Images", "readme.txt"}));
  EXPECT_EQ(attributes, (std::vector<unsigned>{_A_SUBDIR, _A_SUBDIR, _A_SUBDIR, _A_NORMAL}));
  // After . and .. the names come in byte order, so .cache precedes Assets and Mixed precedes
  // mixed.
  EXPECT_EQ(List(W("/*")), (std::vector<std::string>{".", "..", ".cache", "Assets", "Data", "Mixed", "mixed"}));
  EXPECT_EQ(List(W("/assets/images/*.png")), std::vector<std::string>{"Logo.PNG"});
  EXPECT_EQ(List(W("/assets/re?dme.*")), std::vector<std::string>{"readme.txt"});
  EXPECT_TRUE(List(W("/assets/*.jpg")).empty());
  EXPECT_TRUE(List(W("/missing/*.*")).empty());

  // "." stands for the listed folder and carries its hidden mark.
  attributes.clear();
  EXPECT_EQ(List(W("/.cache/*"), &attributes), (std::vector<std::string>{".", "..", "x"}));
  EXPECT_EQ(attributes, (std::vector<unsigned>{_A_SUBDIR | _A_HIDDEN, _A_SUBDIR, _A_NORMAL}));

  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(W("\\data\\*.*").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  std::vector<std::string> names;
  do {
    names.push_back(ToUtf8(data.cFileName));
    if (names.back() == "Save.DAT") {
      // Eight bytes: the old save written in SetUp.
      EXPECT_EQ(data.nFileSizeLow, 8u);
    }
  } while (FindNextFileW(find, &data));
  // The loop ends when FindNextFileW fails, which leaves ERROR_NO_MORE_FILES.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(find));
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "Save.DAT"}));
  EXPECT_EQ(FindFirstFileW(W("/data/*.bin").c_str(), &data), INVALID_HANDLE_VALUE);
}

TEST_F(Files, Win32FileHandlesReadWriteAndSeek) {
  const std::u16string name = W("/data/log.txt");
  HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, "first\n", 6, &written, nullptr));
  EXPECT_EQ(written, 6u);
  EXPECT_TRUE(CloseHandle(file));

  // Reopening by the upper-case name finds the same file.
  file = CreateFileW(W("/DATA/LOG.TXT").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Seeking to the end of the six bytes written before answers 6; the append then brings the
  // position to 13.
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_END), 6u);
  EXPECT_TRUE(WriteFile(file, "second\n", 7, &written, nullptr));
  // From 13, moving back 20 would reach -7, so the seek is refused with ERROR_NEGATIVE_SEEK.
  EXPECT_EQ(SetFilePointer(file, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 13u);  // unchanged by the refused seek
  // A 64-bit distance past the largest offset is refused, not wrapped.
  LONG high = 0x7fffffff;
  // High part 0x7fffffff with low part -1 forms the distance 0x7fffffffffffffff, which added to
  // the end at 13 passes the largest signed 64-bit offset.
  EXPECT_EQ(SetFilePointer(file, -1, &high, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 13u);
  CloseHandle(file);

  file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  char buffer[32] = {};
  DWORD got = 0;
  // Read back in full: 6 + 7 = 13 bytes.
  EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &got, nullptr));
  EXPECT_EQ(std::string(buffer, got), "first\nsecond\n");
  EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &got, nullptr));  // at the end: success, nothing read
  EXPECT_EQ(got, 0u);
  // A handle opened for reading only refuses writes.
  EXPECT_FALSE(WriteFile(file, "x", 1, &got, nullptr));
  CloseHandle(file);

  // CREATE_NEW on an existing name fails with ERROR_FILE_EXISTS; below, a folder does not open as
  // a file and a null handle does not read.
  EXPECT_EQ(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(CreateFileW(W("/data/none").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(CreateFileW(W("/data").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_FALSE(ReadFile(nullptr, buffer, 1, &got, nullptr));
}

TEST_F(Files, CopyNeverLeavesAHalfWrittenOrLostTarget) {
  const std::u16string source = W("/assets/readme.txt");
  const std::u16string target = W("/data/copy.txt");
  // With fail-if-exists true the copy is made only because copy.txt does not exist yet.
  EXPECT_TRUE(CopyFileW(source.c_str(), target.c_str(), TRUE));
  EXPECT_EQ(ReadWholeFile(mRoot + "/Data/copy.txt"), "read me");

  WriteFile(mRoot + "/Data/copy.txt", "keep");
  // Now the target exists, so the same call fails with ERROR_FILE_EXISTS and leaves keep in place.
  EXPECT_FALSE(CopyFileW(source.c_str(), target.c_str(), TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(ReadWholeFile(mRoot + "/Data/copy.txt"), "keep");

  EXPECT_TRUE(CopyFileW(source.c_str(), W("/DATA/COPY.TXT").c_str(), FALSE));  // overwrites the existing name
  EXPECT_EQ(ReadWholeFile(mRoot + "/Data/copy.txt"), "read me");

  // Copying a file onto itself must not truncate it.
  EXPECT_FALSE(CopyFileW(source.c_str(), W("/ASSETS/README.TXT").c_str(), FALSE));
  EXPECT_EQ(ReadWholeFile(mRoot + "/Assets/readme.txt"), "read me");

  EXPECT_FALSE(CopyFileW(W("/assets/none").c_str(), target.c_str(), FALSE));
  EXPECT_FALSE(CopyFileW(source.c_str(), W("/missing/copy.txt").c_str(), FALSE));
  // Only the original save and the copy are left in Data: the failed copies made no target and
  // left no other file beside it.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(mRoot + "/Data"))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Save.DAT", "copy.txt"}));
}

// A FIFO at a file's name, with nothing at its other end, blocks a plain
// open for reading or writing until a peer comes; a folder opens for reading
// on Linux. Every file call refuses both at once, whatever it was asked,
// names found ignoring case included. Each call runs in a child process, so
// that one that blocks fails here instead of hanging the test.
TEST_F(Files, FifosAndFoldersAreRefusedAtOnce) {
  // A FIFO with no reader or writer, the case where a plain open would block.
  ASSERT_EQ(mkfifo((mRoot + "/Data/Pipe").c_str(), 0600), 0);
  const struct {
    const char* what;
    // Captureless lambdas convert to this function pointer; each answers true when its call was
    // refused.
    bool (*refused)(const std::u16string& name, const std::u16string& target);
  } calls[] = {
      {"_wfopen rb", [](const std::u16string& name, const std::u16string&) {
         return _wfopen(name.c_str(), u"rb") == nullptr;
       }},
      {"_wfopen wb", [](const std::u16string& name, const std::u16string&) {
         return _wfopen(name.c_str(), u"wb") == nullptr;
       }},
      {"_wfopen ab", [](const std::u16string& name, const std::u16string&) {
         return _wfopen(name.c_str(), u"ab") == nullptr;
       }},
      {"CreateFileW read", [](const std::u16string& name, const std::u16string&) {
         return CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr) ==
                INVALID_HANDLE_VALUE;
       }},
      {"CreateFileW write", [](const std::u16string& name, const std::u16string&) {
         return CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr) ==
                INVALID_HANDLE_VALUE;
       }},
      {"CopyFileW", [](const std::u16string& name, const std::u16string& target) {
         return !CopyFileW(name.c_str(), target.c_str(), FALSE);
       }},
  };
  // The FIFO by its exact name, the FIFO found ignoring case, and a folder.
  for (const char* name : {"/Data/Pipe", "/data/PIPE", "/Assets"}) {
    for (const auto& call : calls) {
      SCOPED_TRACE(std::string(name) + ", " + call.what);
      const std::u16string file = W(name);
      const std::u16string target = W("/Data/copy");
      EXPECT_EQ(child_test::RunBodyInChild([&] { return call.refused(file, target) ? 0 : 1; }), 0)
          << "1: opened; -1: blocked";
    }
  }
  // No CopyFileW call created the target, so each source was refused before the target was made.
  EXPECT_FALSE(std::filesystem::exists(mRoot + "/Data/copy"));
}

// No open for writing goes through a link at the name, truncating or not: a
// symbolic link (found ignoring case, or dangling) or a second hard link
// would let another file of the player's be emptied or changed. Each refusal
// says why on the debugger output; the file behind is untouched.
TEST_F(Files, WritingOpensNeverGoThroughALink) {
  // Answers whether a write open by CreateFileW succeeded, closing any handle it got.
  const auto handle = [](const std::u16string& name, DWORD disposition) {
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
  };
  const auto stream = [](const std::u16string& name, const char16_t* mode) {
    FILE* file = _wfopen(name.c_str(), mode);
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
  };
  const struct {
    const char* what;
    std::function<bool(const std::u16string& name)> opens;
  } opens[] = {
      {"_wfopen wb", [&](const std::u16string& name) { return stream(name, u"wb"); }},
      {"_wfopen w+", [&](const std::u16string& name) { return stream(name, u"w+"); }},
      {"_wfopen ab", [&](const std::u16string& name) { return stream(name, u"ab"); }},
      {"_wfopen a+b", [&](const std::u16string& name) { return stream(name, u"a+b"); }},
      {"_wfopen r+b", [&](const std::u16string& name) { return stream(name, u"r+b"); }},
      {"CreateFileW CREATE_ALWAYS", [&](const std::u16string& name) { return handle(name, CREATE_ALWAYS); }},
      {"CreateFileW TRUNCATE_EXISTING", [&](const std::u16string& name) { return handle(name, TRUNCATE_EXISTING); }},
      {"CreateFileW OPEN_EXISTING", [&](const std::u16string& name) { return handle(name, OPEN_EXISTING); }},
      {"CreateFileW OPEN_ALWAYS", [&](const std::u16string& name) { return handle(name, OPEN_ALWAYS); }},
  };
  const std::string victim = mRoot + "/Assets/readme.txt";
  // metrics.txt links to the victim, shot.png is a dangling link, and copy.txt is a second hard
  // link to the victim, giving it a link count of 2.
  ASSERT_EQ(symlink(victim.c_str(), (mRoot + "/Data/metrics.txt").c_str()), 0);
  ASSERT_EQ(symlink((mRoot + "/Assets/absent.txt").c_str(), (mRoot + "/Data/shot.png").c_str()), 0);
  ASSERT_EQ(link(victim.c_str(), (mRoot + "/Data/copy.txt").c_str()), 0);
  platform_test::CaptureDebugOutput(true);
  // Taking the output once clears any lines captured before the loop.
  platform_test::TakeDebugOutput();
  for (const auto& open : opens) {
    // The second name is found ignoring case.
    for (const char* name : {"/Data/metrics.txt", "/data/METRICS.txt", "/Data/shot.png", "/Data/copy.txt"}) {
      SCOPED_TRACE(std::string(open.what) + " " + name);
      EXPECT_FALSE(open.opens(W(name)));
      const std::vector<std::string> lines = platform_test::TakeDebugOutput();
      // Each refusal writes exactly one line, which names why.
      ASSERT_EQ(lines.size(), 1u);
      const bool hard = std::string(name) == "/Data/copy.txt";
      EXPECT_NE(lines[0].find(hard ? "has other hard links" : "is a symbolic link"), std::string::npos) << lines[0];
      EXPECT_EQ(errno, hard ? EMLINK : ELOOP);
    }
    EXPECT_EQ(ReadThrough(ToUtf16(victim)), "read me") << open.what;
    // No open mode created the dangling link's target.
    EXPECT_FALSE(std::filesystem::exists(mRoot + "/Assets/absent.txt")) << open.what;
    // A plain file at the name still opens in that mode.
    EXPECT_TRUE(open.opens(W("/Data/Save.DAT"))) << open.what;
  }
  platform_test::CaptureDebugOutput(false);
}

// A whole file takes the place of whatever file or link stands at its name:
// the new bytes are there, a link's target and a hard link's other name keep
// theirs, a regular file's permissions pass on, and no new file is left
// beside the name. A folder or FIFO is refused before anything is made; a
// failed write or a discard leaves the name as it was.
TEST_F(Files, AWholeFileReplacesWhatStandsAtItsNameAndWritesThroughNothing) {
  using platform_posix::FileReplacement;
  using platform_posix::ReplacedName;
  const std::string data = mRoot + "/Data";
  const std::string victim = mRoot + "/Assets/readme.txt";
  WriteFile(data + "/private.txt", "old");
  chmod((data + "/private.txt").c_str(), 0600);
  ASSERT_EQ(symlink(victim.c_str(), (data + "/link.txt").c_str()), 0);
  ASSERT_EQ(symlink((mRoot + "/Assets/absent.txt").c_str(), (data + "/dangling.txt").c_str()), 0);
  ASSERT_EQ(link(victim.c_str(), (data + "/hard.txt").c_str()), 0);
  const struct {
    const char* name;
    ReplacedName replaced;
    mode_t mode;
  } cases[] = {
      {"new.txt", ReplacedName::kNothing, 0644},
      {"private.txt", ReplacedName::kFile, 0600},
      {"link.txt", ReplacedName::kSymbolicLink, 0644},
      {"dangling.txt", ReplacedName::kSymbolicLink, 0644},
      {"hard.txt", ReplacedName::kHardLinkedFile, 0644},
  };
  // umask can only be read by setting it, so it is set to 0 and put straight back; the mask
  // predicts the mode of a newly made file.
  const mode_t mask = umask(0);
  umask(mask);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = data + "/" + c.name;
    // Each case goes open, write, put in place, then asks what kind of thing stood at the name.
    FileReplacement file(path);
    ASSERT_TRUE(file.Opened());
    EXPECT_TRUE(file.Write("new", 3));
    ASSERT_TRUE(file.PutInPlace());
    EXPECT_EQ(file.Replaced(), c.replaced);
    struct stat info;
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // A regular file with one link stands at the name: a link or hard-linked file is replaced by a
    // new file, not written through.
    EXPECT_EQ(info.st_nlink, 1u);
    // A replaced regular file keeps its 0600; anything else gets 0644 less the umask, so 0644
    // stays 0644 under umask 022 and becomes 0600 under 077.
    EXPECT_EQ(info.st_mode & 0777, c.replaced == ReplacedName::kFile ? c.mode : c.mode & ~mask);
    EXPECT_EQ(ReadWholeFile(path), "new");
  }
  EXPECT_EQ(ReadWholeFile(victim), "read me");
  EXPECT_FALSE(std::filesystem::exists(mRoot + "/Assets/absent.txt"));

  ASSERT_EQ(mkfifo((data + "/fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((data + "/Sub").c_str(), 0755), 0);
  // A folder fails with EISDIR and a FIFO with ENXIO, before anything is written.
  for (const auto& [name, error] : {std::pair{"Sub", EISDIR}, std::pair{"fifo", ENXIO}}) {
    SCOPED_TRACE(name);
    FileReplacement file(data + "/" + name);
    EXPECT_FALSE(file.Opened());
    EXPECT_EQ(file.Error(), error);
    EXPECT_FALSE(file.PutInPlace());
  }
  {
    FileReplacement file(data + "/private.txt");
    EXPECT_TRUE(file.Write("lost", 4));
    // After Discard, PutInPlace fails and the written bytes never reach the name.
    file.Discard();
    EXPECT_FALSE(file.PutInPlace());
  }
  {
    FileReplacement file(data + "/private.txt");
    // Read-only from now on: every write fails.
    const int readOnly = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // dup2 puts a read-only descriptor in place of the replacement's own, so the next Write fails
    // with EBADF.
    ASSERT_EQ(dup2(readOnly, file.Descriptor()), file.Descriptor());
    close(readOnly);
    EXPECT_FALSE(file.Write("lost", 4));
    EXPECT_EQ(file.Error(), EBADF);
    EXPECT_FALSE(file.PutInPlace());
  }
  // Neither the discard nor the failed write touched the name: it still holds what the case loop
  // wrote.
  EXPECT_EQ(ReadWholeFile(data + "/private.txt"), "new");

  // A new file left by a process that has ended goes with the next write of
  // the name; one of a running process stays.
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  waitpid(ended, nullptr, 0);
  const std::string stale = data + "/private.txt.tmp." + std::to_string(ended) + ".0";
  // The test process's parent is still running, so its pid names a live writer.
  const std::string running = data + "/private.txt.tmp." + std::to_string(getppid()) + ".0";
  WriteFile(stale, "cut short");
  WriteFile(running, "being written");
  {
    // Opening a replacement of the name is enough to remove the stale temporary file.
    FileReplacement file(data + "/private.txt");
    EXPECT_TRUE(file.Opened());
  }
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(running));
  std::filesystem::remove(running);
  // After removing the live one, no temporary file may remain in Data.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(data))
    if (entry.path().filename().string().find(".tmp.") != std::string::npos) left.push_back(entry.path());
  EXPECT_TRUE(left.empty()) << left.front();
}

// The capped whole-file reader behind the registry, the user folders and the
// preferences file: what it answers for each kind of thing at a name.
TEST_F(Files, ReadRegularFileAnswersWhatIsAtTheName) {
  using platform_posix::ReadResult;
  ASSERT_EQ(mkfifo((mRoot + "/Data/Pipe").c_str(), 0600), 0);
  const struct {
    const char* name;
    std::size_t cap;
    ReadResult result;
    const char* bytes;
    int error;  // errno after kFailed
  } cases[] = {
      {"/Assets/readme.txt", 7, ReadResult::kRead, "read me", 0},  // exactly the cap
      {"/Assets/readme.txt", 6, ReadResult::kTooLarge, "", 0},
      {"/.cache/x", 0, ReadResult::kRead, "", 0},
      {"/Data/none", 100, ReadResult::kMissing, "", 0},
      {"/Assets/readme.txt/below", 100, ReadResult::kMissing, "", 0},  // a file where a folder should be
      {"/Assets", 100, ReadResult::kFailed, "", EISDIR},
      {"/Data/Pipe", 100, ReadResult::kFailed, "", ENXIO},  // at once, no writer needed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + (" cap " + std::to_string(c.cap)));
    // bytes starts with leftover text, so each case checks it is cleared or holds exactly the
    // file, whatever the answer.
    EXPECT_EQ(child_test::RunBodyInChild([&] {
                std::string bytes = "left from before";
                const ReadResult result = platform_posix::ReadRegularFile(mRoot + c.name, c.cap, bytes);
                if (result != c.result) return 1;
                if (bytes != c.bytes) return 2;
                return result == ReadResult::kFailed && errno != c.error ? 3 : 0;
              }),
              0)
        << "1: another answer; 2: other bytes; 3: another errno; -1: blocked";
  }
}

// _splitpath takes a drive letter with its colon, the folder up to and including the last
// separator of either kind, the name up to the last dot, and the rest as the extension.
TEST(SplitPath, SplitsDriveFolderNameAndExtension) {
  const struct {
    const char* path;
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;
  } cases[] = {
      {"C:\\games\\level.one.lua", "C:", "\\games\\", "level.one", ".lua"},
      {"/home/user/file.txt", "", "/home/user/", "file", ".txt"},
      {"noext", "", "", "noext", ""},
      {"folder/", "", "folder/", "", ""},
      {"mixed\\sep/name.", "", "mixed\\sep/", "name", "."},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(c.path, drive, dir, name, ext);
    EXPECT_STREQ(drive, c.drive);
    EXPECT_STREQ(dir, c.dir);
    EXPECT_STREQ(name, c.name);
    EXPECT_STREQ(ext, c.ext);
  }
  // Parts may be left out, and a part too long for its buffer is cut, not overrun.
  const std::string longName = "/x/" + std::string(400, 'n') + ".e";
  char name[_MAX_FNAME];
  _splitpath(longName.c_str(), nullptr, nullptr, name, nullptr);
  // The 400-character name is cut to _MAX_FNAME - 1 characters, leaving room for the terminator.
  EXPECT_EQ(std::string(name), std::string(_MAX_FNAME - 1, 'n'));
}

}  // namespace
