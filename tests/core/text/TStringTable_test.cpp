/*
 * Tests for TStringTable. Each test builds a spreadsheet export in memory, either as plain XML
 * through Sheet or as the zlib-packed "ZXML" form through Zxml, feeds it to ParseBytes or the file
 * loaders, and checks what GetString and FormatString return. The tests cover parameter and label
 * substitution, entity decoding, logging of stray percent signs and missing labels, the
 * "stringtest" mask, which rows and cells count, merging across files, and refusal of damaged
 * input. LogTail isolates the log lines produced during one check. The fixture clears the setting
 * reader before and after every test, so a reader installed by one test cannot affect another.
 */
#include "core/text/TStringTable.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/FileSystem.h"
#include "core/foundation/Log.h"
#include "core/foundation/XmlDocument.h"

using namespace VK50;

namespace {

// A spreadsheet export with one row per (label, text) pair.
std::string Sheet(const std::vector<std::pair<std::string, std::string>>& rows) {
  // Label and text are pasted in verbatim, so callers must escape "&" and "<" themselves, as the
  // "rd" row does.
  std::string xml =
      "<?xml version=\"1.0\"?>\n<Workbook><Worksheet ss:Name=\"Strings\"><Table>\n";
  for (const auto& [label, text] : rows)
    xml += "<Row><Cell><Data ss:Type=\"String\">" + label + "</Data></Cell><Cell><Data ss:Type=\"String\">" +
           text + "</Data></Cell></Row>\n";
  return xml + "</Table></Worksheet></Workbook>\n";
}

void PutLe32(std::string& out, std::uint32_t v) {
  // Appends v least significant byte first; 0x01020304 becomes bytes 04 03 02 01.
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}

// The "ZXML" form of a text; the lengths written may be overridden.
std::string Zxml(const std::string& text, long packedOverride = -1, long unpackedOverride = -1) {
  // compressBound gives the worst-case output size, so compress cannot run out of room; it then
  // overwrites packedSize with the real length, which the resize trims to.
  uLongf packedSize = compressBound(text.size());
  std::string packed(packedSize, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(text.data()),
           text.size());
  packed.resize(packedSize);
  // The header is "ZXML" plus two 32-bit lengths, 12 bytes in all, before the deflate stream.
  std::string file = "ZXML";
  // A negative override writes the true length; any other value is written as given, so a header
  // can contradict its data.
  PutLe32(file, packedOverride >= 0 ? static_cast<std::uint32_t>(packedOverride) : packed.size());
  PutLe32(file, unpackedOverride >= 0 ? static_cast<std::uint32_t>(unpackedOverride) : text.size());
  return file + packed;
}

bool Parse(TStringTable& table, const std::string& bytes) {
  // The name appears only in log lines; the damaged-file cases search the log for it.
  return table.ParseBytes(bytes.data(), bytes.size(), "strings.xml");
}

std::string Get(TStringTable& table, const char* label, const TString& p1 = TString()) {
  return table.GetString(label, p1).Data();
}

// The lines logged while the object lives, in order.
class LogTail {
 public:
  // Remembers how much log text already exists, so Text returns only what was logged since
  // construction.
  LogTail() : mStart(GetPendingLogText().size()) {}
  std::string Text() const { return GetPendingLogText().substr(mStart); }

 private:
  std::size_t mStart;
};

class StringTable : public testing::Test {
 protected:
  // A null reader means no setting is on, which keeps the "stringtest" mask off.
  void SetUp() override { SetStringTableSettingReader(nullptr); }
  void TearDown() override { SetStringTableSettingReader(nullptr); }
  TStringTable mTable;
};

}  // namespace

TEST_F(StringTable, SubstitutesParametersLabelsAndPercentSigns) {
  ASSERT_TRUE(Parse(mTable, Sheet({{"score", "Score: %1%"},
                                   {"full", "100%%"},
                                   {"see", "See %help%"},
                                   {"help", "Press F1"},
                                   {"nohelp", "See %absent%"},
                                   {"both", "%1% and %2%"},
                                   {"far", "%6% %99999999999%"},
                                   {"rd", "R&amp;D &lt;&#65;&#x42;&gt; &quot;&apos; &bogus; &#0;"}})));
  // "%1%" takes the first parameter; with none given it becomes empty, as the next check shows.
  EXPECT_EQ(Get(mTable, "score", "250"), "Score: 250");
  EXPECT_EQ(Get(mTable, "score"), "Score: ");
  EXPECT_EQ(Get(mTable, "full"), "100%");
  EXPECT_EQ(Get(mTable, "see"), "See Press F1");
  EXPECT_EQ(Get(mTable, "rd"), "R&D <AB> \"' &bogus; &#0;");

  bool valid = true;
  TString none;
  // A label reference that does not resolve drops out of the text and clears valid.
  EXPECT_STREQ(mTable.FormatString("nohelp", &none, 0, &valid).Data(), "See ");
  EXPECT_FALSE(valid);
  // Both "%6%" (past the parameter count) and the very large index resolve to nothing and clear
  // valid.
  EXPECT_STREQ(mTable.FormatString("far", &none, 0, &valid).Data(), " ");
  EXPECT_FALSE(valid);

  // A parameter starting with "%": "%%" is a percent sign, "%label%" the
  // label's text as it stands, anything else spoils the result.
  const struct {
    const char* param;
    const char* expected;
    bool valid;
  } kParams[] = {{"%%", "% and x", true},   {"%help%", "Press F1 and x", true}, {"%help", " and x", false},
                 {"%", " and x", false},    {"%nolabel%", " and x", false},    {"plain", "plain and x", true}};
  for (const auto& c : kParams) {
    // params[0] fills "%1%" in "both"; "x" always fills "%2%".
    const TString params[2] = {c.param, "x"};
    EXPECT_STREQ(mTable.FormatString("both", params, 2, &valid).Data(), c.expected) << c.param;
    EXPECT_EQ(valid, c.valid) << c.param;
  }
}

TEST_F(StringTable, UnmatchedPercentAndMissingLabelsAreLogged) {
  ASSERT_TRUE(Parse(mTable, Sheet({{"hundred", "100%"}, {"off", "100% off"}})));
  LogTail log;
  bool valid = false;
  TString none;
  EXPECT_STREQ(mTable.FormatString("hundred", &none, 0, &valid).Data(), "100%");
  EXPECT_TRUE(valid);
  // A trailing lone "%" is kept and logged, yet the result stays valid.
  EXPECT_NE(log.Text().find("Non-matched percent (%) escape found in string hundred, '100%'"), std::string::npos);
  // Here the "%" is followed by more text: it is dropped and the result is invalid.
  EXPECT_STREQ(mTable.FormatString("off", &none, 0, &valid).Data(), "100 off");
  EXPECT_FALSE(valid);

  EXPECT_EQ(Get(mTable, "nowhere"), "#####");
  EXPECT_NE(log.Text().find(" ##### : Missing string for label 'nowhere'\r\n"), std::string::npos);
  // Quiet mode suppresses the missing-label log line, but the "#####" placeholder is still
  // returned.
  mTable.SetQuiet(true);
  LogTail quiet;
  EXPECT_EQ(Get(mTable, "nowhere"), "#####");
  EXPECT_EQ(quiet.Text(), "");
}

TEST_F(StringTable, StringTestMasksValidResultsOnly) {
  // The reader answers true only for "stringtest", which turns on masking.
  SetStringTableSettingReader([](const TString& key) { return key == TString("stringtest"); });
  ASSERT_TRUE(Parse(mTable, Sheet({{"new", "New Game"}, {"accent", "Caf\xC3\xA9 ok"}, {"bad", "A %missing%"}})));
  EXPECT_EQ(Get(mTable, "new"), "xxx xxxx");
  // "é" is two UTF-8 bytes but yields a single x.
  EXPECT_EQ(Get(mTable, "accent"), "xxxx xx");  // one x per character
  // Invalid results and missing labels are returned unmasked.
  EXPECT_EQ(Get(mTable, "bad"), "A ");
  EXPECT_EQ(Get(mTable, "absent"), "#####");
}

TEST_F(StringTable, RowsCellsAndMerging) {
  // Only "<Row" and "<Data" markers count: a row without cells is skipped, a
  // row with a label only stores an empty text, extra cells are ignored, and
  // a cell cannot reach into the next row.
  const std::string text =
      "<Row><Cell/></Row>"
      "<Row><Data>lonely</Data></Row>"
      "<Row><Data>three</Data><Data>first</Data><Data>second</Data></Row>"
      "<Row><Data>open</Data>"
      "<Row><Data>last</Data><Data>end";
  ASSERT_TRUE(Parse(mTable, text));
  // The stored rows are lonely, three, open and last; the first row has no "<Data" and is skipped.
  EXPECT_EQ(mTable.Count(), 4);
  bool valid = false;
  EXPECT_STREQ(mTable.FormatString("lonely", nullptr, 0, &valid).Data(), "");
  EXPECT_TRUE(valid);
  EXPECT_EQ(Get(mTable, "three"), "first");
  EXPECT_EQ(Get(mTable, "open"), "");
  EXPECT_EQ(Get(mTable, "last"), "end");

  // Merging: the file read last wins; Load starts from an empty table.
  static const std::string kFirst = Sheet({{"a", "one"}, {"b", "two"}});
  static const std::string kSecond = Sheet({{"b", "three"}});
  RegisterMemoryFile("stringtable_first.xml", kFirst.data(), kFirst.size());
  RegisterMemoryFile("stringtable_second.xml", kSecond.data(), kSecond.size());
  // Load clears the table before reading; ParseXml adds to it, and a repeated label takes the
  // later text.
  ASSERT_TRUE(mTable.Load("stringtable_first.xml"));
  ASSERT_TRUE(mTable.ParseXml("stringtable_second.xml"));
  EXPECT_EQ(mTable.Count(), 2);
  EXPECT_EQ(Get(mTable, "a"), "one");
  EXPECT_EQ(Get(mTable, "b"), "three");

  // A file that does not open changes nothing and logs nothing.
  LogTail log;
  EXPECT_FALSE(mTable.ParseXml("stringtable_missing.xml"));
  EXPECT_EQ(mTable.Count(), 2);
  EXPECT_EQ(log.Text(), "");
  RegisterMemoryFile("stringtable_first.xml", kFirst.data(), 0);
  RegisterMemoryFile("stringtable_second.xml", kSecond.data(), 0);
}

TEST_F(StringTable, CompressedFilesReadAsPlainOnesAndDamagedOnesAreRefused) {
  const std::string plain = Sheet({{"title", "Hollowmere"}, {"rd", "R&amp;D"}});
  TStringTable fromPlain;
  ASSERT_TRUE(Parse(fromPlain, plain));
  ASSERT_TRUE(Parse(mTable, Zxml(plain)));
  EXPECT_EQ(mTable.Count(), fromPlain.Count());
  EXPECT_EQ(Get(mTable, "title"), "Hollowmere");
  EXPECT_EQ(Get(mTable, "rd"), "R&D");

  const std::string good = Zxml(plain);
  // Declares a small text but inflates far beyond it.
  const std::string bomb = Zxml(std::string(4 * 1024 * 1024, ' ') + plain, -1, 4096);
  std::string corrupt = good;
  // Index 20 is eight bytes past the 12-byte header, inside the compressed stream.
  corrupt[20] ^= 0x55;
  const struct {
    const char* what;
    std::string bytes;
  } kDamaged[] = {
      {"header cut short", good.substr(0, 10)},
      {"stream cut short", good.substr(0, good.size() - 8)},
      {"compressed length beyond the file", Zxml(plain, static_cast<long>(good.size()))},
      {"declared text too short", Zxml(plain, -1, static_cast<long>(plain.size() - 1))},
      {"declared text too long", Zxml(plain, -1, static_cast<long>(plain.size() + 1))},
      {"declared text above the cap", Zxml(plain, -1, static_cast<long>(kMaxXmlDocumentBytes + 1))},
      {"bomb", bomb},
      {"corrupt stream", corrupt},
  };
  for (const auto& c : kDamaged) {
    TStringTable table;
    // One good row is parsed first, so each refusal can be shown to keep the table unchanged.
    ASSERT_TRUE(Parse(table, Sheet({{"kept", "yes"}})));
    LogTail log;
    EXPECT_FALSE(Parse(table, c.bytes)) << c.what;
    EXPECT_EQ(table.Count(), 1) << c.what;
    // Each refusal logs the name given to ParseBytes.
    EXPECT_NE(log.Text().find("strings.xml"), std::string::npos) << c.what;
  }

  // Plain text above the XML cap is refused too; truncated XML keeps its
  // complete rows.
  TStringTable big;
  const std::string huge(kMaxXmlDocumentBytes + 1, ' ');
  EXPECT_FALSE(Parse(big, huge));
  TStringTable cut;
  // The cut falls inside "&amp;": the broken entity stays literal as "R&a", and the unfinished row
  // is still stored.
  EXPECT_TRUE(Parse(cut, plain.substr(0, plain.find("R&amp;") + 3)));
  EXPECT_EQ(Get(cut, "title"), "Hollowmere");
  EXPECT_EQ(Get(cut, "rd"), "R&a");
}
