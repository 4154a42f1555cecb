/*
 * Checks the global settings map. LoadSettingsFile reads assets/settings.xml beside the
 * executable, turns each child element of the root into a setting, makes the executable's folder
 * current and registers the calling thread as main. A damaged file leaves the map as it was, logs
 * one error line and sets SettingsFileDamaged, while a missing file changes nothing. Writing
 * computerid, cheatcode or encryptionkey recomputes cheatmode, each write is reported to the
 * change hook outside the map's lock, and other threads may read while the main thread writes.
 * Because the map and hook are global, tests clear them before and after use.
 */
#include "core/foundation/Settings.h"

#include "core/foundation/TThreadRegistry.h"
#include "platform/posix/test_api.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

using namespace VK50;

namespace {

// Defaults to "<absent>" so an unset key differs from one stored empty.
std::string Get(const char* key, const char* defaultValue = "<absent>") {
  return GetSetting(key, defaultValue).Data();
}

// A temporary game folder: "<dir>/game" is the executable and
// "<dir>/assets/settings.xml" the settings file. Restores the current folder
// and the module path, and empties the map, around each test.
class SettingsFile : public ::testing::Test {
 protected:
  // Pointing the module path at "<dir>/game" makes loading look in the temporary "<dir>/assets".
  // The map and hook left by any earlier test are emptied.
  void SetUp() override {
    // mkdtemp replaces the X's in place with a unique suffix and creates the folder.
    char pattern[] = "/tmp/settings_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mDir = pattern;
    fs::create_directory(mDir / "assets");
    // Saved because loading makes the executable's folder current.
    mSavedFolder = fs::current_path();
    platform_test::SetModuleFileName((mDir / "game").string());
    ClearSettings();
    SetSettingChangedHook(nullptr);
  }

  void TearDown() override {
    SetSettingChangedHook(nullptr);
    ClearSettings();
    platform_test::UseRealModuleFileName();
    // The saved folder is made current again before the temporary one is removed.
    fs::current_path(mSavedFolder);
    fs::remove_all(mDir);
  }

  void WriteSettings(const std::string& bytes) {
    // Binary mode writes the "\r\n" pairs and non-ASCII bytes exactly as given.
    std::ofstream(mDir / "assets" / "settings.xml", std::ios::binary) << bytes;
  }

  fs::path mDir;
  fs::path mSavedFolder;
};

TEST_F(SettingsFile, ChildrenOfTheRootBecomeSettings) {
  WriteSettings(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<config>\r\n"
      "  <windowtitle>Night Harbour</windowtitle>\r\n"
      "  <nojit>1</nojit>\r\n"
      "  <attronly value=\"x\"/>\r\n"
      "  <!-- a comment is no setting -->\r\n"
      "  <nested><inner>deep</inner></nested>\r\n"
      "  <mixed>first<b/>second</mixed>\r\n"
      "  <twice>old</twice>\r\n"
      "  <twice>new</twice>\r\n"
      "  <multi>line one\r\nline two</multi>\r\n"
      "  <title>H\xC3\xB6llenfahrt</title>\r\n"
      "</config>\r\n");
  LoadSettingsFile();

  // Only an element's first child is read as text. "multi" shows the CR LF inside text coming back
  // as one space. "cheatmode" is present though the file never names it, since loading computes
  // it.
  const std::pair<const char*, const char*> expected[] = {
      {"windowtitle", "Night Harbour"},
      {"nojit", "1"},
      {"attronly", ""},      // present with the empty value, not the default
      {"nested", ""},        // first child is an element
      {"inner", "<absent>"}, // nested elements are not settings
      {"mixed", "first"},    // later text nodes are ignored
      {"twice", "new"},      // the last one wins
      {"multi", "line one line two"},
      {"title", "H\xC3\xB6llenfahrt"},
      {"value", "<absent>"},
      {"cheatmode", "0"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(Get(key), value) << key;
  // The value "1" reads as a true flag.
  EXPECT_TRUE(GetSettingBool("nojit"));
}

TEST_F(SettingsFile, LoadingMakesTheExecutableFolderCurrentAndRegistersTheMainThread) {
  WriteSettings("<s><a>1</a></s>");
  LoadSettingsFile();
  // Compared with the canonical path because the current folder is reported with links resolved.
  EXPECT_EQ(fs::current_path(), fs::canonical(mDir));
  TThreadRegistry& registry = TThreadRegistry::Instance();
  // The loading thread becomes the registry's main thread.
  EXPECT_EQ(registry.GetMainIndex(), registry.GetCurrentIndex());
  EXPECT_EQ(Get("a"), "1");
}

TEST_F(SettingsFile, BadFilesLeaveTheMapUnchangedAndLogOneLine) {
  std::string deep;
  // 100,000 opening tags and then their closing ones, far past the 256-deep limit the log line
  // names.
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  for (int i = 0; i < 100000; ++i) deep += "</a>";
  struct Case {
    const char* name;
    std::string bytes;
    const char* logged;  // part of the one log line; null: nothing logged
  };
  // Byte positions count from 0. "<settings><a>caf" is 16 bytes, so the Latin-1 é is byte 16.
  // "<settings><a>1" is 14 bytes, so the NUL is byte 14. That string is built with length 30 so
  // the NUL and the rest survive.
  const Case cases[] = {
      {"empty", "", "does not parse"},
      {"truncated", "<settings><a>1</a><b>2", "does not parse"},
      {"mismatched end tag", "<settings><a>1</b></settings>", "does not parse"},
      {"not xml", "a=1\nb=2\n", "does not parse"},
      {"100,000 nested elements", "<settings>" + deep + "</settings>", "nests elements more than 256 deep"},
      {"Latin-1 text", "<settings><a>caf\xE9</a></settings>", "is not UTF-8 text (byte 16)"},
      {"NUL byte", std::string("<settings><a>1\0</a></settings>", 30), "holds a NUL byte (byte 14)"},
      // Refused by the file reader before it is a document.
      {"oversized", "<settings><a>1</a><pad>" + std::string(1024 * 1024, 'x') + "</pad></settings>", "is too large"},
  };
  // Capture stays on for all cases. The TakeDebugOutput just before each load drops any lines left
  // from before it.
  platform_test::CaptureDebugOutput(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearSettings();
    SetSetting("kept", "yes");
    WriteSettings(c.bytes);
    platform_test::TakeDebugOutput();
    LoadSettingsFile();
    const std::vector<std::string> lines = platform_test::TakeDebugOutput();
    // "kept" survives, and neither "a" nor the computed cheatmode appears, so a refused file
    // changes nothing.
    EXPECT_EQ(Get("kept"), "yes");
    EXPECT_EQ(Get("a"), "<absent>");
    EXPECT_EQ(Get("cheatmode"), "<absent>");
    // Found but refused, whether by the reader or the document checks.
    EXPECT_TRUE(SettingsFileDamaged());
    if (c.logged == nullptr) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    // rfind from position 0 can match only at the start, so this checks that the line begins with
    // the prefix.
    EXPECT_EQ(lines[0].rfind("ERROR: XML document ::assets/settings.xml ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
  }
  platform_test::CaptureDebugOutput(false);

  ClearSettings();
  SetSetting("kept", "yes");
  // With the file gone, loading adds no cheatmode and sets no damage flag.
  fs::remove(mDir / "assets" / "settings.xml");
  LoadSettingsFile();
  EXPECT_EQ(Get("kept"), "yes");
  EXPECT_EQ(Get("cheatmode"), "<absent>");
  EXPECT_FALSE(SettingsFileDamaged());  // a missing file is no damaged one
}

TEST_F(SettingsFile, AByteOrderMarkIsSkipped) {
  // EF BB BF is the UTF-8 byte order mark.
  WriteSettings("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<s><a>1</a></s>\r\n");
  LoadSettingsFile();
  EXPECT_EQ(Get("a"), "1");
}

TEST_F(SettingsFile, ACheatCodeFromTheFileNeedsAMatchingComputerId) {
  // The file gives a cheatcode and a key but no computerid, so the mode stays "0".
  WriteSettings("<s><cheatcode>ABC</cheatcode><encryptionkey>abcdefghIJKL</encryptionkey></s>");
  LoadSettingsFile();
  EXPECT_EQ(Get("cheatmode"), "0");

  // Each write of one of the three keys recomputes the mode.
  const std::pair<std::pair<const char*, const char*>, const char*> steps[] = {
      {{"computerid", ""}, "0"},      // start-up's empty identifier never matches
      {{"computerid", "ABC"}, "1"},
      {{"encryptionkey", ""}, "0"},   // no key, no cheats
      {{"encryptionkey", "k"}, "1"},
      {{"cheatcode", ""}, "0"},
      {{"computerid", ""}, "0"},      // both empty is still off
  };
  // Across these steps the mode is "1" only while computerid equals a non-empty cheatcode and the
  // key is non-empty.
  for (const auto& [write, mode] : steps) {
    SetSetting(write.first, write.second);
    EXPECT_EQ(Get("cheatmode"), mode) << write.first << "=" << write.second;
  }
}

TEST(Settings, AbsentKeysAnswerTheDefaultAndFlagsReadTheLeadingInteger) {
  ClearSettings();
  EXPECT_EQ(Get("missing", "fallback"), "fallback");
  SetSetting("empty", "");
  // An empty stored value comes back as it is, not replaced by the default.
  EXPECT_EQ(Get("empty", "fallback"), "");
  SetSetting("Case", "upper");
  // Keys are case-sensitive: "Case" does not answer for "case".
  EXPECT_EQ(Get("case", "lower-absent"), "lower-absent");

  // Only the leading integer counts. Leading spaces are skipped, any non-zero value such as -3 is
  // true, "12abc" reads 12, and "0x10" stops after its 0.
  const std::pair<const char*, bool> flags[] = {
      {"1", true}, {"2", true}, {" 7", true}, {"-3", true}, {"12abc", true},
      {"0", false}, {"", false}, {"yes", false}, {"true", false}, {"0x10", false},
  };
  for (const auto& [value, on] : flags) {
    SetSetting("flag", value);
    EXPECT_EQ(GetSettingBool("flag"), on) << '"' << value << '"';
  }
  EXPECT_FALSE(GetSettingBool("never-set"));
  ClearSettings();
}

// Holds each hook call as key and value, in order of arrival.
std::vector<std::pair<std::string, std::string>> gHeard;

// The hook gets the value before the key. Reading back inside it checks that the value is already
// stored and that the lock is released.
void RecordChange(const TString& value, const TString& key) {
  // The hook runs outside the map's lock: reading back must not block.
  EXPECT_EQ(std::string(GetSetting(key, "<absent>").Data()), value.Data());
  gHeard.emplace_back(key.Data(), value.Data());
}

TEST(Settings, EveryWriteIsReportedToTheChangeHook) {
  ClearSettings();
  gHeard.clear();
  SetSettingChangedHook(&RecordChange);
  SetSetting("windowtitle", "New Title");
  // This write yields two reports: the recomputed cheatmode first, then cheatcode itself.
  SetSetting("cheatcode", "X");
  SetSettingChangedHook(nullptr);
  // With the hook cleared, this write is not reported.
  SetSetting("windowtitle", "unheard");

  const std::vector<std::pair<std::string, std::string>> expected = {
      {"windowtitle", "New Title"},
      {"cheatmode", "0"},  // recomputed before the write itself is reported
      {"cheatcode", "X"},
  };
  EXPECT_EQ(gHeard, expected);
  ClearSettings();
}

TEST(Settings, ReadersOnOtherThreadsSeeWholeValuesWhileTheMainThreadInserts) {
  ClearSettings();
  // autoslow only ever holds "1" or "2", both true, so a reader seeing false has read a missing or
  // partial value.
  SetSetting("autoslow", "1");
  std::atomic<bool> done{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&, r] {
      int round = 0;
      while (!done.load()) {
        if (!GetSettingBool("autoslow")) ++bad;
        // An absent key reads as "", but a present one must hold its whole "value of ..." text.
        const std::string key = "key" + std::to_string((round++ * 7 + r) % 2000);
        const std::string value = GetSetting(key.c_str(), "").Data();
        if (!value.empty() && value != "value of " + key) ++bad;
      }
    });
  }
  // The main thread keeps growing the map with new keys while the readers look up, and rewrites
  // autoslow each round.
  for (int i = 0; i < 2000; ++i) {
    const std::string key = "key" + std::to_string(i);
    SetSetting(key.c_str(), ("value of " + key).c_str());
    SetSetting("autoslow", i % 2 ? "1" : "2");
  }
  done = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(bad.load(), 0);
  ClearSettings();
}

TEST(Settings, TheShippedSettingsFileNamesTheProduct) {
  const fs::path savedFolder = fs::current_path();
  ClearSettings();
  // No fixture here: loading finds the real settings file through the test executable's own
  // folder.
  LoadSettingsFile();  // the test executable's folder holds the assets link
  EXPECT_EQ(Get("gamenamece"), "Hollowmere");
  EXPECT_EQ(Get("windowtitle"), "Hollowmere");
  EXPECT_EQ(Get("publisher"), "Lanternworks");
  // The preferences key: eight lower-case letters, then four capitals.
  const std::string key = Get("encryptionkey");
  ASSERT_EQ(key.size(), 12u);
  for (std::size_t i = 0; i < key.size(); ++i) {
    EXPECT_TRUE(i < 8 ? std::islower(static_cast<unsigned char>(key[i])) : std::isupper(static_cast<unsigned char>(key[i])))
        << "character " << i;
  }
  EXPECT_EQ(Get("cheatmode"), "0");
  ClearSettings();
  // Restored because loading changed the current folder.
  fs::current_path(savedFolder);
}

}  // namespace
