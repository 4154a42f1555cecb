/*
 * Tests TString, a UTF-8 text handle whose copies share one reference-counted block until a change
 * gives the changing copy its own block. It also tests the free UTF-8 helpers and UTF-16
 * conversion. Block() exposes the cached fields: charCount and byteLength hold -1 while unknown,
 * and cursorCharIndex remembers the last indexed character so reads in sequence need not rescan
 * from the start. Many cases compare a changed text with a fresh TString of the expected bytes, so
 * a stale count or cursor shows up as a mismatch. Malformed and cut-short sequences check that
 * every walk stays inside the text.
 */
#include "core/foundation/TString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace VK50;

namespace {

// "añb€c😀": one, two, one, three, one and four bytes.
const char* const kMixed = "a\xC3\xB1" "b\xE2\x82\xAC" "c\xF0\x9F\x98\x80";
// Code points of kMixed in order, used as the expected GetChar results for indices 0 to 5.
const uint32_t kMixedChars[] = {'a', 0xF1, 'b', 0x20AC, 'c', 0x1F600};

// Copies the bytes through Data() so gtest can compare and print them; Data() of a null handle is
// expected to be an empty C string, so this also works on null handles.
std::string Str(const TString& s) { return s.Data(); }

}  // namespace

// A default TString has no block, yet every query must treat it like a block of empty text. Find
// of an empty needle gives -1 here, though on "hello" it returns the start index, and Substring of
// empty text gives a null handle.
TEST(TString, NullAndEmptyAreTheSameText) {
  const TString null;
  const TString empty("");
  EXPECT_EQ(null.Block(), nullptr);
  EXPECT_TRUE(null == empty);
  EXPECT_EQ(null.Compare(empty), 0);
  for (const TString* s : {&null, &empty}) {
    EXPECT_EQ(s->Length(), 0);
    EXPECT_EQ(s->ByteLength(), 0);
    EXPECT_FALSE(s->HasText());
    EXPECT_STREQ(s->Data(), "");
    EXPECT_EQ(s->Substring(0, -1).Block(), nullptr);
    EXPECT_EQ(s->GetChar(0), 0u);
    EXPECT_EQ(s->Find(""), -1);
    EXPECT_TRUE(s->IsAscii());
  }
  EXPECT_LT(null.Compare("a"), 0);
  EXPECT_GT(TString("a").Compare(empty), 0);
}

// Which constructors fill charCount up front: "x" and "" do, a two-byte character leaves it at -1
// until Length() computes and stores 2, and the (bytes, count) form leaves it unknown even for
// plain ASCII. In these cases capacity is byteLength + 1, so 3 bytes give 4.
TEST(TString, CountsKnownFromCreationOnlyWhereTheyAreCheap) {
  EXPECT_EQ(TString("x").Block()->charCount, 1);
  EXPECT_EQ(TString("").Block()->charCount, 0);
  const TString two("\xC3\xB1z");
  EXPECT_EQ(two.Block()->charCount, -1);
  EXPECT_EQ(two.Block()->byteLength, 3);
  EXPECT_EQ(two.Block()->capacity, 4);
  EXPECT_EQ(two.Length(), 2);
  EXPECT_EQ(two.Block()->charCount, 2);

  // A null pointer still yields a block, unlike the default constructor, with zero counts and
  // capacity 4.
  const TString fromNull(static_cast<const char*>(nullptr));
  EXPECT_EQ(fromNull.Block()->capacity, 4);
  EXPECT_EQ(fromNull.Block()->charCount, 0);
  EXPECT_EQ(fromNull.Block()->byteLength, 0);

  const TString bytes("abcdef", 3);
  EXPECT_STREQ(bytes.Data(), "abc");
  EXPECT_EQ(bytes.Block()->byteLength, 3);
  EXPECT_EQ(bytes.Block()->charCount, -1);
  EXPECT_EQ(bytes.Block()->capacity, 4);

  TString grown("abc");
  // Reserve sets capacity to exactly the requested 64 and keeps both the bytes and the cached
  // byteLength.
  grown.Reserve(64);
  EXPECT_EQ(grown.Block()->capacity, 64);
  EXPECT_STREQ(grown.Data(), "abc");
  EXPECT_EQ(grown.Block()->byteLength, 3);
}

// The copy shares the block and raises refCount to 2; the first change to either copy gives it a
// private block and drops the shared count back to 1.
TEST(TString, CopiesShareUntilOneChanges) {
  TString a("shared");
  TString b(a);
  EXPECT_EQ(a.Block(), b.Block());
  EXPECT_EQ(a.Block()->refCount, 2);

  b.Append("!");
  EXPECT_NE(a.Block(), b.Block());
  EXPECT_EQ(Str(a), "shared");
  EXPECT_EQ(Str(b), "shared!");
  EXPECT_EQ(a.Block()->refCount, 1);

  // Every kind of change leaves the other copy alone.
  const std::vector<void (*)(TString&)> changes = {
      [](TString& s) { s.AppendChar('x'); },   [](TString& s) { s.Insert(1, "x"); },
      [](TString& s) { s.Erase(1, 2); },       [](TString& s) { s.SetChar(0, 'X'); },
      [](TString& s) { s.Replace("a", "b"); }, [](TString& s) { s.ToLower(); },
  };
  // Each mutator runs on a freshly shared pair, so every kind of change, not only Append, must
  // leave the shared block before writing.
  for (auto change : changes) {
    const TString original("shAred");
    TString copy(original);
    change(copy);
    EXPECT_EQ(Str(original), "shAred");
    EXPECT_NE(original.Block(), copy.Block());
  }

  TString self = a;
  // Self-assignment must keep the block: a and self still share it with refCount 2 afterwards.
  self = self;
  EXPECT_EQ(Str(self), "shared");
  EXPECT_EQ(a.Block()->refCount, 2);
}

// Each call reads its argument while changing the same object, and the expected texts show the
// argument's bytes from before the call are used: Insert(1, s) on "abab" puts all of "abab" after
// the first 'a', giving "aababbab".
TEST(TString, ATextCanBeJoinedWithItself) {
  TString s("ab");
  s.Append(s);
  EXPECT_EQ(Str(s), "abab");
  s.Insert(1, s);
  EXPECT_EQ(Str(s), "aababbab");
  // s + 'z' is built before Replace runs, so the search is the whole text and the result is that
  // text with 'z' appended.
  s.Replace(s, s + 'z');
  EXPECT_EQ(Str(s), "aababbabz");
  // Data() + 2 points into the block this assignment replaces; the expected "babbabz" shows the
  // bytes are taken before the old block is released.
  s = s.Data() + 2;  // assigned from the bytes of its own block
  EXPECT_EQ(Str(s), "babbabz");
}

// A cursor-moving read through a handle whose block is shared, done on another thread, is expected
// to take a private copy first, leaving the owner's block, refCount and cursor as they were. A
// block held by only one handle is read in place.
TEST(TString, ASharedBlockReadFromAnotherThreadIsCopiedFirst) {
  const TString mine("\xC3\xA9t\xC3\xA9 long text");
  const TStringData* block = mine.Block();
  mine.GetChar(3);  // the owner moves the cursor of its own block
  EXPECT_EQ(mine.Block(), block);

  TString theirs(mine);
  uint32_t seen = 0;
  const TStringData* theirBlock = nullptr;
  std::thread([&] {
    seen = theirs.GetChar(2);
    theirBlock = theirs.Block();
  }).join();
  // Index 2 is the character after 't', and the test expects its code point 0xE9.
  EXPECT_EQ(seen, 0xE9u);
  EXPECT_NE(theirBlock, block);
  EXPECT_EQ(mine.Block(), block);
  EXPECT_EQ(block->refCount, 1);
  // The owner's cursor is still at 3 from its own read, so the other thread's read of index 2 did
  // not move it.
  EXPECT_EQ(block->cursorCharIndex, 3);

  // Every cursor-moving read copies; a block no longer shared is used as it is.
  const std::vector<void (*)(const TString&)> reads = {
      [](const TString& s) { s.Substring(1, 2); }, [](const TString& s) { s.Find("t"); },
      [](const TString& s) { s.ToInt(1); },        [](const TString& s) { s.ToULong(1, 10); },
      [](const TString& s) { s.ToFloat(); },       [](const TString& s) { s.FindChar('x'); },
  };
  for (auto read : reads) {
    TString copy(mine);
    bool copied = false;
    std::thread([&] {
      read(copy);
      copied = copy.Block() != mine.Block();
    }).join();
    EXPECT_TRUE(copied);
  }
  // TString(mine.Data()) builds a new block from the bytes, so handedOver is its only holder and a
  // read from another thread keeps that block.
  TString handedOver(TString(mine.Data()));
  const TStringData* sole = handedOver.Block();
  std::thread([&] { handedOver.GetChar(4); }).join();
  EXPECT_EQ(handedOver.Block(), sole);
}

// Eight threads each copy one source 2000 times and read the copy, racing on the shared reference
// count; every read must succeed, and once all copies are gone refCount must be back to 1.
TEST(TString, ConcurrentCopiesAndReadsOfOneBlock) {
  const TString source(kMixed);
  std::vector<std::thread> threads;
  std::vector<int> good(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        TString copy(source);
        // GetChar(-1) reads the last character, and Substring(1, 1) is the second character
        // compared as its two bytes.
        const bool ok = copy.GetChar(-1) == 0x1F600u && copy.Length() == 6 && copy.Substring(1, 1) == "\xC3\xB1";
        good[t] += ok;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int count : good) EXPECT_EQ(count, 2000);
  EXPECT_EQ(source.Block()->refCount, 1);
}

// Negative indices count from the end, so -1 is the emoji and -6 the first 'a'. An index at or
// past Length returns 0, and one before the start (-11) is expected to clamp to the first
// character.
TEST(TString, CharacterIndices) {
  const TString s(kMixed);
  ASSERT_EQ(s.Length(), 6);
  ASSERT_EQ(s.ByteLength(), 12);
  const struct {
    int index;
    uint32_t expected;
  } cases[] = {
      {0, 'a'}, {3, 0x20AC}, {5, 0x1F600}, {-1, 0x1F600}, {-6, 'a'}, {6, 0}, {100, 0}, {-6 - 5, 'a'},
  };
  for (const auto& c : cases) EXPECT_EQ(s.GetChar(c.index), c.expected) << c.index;

  // Forward, backward and jumping walks all go through the cursor.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s.GetChar(i), kMixedChars[i]);
  for (int i = 5; i >= 0; --i) EXPECT_EQ(s.GetChar(i), kMixedChars[i]);
  // This order mixes long and short jumps in both directions, so the cursor must reach any index
  // from any earlier position.
  for (int i : {5, 1, 4, 2, 3, 0, 5, 3, 4}) EXPECT_EQ(s.GetChar(i), kMixedChars[i]) << i;
  // An index past the end leaves the cursor on a real boundary.
  s.GetChar(0);
  // Count 100 is clamped to the 4 characters left after index 2; the following GetChar(4) then
  // uses the cursor that walk left behind.
  EXPECT_EQ(s.Substring(2, 100).Length(), 4);
  EXPECT_EQ(s.GetChar(4), uint32_t('c'));
}

// A negative start counts back from the end and clamps at 0 (-10 gives the start), and count -1
// means up to the end. An empty result comes back as a null handle: start at the end, count 0, or
// any other negative count. A non-empty result has both counts filled.
TEST(TString, Substring) {
  const TString s("abcdef");
  const struct {
    int start, count;
    const char* expected;  // null: a null handle
  } cases[] = {
      {2, -1, "cdef"}, {4, 10, "ef"}, {6, 1, nullptr}, {0, 0, nullptr}, {1, -2, nullptr},
      {-2, -1, "ef"},  {-10, 2, "ab"}, {0, 6, "abcdef"},
  };
  for (const auto& c : cases) {
    const TString sub = s.Substring(c.start, c.count);
    if (!c.expected) {
      EXPECT_EQ(sub.Block(), nullptr) << c.start << "," << c.count;
    } else {
      EXPECT_EQ(Str(sub), c.expected) << c.start << "," << c.count;
      EXPECT_EQ(sub.Block()->charCount, static_cast<int>(strlen(c.expected)));
      EXPECT_EQ(sub.Block()->byteLength, static_cast<int>(strlen(c.expected)));
    }
  }
  // Indices here are characters, so start 1 with count 3 takes the two-, one- and three-byte
  // characters, 6 bytes in all.
  EXPECT_EQ(Str(TString(kMixed).Substring(1, 3)), "\xC3\xB1" "b\xE2\x82\xAC");
}

// With kSearchFromEnd as start, a forward search begins at the first character and a backward one
// at the last. A negative start counts from the end (-2 is index 4, so the next 'a' is 5), and a
// start past the end finds nothing forward but searches backward from the last character.
// kIndexAfter returns the match index plus one, and kAnchored only tests the character at start.
TEST(TString, FindChar) {
  const int F = TString::kSearchFromEnd;
  const struct {
    const char* text;
    uint32_t c;
    int flags, start, expected;
  } cases[] = {
      {"bAnana", 'a', TString::kIgnoreCase, F, 1},
      {"bAnana", 'a', 0, F, 3},
      {"bAnana", 'a', TString::kBackward, F, 5},
      {"bAnana", 'a', TString::kBackward, 4, 3},
      {"bAnana", 'a', TString::kBackward, 99, 5},
      {"bAnana", 'a', 0, -2, 5},
      {"bAnana", 'a', TString::kIndexAfter, F, 4},
      {"bAnana", 'n', TString::kAnchored, 2, 2},
      {"bAnana", 'n', TString::kAnchored, 1, -1},
      {"bAnana", 'a', 0, 6, -1},
      {"bAnana", 'z', 0, F, -1},
      {kMixed, 0x20AC, 0, F, 3},
      {kMixed, 0x1F600, TString::kIgnoreCase | TString::kBackward, F, 5},
      {"", 'a', 0, F, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TString(c.text).FindChar(c.c, c.flags, c.start), c.expected) << c.text << " " << c.c << " " << c.flags;
  }
}

// Results are character indices, as in FindChar. An empty needle matches at the start given, and a
// backward search must skip candidates where the needle would run past the end, even when the
// needle is longer than the whole text.
TEST(TString, Find) {
  const int F = TString::kSearchFromEnd;
  const struct {
    const char* text;
    const char* needle;
    int flags, start, expected;
  } cases[] = {
      {"hello", "lo", TString::kIndexAfter, F, 5},
      {"hello", "l", TString::kBackward, F, 3},
      {"hello", "he", TString::kBackward, F, 0},
      {"hello", "LO", 0, F, -1},
      {"hello", "LO", TString::kIgnoreCase, F, 3},
      {"hello", "lo", TString::kAnchored, 2, -1},
      {"hello", "lo", TString::kAnchored, 3, 3},
      {"hello", "l", 0, -2, 3},
      {"hello", "", 0, 2, 2},
      {"hello", "hello!", 0, F, -1},
      // Backward candidates near the end must not read past the text.
      {"hello", "loooooooooooooooooooooooo", TString::kBackward, F, -1},
      {"hello", "LOOOOOOOOOOOOOOOOOOOOO", TString::kBackward | TString::kIgnoreCase, F, -1},
      {kMixed, "\xE2\x82\xAC" "C", TString::kIgnoreCase | TString::kIndexAfter, F, 5},
      {kMixed, "\xF0\x9F\x98\x80", 0, F, 5},
      {"a\xC3\xB1", "\xC3\xB1\xC3\xB1\xC3\xB1", TString::kBackward, F, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TString(c.text).Find(c.needle, c.flags, c.start), c.expected) << c.text << " / " << c.needle;
  }
}

// Returns the character index of the first character that appears anywhere in the set. A negative
// start counts from the end: -3 in this 11-character text is index 8, the '+'. An empty set, or a
// start at the end, gives -1.
TEST(TString, FindFirstOf) {
  const TString s("x = a.b + 2");
  EXPECT_EQ(s.FindFirstOf("+.="), 2);
  EXPECT_EQ(s.FindFirstOf("+.=", 3), 5);
  EXPECT_EQ(s.FindFirstOf("+.=", -3), 8);
  EXPECT_EQ(s.FindFirstOf("?!"), -1);
  EXPECT_EQ(s.FindFirstOf(""), -1);
  EXPECT_EQ(s.FindFirstOf("x", 11), -1);
  // Multi-byte members of the set match as whole characters, so the euro sign at character 3 is
  // found before the emoji.
  EXPECT_EQ(TString(kMixed).FindFirstOf("\xF0\x9F\x98\x80\xE2\x82\xAC"), 3);
}

// Without kReplaceAll only one match is replaced: the first, or with kBackward the last. Start 2
// limits an all-replace to matches from character 2 on, so only the second X changes. Each case
// also checks Length and ByteLength against the expected bytes, so counts kept across a
// replacement must equal a fresh count.
TEST(TString, Replace) {
  const int F = TString::kSearchFromEnd;
  const int all = TString::kReplaceAll;
  const struct {
    const char* text;
    const char* search;
    const char* replacement;
    int flags, start;
    const char* expected;
  } cases[] = {
      {"100%% and %%", "%%", "%", all, F, "100% and %"},
      {"100%% and %%", "%%", "%", 0, F, "100% and %%"},
      {"aXbXc", "X", "--", all, F, "a--b--c"},
      {"aXbXc", "x", "", all | TString::kIgnoreCase, F, "abc"},
      {"aXbXc", "X", "Y", TString::kBackward, F, "aXbYc"},
      {"aXbXc", "X", "Y", all, 2, "aXbYc"},
      // The replacement contains the search: each pass moves past it.
      {"aa", "a", "aa", all, F, "aaaa"},
      {"aa", "a", "aa", all | TString::kBackward, F, "aaaa"},
      // An empty search matches before every character and ends.
      {"abc", "", "-", all, F, "-a-b-c"},
      {"abc", "", "-", all | TString::kBackward, F, "-a-b-c"},
      {"abc", "", "", all, F, "abc"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9", "e", all, F, "ete"},
      {"", "a", "b", all, F, ""},
  };
  for (const auto& c : cases) {
    TString s(c.text);
    s.Replace(c.search, c.replacement, c.flags, c.start);
    EXPECT_EQ(Str(s), c.expected) << c.text << " / " << c.search;
    EXPECT_EQ(s.Length(), Utf8CharCount(c.expected));
    EXPECT_EQ(s.ByteLength(), static_cast<int>(strlen(c.expected)));
  }
}

// Length() is called first so charCount is cached. These cases check that Replace corrects the
// cached counts, and stays inside the text, when a match or a replacement is not a well-formed
// character.
TEST(TString, ReplaceOfMalformedMatchesStaysInsideTheText) {
  const int all = TString::kReplaceAll;
  const int ignore = TString::kIgnoreCase;
  const struct {
    const char* text;
    const char* search;
    const char* replacement;
    int flags;
    const char* expected;
  } cases[] = {
      // Ignoring case, an overlong form in the search (three bytes for "a")
      // matches one byte of the text; only that byte goes.
      {"xa", "\xE0\x81\xA1", "b", ignore, "xb"},
      {"xaYZ", "\xE0\x81\xA1", "", ignore | all, "xYZ"},
      // ... and an overlong form in the text (two bytes for "A") goes whole.
      {"X\xC1\x81Y", "a", "b", ignore, "XbY"},
      // A search cut inside a character leaves its stray byte counted.
      {"\xE2\x82\xAC" "z", "\xE2\x82", "", 0, "\xAC" "z"},
      // A replacement cut short takes in the byte after it.
      {"ab", "a", "\xE2", 0, "\xE2" "b"},
  };
  for (const auto& c : cases) {
    TString s(c.text);
    s.Length();  // counts known before the change
    s.Replace(c.search, c.replacement, c.flags, TString::kSearchFromEnd);
    EXPECT_EQ(Str(s), c.expected) << c.text;
    EXPECT_EQ(s.ByteLength(), static_cast<int>(strlen(c.expected))) << c.text;
    EXPECT_EQ(s.Length(), Utf8CharCount(c.expected)) << c.text;
  }
}

// The (bytes, count) constructor stops at the first NUL, so the three given bytes give the
// one-character search "U", and all three 'U's are replaced.
TEST(TString, TextFromBytesEndsAtAnEmbeddedNul) {
  const char bytes[] = {'U', '\0', '\xF2'};
  const TString search(bytes, 3);
  EXPECT_EQ(search.ByteLength(), 1);
  EXPECT_EQ(search.Length(), 1);
  TString text("UUU");
  text.Replace(search, "x", TString::kReplaceAll, TString::kSearchFromEnd);
  EXPECT_EQ(Str(text), "xxx");
  EXPECT_EQ(text.ByteLength(), 3);
}

TEST(TString, JoinsAfterACutSequenceRecountTheCharacters) {
  // A last character cut short takes in what is joined after it, so kept
  // counts must not simply be added.
  const std::vector<std::pair<const char*, const char*>> pieces = {
      {"ab\xE2\x82", "c"}, {"\xF0", "xyz"}, {"q", "\xC3"}, {"ab", "cd"}};
  // Both parts have charCount cached before each join, so every result starts from kept counts;
  // its Length is then compared with a fresh Utf8CharCount of its bytes.
  for (const auto& [left, right] : pieces) {
    const TString a(left), b(right);
    a.Length();
    b.Length();
    const std::vector<std::pair<const char*, TString>> results = {
        {"+", a + b},
        {"Append", [&] { TString t(a); t.Append(b); return t; }()},
        {"AppendChar", [&] { TString t(a); t.AppendChar('c'); return t; }()},
        {"Insert", [&] { TString t(b + TString("zz")); t.Length(); t.Insert(1, a); return t; }()},
    };
    for (const auto& [what, t] : results) {
      EXPECT_EQ(t.Length(), Utf8CharCount(t.Data())) << what << " of " << left << " and " << right;
    }
  }
}

TEST(TString, CursorWalksAgreeWithAFreshWalkOnMalformedText) {
  // A step back over continuation bytes can land elsewhere than a walk from
  // the start; reads must not depend on where the cursor was left.
  for (const char* bytes : {"xy\xE0" "abc", "ab\xF0" "c\xC3\x80" "z", "a\x80\x80" "bc", "q\xC3\x80\x80" "d"}) {
    const TString s(bytes);
    const int n = s.Length();
    // Going from the last index down to 0 moves the cursor backward over the malformed bytes; each
    // one-character Substring is compared with one taken from a brand-new text.
    for (int i = n; i >= 0; --i) {
      EXPECT_EQ(Str(s.Substring(i, 1)), Str(TString(bytes).Substring(i, 1))) << bytes << " at " << i;
    }
  }
}

TEST(TString, ChangesKeepCountsAndCursorRight) {
  // After each change the cached counts and the cursor must agree with a
  // fresh text of the same bytes, read in an order that uses the cursor.
  const std::vector<std::pair<void (*)(TString&), const char*>> cases = {
      {[](TString& s) { s.Insert(2, "\xE2\x82\xAC"); }, "a\xC3\xB1\xE2\x82\xAC" "b\xE2\x82\xAC" "c\xF0\x9F\x98\x80"},
      {[](TString& s) { s.Insert(0, "<"); }, "<a\xC3\xB1" "b\xE2\x82\xAC" "c\xF0\x9F\x98\x80"},
      {[](TString& s) { s.Insert(99, ">"); }, "a\xC3\xB1" "b\xE2\x82\xAC" "c\xF0\x9F\x98\x80>"},
      {[](TString& s) { s.Erase(1, 2); }, "a\xE2\x82\xAC" "c\xF0\x9F\x98\x80"},
      {[](TString& s) { s.Erase(-2); }, "a\xC3\xB1" "b\xE2\x82\xAC"},
      {[](TString& s) { s.Erase(6, 1); }, kMixed},
      {[](TString& s) { s.SetChar(0, 0x7FF); }, "\xDF\xBF\xC3\xB1" "b\xE2\x82\xAC" "c\xF0\x9F\x98\x80"},
      {[](TString& s) { s.SetChar(3, 'e'); }, "a\xC3\xB1" "bec\xF0\x9F\x98\x80"},
      {[](TString& s) { s.SetChar(1, 'n'); }, "anb\xE2\x82\xAC" "c\xF0\x9F\x98\x80"},
      {[](TString& s) { s.SetChar(3, 0); }, "a\xC3\xB1" "b"},
      {[](TString& s) { s.SetChar(6, '!'); }, "a\xC3\xB1" "b\xE2\x82\xAC" "c\xF0\x9F\x98\x80!"},
      {[](TString& s) { s.SetChar(7, '!'); }, kMixed},
      {[](TString& s) { s.SetChar(1, 0xFFFE); }, kMixed},
      {[](TString& s) { s.AppendChar(0xFFFE); }, kMixed},
      {[](TString& s) { s.AppendChar(0x110000); }, kMixed},
      {[](TString& s) { s.AppendChar(0xFEFF); }, kMixed},
      {[](TString& s) { s.Append("xyz", 2); }, "a\xC3\xB1" "b\xE2\x82\xAC" "c\xF0\x9F\x98\x80xy"},
      {[](TString& s) { s.ToLower(); }, kMixed},
      {[](TString& s) { s = s + TString("Z"); }, "a\xC3\xB1" "b\xE2\x82\xAC" "c\xF0\x9F\x98\x80Z"},
      {[](TString& s) { s = s + 0x263Au; }, "a\xC3\xB1" "b\xE2\x82\xAC" "c\xF0\x9F\x98\x80\xE2\x98\xBA"},
  };
  // The expected texts show the rules. An index past the end appends for Insert and is ignored by
  // Erase. SetChar at Length appends, but further out does nothing. SetChar with 0 cuts the text
  // at that index. Code points that EncodeUtf8 refuses leave the text unchanged.
  for (const auto& [change, expected] : cases) {
    TString s(kMixed);
    s.Length();
    s.GetChar(5);  // cursor near the end, behind most change points
    change(s);
    const TString fresh(expected);
    ASSERT_EQ(Str(s), expected);
    EXPECT_EQ(s.Length(), fresh.Length()) << expected;
    EXPECT_EQ(s.ByteLength(), fresh.ByteLength()) << expected;
    // Reading from the last index down walks the changed text's cursor backward through every
    // character.
    for (int i = fresh.Length(); i >= 0; --i) EXPECT_EQ(s.GetChar(i), fresh.GetChar(i)) << expected << " @" << i;
  }
}

// SetChar replaces one character even when its width changes: 'b' becomes a two-byte character, so
// 3 bytes grow to 4, and SetChar(-1, 0) cuts off the last character, leaving 2.
TEST(TString, SetCharGrowsOrCutsInPlace) {
  TString s("abc");
  s.SetChar(1, 0x7FF);
  EXPECT_EQ(s.ByteLength(), 4);
  EXPECT_EQ(Str(s), "a\xDF\xBF" "c");
  s.SetChar(-1, 0);
  EXPECT_EQ(Str(s), "a\xDF\xBF");
  EXPECT_EQ(s.Length(), 2);
}

// Joining texts whose counts are known adds them: 2 + 3 gives charCount 5. The + operator leaves
// byteLength at -1 with capacity 4 + 3 + 1 = 8, while Append fills byteLength 7. When the left
// count was never computed, the sum stays unknown until Length().
TEST(TString, JoiningKeepsKnownCounts) {
  TString a("\xC3\xB1\xC3\xB1");
  TString b("xyz");
  a.Length();
  b.Length();
  const TString joined = a + b;
  EXPECT_EQ(joined.Block()->charCount, 5);
  EXPECT_EQ(joined.Block()->byteLength, -1);
  EXPECT_EQ(joined.Block()->capacity, 8);
  a.Append(b);
  EXPECT_EQ(a.Block()->charCount, 5);
  EXPECT_EQ(a.Block()->byteLength, 7);
  TString unknown("\xC3\xB1\xC3\xB1");
  unknown.Append(b);
  EXPECT_EQ(unknown.Block()->charCount, -1);
  EXPECT_EQ(unknown.Length(), 5);

  TString grown("ab");
  grown.AppendChar(0x1F600);
  // Exactly 7: the 2 existing bytes, 4 for the appended character and 1 more.
  EXPECT_EQ(grown.Block()->capacity, 2 + 5);
  EXPECT_EQ(grown.Length(), 3);
  EXPECT_EQ(grown.Block()->charCount, 3);
  // Adding code point 0 leaves the text unchanged.
  EXPECT_EQ(Str(TString("ab") + 0u), "ab");
}

// Compare orders by unsigned bytes, so a lead byte of 0xC3 sorts after 'z'; passing true ignores
// case.
TEST(TString, CompareAndEquality) {
  EXPECT_LT(TString("abc").Compare("abd"), 0);
  EXPECT_GT(TString("\xC3\xA9").Compare("z"), 0);  // bytes compare unsigned
  EXPECT_EQ(TString("HeLLo").Compare("hello", true), 0);
  EXPECT_NE(TString("HeLLo").Compare("hello", false), 0);
  EXPECT_TRUE(TString("abc") == TString("abc"));
  EXPECT_FALSE(TString("abc") == TString("abcd"));
  EXPECT_TRUE(TString("abc") < TString("abd"));
  EXPECT_FALSE(TString("abc") < TString("abc"));
  EXPECT_TRUE(TString("a") != TString("b"));
  EXPECT_TRUE(TString("plain").IsAscii());
  EXPECT_FALSE(TString("caf\xC3\xA9").IsAscii());
}

// ToInt and ToULong take a character start, with negatives counting from the end, and give 0 when
// no number is found there. In ToULong a value past 32 bits saturates to 0xFFFFFFFF, one minus
// sign wraps (-2 becomes 0xFFFFFFFE), leading spaces are skipped, and a doubled minus gives 0.
TEST(TString, Numbers) {
  EXPECT_FLOAT_EQ(TString("3.25xyz").ToFloat(), 3.25f);
  EXPECT_EQ(TString().ToFloat(), 0.0f);
  EXPECT_EQ(TString("x=42").ToInt(2), 42);
  EXPECT_EQ(TString("x=42").ToInt(-2), 42);
  EXPECT_EQ(TString("x=42").ToInt(4), 0);
  // The two-byte first character and '=' make character 2 the first digit.
  EXPECT_EQ(TString("\xC3\xA9=17").ToInt(2), 17);
  const struct {
    const char* text;
    int start, base;
    uint32_t expected;
  } cases[] = {
      {"ff00ff", 0, 16, 0xFF00FFu}, {"#FFFFFFFF", 1, 16, 0xFFFFFFFFu}, {"100000000", 0, 16, 0xFFFFFFFFu},
      {"-1", 0, 10, 0xFFFFFFFFu},   {"-2", 0, 10, 0xFFFFFFFEu},       {"12", 5, 10, 0u},
      {"  42", 0, 10, 42u},         {"--1", 0, 10, 0u},
  };
  for (const auto& c : cases) EXPECT_EQ(TString(c.text).ToULong(c.start, c.base), c.expected) << c.text;
  EXPECT_EQ(Str(IntToString(-12)), "-12");
  EXPECT_EQ(Str(BoolToString(false)), "[false]");
  EXPECT_EQ(Str(FloatToString(1.5)), "1.500000");
  EXPECT_FLOAT_EQ(ParseFloat("2.5"), 2.5f);
}

// "x" plus 7 zero-padded to width 1094 is 1095 bytes, which fits the stack buffer with its
// terminator; it becomes a TString as a C text, so byteLength is known and capacity is 1096. One
// more digit does not fit, and that result has capacity 1097 with both counts left at -1 until
// read.
TEST(TString, PrintfUsesTheStackBufferBelow1096Bytes) {
  const TString shortOne = TString::Printf("%s%0*d", "x", 1094, 7);
  ASSERT_EQ(shortOne.ByteLength(), 1095);
  EXPECT_EQ(shortOne.Block()->capacity, 1096);
  EXPECT_EQ(shortOne.Block()->byteLength, 1095);  // made from the buffer as a C text

  const TString longOne = TString::Printf("%s%0*d", "x", 1095, 7);
  EXPECT_EQ(longOne.Block()->capacity, 1097);
  EXPECT_EQ(longOne.Block()->charCount, -1);
  EXPECT_EQ(longOne.Block()->byteLength, -1);
  EXPECT_EQ(longOne.ByteLength(), 1096);
  EXPECT_EQ(longOne.GetChar(0), uint32_t('x'));
  EXPECT_EQ(longOne.GetChar(-1), uint32_t('7'));
  EXPECT_EQ(longOne.GetChar(1), uint32_t('0'));

  // A 5000-byte argument checks that the larger path keeps every byte.
  const std::string big(5000, 'q');
  EXPECT_EQ(Str(TString::Printf("<%s>", big.c_str())), "<" + big + ">");
}

// FromCodePoint returns a one-character text with charCount already 1, or a null handle for 0 and
// for each refused value.
TEST(TString, FromCodePoint) {
  EXPECT_EQ(Str(TString::FromCodePoint(0x263A)), "\xE2\x98\xBA");
  EXPECT_EQ(TString::FromCodePoint(0x263A).Block()->charCount, 1);
  for (uint32_t refused : {0u, 0xFEFFu, 0xFFFEu, 0xFFFFu, 0x110000u}) {
    EXPECT_EQ(TString::FromCodePoint(refused).Block(), nullptr) << refused;
  }
}

// EncodeUtf8 writes 1 to 4 bytes chosen by range and returns that count. For the refused values it
// returns 0 and, as the '#' check shows, writes nothing. Surrogate values such as 0xD800 are still
// encoded.
TEST(Utf8, EncodeAndDecode) {
  const struct {
    uint32_t cp;
    int width;
    const char* bytes;
  } cases[] = {
      {'A', 1, "A"},       {0x7F, 1, "\x7F"},          {0x80, 2, "\xC2\x80"},
      {0x7FF, 2, "\xDF\xBF"}, {0x800, 3, "\xE0\xA0\x80"}, {0xD800, 3, "\xED\xA0\x80"},
      {0xFFFD, 3, "\xEF\xBF\xBD"}, {0x10000, 4, "\xF0\x90\x80\x80"}, {0x10FFFF, 4, "\xF4\x8F\xBF\xBF"},
      {0xFEFF, 0, ""},     {0xFFFE, 0, ""},            {0xFFFF, 0, ""},
      {0x110000, 0, ""},   {0xFFFFFFFF, 0, ""},
  };
  for (const auto& c : cases) {
    char out[4] = {'#', '#', '#', '#'};
    ASSERT_EQ(EncodeUtf8(c.cp, out), c.width) << std::hex << c.cp;
    EXPECT_EQ(std::string(out, c.width), c.bytes);
    if (c.width == 0) EXPECT_EQ(out[0], '#');
    else EXPECT_EQ(DecodeUtf8(c.bytes), c.cp);
  }
  // DecodeUtf8 returns 0 for empty input, a lone continuation byte or a broken sequence, yet
  // decodes overlong forms: the two-byte form of 1 decodes to 1.
  EXPECT_EQ(DecodeUtf8(""), 0u);
  EXPECT_EQ(DecodeUtf8("\x80"), 0u);        // a lone continuation byte
  EXPECT_EQ(DecodeUtf8("\xC3" "A"), 0u);    // a following byte without the high bit
  EXPECT_EQ(DecodeUtf8("\xE2\x82"), 0u);    // cut short by the NUL
  EXPECT_EQ(DecodeUtf8("\xC0\x81"), 1u);    // overlong forms are not rejected
}

// A cut-short final sequence counts as one character, so two letters and a lone lead byte count 3.
// Utf8ByteOffset clamps past the end to the byte length (index 5 of a 2-byte text gives 2), and
// index 4 of kMixed is 1 + 2 + 1 + 3 = 7 bytes in. Utf8SequenceLength judges by the lead byte
// alone, so 0xBF gives 1 and 0xC0 gives 2.
TEST(Utf8, WalksStopAtTheEndOfMalformedText) {
  EXPECT_EQ(Utf8CharCount("ab\xF0"), 3);
  EXPECT_EQ(Utf8CharCount("ab\xE2\x82"), 3);
  EXPECT_EQ(Utf8CharCount(kMixed), 6);
  EXPECT_EQ(Utf8ByteOffset(kMixed, 4), 7);
  EXPECT_EQ(Utf8ByteOffset("a\xF0", 5), 2);
  EXPECT_EQ(Utf8SequenceLength(0), 0);
  EXPECT_EQ(Utf8SequenceLength(0xBF), 1);
  EXPECT_EQ(Utf8SequenceLength(0xC0), 2);
  EXPECT_EQ(Utf8SequenceLength(0xEF), 3);
  EXPECT_EQ(Utf8SequenceLength(0xFF), 4);

  // A text whose last sequence is cut short: every indexed read stays inside.
  TString s("x\xF0\x9F");
  // The cut sequence counts as one character, yet GetChar(1) on it returns 0 and Substring(1)
  // keeps its 2 bytes.
  EXPECT_EQ(s.Length(), 2);
  EXPECT_EQ(s.GetChar(1), 0u);
  EXPECT_EQ(s.FindChar('y'), -1);
  EXPECT_EQ(s.Substring(1).ByteLength(), 2);
  EXPECT_TRUE(IsAsciiDigit('7'));
  EXPECT_FALSE(IsAsciiDigit(0x0663));
  EXPECT_EQ(AsciiToLower('Q'), uint32_t('q'));
  // For a value outside ASCII, AsciiToLower returns 0 rather than the input.
  EXPECT_EQ(AsciiToLower(0xC9), 0u);
}

// Utf8ToUtf16 overwrites its output and writes a surrogate pair above 0xFFFF. It writes a single
// '?' for each sequence it rejects: a surrogate value, one above 0x10FFFF, a five-byte form, or a
// sequence cut short by the end pointer.
TEST(Utf8, ToUtf16) {
  const struct {
    std::string utf8;
    std::u16string expected;
  } cases[] = {
      {"a\xC3\xA9\xE2\x82\xAC", u"a\u00E9\u20AC"},
      {"\xF0\x9F\x98\x80", std::u16string{0xD83D, 0xDE00}},
      {"\xED\xA0\x80", u"?"},                     // a surrogate value
      {"\xF4\x90\x80\x80", u"?"},                 // above U+10FFFF
      {"\xF8\x88\x80\x80\x80" "z", u"?z"},        // a five-byte form
      {"ab\xE2\x82", u"ab?"},                     // cut short by the end of the range
      {"\xEF\xBB\xBF" "x", u"\uFEFFx"},           // a byte order mark passes through
      {"", u""},
  };
  for (const auto& c : cases) {
    std::u16string out = u"junk";
    Utf8ToUtf16(out, c.utf8.data(), c.utf8.data() + c.utf8.size());
    EXPECT_EQ(out, c.expected) << c.utf8;
  }
}

// Utf16ToUtf8 also overwrites its output. An unpaired surrogate becomes one '?' and the unit after
// it is kept, while 0xFFFF is encoded as it is.
TEST(Utf8, FromUtf16) {
  const struct {
    std::u16string utf16;
    std::string expected;
  } cases[] = {
      {u"a\u00E9\u20AC", "a\xC3\xA9\xE2\x82\xAC"},
      {std::u16string{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
      {std::u16string{'a', 0xD83D}, "a?"},        // a high surrogate as the last unit
      {std::u16string{0xD83D, 'b'}, "?b"},        // followed by a unit that is not a low surrogate
      {std::u16string{0xDE00, 'c'}, "?c"},        // a lone low surrogate
      {std::u16string{0xFFFF}, "\xEF\xBF\xBF"},
      {u"", ""},
  };
  for (const auto& c : cases) {
    std::string out = "junk";
    Utf16ToUtf8(out, c.utf16.data(), c.utf16.data() + c.utf16.size());
    EXPECT_EQ(out, c.expected);
  }
}

TEST(Utf8, WideRoundTrip) {
  const TString text(kMixed);
  const std::u16string wide = Utf8ToWide(text);
  // kMixed has 6 characters, and the emoji becomes two units, so 7 in all.
  EXPECT_EQ(wide.size(), 7u);  // the emoji takes a pair
  EXPECT_EQ(Str(WideToUtf8(wide.c_str())), kMixed);
  EXPECT_TRUE(Utf8ToWide(TString()).empty());
  // A null wide pointer gives a null handle, while an empty wide text gives a text with no
  // content.
  EXPECT_EQ(WideToUtf8(nullptr).Block(), nullptr);
  EXPECT_FALSE(WideToUtf8(u"").HasText());
}
