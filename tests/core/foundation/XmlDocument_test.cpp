/*
 * Tests ParseXmlDocument, which returns a TiXmlDocument or null and logs one error line when it
 * refuses a document, and XmlNestingDepth, the scan that limits how deep elements nest. Every
 * parse goes through the local Parse helper, which captures debugger output. A test can then check
 * that a good document logs nothing and a refused one logs exactly one line naming test.xml. The
 * cases cover root names, encoding, NUL bytes, size and nesting depth, including markup whose '<'
 * or end tags TinyXML does not read as nesting.
 */
#include "core/foundation/XmlDocument.h"

#include "platform/posix/test_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VK50;

namespace {

// Builds depth copies of open followed by depth copies of close, so Nested(2) gives
// <a><a></a></a>; with a custom open the default close still ends each level.
std::string Nested(int depth, const std::string& open = "<a>", const std::string& close = "</a>") {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

std::string Repeated(int count, const std::string& piece) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// Parses with the debugger output captured; the lines logged come back in
// lines.
std::unique_ptr<TiXmlDocument> Parse(const std::string& bytes, const char* root,
                                     std::vector<std::string>* lines) {
  // Capture is switched on and anything already captured is taken and dropped, so lines holds only
  // this parse's output.
  platform_test::CaptureDebugOutput(true);
  platform_test::TakeDebugOutput();
  std::unique_ptr<TiXmlDocument> document = ParseXmlDocument(bytes.data(), bytes.size(), "test.xml", root);
  *lines = platform_test::TakeDebugOutput();
  // Capture is switched off again so later tests write to the debugger as usual.
  platform_test::CaptureDebugOutput(false);
  return document;
}

TEST(XmlDocument, ChecksBeforeAndAfterTheParse) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* root;    // the root the caller names; null: any
    const char* logged;  // part of the one log line; null: read
  };
  // Depth 256 is accepted and 257 refused, so the limit sits at 256; byte offsets count from zero
  // over the whole input, e.g. 6 in the Latin-1 case is its three leading bytes plus <a>.
  const Case cases[] = {
      {"any root", "<other><b>1</b></other>", nullptr, nullptr},
      {"named root", "<strings/>", "strings", nullptr},
      {"wrong root", "<other/>", "strings", "has the root element <other>, not <strings>"},
      {"root names compare exactly", "<Strings/>", "strings", "has the root element <Strings>"},
      {"byte order mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<a/>", "a", nullptr},
      {"empty", "", nullptr, "does not parse"},
      {"only a byte order mark", "\xEF\xBB\xBF", nullptr, "does not parse"},
      {"no root element", "<?xml version=\"1.0\"?><!-- nothing -->", nullptr, "has no root element"},
      {"mismatched end tag", "<a><b></a>", nullptr, "does not parse: Error reading end tag. (line 1"},
      {"cut-short UTF-8", "<a>\xE3\x81</a>", nullptr, "is not UTF-8 text (byte 3)"},
      {"Latin-1", "\xEF\xBB\xBF<a>\xE9</a>", nullptr, "is not UTF-8 text (byte 6)"},
      {"UTF-8 surrogate", "<a>\xED\xA0\x80</a>", nullptr, "is not UTF-8 text (byte 3)"},
      {"NUL byte", std::string("<a>\0</a>", 8), nullptr, "holds a NUL byte (byte 3)"},
      {"nested 256 deep", Nested(256), nullptr, nullptr},
      {"nested 257 deep", Nested(257), nullptr, "nests elements more than 256 deep"},
      {"nested 100,000 deep", Nested(100000), nullptr, "nests elements more than 256 deep"},
      {"deep without end tags", Repeated(100000, "<a>"), nullptr, "nests elements more than 256 deep"},
      // Markup that TinyXML does not read as nested elements is not counted.
      {"self-closing tags", "<a>" + Repeated(1000, "<b/><c x='1'/>") + "</a>", nullptr, nullptr},
      {"comments", "<a><!--" + Repeated(1000, "<b>") + "--></a>", nullptr, nullptr},
      {"CDATA", "<a><![CDATA[" + Repeated(1000, "<b>") + "]]></a>", nullptr, nullptr},
      {"processing instructions", "<a>" + Repeated(1000, "<?pi data?>") + "</a>", nullptr, nullptr},
      {"quoted '>' and '/>' in attributes", "<a>" + Repeated(1000, "<b x='>' y=\"/>\"/>") + "</a>", nullptr,
       nullptr},
      {"declaration values", "<?xml version='1.0 >' encoding=\"UTF-8\"?>" + Nested(200), nullptr, nullptr},
      // End tags hidden where TinyXML does not see them close anything.
      {"end tags in attribute values", Nested(300, "<a x='</a>'>"), nullptr, "nests elements more than 256 deep"},
      {"end tags in comments", Nested(300, "<a><!--</a>-->"), nullptr, "nests elements more than 256 deep"},
      {"end tags in declaration values", Nested(300, "<a><?xml version='</a>'?>"), nullptr,
       "nests elements more than 256 deep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    const std::unique_ptr<TiXmlDocument> document = Parse(c.bytes, c.root, &lines);
    if (c.logged == nullptr) {
      // On failure the first logged line, if any, is shown to say why a document meant to be read
      // was refused.
      ASSERT_NE(document, nullptr) << (lines.empty() ? "" : lines[0]);
      EXPECT_NE(document->RootElement(), nullptr);
      EXPECT_TRUE(lines.empty());
      continue;
    }
    EXPECT_EQ(document, nullptr);
    ASSERT_EQ(lines.size(), 1u);
    // rfind from position 0 can match only at the start, so this checks the line's prefix.
    EXPECT_EQ(lines[0].rfind("ERROR: XML document test.xml ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
  }
}

TEST(XmlDocument, OversizedDocumentsAreRefusedUnread) {
  // One byte over the limit; the expected message puts kMaxXmlDocumentBytes at 16777216.
  const std::string big(kMaxXmlDocumentBytes + 1, ' ');
  std::vector<std::string> lines;
  EXPECT_EQ(Parse(big, nullptr, &lines), nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("is 16777217 bytes, more than the 16777216 accepted"), std::string::npos) << lines[0];
}

TEST(XmlDocument, TextIsReadAsUtf8WithNormalisedLineEnds) {
  std::vector<std::string> lines;
  // The character reference must come back as UTF-8 bytes, and CR LF and a lone CR inside CDATA
  // must come back as LF.
  const auto document = Parse("<a><b>caf&#xE9;</b><c><![CDATA[x\r\ny\rz]]></c></a>", "a", &lines);
  ASSERT_NE(document, nullptr);
  const TiXmlElement* root = document->RootElement();
  EXPECT_STREQ(root->FirstChildElement("b")->GetText(), "caf\xC3\xA9");
  EXPECT_STREQ(root->FirstChildElement("c")->GetText(), "x\ny\nz");
}

TEST(XmlDocument, NestingScanCountsOnlyWhatTheParserNests) {
  const std::pair<std::string, int> cases[] = {
      {"", 0},
      {"<a/>", 0},
      {"<a><b/></a>", 1},
      {"<a><b></b><c><d></d></c></a>", 3},
      {"<a x='>'><b y=\"</a>\"></b></a>", 2},
      {"</a></a><a>", 1},  // stray end tags never count below zero
      {"< a><_b><\xC3\xA9>", 2},
      {"<!DOCTYPE a [<!ELEMENT a ANY>]><a>", 1},
  };
  // The result is the greatest number of start tags open at once; self-closing tags, a '<'
  // followed by a space and the DOCTYPE are not counted.
  for (const auto& [text, depth] : cases) EXPECT_EQ(XmlNestingDepth(text.data(), text.size(), 256), depth) << text;
  const std::string deep = Repeated(1000, "<a>");
  // With limit 10 the scan stops at depth 11, the first level past the limit, instead of reading
  // all 1000.
  EXPECT_EQ(XmlNestingDepth(deep.data(), deep.size(), 10), 11) << "stops once past the limit";
}

}  // namespace
