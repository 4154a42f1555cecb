/*
 * Tests the static helpers that strip, add, remove, parse and join the options after the ? in an
 * asset name. It also covers the class-chain checks and shared-ownership casts on assets, and what
 * the base asset and a load request on an unowned asset do.
 */
#include "core/render/TAsset.h"

#include <gtest/gtest.h>

#include "tests/common/TestAsset.h"
#include "platform/posix/test_api.h"

using namespace VK50;

namespace {

// Converts to std::string so failed expectations print readable text.
std::string Str(const TString& text) { return text.Data(); }

TEST(AssetNames, StripAddAndRemoveGiveTheCanonicalOrder) {
  // Each case names the helper, the input name, the options for add or remove, and the expected
  // name. The results show that options are merged, deduplicated and sorted bytewise, that every ?
  // after the first acts as a separator, and that an empty set leaves no ?.
  const struct {
    const char* function;
    const char* name;
    const char* options;
    const char* expected;
  } cases[] = {
      {"strip", "a.png?x,y", "", "a.png"},
      {"strip", "a.png", "", "a.png"},
      {"strip", "a.png?x?y", "", "a.png"},
      {"add", "a.png", "slow,proxyload", "a.png?proxyload,slow"},
      {"add", "a.png?slow,slow", "slow", "a.png?slow"},
      {"add", "a.png?b,a", "", "a.png?a,b"},
      {"add", "a.png?x?y", "z", "a.png?x,y,z"},
      {"add", "a.png", "", "a.png"},
      {"add", "a.png", "B,a,b", "a.png?B,a,b"},  // bytewise: capitals first
      {"add", "a.png?x,", "", "a.png?x"},         // a trailing separator adds nothing
      {"remove", "a.png?alpha,slow", "slow,proxyload", "a.png?alpha"},
      {"remove", "a.png?slow", "slow", "a.png"},
      {"remove", "a.png", "slow", "a.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " " + c.name + " " + c.options);
    const std::string function = c.function;
    const TString result = function == "strip" ? TAsset::StripOptions(c.name)
                           : function == "add" ? TAsset::AddOptions(c.name, c.options)
                                               : TAsset::RemoveOptions(c.name, c.options);
    EXPECT_EQ(Str(result), c.expected);
  }
}

TEST(AssetNames, ParseKeepsEmptyWordsBetweenAdjacentSeparatorsAndJoinRebuildsThem) {
  TAssetOptionSet options;
  // The adjacent commas give an empty word, which sorts before x and y and comes back as the
  // leading comma in ?,x,y.
  TAsset::ParseOptions("a?x,,y", options);
  ASSERT_EQ(options.size(), 3u);
  EXPECT_EQ(Str(*options.begin()), "");
  EXPECT_EQ(Str(TAsset::JoinOptions(options)), "?,x,y");

  TAssetOptionSet none;
  TAsset::ParseOptions("a.png", none);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(Str(TAsset::JoinOptions(none)), "");

  // Parsing adds to what the set holds.
  TAsset::ParseOptions("b?y,z", options);
  EXPECT_EQ(Str(TAsset::JoinOptions(options)), "?,x,y,z");
}

TEST(AssetKinds, IsAFollowsTheClassChainAndCastsShareOwnership) {
  auto other = std::make_shared<TOtherTestAsset>();
  EXPECT_TRUE(other->IsA(TOtherTestAsset::TypeIdentity()));
  EXPECT_TRUE(other->IsA(TTestAsset::TypeIdentity()));
  EXPECT_TRUE(other->IsKindOf(TAsset::TypeIdentity()));

  std::shared_ptr<TAsset> plain = std::make_shared<TTestAsset>();
  EXPECT_FALSE(plain->IsA(TOtherTestAsset::TypeIdentity()));
  EXPECT_EQ(AssetCast<TOtherTestAsset>(plain), nullptr);  // another kind: empty, no error
  EXPECT_EQ(AssetCast<TOtherTestAsset>(std::shared_ptr<TAsset>()), nullptr);

  // The cast returns a pointer that shares ownership with plain, raising its use count by one.
  const long owners = plain.use_count();
  std::shared_ptr<TTestAsset> cast = AssetCast<TTestAsset>(plain.get());
  ASSERT_EQ(cast.get(), plain.get());
  EXPECT_EQ(plain.use_count(), owners + 1);

  // An asset that no shared pointer owns casts to nothing.
  TTestAsset unowned;
  EXPECT_EQ(AssetCast<TTestAsset>(&unowned), nullptr);
}

TEST(AssetKinds, BaseAssetHasNothingToLoad) {
  TAsset asset;
  EXPECT_STREQ(asset.GetTypeName(), "TAsset");
  EXPECT_EQ(asset.GetLoadState(), TAsset::kNotLoaded);
  // The base class has nothing to process, so Process returns false.
  EXPECT_FALSE(asset.Process());
}

TEST(AssetKinds, RequestOfAnAssetNoSharedPointerOwnsIsLoggedNotThrown) {
  platform_test::CaptureDebugOutput(true);
  platform_test::TakeDebugOutput();
  TTestAsset unowned;
  // Failed is set first to show that the request resets the state to kNotLoaded even though it
  // cannot load.
  unowned.SetLoadState(TAsset::kFailed);
  unowned.RequestLoad(true);
  EXPECT_EQ(unowned.GetLoadState(), TAsset::kNotLoaded);
  EXPECT_EQ(unowned.mProcessed, 0);
  const auto lines = platform_test::TakeDebugOutput();
  platform_test::CaptureDebugOutput(false);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "TAsset::RequestLoad: TTestAsset is not held by a shared pointer and cannot be loaded\r\n");
}

}  // namespace
