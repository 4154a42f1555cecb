/*
 * Checks the markup reader on its own, in four parts. ReadMarkupTag normalises one tag.
 * ReadMarkupAttribute, MarkupNumber and MarkupColour read values out of that tag. ParseMarkup
 * applies the tag at an index to a TMarkupState and reports in a TMarkupResult what the layout
 * must do. Before each test the fixture resets the state to a blue base font named fonts/base at
 * size 20. Its Parse helper always parses at index 0, so each call sees only the first tag of its
 * text, while the state carries over from one call to the next.
 */
#include "core/text/TTextMarkup.h"

#include <gtest/gtest.h>

#include <string>

using namespace VK50;

namespace {

class TextMarkup : public testing::Test {
 protected:
  void SetUp() override { mState.Reset(TFont("fonts/base", 20, TColor(0, 0, 1, 1)), 1.0f, TColor(1, 1, 1, 1)); }

  // Parses the tag at index 0 of the text; false when there is none.
  bool Parse(const char* text) {
    mText = text;
    return ParseMarkup(0, mText, mState, mResult);
  }

  TString mText;
  TMarkupState mState;
  TMarkupResult mResult;
};

// Builds a colour from 0 to 255 byte values, so expectations can be written as bytes.
TColor Bytes(int r, int g, int b, int a) {
  TColor c;
  c.SetBytes(r, g, b, a);
  return c;
}

}  // namespace

TEST(MarkupTag, Normalises) {
  const struct {
    const char* text;
    const char* tag;
    int end;
  } kCases[] = {
      {"<Font Size = '20' Face='Old Times'>x", "<fontsize='20'face='Old times'>", 35},
      {"<Font Size = \"20\" Face=\"Old Times\">", "<fontsize=\"20\"face=\"Old times\">", 35},
      {"<BR>", "<br>", 4},
      {"<br/>", "<br/>", 5},
      {"<b\xC3\xA9>", "<b>", 4},           // dropped outside a value
      {"<a id=\xC3\xA9>", "<aid=\xC3\xA9>", 8},  // kept inside one
      {"<i a='>'>", "<ia='>", 7},          // ">" ends the tag even in quotes
      {"a < b", "", 0},                    // no ">": text
      {"x<b>", "", 0},                     // no "<" at the index
  };
  for (const auto& c : kCases) {
    TString tag;
    EXPECT_EQ(ReadMarkupTag(0, c.text, tag), c.end) << c.text;
    EXPECT_STREQ(tag.Data(), c.tag) << c.text;
  }

  // A tag stops at 128 normalised characters; what follows is text.
  const std::string longTag = "<font face='" + std::string(200, 'A') + "'>";
  TString tag;
  EXPECT_EQ(ReadMarkupTag(0, longTag.c_str(), tag), kMaxMarkupTagLength + 1);  // the blank is dropped
  EXPECT_EQ(tag.Length(), kMaxMarkupTagLength);
  // Blanks do not count towards the limit.
  const std::string spaced = "<b" + std::string(300, ' ') + ">";
  // The 300 blanks are dropped, so the tag is only <b>, and reading ends just past the > at index
  // 302.
  EXPECT_EQ(ReadMarkupTag(0, spaced.c_str(), tag), 303);
}

TEST(MarkupTag, AttributesAndValues) {
  TString value;
  // The value comes back without its quotes; the tag passed in is already in normalised form.
  EXPECT_TRUE(ReadMarkupAttribute("<fontsize='20'face='Old times'>", "face", value));
  EXPECT_STREQ(value.Data(), "Old times");
  EXPECT_FALSE(ReadMarkupAttribute("<fontsize=20>", "size", value));        // unquoted
  EXPECT_FALSE(ReadMarkupAttribute("<fontsize='20>", "size", value));       // not closed
  EXPECT_FALSE(ReadMarkupAttribute("<font>", "size", value));
  EXPECT_TRUE(ReadMarkupAttribute("<aid='xsize'size='9'>", "size", value));  // first found inside a value
  EXPECT_STREQ(value.Data(), "size=");

  // A leading blank and trailing units are ignored; text without a number reads as 0.
  EXPECT_EQ(MarkupNumber(" -12px"), -12);
  EXPECT_EQ(MarkupNumber("x"), 0);
  EXPECT_EQ(MarkupColour("#ff000080", true), Bytes(0, 0, 128, 255));  // nine characters: no alpha
  // With alpha read, eight digits give red, green, blue and alpha. Without it, the same digits
  // give 0, 0, 128 and an opaque alpha, as does the nine-character # form even when alpha is asked
  // for.
  EXPECT_EQ(MarkupColour("ff000080", true), Bytes(255, 0, 0, 128));
  EXPECT_EQ(MarkupColour("ff000080", false), Bytes(0, 0, 128, 255));
  EXPECT_EQ(MarkupColour("#00ff00", true), Bytes(0, 255, 0, 255));
  // Unreadable digits give opaque black.
  EXPECT_EQ(MarkupColour("zz", true), Bytes(0, 0, 0, 255));
}

TEST_F(TextMarkup, TagsChangeTheStateAndReportToTheLayout) {
  EXPECT_FALSE(Parse("a < b"));
  ASSERT_TRUE(Parse("<b>"));
  EXPECT_TRUE(mState.bold);
  // length is the number of characters the tag took: 3 for <b>.
  EXPECT_EQ(mResult.length, 3);
  ASSERT_TRUE(Parse("<bold>"));  // a prefix test: taken as "b"
  ASSERT_TRUE(Parse("</b>"));
  EXPECT_FALSE(mState.bold);
  ASSERT_TRUE(Parse("<I><U>"));
  EXPECT_TRUE(mState.italic);
  // Only the first tag is parsed: <I> sets italic with a length of 3, and <U> is left for a later
  // call.
  EXPECT_EQ(mResult.length, 3);

  for (const char* lineBreak : {"<BR>", "<br/>", "</p>"}) {
    ASSERT_TRUE(Parse(lineBreak));
    EXPECT_TRUE(mResult.lineBreak) << lineBreak;
  }
  ASSERT_TRUE(Parse("<br pad='10'>"));
  EXPECT_EQ(mResult.pad, 10);
  ASSERT_TRUE(Parse("<p>"));  // swallowed
  // <p> uses up its three characters but reports nothing to the layout.
  EXPECT_EQ(mResult.length, 3);
  EXPECT_FALSE(mResult.lineBreak);
  ASSERT_TRUE(Parse("<unknown tag='1'>"));
  // An unknown tag is still consumed, but it reports no break, no alignment change and no cursor.
  EXPECT_FALSE(mResult.lineBreak || mResult.alignChanged || mResult.cursor);
  ASSERT_TRUE(Parse("<cursor>"));
  EXPECT_TRUE(mResult.cursor);
  ASSERT_TRUE(Parse("<tab pos='120'>"));
  EXPECT_EQ(mResult.tabPos, 120);
  ASSERT_TRUE(Parse("<br>"));  // results do not carry over
  EXPECT_EQ(mResult.tabPos, 0);

  // Alignment: push and pop, whatever was pushed last.
  EXPECT_EQ(mState.CurrentAlign(), kAlignFromText);
  ASSERT_TRUE(Parse("<center>"));
  EXPECT_TRUE(mResult.alignChanged);
  ASSERT_TRUE(Parse("<right>"));
  EXPECT_EQ(mState.CurrentAlign(), kAlignRight);
  ASSERT_TRUE(Parse("</left>"));
  // The pop removes the right pushed last, so the centre pushed before it is current again.
  EXPECT_EQ(mState.CurrentAlign(), kAlignCenter);
  ASSERT_TRUE(Parse("</center>"));
  // The second </center> finds the stack empty and leaves the depth at 0.
  ASSERT_TRUE(Parse("</center>"));
  EXPECT_EQ(mState.alignDepth, 0);
  EXPECT_EQ(mState.CurrentAlign(), kAlignFromText);

  // Links: the colour applies while hovered; "/a" goes back to the font's.
  ASSERT_TRUE(Parse("<a id='x' color='#00ff00'>"));
  EXPECT_STREQ(mState.linkId.Data(), "x");
  EXPECT_EQ(mState.linkColour, Bytes(0, 255, 0, 255));
  ASSERT_TRUE(Parse("<a color='ff000080'>"));  // never an alpha
  EXPECT_EQ(mState.linkColour, Bytes(0, 0, 128, 255));
  // A link tag without an id keeps the current one.
  EXPECT_STREQ(mState.linkId.Data(), "x");
  ASSERT_TRUE(Parse("</a>"));
  EXPECT_STREQ(mState.linkId.Data(), "");
  // The link colour returns to the base font's blue.
  EXPECT_EQ(mState.linkColour, TColor(0, 0, 1, 1));
}

TEST_F(TextMarkup, FontAndOutlineTags) {
  ASSERT_TRUE(Parse("<Font Size = '30' Face='Old Times' color='ff000080'>"));
  EXPECT_EQ(mState.fontDepth, 1);
  EXPECT_STREQ(mState.CurrentFont().GetName().Data(), "Old times");
  EXPECT_EQ(mState.CurrentFont().GetSize(), 30);
  // Unlike a link colour, a font colour reads the alpha: 128 here.
  EXPECT_EQ(mState.CurrentFont().GetColor(), Bytes(255, 0, 0, 128));
  ASSERT_TRUE(Parse("<font size='12'>"));  // a copy of the entry below, then changed
  EXPECT_STREQ(mState.CurrentFont().GetName().Data(), "Old times");
  EXPECT_EQ(mState.CurrentFont().GetSize(), 12);
  // The third close has nothing to pop, so the depth stays 0 and the base font is current.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Parse("</font>"));
  EXPECT_EQ(mState.fontDepth, 0);
  EXPECT_STREQ(mState.CurrentFont().GetName().Data(), "fonts/base");

  ASSERT_TRUE(Parse("<outline>"));
  // A bare outline tag sets a size of 2, white, and track 0.
  EXPECT_EQ(mState.outlineSize, 2.0f);
  EXPECT_EQ(mState.outlineColour, TColor(1, 1, 1, 1));
  EXPECT_EQ(mState.track, 0);
  ASSERT_TRUE(Parse("<outline size='4' color='#00ff00' track='wide'>"));
  EXPECT_EQ(mState.outlineSize, 4.0f);
  EXPECT_EQ(mState.outlineColour, Bytes(0, 255, 0, 255));
  EXPECT_EQ(mState.track, 1);
  ASSERT_TRUE(Parse("<outline track='odd'>"));
  // An unrecognised track value leaves the previous track in place.
  EXPECT_EQ(mState.track, 1);
  ASSERT_TRUE(Parse("<outline track='narrow'>"));
  EXPECT_EQ(mState.track, 0);
  ASSERT_TRUE(Parse("</outline>"));
  // Closing sets the size back to 1, not to the 2 of a bare tag.
  EXPECT_EQ(mState.outlineSize, 1.0f);
  EXPECT_EQ(mState.outlineColour, TColor(1, 1, 1, 1));
}

TEST_F(TextMarkup, DeepNestingStaysInsideTheStacks) {
  // Each pass parses a font tag of size i and then, from the index its length gives, the center
  // tag after it.
  for (int i = 1; i <= 40; ++i) {
    const std::string tag = "<font size='" + std::to_string(i) + "'><center>";
    mText = tag.c_str();
    ASSERT_TRUE(ParseMarkup(0, mText, mState, mResult));
    const int end = mResult.length;
    ASSERT_TRUE(ParseMarkup(end, mText, mState, mResult));
  }
  EXPECT_EQ(mState.fontDepth, 40);
  // All 40 opens are counted, but only kMarkupStackDepth entries are kept, so the current font is
  // the one pushed with size kMarkupStackDepth - 1.
  EXPECT_EQ(mState.CurrentFont().GetSize(), kMarkupStackDepth - 1);  // the deepest stored entry
  EXPECT_EQ(mState.CurrentAlign(), kAlignCenter);
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(Parse("</font>"));
    ASSERT_TRUE(Parse("</center>"));
  }
  // After 40 closes of each kind, the base size 20 and the alignment from the text are current
  // again.
  EXPECT_EQ(mState.CurrentFont().GetSize(), 20);
  EXPECT_EQ(mState.CurrentAlign(), kAlignFromText);
  ASSERT_TRUE(Parse("</font>"));  // nothing open: the base stays
  EXPECT_EQ(mState.fontDepth, 0);
  EXPECT_STREQ(mState.CurrentFont().GetName().Data(), "fonts/base");
}
